/*
 * Answers with the system's local time, unless a replacement function is stored, which is then
 * called instead.
 */
#include "platform/runtime/Clock.h"

namespace {

std::function<QDateTime()>& TestClock() {
    static std::function<QDateTime()> clock;
    return clock;
}

}  // namespace

QDateTime Now() {
    const auto& clock = TestClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

void SetClockForTesting(std::function<QDateTime()> clock) {
    TestClock() = std::move(clock);
}
