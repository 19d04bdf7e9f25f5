#pragma once
// Hands an address to the desktop, which opens it in the user's default program (a web
// address in the default browser).
#include "platform/runtime/Strings.h"

// address is taken as written, its percent-escapes included; nothing waits for the program
// and its outcome is not reported.
void ShellOpen(const UnicodeString& address);
