/*
 * Cuts the session identifier out of a reply by plain text search.
 */
#include "app/SessionIdentifier.h"

UnicodeString SessionIdentifier(const UnicodeString& reply) {
    static const QString open = QStringLiteral("<Token>");
    static const QString close = QStringLiteral("</Token>");
    const qsizetype marker = reply.indexOf(open);
    if (marker < 0) return {};
    const qsizetype start = marker + open.size();
    // A missing closing marker gives -1, which is below any start, so the one test below covers
    // both absence and wrong order.
    const qsizetype end = reply.indexOf(close);
    if (end < start) return {};
    return reply.mid(start, end - start);
}
