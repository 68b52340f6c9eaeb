// Broken-down calendar times.
//
// TTemps holds day, month, year, hour, minute and seconds (with the fraction)
// as separate numbers and converts from and to the date-time value of the
// database (TDateTime: days since 30 December 1899, time of day as fraction).
// Calendar maths is proleptic Gregorian. TTempsUTC is the same value taken in
// universal time.
#pragma once

#include <cstdint>

#include "base/dstring.h"

// Days since 30 December 1899 with the time of day as fraction.
using TDateTime = double;

class TTemps {
public:
    TTemps() = default;
    virtual ~TTemps() = default;

    // The current local time; seconds = whole seconds + milliseconds * 0.001.
    virtual void SetNow();
    // Every field 0 when dt is outside the calendar (IsCalendarDateTime).
    void SetFromDateTime(TDateTime dt);
    // The day (when year > 0) plus the time of day with whole seconds.
    TDateTime ToDateTime() const;
    // Seconds since 1970-01-01 00:00, taking the fields as universal time.
    double SecondsSince1970() const;
    static double Difference(const TTemps& a, const TTemps& b);

    DString DateText() const;      // 2003-07-15
    DString TimeText() const;      // 09:05:07 (seconds truncated)
    DString DateTimeText() const;  // 2003-07-15 09:05:07

    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;  // 0 or less: no date, time of day only
    int32_t hour = 0;
    int32_t minute = 0;
    float seconds = 0;
};

class TTempsUTC : public TTemps {
public:
    void SetNow() override;
};

// Whether dt is a date-time the calendar can show: a finite day count from
// 1 January of the year 1 to the end of 31 December 9999. A competition file
// may hold any real in a date-time column; only these have a date.
bool IsCalendarDateTime(TDateTime dt);

// The date-time of a calendar day at midnight.
TDateTime DateTimeFromDate(int year, int month, int day);
