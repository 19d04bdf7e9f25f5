// The session identifier cut out of any authentication reply, against the rule followed step
// by step on positions counted from 1. The first byte chooses how the rest reads: as UTF-8
// text, or as raw UTF-16 units (lone surrogates included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/SessionIdentifier.h"

namespace {

// The 1-based position of the first needle in text, 0 when there is none.
qsizetype Pos(const QString& needle, const QString& text) {
    for (qsizetype at = 0; at + needle.size() <= text.size(); ++at) {
        if (QStringView(text).sliced(at, needle.size()) == needle) return at + 1;
    }
    return 0;
}

// Only called for a reply that holds "<Token>".
QString ByTheRule(const QString& reply) {
    const qsizetype start = Pos(QStringLiteral("<Token>"), reply) + 7;
    const qsizetype end = Pos(QStringLiteral("</Token>"), reply);
    const qsizetype count = end - start;
    if (count < 1 || start > reply.size()) return {};
    return reply.mid(start - 1, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    const QString reply = data[0] % 2 == 0
                              ? QString::fromUtf8(rest, length)
                              : QString(reinterpret_cast<const QChar*>(rest), length / 2);
    const QString identifier = SessionIdentifier(reply);
    if (!reply.contains(QStringLiteral("<Token>"))) {
        if (!identifier.isEmpty()) std::abort();
        return 0;
    }
    if (identifier != ByTheRule(reply)) std::abort();
    return 0;
}
