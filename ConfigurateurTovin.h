#pragma once
// The module's run from its command line: the program's entry, given the process's arguments.
// Returns the exit status, which is 0 whatever happened.
int RunModule(int argc, char** argv);
