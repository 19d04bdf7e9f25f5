#pragma once
// Modal message boxes of the toolkit.
#include "platform/runtime/Strings.h"

// A modal box with the text and an OK button; returns when the user has dismissed it. Works
// before the application object is initialised and with no form in existence.
void ShowMessage(const UnicodeString& text);

// The same box marked as an error, for the display of exceptions.
void ShowErrorMessage(const UnicodeString& text);
