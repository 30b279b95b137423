/*
 * Tests for XDateTime, a date and time held as a fractional day number where day 0 is 1899-12-30
 * 00:00, and for its helpers FormatDateTime, WholeDay, TruncatedDay, FirstOfMonth and LastOfMonth.
 * The cases trace day numbers to calendar text and back through QDateTime, check validity, parts
 * and weekdays, the half-second equality tolerance and the accepted parse texts. Below zero the
 * integer part picks the date and the fraction still adds time forwards, so -1.25 is 06:00 of
 * 1899-12-29. XClock tests fix the time returned by Now and Today for all threads, then Reset it
 * to the system clock.
 */
#include "XDateTime.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include <thread>

namespace {

// One calendar case: a day number and the exact text it must format to.
struct DayCase
{
    double day;
    const char* text; // FormatDateTime "%Y-%m-%d %H:%M:%S"
};

TEST(XDateTime, DayNumbersMapToCalendarDatesBothSidesOfTheEpoch)
{
    const DayCase cases[] = {
        {0.0, "1899-12-30 00:00:00"},  {1.0, "1899-12-31 00:00:00"},      {2.5, "1900-01-01 12:00:00"},
        {-1.0, "1899-12-29 00:00:00"}, {-1.25, "1899-12-29 06:00:00"}, // below zero the fraction still counts forwards
        {-0.5, "1899-12-30 12:00:00"}, {45658.75, "2025-01-01 18:00:00"}, {36491.98952546296, "1999-11-27 23:44:55"},
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(c.day);
        const XDateTime v(c.day);
        EXPECT_EQ(v.Format("%Y-%m-%d %H:%M:%S"), QString::fromUtf8(c.text));
        // Each case must also survive the trip through QDateTime and back, equal within the type's
        // tolerance.
        const XDateTime back = XDateTime::FromDateTime(v.ToDateTime());
        EXPECT_TRUE(back == v);
    }
    EXPECT_DOUBLE_EQ(XDateTime(2025, 1, 1, 18).Day(), 45658.75);
    EXPECT_DOUBLE_EQ(XDateTime::FromDate(QDate(1899, 12, 29)).Day(), -1.0);
    EXPECT_DOUBLE_EQ(XDateTime(1899, 12, 29, 6).Day(), -1.25);
}

TEST(XDateTime, ValidityAndParts)
{
    EXPECT_FALSE(XDateTime(2023, 2, 29).IsValid());
    EXPECT_FALSE(XDateTime(2024, 13, 1).IsValid());
    EXPECT_FALSE(XDateTime(2024, 1, 1, 24).IsValid());
    EXPECT_TRUE(XDateTime(2024, 2, 29).IsValid());
    EXPECT_TRUE(XDateTime::Null().IsNull());
    EXPECT_EQ(XDateTime::Invalid().Format("%Y"), "");
    EXPECT_EQ(XDateTime::Null().Format("%Y"), "");
    // 1e9 days is far past year 9999, so no QDate can hold it.
    EXPECT_FALSE(XDateTime(1e9).ToDate().isValid()); // beyond year 9999

    const XDateTime v(2024, 3, 9, 7, 5, 3);
    EXPECT_EQ(v.Year(), 2024);
    EXPECT_EQ(v.Month(), 3);
    EXPECT_EQ(v.DayOfMonth(), 9);
    EXPECT_EQ(v.Hour(), 7);
    EXPECT_EQ(v.Minute(), 5);
    EXPECT_EQ(v.Second(), 3);
    // Weekdays count from Monday as 0, so 5 is Saturday.
    EXPECT_EQ(v.DayOfWeek(), 5); // a Saturday
    EXPECT_DOUBLE_EQ(v.DateOnly().Day(), XDateTime(2024, 3, 9).Day());
    // the day a time falls on, before the epoch too (its fraction counts forwards there),
    // and a time a hair before midnight still on its own day
    for (const auto& [day, dateOnly] : std::vector<std::pair<double, double>>{
             {-1.25, -1}, {-0.5, 0}, {0.75, 0}, {46099.99999, 46099}, {-700.0, -700}})
        EXPECT_DOUBLE_EQ(XDateTime(day).DateOnly().Day(), dateOnly) << day;
    EXPECT_FALSE(XDateTime::Invalid().DateOnly().IsValid());
    EXPECT_TRUE(XDateTime::Null().DateOnly().IsNull());
    EXPECT_EQ(v.AddDays(-9).Format("%Y-%m-%d %H:%M"), "2024-02-29 07:05");
}

TEST(XDateTime, WeekdaysCountFromMondayAlsoBeforeTheEpoch)
{
    // 1899-12-30 was a Saturday
    EXPECT_EQ(XDateTime::WeekdayOfDay(0), 5);
    // Day 2 is two days after Saturday day 0, a Monday.
    EXPECT_EQ(XDateTime::WeekdayOfDay(2), 0);
    // Day -5 is five days before Saturday day 0, also a Monday; day -6 is the Sunday before it.
    EXPECT_EQ(XDateTime::WeekdayOfDay(-5), 0);
    EXPECT_EQ(XDateTime::WeekdayOfDay(-6), 6);
    EXPECT_EQ(XDateTime(2026, 12, 10).DayOfWeek(), 3); // Thursday
}

TEST(XDateTime, EqualityHasHalfASecondTolerance)
{
    // One second as a fraction of a day, 1/86400.
    const double second = 1.0 / 86400;
    const XDateTime a(45000.5);
    EXPECT_TRUE(a == XDateTime(45000.5 + 0.4 * second));
    EXPECT_FALSE(a == XDateTime(45000.5 + 0.6 * second));
    // Ordering treats values inside the tolerance as equal: 0.6 s later is both unequal and
    // greater, 0.4 s later is neither.
    EXPECT_TRUE(a < XDateTime(45000.5 + 0.6 * second));
    EXPECT_FALSE(a < XDateTime(45000.5 + 0.4 * second));
    // below zero the tolerance is judged on the real time line: -1.75 is 18:00 of
    // 1899-12-29, right next to -1.7499 but far from -0.25
    EXPECT_TRUE(XDateTime(-1.75) == XDateTime(-1.75 - 0.4 * second));
    // -1.0 is midnight of 1899-12-29 and -0.0 is midnight of 1899-12-30, a whole day apart.
    EXPECT_FALSE(XDateTime(-1.0) == XDateTime(-0.0));
    EXPECT_FALSE(XDateTime(45000.0) == XDateTime::Invalid());
    EXPECT_TRUE(XDateTime::Null() == XDateTime::Null());
}

TEST(FormatDateTime, ConversionsAndTheNoPadFlag)
{
    const XDateTime v(2024, 3, 9, 7, 5, 3);
    struct Case
    {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"%Y-%m-%d", "2024-03-09"},
        {"%Y年%#m月%#d日", "2024年3月9日"},
        {"%y/%m/%d %H:%M:%S", "24/03/09 07:05:03"},
        {"%#H:%M", "7:05"},
        {"%A %a", "星期六 周六"},
        {"%B", "三月"},
        {"%j", "069"},
        {"100%%", "100%"},
        {"%Q stays", "%Q stays"},
        {"trailing %", "trailing %"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(v, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected)) << c.format;
    EXPECT_EQ(XDateTime(2024, 12, 1).Format("%A"), "星期日");
}

TEST(XDateTime, ParsesTheDateTextsTheProgramReads)
{
    struct Case
    {
        const char* text;
        const char* expected;
    }; // expected "" = rejected
    const Case cases[] = {
        {"2024-3-9", "2024-03-09 00:00:00"},
        {"2024/03/09", "2024-03-09 00:00:00"},
        {"2024年3月9日", "2024-03-09 00:00:00"},
        {"2024-3-9 8:30", "2024-03-09 08:30:00"},
        {"2024/3/9 18:30:59", "2024-03-09 18:30:59"},
        {"2024年3月9日 8:05", "2024-03-09 08:05:00"},
        {"  2024-3-9  ", "2024-03-09 00:00:00"},
        {"8:30", "1899-12-30 08:30:00"},
        {"2023-2-29", ""},
        {"2024-13-1", ""},
        {"2024-3-9 24:00", ""},
        {"2024-3-9 8:3", ""},
        {"2024-3/9", ""},
        {"2024年3月9", ""},
        {"24-3-9", ""},
        {"2024-3-9x", ""},
        {"", ""},
        {"abc", ""},
    };
    for (const Case& c : cases) {
        // Starting from a valid day 1.0 shows that a rejected text leaves the value invalid
        // instead of keeping the old date.
        XDateTime v(1.0);
        const bool ok = v.ParseDateTime(QString::fromUtf8(c.text));
        if (*c.expected) {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_EQ(v.Format("%Y-%m-%d %H:%M:%S"), QString::fromUtf8(c.expected)) << c.text;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(v.GetStatus(), XDateTime::invalid) << c.text;
        }
    }
}

// A whole day rounds the day number down; a truncated day cuts the fraction off. They differ
// below day 0 only, where a time of day counts forwards from the start of its day.
TEST(XDateTime, WholeAndTruncatedDaysAndMonthBoundaries)
{
    struct
    {
        double day;
        int whole, truncated;
    } const days[] = {{46099.75, 46099, 46099}, {46099, 46099, 46099}, {0.5, 0, 0},
                      {-1.25, -2, -1},          {-3, -3, -3},          {-0.5, -1, 0}};
    // For -1.25 WholeDay gives -2 and TruncatedDay gives -1; the truncated value is the date the
    // time falls on, 1899-12-29.
    for (const auto& c : days) {
        EXPECT_EQ(WholeDay(XDateTime(c.day)), c.whole) << c.day;
        EXPECT_EQ(TruncatedDay(XDateTime(c.day)), c.truncated) << c.day;
    }
    // Day number of midnight on a date, used as the first and last day expected for each month.
    const auto day = [](int y, int m, int d) { return static_cast<int>(XDateTime(y, m, d).Day()); };
    struct
    {
        int day, first, last;
    } const months[] = {{day(2026, 3, 18), day(2026, 3, 1), day(2026, 3, 31)},
                        {day(2024, 2, 29), day(2024, 2, 1), day(2024, 2, 29)},
                        {day(2025, 2, 1), day(2025, 2, 1), day(2025, 2, 28)},
                        {day(2025, 12, 31), day(2025, 12, 1), day(2025, 12, 31)},
                        {day(1899, 12, 30), day(1899, 12, 1), day(1899, 12, 31)},
                        {day(1899, 11, 5), day(1899, 11, 1), day(1899, 11, 30)}};
    for (const auto& c : months) {
        EXPECT_EQ(FirstOfMonth(c.day), c.first) << c.day;
        EXPECT_EQ(LastOfMonth(c.day), c.last) << c.day;
        // (a time of day keeps its date's month)
        const XDateTime noon(c.day + 0.5);
        EXPECT_EQ(FirstOfMonth(noon), c.first) << c.day;
        EXPECT_EQ(LastOfMonth(noon), c.last) << c.day;
    }
}

TEST(XClock, TestsFixTheClockForEveryThread)
{
    // Once fixed, Now and Today return this instant instead of the system time.
    XClock::SetFixed(XDateTime(2026, 12, 10, 9, 15));
    EXPECT_EQ(XDateTime::Now().Format("%Y-%m-%d %H:%M"), "2026-12-10 09:15");
    EXPECT_DOUBLE_EQ(XDateTime::Today().Day(), XDateTime(2026, 12, 10).Day());
    double seenOnWorker = 0;
    // The worker thread must see the fixed date too, so the fixed clock cannot be per-thread.
    std::thread([&] { seenOnWorker = XClock::Today().Day(); }).join();
    EXPECT_DOUBLE_EQ(seenOnWorker, XDateTime(2026, 12, 10).Day());

    XClock::Reset();
    const XDateTime expected = XDateTime::FromDateTime(QDateTime::currentDateTime());
    // After Reset, Now must be within ten seconds, 10/86400 of a day, of the system time.
    EXPECT_LT(std::abs(XClock::Now().Day() - expected.Day()), 10.0 / 86400);
}

} // namespace

namespace {

// A date built while another file's statics are initialised must not depend on the order
// in which the files' statics come up.
const double kBuiltAtStart = XDateTime(2025, 1, 6).Day();

TEST(XDateTime, DatesBuiltDuringStaticInitialisation)
{
    // 2025-01-06 is day 45663, computed while statics were initialised.
    EXPECT_DOUBLE_EQ(kBuiltAtStart, 45663.0);
    EXPECT_DOUBLE_EQ(XDateTime(100, 1, 1).Day(), -657434.0);
    // Year 100 is the earliest year accepted; one day earlier is invalid.
    EXPECT_FALSE(XDateTime(99, 12, 31).IsValid());
}

} // namespace
