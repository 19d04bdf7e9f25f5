#pragma once
// Hands an address to the desktop, which opens it in the user's default program (a web
// address in the default browser).
#include "platform/runtime/Strings.h"

// address is taken as written, its percent-escapes included; nothing waits for the program.
// False when the desktop did not take the address: no program for it, or one that could not be
// started with it (an address longer than the system passes on).
bool ShellOpen(const UnicodeString& address);
