// The reply reader's shortcut against the XML reader, on any element content: whatever the
// shortcut takes, the XML reader must accept and read as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QXmlStreamReader>

#include "platform/soap/ResultText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype end = -1;
    const std::optional<UnicodeString> taken = DecodeElementText(content, &end);
    if (!taken) return 0;
    if (end < 0 || end > content.size() - 2 || content.mid(end, 2) != "</") std::abort();

    QXmlStreamReader xml("<?xml version=\"1.0\" encoding=\"utf-8\"?><r>" + content.left(end) +
                         "</r>");
    if (!xml.readNextStartElement()) std::abort();
    const QString text = xml.readElementText();
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError() || text != *taken) std::abort();
    return 0;
}
