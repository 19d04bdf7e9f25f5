/*
 * Now() answers with the function given to SetClockForTesting until an empty one brings back the
 * real clock, in local time.
 */
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, AnswersWithTheTestClockUntilGivenBack) {
    const QDateTime fixed(QDate(2001, 2, 3), QTime(4, 5, 6, 7));
    SetClockForTesting([fixed] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    SetClockForTesting({});
    const QDateTime now = Now();
    EXPECT_NE(now, fixed);
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
}

}  // namespace
