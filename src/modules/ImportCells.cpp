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

// A percent field's value from its cell, or false when the cell holds no number. What a
// spreadsheet shows as a percentage is one here: a cell formatted as one holds the fraction
// (0.95 shows "95%"), and a text "95%" says so itself. A bare fraction (0.95) most likely
// means the percentage too, but nothing says so: it is taken as one, and warned.
bool ReadPercent(const QString& header, const XCell* cell, const QString& text, double* value,
                 XImportMessages& messages)
{
    if (ParsePercentText(text, value))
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

void ReadIntegerCell(CXItem& item, const CHead* head, const QString& header, const XCell* cell,
                     const QString& text, XImportMessages& messages)
{
    double number = 0;
    const bool read = IsPercentField(head) ? ReadPercent(header, cell, text, &number, messages)
                                           : CellNumber(cell, &number);
    if (read)
        StoreInteger(item, head, header, text, number, messages);
    else
        messages << FormatString(u"“%s” 的值 “%s” 不是数字。", header, text);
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
    if (CellNumber(cell, &number)) {
        // a number is a day only when the cell says so, or its digits spell one: 2016 or
        // 20160901 typed into a plain cell are no day numbers
        const bool dateCell = cell->kind == XCell::Number && cell->date;
        read = dateCell ? number >= 0 && number <= kLastSerialDay : ParseDigitsDate(number, &date);
        if (dateCell && read)
            date = XDateTime(number);
    } else {
        read = date.ParseDateTime(text);
    }
    if (read)
        item.Member<XDateTime>(head->m_nOffset) = date;
    else
        messages << FormatString(u"“%s” 的值 “%s” 不是日期。", header, text);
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
