#pragma once
// How the authentication service judges the token a client sends: it must decrypt under the
// service's key and IV to a well-formed timestamp followed by the service account.
#include <string>

#include "tools/tovin-standin/ServiceAccount.h"

// Why the token is refused, in French, or an empty text when it is accepted.
std::string TokenRefusal(const std::string& token, const ServiceAccount& account);
