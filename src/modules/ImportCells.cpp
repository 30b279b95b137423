#include "ImportCells.h"

#include "CHead.h"
#include "CXItem.h"
#include "FormatString.h"
#include "XSheetReader.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The last day a spreadsheet's dates reach, 9999-12-31.
constexpr double kLastSerialDay = 2958465;
// The day numbers a date column may hold in a plain cell (a book saved by an earlier export,
// or dates pasted as values): from the first number that is no year, 10000 (1927-05-18), to
// the end of 2099.
constexpr double kFirstPlainDay = 10000;
constexpr double kLastPlainDay = 73050;

// A percentage times 100 carries the binary fraction's noise (0.57 * 100 = 56.99999999999999).
double Hundredfold(double fraction) { return std::round(fraction * 100 * 1e9) / 1e9; }

// Full-width forms ("￥", "３０", "％") as their plain ones, and no blanks anywhere.
QString Compact(const QString& text)
{
    QString compact = text.normalized(QString::NormalizationForm_KC);
    compact.removeIf([](QChar c) { return c.isSpace(); });
    return compact;
}

bool ParsePlainNumber(QString text, double* value)
{
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (grouped.match(text).hasMatch())
        text.remove(u',');
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// The number of a text ending in a percent sign ("95%", "95 %"), which is the percentage.
bool ParsePercentText(const QString& text, double* value)
{
    const QString compact = Compact(text);
    return compact.endsWith(u'%') && ParsePlainNumber(compact.chopped(1), value);
}

// A discount as it is said: "9折" is 90 %, "9.5折" 95 %, and "95折" (九五折) 95 % too; a whole
// ten is said as one digit ("8折"), so "80折" is no discount anybody says.
bool ParseDiscountText(const QString& text, double* value)
{
    const QString compact = Compact(text);
    double tenths = 0;
    if (!compact.endsWith(QChar(0x6298) /* 折 */) || !ParsePlainNumber(compact.chopped(1), &tenths))
        return false;
    if (tenths > 0 && tenths <= 10) {
        *value = std::round(tenths * 10 * 1e9) / 1e9;
        return true;
    }
    if (tenths > 10 && tenths < 100 && tenths == std::floor(tenths) && std::fmod(tenths, 10) != 0) {
        *value = tenths;
        return true;
    }
    return false;
}

// A word a count may be typed with when its field has no unit of its own ("2本", "3套"): one
// or two Chinese characters, none of them money's.
bool IsMeasureWord(const QString& word)
{
    return !word.isEmpty() && word.size() <= 2 && std::all_of(word.begin(), word.end(), [](QChar c) {
        return c.script() == QChar::Script_Han && c != QChar(0x5143) /* 元 */;
    });
}

// A count typed with its unit: "2次", "+2 次" and "30天" for fields counted in 次 and 天, "15次"
// for one counted in 次/期, with the field's prefix or without; a line that names its own unit
// takes that one ("2本" where the line's unit is 本, not "2个"), and a field with no unit at all
// a measure word ("2本").
bool ParseCountText(const QString& text, const CXItem& item, const CHead* head, double* value)
{
    QString t = Compact(text);
    t.replace(QChar(0x2212) /* − */, u'-');
    const QString prefix = Compact(item.GetPrefix(head));
    if (!prefix.isEmpty() && t.startsWith(prefix))
        t.remove(0, prefix.size());
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d{1,3}(,\\d{3})+|\\d+)(\\.\\d+)?"));
    const QRegularExpressionMatch found = number.match(t);
    if (!found.hasMatch())
        return false;
    QString unit = Compact(item.GetUnit(head));
    if (unit.isEmpty())
        unit = Compact(item.GetCountUnit(head));
    const QString rest = t.mid(found.capturedLength());
    const bool unitRead =
        rest.isEmpty() || (unit.isEmpty() ? IsMeasureWord(rest) : rest == unit || rest == unit.section(u'/', 0, 0));
    return unitRead && ParsePlainNumber(found.captured(0), value);
}

// A percent field's value from its cell, or false when the cell holds no number. What a
// spreadsheet shows as a percentage is one here: a cell formatted as one holds the fraction
// (0.95 shows "95%"), and a text "95%" says so itself. A bare fraction (0.95) most likely
// means the percentage too, but nothing says so: it is taken as one, and warned.
bool ReadPercent(const QString& header, const XCell* cell, const QString& text, double* value,
                 XImportMessages& messages)
{
    if (ParsePercentText(text, value) || ParseDiscountText(text, value))
        return true;
    double number = 0;
    if (!CellNumber(cell, &number))
        return false;
    const bool percentCell = cell && cell->kind == XCell::Number && cell->percent;
    if (percentCell && std::fabs(number) <= 1) {
        *value = Hundredfold(number);
    } else if (percentCell) {
        // over 100 %: a book written before the unit's sign was a literal of its format
        // shows a stored 20 as "2000 %"; the number in the cell is the percentage
        *value = number;
        messages << FormatString(u"“%s” 的单元格显示为 %s%%，按 %s %% 导入。", header, NumberText(Hundredfold(number)),
                                 NumberText(number));
    } else if (number != 0 && std::fabs(number) < 1) {
        *value = Hundredfold(number);
        messages << FormatString(u"“%s” 的值 %s 是小数，按百分比 %s %% 导入。", header, text, NumberText(*value));
    } else {
        *value = number;
    }
    return true;
}

void StoreInteger(CXItem& item, const CHead* head, const QString& header, const QString& text, double number,
                  XImportMessages& messages)
{
    const double rounded = std::round(number);
    if (rounded != number)
        messages << FormatString(u"“%s” 的值 %s 不是整数，按 %d 导入。", header, text, static_cast<int>(rounded));
    item.Member<int>(head->m_nOffset) = static_cast<int>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

// 20160901 as the day it spells, when it is one.
bool ParseDigitsDate(double number, XDateTime* date)
{
    if (number < 10000101 || number > 99991231 || number != std::floor(number))
        return false;
    const int digits = static_cast<int>(number);
    const QDate day(digits / 10000, digits / 100 % 100, digits % 100);
    if (!day.isValid())
        return false;
    *date = XDateTime::FromDate(day);
    return true;
}

// A date as an office types it: the forms every date text is read in, with full-width digits
// too, and "2026.3.10" with dots.
bool ParseDateText(const QString& text, XDateTime* date)
{
    const QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    if (date->ParseDateTime(t))
        return true;
    static const QRegularExpression dotted(QStringLiteral("^(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})$"));
    const QRegularExpressionMatch found = dotted.match(t);
    if (!found.hasMatch())
        return false;
    const QDate day(found.captured(1).toInt(), found.captured(2).toInt(), found.captured(3).toInt());
    if (!day.isValid())
        return false;
    *date = XDateTime::FromDate(day);
    return true;
}

} // namespace

void XImportMessages::AddTo(CXItem& item) const
{
    for (const QString& text : stops)
        item.AddStatusText(ST_STOP, nullptr, text);
    for (const QString& text : warnings)
        item.AddStatusText(ST_WARN, nullptr, text);
}

bool IsPercentField(const CHead* head) { return head->m_strUnit.contains(u'%'); }

bool ParseMoneyText(const QString& text, const CHead* head, double* value)
{
    QString t = Compact(text);
    // the field's own dress first: "≥¥30.00 /次" is what the list shows for 30
    const QString prefix = Compact(head->m_strPrefix);
    const QString unit = Compact(head->m_strUnit);
    if (!prefix.isEmpty() && t.startsWith(prefix))
        t.remove(0, prefix.size());
    if (!unit.isEmpty() && t.endsWith(unit))
        t.chop(unit.size());
    QString sign;
    if (t.startsWith(u'-') || t.startsWith(u'+') || t.startsWith(QChar(0x2212) /* − */)) {
        sign = t.startsWith(u'+') ? QString() : QStringLiteral("-");
        t.remove(0, 1);
    }
    if (t.startsWith(QChar(0xA5) /* ¥ */))
        t.remove(0, 1);
    else if (t.endsWith(QChar(0x5143) /* 元 */))
        t.chop(1);
    if (t.isEmpty() || (!sign.isEmpty() && (t.startsWith(u'-') || t.startsWith(u'+'))))
        return false;
    return ParsePlainNumber(sign + t, value);
}

void ReadOptionCell(CXItem& item, const CHead* head, const QString& header, const QString& text,
                    XImportMessages& messages)
{
    QStringList texts;
    QList<int> values;
    item.GetOptions(head, texts, values);
    const qsizetype count = std::min(texts.size(), values.size());
    for (qsizetype i = 0; i < count; ++i)
        if (texts[i].compare(text, Qt::CaseInsensitive) == 0) {
            item.Member<int>(head->m_nOffset) = values[i];
            return;
        }
    item.Member<int>(head->m_nOffset) = 0;
    const qsizetype zero = values.indexOf(0);
    const QString stored = zero >= 0 && zero < count ? texts[zero] : QStringLiteral("0");
    messages << FormatString(u"“%s” 的值 “%s” 不是可选项（%s），按 “%s” 导入。", header, text,
                             texts.mid(0, count).join(u'、'), stored);
}

void ReadIntegerCell(CXItem& item, const CHead* head, const QString& header, const XCell* cell, const QString& text,
                     XImportMessages& messages)
{
    double number = 0;
    const bool percent = IsPercentField(head);
    const bool read = percent ? ReadPercent(header, cell, text, &number, messages)
                              : CellNumber(cell, &number) || ParseCountText(text, item, head, &number);
    // a count or a percentage decides lessons or money: no default stands in for it, and a
    // count is of whole lessons, days or pieces, so 1.5次 rounded would change the money too
    if (!read)
        messages.stops << FormatString(u"“%s” 的值 “%s” 不是数字，不能导入。", header, text);
    else if (!percent && number != std::floor(number))
        messages.stops << FormatString(u"“%s” 的值 “%s” 不是整数，不能导入。", header, text);
    else
        StoreInteger(item, head, header, text, number, messages);
}

void ReadMoneyCell(CXItem& item, const CHead* head, const QString& header, const XCell* cell, const QString& text,
                   XImportMessages& messages)
{
    double number = 0;
    const bool read = IsPercentField(head) ? ReadPercent(header, cell, text, &number, messages)
                                           : CellNumber(cell, &number) || ParseMoneyText(text, head, &number);
    if (read)
        item.Member<double>(head->m_nOffset) = number;
    else
        messages.stops << FormatString(u"“%s” 的值 “%s” 不是金额，不能导入。", header, text);
}

void ReadDateCell(CXItem& item, const CHead* head, const QString& header, const XCell* cell, const QString& text,
                  XImportMessages& messages)
{
    XDateTime date;
    double number = 0;
    bool read = false;
    bool plainDay = false;
    if (CellNumber(cell, &number)) {
        // a number is a day when the cell says so, or its digits spell one (20160901); in a
        // plain cell a whole number in the range of days is the day the cell lost its format
        // for, said in the preview, while 2016 is a year and no day
        const bool dateCell = cell->kind == XCell::Number && cell->date;
        plainDay = !dateCell && number == std::floor(number) && number >= kFirstPlainDay && number <= kLastPlainDay;
        if (dateCell || plainDay) {
            read = number >= 0 && number <= kLastSerialDay;
            if (read)
                date = XDateTime(number);
        } else {
            read = ParseDigitsDate(number, &date);
        }
    } else {
        read = ParseDateText(text, &date);
    }
    if (!read) {
        // a date that decides money or lessons is not left at a default (today) it never said
        if (head->m_bDecisive)
            messages.stops << FormatString(u"“%s” 的值 “%s” 不是日期，不能导入。", header, text);
        else
            messages << FormatString(u"“%s” 的值 “%s” 不是日期。", header, text);
        return;
    }
    item.Member<XDateTime>(head->m_nOffset) = date;
    if (plainDay)
        messages << FormatString(u"“%s” 的值 %s 不是日期格式，按天数导入为 %s。", header, text,
                                 item.FormatText(head, false, false, false));
}

void NoteMoneyDefault(const CXItem& item, const CHead* head, const QString& header, XImportMessages& messages)
{
    if (head->m_nType != XNU || !head->m_nOffset || head->m_pfnGet)
        return;
    const int fallback = item.GetDefault(head);
    if (fallback == 0 || item.Member<double>(head->m_nOffset) != fallback)
        return;
    messages << FormatString(u"“%s” 未填写，按默认值 %s 导入。", header, item.FormatText(head, true, true, false));
}
