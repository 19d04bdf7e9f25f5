#include "platform/toolkit/Shell.h"

#include <QDesktopServices>
#include <QUrl>

void ShellOpen(const UnicodeString& address) {
    // Read as already encoded, so that the query's "+", "/", "=" and escapes reach the browser
    // exactly as written.
    QDesktopServices::openUrl(QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode));
}
