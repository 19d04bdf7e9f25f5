#include "platform/soap/TXSDateTime.h"

#include <cstdlib>

namespace {

// xsd:dateTime has no year zero, as QDate has none: year -1 is the year before 1.
UnicodeString YearText(int year) {
    const UnicodeString digits = QStringLiteral("%1").arg(std::abs(year), 4, 10, QLatin1Char('0'));
    return year < 0 ? QLatin1Char('-') + digits : digits;
}

UnicodeString OffsetText(int offsetSeconds) {
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

UnicodeString TXSDateTime::NativeToXS() const {
    if (!FValue.isValid()) return {};
    QDateTime moment = FValue;
    // The lexical form has offsets in whole minutes only (some historic local times have
    // seconds): such a moment is written in UTC rather than shifted.
    if (moment.timeSpec() != Qt::UTC && moment.offsetFromUtc() % 60 != 0) moment = moment.toUTC();
    const QDate date = moment.date();
    const QTime time = moment.time();
    const UnicodeString zone =
        moment.timeSpec() == Qt::UTC ? QStringLiteral("Z") : OffsetText(moment.offsetFromUtc());
    return YearText(date.year()) +
           QStringLiteral("-%1-%2T%3:%4:%5.%6")
               .arg(date.month(), 2, 10, QLatin1Char('0'))
               .arg(date.day(), 2, 10, QLatin1Char('0'))
               .arg(time.hour(), 2, 10, QLatin1Char('0'))
               .arg(time.minute(), 2, 10, QLatin1Char('0'))
               .arg(time.second(), 2, 10, QLatin1Char('0'))
               .arg(time.msec(), 3, 10, QLatin1Char('0')) +
           zone;
}
