#include <gtest/gtest.h>

#include "platform/soap/TXSDateTime.h"

namespace {

QDateTime At(int year, int offsetSeconds, QTime time = QTime(10, 30, 0, 250)) {
    return QDateTime(QDate(year, 12, 21), time, Qt::OffsetFromUTC, offsetSeconds);
}

TEST(SoapDateTimeTest, LexicalFormCarriesTheOffsetItWasGivenIn) {
    struct Case {
        QDateTime value;
        const char* text;
    };
    const Case cases[] = {
        {At(2026, 3600), "2026-12-21T10:30:00.250+01:00"},
        {At(2026, -(9 * 3600 + 30 * 60)), "2026-12-21T10:30:00.250-09:30"},
        {At(2026, 14 * 3600, QTime(23, 59, 59, 999)), "2026-12-21T23:59:59.999+14:00"},
        {At(2026, 0), "2026-12-21T10:30:00.250Z"},
        {QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), "2026-01-02T03:04:05.000Z"},
        {At(987, 7200), "0987-12-21T10:30:00.250+02:00"},
        {At(-44, 0), "-0044-12-21T10:30:00.250Z"},
        // A historic offset with seconds cannot be written: the same moment goes in UTC.
        {At(1890, 561, QTime(0, 9, 21)), "1890-12-21T00:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TXSDateTime(c.value).NativeToXS(), QString::fromLatin1(c.text));
    }
}

TEST(SoapDateTimeTest, InvalidDateTimeHasNoLexicalForm) {
    EXPECT_TRUE(TXSDateTime().NativeToXS().isEmpty());
    EXPECT_TRUE(TXSDateTime(QDateTime(QDate(2026, 2, 30), QTime(0, 0))).NativeToXS().isEmpty());
}

}  // namespace
