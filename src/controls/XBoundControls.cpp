/*
 * Turns a date field's format into a picker's display format, and a date binding's limits and
 * weekday mode into the picker's range and weekday snapping. Each range end is moved to the
 * reference date's weekday through AlignToWeekday.
 */
#include "XBoundControls.h"

#include "FieldRange.h"
#include "TextUtils.h"

namespace {
// A field's date bound as a picker's limit; the phone's forms hold dates to the same limits
// (FieldRangeOf).
XDateTime Limit(int day)
{
    // A day of zero or less, or past kLastCalendarDay, becomes an open limit.
    return day > 0 && day <= kLastCalendarDay ? XDateTime(static_cast<double>(day)) : XDateTime(0.0);
}
} // namespace

QString DateDisplayFormat(const QString& fieldFormat)
{
    if (fieldFormat == QStringView(u"%Y年%#m月"))
        return QStringLiteral("yyyy年M月");
    if (fieldFormat == QStringView(u"%Y年%#m月%#d日%A"))
        return QStringLiteral("yyyy年M月d日dddd");
    // Any other field format shows the plain day format.
    return QStringLiteral("yyyy年M月d日");
}

XDateRangeDecision DecideDateRange(int min, int max, int weekdayMode, const XDateTime& member)
{
    XDateRangeDecision d;
    XDateTime reference(0.0);
    if (weekdayMode != -1) {
        reference = min > 0 ? XDateTime(static_cast<double>(min)) : member;
        d.setWeekday = true;
        d.reference = reference;
        d.backward = weekdayMode != 0;
    }
    // Equal limits, both 0 included, leave the range unset; the weekday may still have been set
    // above.
    if (min == max)
        return d;
    d.setRange = true;
    d.lower = Limit(min);
    d.upper = Limit(max);
    if (reference.Day() != 0 && reference.IsValid()) {
        // Open ends stay zero and are not aligned.
        if (d.lower.Day() != 0)
            d.lower = AlignToWeekday(d.lower, reference, false);
        if (d.upper.Day() != 0)
            d.upper = AlignToWeekday(d.upper, reference, true);
    }
    return d;
}
