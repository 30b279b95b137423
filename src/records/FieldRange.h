#pragma once

#include <QtCore/QString>

class CHead;
class CXItem;

// The last day a calendar shows (31 December 9999): a date bound past it sets no limit.
inline constexpr long long kLastCalendarDay = 2958465;

// The values a number or date field admits in a record, as the desktop's edit of that field
// holds it: the record's own range (CXItem::GetRange), where INT_MIN or INT_MAX leaves a
// number's side without a bound of its own and a date bound of 0, or past the last calendar
// day, a date's; an option list admits its options. Other fields admit anything. A number's
// side without a bound of its own is still held to the int range, the most the desktop's
// number edit takes for a whole number or an amount alike (FieldRangeError).
struct XFieldRange
{
    bool hasMin = false;
    bool hasMax = false;
    double min = 0;
    double max = 0;
    bool options = false; // min and max are the first and last option
};
XFieldRange FieldRangeOf(const CXItem& holder, const CHead& head);

// Why a value is not one the field admits in the record: a number, or a date's day number
// (its time of day left out). The text names the field and its range; empty when the value
// lies within it. A number that is no number (NaN) lies in no range.
QString FieldRangeError(const CXItem& holder, const CHead& head, double value);
