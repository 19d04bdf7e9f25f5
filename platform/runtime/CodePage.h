#pragma once
// The module code page: Windows-1252, the 8-bit code page of the module's French-speaking users.
// Every conversion between UnicodeString and AnsiString goes through these functions.
#include "platform/runtime/Strings.h"

// Characters that Windows-1252 cannot represent become "?".
AnsiString ToAnsi(QStringView text);
UnicodeString FromAnsi(const AnsiString& bytes);

// True when every character of text has a Windows-1252 byte, so that ToAnsi loses nothing.
bool IsAnsiRepresentable(const UnicodeString& text);

// A path is never narrowed lossily: raises Exception when the code page cannot represent it.
AnsiString PathToAnsi(const UnicodeString& path);
