/*
 * Works out which values a number or date field admits in a record, and turns a value outside them
 * into the message the user sees. FieldRangeOf reads the bounds from the record's option list or
 * from its range for the field. FieldRangeError calls it and cuts a date down to its day. It gives
 * a number's open side the int range, then picks a text that names both bounds, one bound, or, for
 * an option list, says only that the value is invalid.
 */
#include "FieldRange.h"

#include "CHead.h"
#include "CXItem.h"
#include "FormatString.h"
#include "XDateTime.h"

#include <algorithm>
#include <climits>
#include <cmath>

XFieldRange FieldRangeOf(const CXItem& holder, const CHead& head)
{
    XFieldRange range;
    // A head with m_pfnGet set gets no range, so none of its values is refused here.
    if (head.m_pfnGet)
        return range;
    switch (head.m_nType) {
    case XIN:
    case XNU: {
        // Only whole-number fields whose format holds a '|' are option lists. Their bounds are the
        // smallest and largest option value: options 1, 3 and 7 give 1 to 7. With no options the
        // field admits anything.
        if (head.m_nType == XIN && holder.GetFormat(&head).contains(u'|')) {
            QStringList texts;
            QList<int> values;
            holder.GetOptions(&head, texts, values);
            if (values.isEmpty())
                return range;
            range.options = range.hasMin = range.hasMax = true;
            range.min = *std::min_element(values.begin(), values.end());
            range.max = *std::max_element(values.begin(), values.end());
            return range;
        }
        int min = 0, max = 0;
        holder.GetRange(&head, min, max);
        // INT_MIN or INT_MAX from GetRange leaves that side open.
        range.hasMin = min != INT_MIN;
        range.hasMax = max != INT_MAX;
        range.min = min;
        range.max = max;
        return range;
    }
    case XDT: {
        int min = 0, max = 0;
        holder.GetRange(&head, min, max);
        // A date bound counts only from day 1 to kLastCalendarDay; 0 or a later day leaves that
        // side open.
        range.hasMin = min > 0 && min <= kLastCalendarDay;
        range.hasMax = max > 0 && max <= kLastCalendarDay;
        range.min = min;
        range.max = max;
        return range;
    }
    default:
        return range;
    }
}

namespace {
QString DayText(double day) { return XDateTime(day).Format(QStringLiteral("%Y年%#m月%#d日")); }
} // namespace

QString FieldRangeError(const CXItem& holder, const CHead& head, double value)
{
    const XFieldRange range = FieldRangeOf(holder, head);
    const QString& name = head.m_strName;
    if (head.m_nType == XDT) {
        // Dropping the time of day lets any moment of the last allowed day pass.
        value = std::floor(value);
        const bool below = range.hasMin && value < range.min;
        const bool above = range.hasMax && value > range.max;
        if (!below && !above)
            return QString();
        if (range.hasMin && range.hasMax)
            return FormatString(u"“%s”的有效日期范围：%s - %s！", name, DayText(range.min), DayText(range.max));
        return below ? FormatString(u"“%s”不能早于%s！", name, DayText(range.min))
                     : FormatString(u"“%s”不能晚于%s！", name, DayText(range.max));
    }
    if (head.m_nType != XIN && head.m_nType != XNU)
        return QString();
    // the desktop's edit clamps what it is given to the int range where the field sets no bound
    const double min = range.hasMin ? range.min : INT_MIN, max = range.hasMax ? range.max : INT_MAX;
    const bool below = !(value >= min), above = !(value <= max); // NaN is neither within
    if (!below && !above)
        return QString();
    // An option field out of range gets a plain invalid-value text, with no bounds named.
    if (range.options)
        return FormatString(u"“%s”的值无效！", name);
    const long long low = static_cast<long long>(min), high = static_cast<long long>(max);
    // one bound of the field's own is said alone; both, or none but the int range's, as a range
    if (range.hasMin == range.hasMax || (below && above))
        return FormatString(u"“%s”的有效数值范围：%d - %d！", name, low, high);
    // Example: a field with only a minimum of 1 and the value 0 is below, so the text says it
    // cannot be less than 1.
    return below ? FormatString(u"“%s”不能小于 %d！", name, low) : FormatString(u"“%s”不能大于 %d！", name, high);
}
