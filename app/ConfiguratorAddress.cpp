/*
 * Builds the address by plain concatenation, in a fixed key order.
 */
#include "app/ConfiguratorAddress.h"

#include "platform/runtime/CodePage.h"

AnsiString ConfiguratorAddress(const AnsiString& page, int authClientId, const AnsiString& token,
                               const AnsiString& applicationCode, const AnsiString& projectUID) {
    // The UID goes from the code page through Unicode to UTF-8 before encoding: é, one byte E9,
    // becomes %C3%A9.
    return page + "?mode=lienCrm&authClientId=" + AnsiString::number(authClientId) +
           "&authToken=" + token + "&application=" + applicationCode +
           "&projectID=" + FromAnsi(projectUID).toUtf8().toPercentEncoding() +
           "&callbackSuccess=&callbackFail=";
}
