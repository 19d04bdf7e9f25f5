#include "platform/toolkit/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

QtMessageHandler gPreviousHandler = nullptr;
QString gEncodedAddress;
QString gDisplayedAddress;

// Qt's warnings on a failed launch quote the whole address, whose query may carry a secret (an
// authentication token) into the program's error output: they go on without it.
void WithoutAddress(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QString text = message;
    for (const QString& form : {gEncodedAddress, gDisplayedAddress}) {
        if (!form.isEmpty()) text.replace(form, QStringLiteral("<adresse>"));
    }
    gPreviousHandler(type, context, text);
}

}  // namespace

bool ShellOpen(const UnicodeString& address) {
    // Read as already encoded, so that the query's "+", "/", "=" and escapes reach the browser
    // exactly as written.
    const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode);
    gEncodedAddress = QString::fromLatin1(url.toEncoded());
    gDisplayedAddress = url.toString();
    gPreviousHandler = qInstallMessageHandler(WithoutAddress);
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(gPreviousHandler);
    gEncodedAddress.clear();
    gDisplayedAddress.clear();
    return opened;
}
