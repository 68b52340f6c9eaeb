#include "base/ttemps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "base/isodate.h"
#include "support/support.h"

namespace {

TEST(TTemps, NewValuesAreZero) {
    TTemps t;
    EXPECT_EQ(t.day, 0);
    EXPECT_EQ(t.year, 0);
    EXPECT_EQ(t.seconds, 0.0f);
    TTempsUTC u;
    EXPECT_EQ(u.hour, 0);
}

TEST(TTemps, TextFormsTruncateSeconds) {
    TTemps t;
    t.year = 2003;
    t.month = 7;
    t.day = 5;
    t.hour = 9;
    t.minute = 5;
    t.seconds = 7.8f;
    EXPECT_STREQ(t.DateText().Text(), "2003-07-05");
    EXPECT_STREQ(t.TimeText().Text(), "09:05:07");
    EXPECT_STREQ(t.DateTimeText().Text(), "2003-07-05 09:05:07");
}

struct DateTimeCase {
    double dt;
    int year, month, day, hour, minute;
    float seconds;
};

void PrintTo(const DateTimeCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.dt, c.year, c.month, c.day, c.hour, c.minute, c.seconds);
}

class FromDateTime : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(FromDateTime, SplitsIntoCalendarParts) {
    const DateTimeCase& c = GetParam();
    TTemps t;
    t.SetFromDateTime(c.dt);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_NEAR(t.seconds, c.seconds, 0.0005);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromDateTime,
    ::testing::Values(
        DateTimeCase{37802.5, 2003, 6, 30, 12, 0, 0}, DateTimeCase{0, 1899, 12, 30, 0, 0, 0},
        DateTimeCase{1, 1899, 12, 31, 0, 0, 0},
        DateTimeCase{60, 1900, 2, 28, 0, 0, 0},  // no 29 Feb 1900
        DateTimeCase{61, 1900, 3, 1, 0, 0, 0}, DateTimeCase{36586, 2000, 3, 1, 0, 0, 0},
        DateTimeCase{45291.999999, 2023, 12, 31, 23, 59, 59.914f},
        // 0.5 ms short of midnight rounds to the next day.
        DateTimeCase{45291.9999999999, 2024, 1, 1, 0, 0, 0},
        DateTimeCase{-1.25, 1899, 12, 29, 6, 0, 0},
        DateTimeCase{0.75 + 1.0 / 86400 * 7.25, 1899, 12, 30, 18, 0, 7.25f},
        // The calendar's first and last days.
        DateTimeCase{-693593, 1, 1, 1, 0, 0, 0}, DateTimeCase{2958465.5, 9999, 12, 31, 12, 0, 0},
        // Outside the calendar: no date and no time at all.
        DateTimeCase{-693594, 0, 0, 0, 0, 0, 0}, DateTimeCase{2958466, 0, 0, 0, 0, 0, 0},
        DateTimeCase{1e19, 0, 0, 0, 0, 0, 0}, DateTimeCase{-1e300, 0, 0, 0, 0, 0, 0},
        DateTimeCase{HUGE_VAL, 0, 0, 0, 0, 0, 0}, DateTimeCase{-HUGE_VAL, 0, 0, 0, 0, 0, 0},
        DateTimeCase{NAN, 0, 0, 0, 0, 0, 0}));

TEST(TTemps, ToDateTimeDropsTheSecondFraction) {
    TTemps t;
    t.hour = 6;
    EXPECT_DOUBLE_EQ(t.ToDateTime(), 0.25);
    t.year = 2003;
    t.month = 6;
    t.day = 30;
    t.hour = 12;
    t.seconds = 0.9f;
    EXPECT_DOUBLE_EQ(t.ToDateTime(), 37802.5);
    EXPECT_DOUBLE_EQ(DateTimeFromDate(2003, 6, 30), 37802.0);
}

TEST(TTemps, IsoDatesOfTheCalendarOnly) {
    EXPECT_EQ(DateOfIsoText("2003-06-30"), 37802.0);
    EXPECT_EQ(DateOfIsoText("2024-02-29"), DateTimeFromDate(2024, 2, 29));
    for (const char* text :
         {"2025-02-31", "2025-02-29", "0000-07-01", "1899-12-31", "3000-01-01", "2025-13-01",
          "2025-00-10", "2025-7-1", "2025-07-01x", "20250701", "2025/07/01", ""}) {
        EXPECT_FALSE(DateOfIsoText(text).has_value()) << text;
    }
}

TEST(TTemps, RoundTripsThroughTheDateTime) {
    for (double dt : {1.0, 36526.0, 37802.375, 44000.123456, 60000.999}) {
        TTemps t;
        t.SetFromDateTime(dt);
        EXPECT_NEAR(t.ToDateTime(), dt, 1.0 / 86400) << dt;
    }
}

TEST(TTemps, SecondsSince1970TakesTheFieldsAsUniversalTime) {
    TTemps t;
    t.year = 1970;
    t.month = 1;
    t.day = 2;
    t.hour = 1;
    t.seconds = 0.25f;
    EXPECT_DOUBLE_EQ(t.SecondsSince1970(), 86400 + 3600 + 0.25);
    TTemps later = t;
    later.seconds = 20.75f;
    EXPECT_DOUBLE_EQ(TTemps::Difference(later, t), 20.5);
}

TEST(TTemps, NowIsAPlausibleTime) {
    TTempsUTC before;
    before.SetNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    TTempsUTC after;
    after.SetNow();
    double elapsed = TTemps::Difference(after, before);
    EXPECT_GE(elapsed, 0.025);
    EXPECT_LT(elapsed, 5.0);
    EXPECT_GE(after.year, 2024);
    TTemps local;
    local.SetNow();
    EXPECT_GE(local.month, 1);
    EXPECT_LE(local.month, 12);
}

}  // namespace
