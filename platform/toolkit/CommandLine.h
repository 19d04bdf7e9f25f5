#pragma once
// The process's command line, as the program's start-up received it.
#include "platform/runtime/Strings.h"

// Kept by the start-up before the entry runs; the vector must outlive the program's run.
void SetCommandLine(int argc, char** argv);

// The number of arguments after the program's own name.
int ParamCount();

// The argument at index (0 is the program's own name); empty outside 0..ParamCount().
UnicodeString ParamStr(int index);
