#pragma once
// The web configurator's address for one project.
#include "platform/runtime/Strings.h"

// page, then "?mode=lienCrm&authClientId=", the client number in decimal, "&authToken=", the
// token, "&application=", the application code, "&projectID=", the project UID and
// "&callbackSuccess=&callbackFail=". The project UID comes from outside the module and is
// percent-encoded (its UTF-8 bytes, unreserved characters kept), so that it cannot add or
// change a query key; the other values go on as they are, as the configurator reads them.
// Every string is 8-bit text in the module code page.
AnsiString ConfiguratorAddress(const AnsiString& page, int authClientId, const AnsiString& token,
                               const AnsiString& applicationCode, const AnsiString& projectUID);
