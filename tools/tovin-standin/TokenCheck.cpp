#include "tools/tovin-standin/TokenCheck.h"

#include <QDateTime>
#include <QRegularExpression>

#include "platform/runtime/Cipher.h"

namespace {

// 10 characters for the date, 1 for the T, 12 for the time with its milliseconds and 1 for the Z.
constexpr qsizetype kTimestampLength = 24;

bool IsWellFormedTimestamp(const QByteArray& timestamp) {
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"));
    const QString text = QString::fromLatin1(timestamp);
    if (!form.match(text).hasMatch()) return false;
    // The form alone lets through a 13th month or a 25th hour.
    return QDateTime::fromString(text.left(kTimestampLength - 1),
                                 QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
        .isValid();
}

}  // namespace

std::string TokenRefusal(const std::string& token, const ServiceAccount& account) {
    const auto ciphertext = DecodeBase64(QString::fromStdString(token));
    if (!ciphertext || ciphertext->isEmpty())
        return "Jeton d'authentification refusé : ce n'est pas un texte base64.";
    const auto plaintext = DecryptAes256Cbc(*ciphertext, account.TokenKey, account.TokenIV);
    if (!plaintext)
        return "Jeton d'authentification refusé : il ne se déchiffre pas avec la clé du service.";
    if (!IsWellFormedTimestamp(plaintext->left(kTimestampLength)))
        return "Jeton d'authentification refusé : horodatage mal formé.";
    if (plaintext->mid(kTimestampLength) !=
        "|" + account.LoginBytes + "|" + account.PasswordBytes + "|")
        return "Jeton d'authentification refusé : identifiant ou mot de passe du compte de "
               "service incorrect.";
    return {};
}
