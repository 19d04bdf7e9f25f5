/*
 * Each function here feeds the next: timestamp, delimited plaintext, then ciphertext in base64.
 * The clock is read only in BuildToken, so the other two depend on their arguments alone.
 */
#include "app/AuthToken.h"

#include "platform/runtime/Cipher.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/CodePage.h"

UnicodeString TokenTimestamp(const QDateTime& moment) {
    // The day runs straight into the hour; the "T" goes between them.
    UnicodeString timestamp = moment.toString(QStringLiteral("yyyy-MM-ddhh:mm:ss.zzz"));
    // Index 10 is the length of yyyy-MM-dd, so the letter lands just before the hour.
    timestamp.insert(10, u'T');
    timestamp.append(u'Z');
    return timestamp;
}

AnsiString TokenPlaintext(const QDateTime& moment, const ModuleSettings& settings) {
    const QChar separator(u'|');
    return ToAnsi(TokenTimestamp(moment) + separator + settings.ServiceLogin + separator +
                  settings.ServicePassword + separator);
}

UnicodeString BuildToken(const ModuleSettings& settings) {
    const auto ciphertext =
        EncryptAes256Cbc(TokenPlaintext(Now(), settings), settings.TokenKey, settings.TokenIV);
    return ciphertext ? EncodeBase64(*ciphertext) : UnicodeString();
}
