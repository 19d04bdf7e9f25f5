// Any bytes a peer may send as a reply body: ReadReply either returns the result or raises one
// of the runtime's exceptions, and the result always converts to the exchange file's code page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Exception.h"
#include "platform/soap/Envelope.h"

namespace {

const TMethodInfo kMethod{"documentPrintDocumentByExternalCode",
                          {{"sessionID", TTypeKind::String, nullptr},
                           {"externalCode", TTypeKind::String, nullptr},
                           {"AttachmentManagement", TTypeKind::String, nullptr}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const UnicodeString endpoint = QStringLiteral("http://127.0.0.1:9082/Vorlanex.asmx");
    try {
        const UnicodeString result = ReadReply(body, kMethod, endpoint);
        // One byte per character at most: a surrogate pair narrows to one "?".
        if (ToAnsi(result).size() > result.size()) std::abort();
    } catch (const Exception& e) {
        if (e.Message().isEmpty()) std::abort();
    }
    return 0;
}
