/*
 * Implements XDateTime: conversion between OLE day numbers and calendar parts, formatting,
 * parsing, comparison, and the program's clock. ToSeconds and FromSeconds map day numbers to
 * signed seconds from the epoch and back, absorbing the forward-counted fraction below day 0.
 * DaysAndSeconds and Split build on these two, and each accessor splits the value again. Values
 * that are not valid or lie outside years 100 to 9999 fail to split, so accessors give -1, an
 * invalid QDate or empty text. XClock keeps an optional fixed "now" in two atomics that Now
 * consults before the system clock.
 */
#include "XDateTime.h"

#include <QtCore/QDateTime>

#include <atomic>
#include <cmath>

namespace {

// Julian day numbers, so that the constants exist before any static initialiser of another
// file builds a date: 1899-12-30 (day 0), and the range the database's date type can hold,
// years 100 to 9999.
constexpr qint64 kEpochJulianDay = 2415019;
constexpr QDate kEpoch = QDate::fromJulianDay(kEpochJulianDay);
constexpr long long kSecondsPerDay = 86400;
// Whole day numbers relative to day 0: -657434 for the first day of year 100 and 2958465 for the
// last of 9999.
constexpr long long kMinDay = 1757585 - kEpochJulianDay;
constexpr long long kMaxDay = 5373484 - kEpochJulianDay;

// OLE day numbers are not linear below zero (-1.25 is 1899-12-29 06:00); this turns them into
// plain seconds from the epoch and back.
bool ToSeconds(double dt, long long& secs)
{
    // One day of slack on each side lets a time inside an edge day through; DaysAndSeconds checks
    // the exact range afterwards.
    if (!std::isfinite(dt) || dt < kMinDay - 1 || dt > kMaxDay + 1)
        return false;
    const double whole = std::trunc(dt);
    const long long days = static_cast<long long>(whole);
    // Below day 0 the fraction counts forwards, hence fabs. -1.25 gives days -1 and inDay 21600,
    // so secs = -86400 + 21600 = -64800.
    const long long inDay = std::llround(std::fabs(dt - whole) * kSecondsPerDay);
    secs = days * kSecondsPerDay + inDay;
    return true;
}

double FromSeconds(long long secs)
{
    // Floor division: -64800 gives days -1 and rest 21600, so frac 0.25 and the result -1 - 0.25 =
    // -1.25. Days 0 and up add the fraction.
    long long days = secs / kSecondsPerDay;
    long long rest = secs % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const double frac = static_cast<double>(rest) / kSecondsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

struct Parts
{
    QDate date;
    int hour = 0, minute = 0, second = 0;
};

// The whole days from the epoch and the seconds into the last of them.
bool DaysAndSeconds(const XDateTime& v, long long& days, long long& rest)
{
    if (!v.IsValid())
        return false;
    long long secs;
    if (!ToSeconds(v.Day(), secs))
        return false;
    days = secs / kSecondsPerDay;
    rest = secs % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    // The exact range: day numbers within the slack of ToSeconds but outside years 100..9999 fail
    // here.
    return days >= kMinDay && days <= kMaxDay;
}

bool Split(const XDateTime& v, Parts& p)
{
    long long days, rest;
    if (!DaysAndSeconds(v, days, rest))
        return false;
    p.date = kEpoch.addDays(days);
    p.hour = static_cast<int>(rest / 3600);
    p.minute = static_cast<int>(rest / 60 % 60);
    p.second = static_cast<int>(rest % 60);
    return true;
}

// SetFixed stores g_fixedNow before the release store of g_fixed, so a Now() whose acquire load
// sees true also sees that day number.
std::atomic<bool> g_fixed{false};
std::atomic<double> g_fixedNow{0};

} // namespace

XDateTime::XDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const QDate d(year, month, day);
    // Years below 100 are refused even though QDate accepts them, to keep to the range of kMinDay.
    if (!d.isValid() || year < 100 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_status = invalid;
        return;
    }
    // The status keeps its default, valid. Example: 1899-12-29 06:00 is -64800 seconds, giving
    // -1.25.
    m_dt = FromSeconds(kEpoch.daysTo(d) * kSecondsPerDay + hour * 3600LL + minute * 60LL + second);
}

XDateTime XDateTime::FromDate(const QDate& date)
{
    if (!date.isValid())
        return Invalid();
    return XDateTime(date.year(), date.month(), date.day());
}

XDateTime XDateTime::FromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return Invalid();
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    XDateTime v(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    if (v.IsValid() && t.msec() != 0) {
        // keep the milliseconds: stamps written within one second stay ordered
        const double frac = t.msec() / 1000.0 / kSecondsPerDay;
        v.m_dt = v.m_dt >= 0 ? v.m_dt + frac : v.m_dt - frac;
    }
    return v;
}

XDateTime XDateTime::Invalid()
{
    // m_dt stays 0; only the status marks the value.
    XDateTime v;
    v.m_status = invalid;
    return v;
}

XDateTime XDateTime::Null()
{
    XDateTime v;
    v.m_status = null;
    return v;
}

XDateTime XDateTime::Now() { return XClock::Now(); }
XDateTime XDateTime::Today() { return XClock::Today(); }

QDate XDateTime::ToDate() const
{
    Parts p;
    // An invalid QDate when the value is not valid or out of range; the accessors below give -1 in
    // the same cases.
    return Split(*this, p) ? p.date : QDate();
}

QDateTime XDateTime::ToDateTime() const
{
    Parts p;
    if (!Split(*this, p))
        return QDateTime();
    return QDateTime(p.date, QTime(p.hour, p.minute, p.second));
}

int XDateTime::Year() const
{
    Parts p;
    return Split(*this, p) ? p.date.year() : -1;
}
int XDateTime::Month() const
{
    Parts p;
    return Split(*this, p) ? p.date.month() : -1;
}
int XDateTime::DayOfMonth() const
{
    Parts p;
    return Split(*this, p) ? p.date.day() : -1;
}
int XDateTime::Hour() const
{
    Parts p;
    return Split(*this, p) ? p.hour : -1;
}
int XDateTime::Minute() const
{
    Parts p;
    return Split(*this, p) ? p.minute : -1;
}
int XDateTime::Second() const
{
    Parts p;
    return Split(*this, p) ? p.second : -1;
}

int XDateTime::WeekdayOfDay(long long day)
{
    // Day 0 is a Saturday: (0 + 5) % 7 = 5. C++ keeps the sign of %, so day -6 gives -1, corrected
    // to 6 (Sunday).
    const long long w = (day + 5) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

int XDateTime::DayOfWeek() const
{
    Parts p;
    return Split(*this, p) ? WeekdayOfDay(kEpoch.daysTo(p.date)) : -1;
}

XDateTime XDateTime::DateOnly() const
{
    // (every record made reads today for its date defaults: no calendar on the way)
    long long days, rest;
    // Values that are not valid or are out of range are returned unchanged. -1.25 gives days -1,
    // so the result is -1.0.
    if (!DaysAndSeconds(*this, days, rest))
        return *this;
    return XDateTime(static_cast<double>(days));
}

XDateTime XDateTime::AddDays(double days) const
{
    if (!IsValid())
        return *this;
    long long secs;
    // Adding in seconds carries across day 0: -0.25 (06:00 on day 0) plus one day is 21600 + 86400
    // seconds, giving 1.25.
    if (!ToSeconds(m_dt, secs))
        return Invalid();
    return XDateTime(FromSeconds(secs + std::llround(days * kSecondsPerDay)));
}

QString XDateTime::Format(const QString& format) const { return FormatDateTime(*this, format); }

bool XDateTime::operator==(const XDateTime& other) const
{
    if (m_status != other.m_status)
        return false;
    // Two null values are equal, as are two invalid ones, whatever their day numbers.
    if (m_status != valid)
        return true;
    return std::fabs(Linear(m_dt) - Linear(other.m_dt)) * kSecondsPerDay < 0.5;
}

bool XDateTime::operator<(const XDateTime& other) const
{
    // Values equal within half a second are never less than one another, and neither is a value
    // that is not valid.
    return IsValid() && other.IsValid() && !(*this == other) && Linear(m_dt) < Linear(other.m_dt);
}

double XDateTime::Linear(double day)
{
    // -1.25 is 06:00 of the day before the epoch: on a straight time line that is -0.75
    const double whole = std::ceil(day);
    return day >= 0 ? day : whole - (day - whole);
}

namespace {

const char16_t* const kWeekdayLong[] = {u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六", u"星期日"};
const char16_t* const kWeekdayShort[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
const char16_t* const kMonthName[] = {u"一月", u"二月", u"三月", u"四月", u"五月",   u"六月",
                                      u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};

void Num(QString& out, int v, int width, bool noPad)
{
    QString s = QString::number(v);
    // Pads to the width with zeros unless "#" was given; longer numbers are never cut.
    if (!noPad && s.size() < width)
        s.prepend(QString(width - s.size(), u'0'));
    out += s;
}

} // namespace

QString FormatDateTime(const XDateTime& value, const QString& format)
{
    Parts p;
    // Example: -1.25 with "%#d日 %H:%M" gives "29日 06:00".
    if (!Split(value, p))
        return QString();
    const int weekday = XDateTime::WeekdayOfDay(kEpoch.daysTo(p.date));
    QString out;
    out.reserve(format.size() + 16);
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        // A '%' at the very end is copied as written.
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        const bool noPad = format[j] == u'#';
        // A "%#" at the very end is copied as written.
        if (noPad && ++j >= n) {
            out += format.mid(i);
            break;
        }
        switch (format[j].unicode()) {
        case u'Y':
            out += QString::number(p.date.year());
            break;
        case u'y':
            Num(out, p.date.year() % 100, 2, noPad);
            break;
        case u'm':
            Num(out, p.date.month(), 2, noPad);
            break;
        case u'd':
            Num(out, p.date.day(), 2, noPad);
            break;
        case u'H':
            Num(out, p.hour, 2, noPad);
            break;
        case u'M':
            Num(out, p.minute, 2, noPad);
            break;
        case u'S':
            Num(out, p.second, 2, noPad);
            break;
        case u'j':
            Num(out, p.date.dayOfYear(), 3, noPad);
            break;
        case u'A':
            out += QString::fromUtf16(kWeekdayLong[weekday]);
            break;
        case u'a':
            out += QString::fromUtf16(kWeekdayShort[weekday]);
            break;
        case u'B':
        case u'b':
            out += QString::fromUtf16(kMonthName[p.date.month() - 1]);
            break;
        case u'%':
            out += u'%';
            break;
        default:
            // An unknown conversion is kept as written, flag included: "%#q" stays "%#q".
            out += format.mid(i, j - i + 1);
            break;
        }
        // Skips the consumed conversion letter; the loop's ++i moves past it.
        i = j;
    }
    return out;
}

namespace {

// Reads 1..maxDigits ASCII digits at pos.
bool ReadNumber(const QString& t, qsizetype& pos, int maxDigits, int& value)
{
    qsizetype start = pos;
    value = 0;
    // No sign is read, and reading stops after maxDigits: "12345" with 4 reads 1234 and leaves pos
    // on the '5'.
    while (pos < t.size() && pos - start < maxDigits && t[pos] >= u'0' && t[pos] <= u'9')
        value = value * 10 + (t[pos++].unicode() - u'0');
    return pos > start;
}

void SkipBlanks(const QString& t, qsizetype& pos)
{
    // Also skips the ideographic space U+3000.
    while (pos < t.size() && (t[pos] == u' ' || t[pos] == u'\t' || t[pos] == QChar(0x3000)))
        ++pos;
}

// The hour takes one or two digits; minutes and optional seconds take exactly two: "9:05" passes,
// "9:5" fails. Ranges are checked later by the constructor.
bool ReadTime(const QString& t, qsizetype& pos, int& h, int& m, int& s)
{
    s = 0;
    if (!ReadNumber(t, pos, 2, h) || pos >= t.size() || t[pos] != u':')
        return false;
    ++pos;
    const qsizetype mStart = pos;
    if (!ReadNumber(t, pos, 2, m) || pos - mStart != 2)
        return false;
    if (pos < t.size() && t[pos] == u':') {
        ++pos;
        const qsizetype sStart = pos;
        if (!ReadNumber(t, pos, 2, s) || pos - sStart != 2)
            return false;
    }
    return true;
}

} // namespace

bool XDateTime::ParseDateTime(const QString& text)
{
    *this = Invalid();
    const QString t = text.trimmed();
    qsizetype pos = 0;
    // The defaults are day 0 at midnight, so a time alone lands on day 0.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;

    qsizetype probe = 0;
    int first;
    // probe looks ahead without moving pos, to tell a time alone from a date.
    const bool hasNumber = ReadNumber(t, probe, 4, first);
    if (!hasNumber)
        return false;
    if (probe < t.size() && t[probe] == u':') {
        // a time alone
        if (!ReadTime(t, pos, h, mi, s))
            return false;
    } else {
        // The year must be exactly the first four characters, and something must follow it.
        if (!ReadNumber(t, pos, 4, y) || pos != 4 || pos >= t.size())
            return false;
        const QChar sep = t[pos];
        if (sep != u'-' && sep != u'/' && sep != QChar(0x5E74) /* 年 */)
            return false;
        ++pos;
        if (!ReadNumber(t, pos, 2, mo) || pos >= t.size())
            return false;
        const QChar sep2 = t[pos];
        // The 年 form needs 月 after the month; numeric forms must repeat their first separator, so
        // "yyyy-M/d" is refused.
        const QChar want = sep == QChar(0x5E74) ? QChar(0x6708) /* 月 */ : sep;
        if (sep2 != want)
            return false;
        ++pos;
        if (!ReadNumber(t, pos, 2, d))
            return false;
        if (sep == QChar(0x5E74)) {
            if (pos >= t.size() || t[pos] != QChar(0x65E5) /* 日 */)
                return false;
            ++pos;
        }
        const qsizetype beforeTime = pos;
        SkipBlanks(t, pos);
        if (pos < t.size()) {
            // Only the 年月日 form may run straight into the time, as in "…日9:30".
            if (pos == beforeTime && sep != QChar(0x5E74))
                return false; // a time must be set apart from a numeric date by a blank
            if (!ReadTime(t, pos, h, mi, s))
                return false;
        }
    }
    // Any text left over after the date and time fails the parse.
    if (pos != t.size())
        return false;
    // The constructor refuses impossible values such as month 13 or hour 25.
    XDateTime v(y, mo, d, h, mi, s);
    if (!v.IsValid())
        return false;
    *this = v;
    return true;
}

// -1.25 gives -2 here but -1 from TruncatedDay; for positive days both agree.
int WholeDay(const XDateTime& date) { return static_cast<int>(std::floor(date.Day())); }

int TruncatedDay(const XDateTime& date) { return static_cast<int>(date.Day()); }

int FirstOfMonth(int day)
{
    // The day number is turned back into a date so that the month's first day can be rebuilt and
    // turned back into a number.
    const QDate d = XDateTime(static_cast<double>(day)).ToDate();
    return static_cast<int>(XDateTime::FromDate(QDate(d.year(), d.month(), 1)).Day());
}

int LastOfMonth(int day)
{
    const QDate d = XDateTime(static_cast<double>(day)).ToDate();
    return static_cast<int>(XDateTime::FromDate(QDate(d.year(), d.month(), d.daysInMonth())).Day());
}

int FirstOfMonth(const XDateTime& date) { return WholeDay(XDateTime(date.Year(), date.Month(), 1)); }

int LastOfMonth(const XDateTime& date)
{
    // December rolls over to January 1 of the next year; the day before the next month's first is
    // the month's last day.
    return date.Month() == 12 ? WholeDay(XDateTime(date.Year() + 1, 1, 1)) - 1
                              : WholeDay(XDateTime(date.Year(), date.Month() + 1, 1)) - 1;
}

namespace XClock {

XDateTime Now()
{
    if (g_fixed.load(std::memory_order_acquire))
        return XDateTime(g_fixedNow.load(std::memory_order_relaxed));
    // Local time; FromDateTime keeps the milliseconds.
    return XDateTime::FromDateTime(QDateTime::currentDateTime());
}

XDateTime Today() { return Now().DateOnly(); }

void SetFixed(const XDateTime& now)
{
    // Only the day number is stored, not the status.
    g_fixedNow.store(now.Day(), std::memory_order_relaxed);
    g_fixed.store(true, std::memory_order_release);
}

// g_fixedNow keeps its value, but Now() ignores it until SetFixed runs again.
void Reset() { g_fixed.store(false, std::memory_order_release); }

} // namespace XClock
