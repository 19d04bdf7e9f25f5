#pragma once
// The session identifier in the authentication service's reply.
#include "platform/runtime/Strings.h"

// The text between the reply's first "<Token>" and its first "</Token>", the latter searched
// from the reply's start. Markers match exactly (case, no blanks, no XML reading). Empty when
// the reply holds no "<Token>" or no "</Token>", or when its first "</Token>" does not come
// after the first "<Token>".
UnicodeString SessionIdentifier(const UnicodeString& reply);
