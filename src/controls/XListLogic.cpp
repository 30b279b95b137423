/*
 * Plain functions behind the record list, taking heads and records as arguments and keeping no
 * state: sort keys and their comparison by head type, which heads a list mode shows, the layout
 * key and its comma-separated encoding, check and radio images, fill-column width, group headers
 * with per-column statistics, row colours with a contrast correction, pinyin-aware find, clipboard
 * and delete texts, header tooltips and the group, calc and unit menus. A sort can build one
 * XSortKey per record with MakeSortKey and compare them with CompareSortKeys; CompareListItems
 * builds both keys on each call.
 */
#include "XListLogic.h"

#include "SavedFields.h"
#include "CXArray.h"
#include "CXItem.h"
#include "CXMap.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "Pinyin.h"
#include "Resources.h"
#include "TextUtils.h"
#include "XString.h"

#include <QtCore/QMap>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

CXDateRange AsRange(const XFieldValue& v)
{
    // Only a value that holds a date range yields its ends; any other alternative gives a default
    // range.
    if (const CXDateRange* r = std::get_if<CXDateRange>(&v))
        return CXDateRange(r->m_begin, r->m_end);
    return CXDateRange();
}

// A date head is treated as a weekday column only when its format is exactly "%A".
bool IsWeekdayFormat(const CHead* head) { return head->m_strFormat == u"%A"; }

// Folds a difference into -1, 0 or 1; NaN gives 0.
int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

} // namespace

QString NormaliseCellText(QString text)
{
    // CR LF pairs go first, so "a\r\nb" becomes "a b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // The replace does not rescan its output: four spaces become two, not one.
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Measured after the replacements, so a shortened text can still be kept.
    if (text.size() >= kListTextBuffer)
        return QStringLiteral("双击或在详细信息栏中查看 ...");
    return text;
}

XSortKey MakeSortKey(const CXItem& item, const CHead* head)
{
    XSortKey key;
    // The numeric types share one number key.
    switch (head->m_nType) {
    case XIN:
    case XTS:
    case XNU:
        key.number = FieldNumber(FieldValue(item, head));
        break;
    case XDT: {
        const double day = FieldNumber(FieldValue(item, head));
        if (IsWeekdayFormat(head)) {
            const long long whole = static_cast<long long>(std::floor(day));
            // Weekday columns sort by position in the week, not by date; the double modulo keeps
            // negatives in 0..6, so whole = -10 gives (-5 % 7 + 7) % 7 = 2.
            key.number = static_cast<double>(((whole + 5) % 7 + 7) % 7);
        } else {
            key.number = day;
        }
        break;
    }
    case XDR:
        key.range = AsRange(FieldValue(item, head));
        break;
    default:
        // Every remaining type sorts by its formatted text.
        key.text = item.FormatText(head, false, false, true);
        break;
    }
    return key;
}

int CompareSortKeys(const XSortKey& a, const XSortKey& b, const CHead* head)
{
    switch (head->m_nType) {
    case XIN:
    case XTS:
    case XNU:
    case XDT:
        return Sign(a.number - b.number);
    case XDR:
        // The range's own Compare is folded to a sign like the other cases.
        return Sign(a.range.Compare(b.range));
    default:
        // Case-sensitive comparison by UTF-16 code units, not by locale.
        return Sign(a.text.compare(b.text, Qt::CaseSensitive));
    }
}

int CompareListItems(const CXItem* a, const CXItem* b, const CHead* head)
{
    if (!a || !b || !head)
        return 0;
    const int result = CompareSortKeys(MakeSortKey(*a, head), MakeSortKey(*b, head), head);
    // Only an m_nListSort of 2 reverses the order; any other value keeps it ascending.
    return head->m_nListSort == 2 ? -result : result;
}

bool HeadShownInMode(const CHead& head, int mode)
{
    // Each mode reads its own visibility field; an unknown mode shows no head.
    switch (mode) {
    case 0:
        return head.m_nColView != 0;
    case 1:
        return head.m_nColSub != 0;
    case 2:
        return head.m_nColBrief != 0;
    default:
        return false;
    }
}

int DefaultGroupHead(const CHeads& heads, int mode)
{
    // Mode 0 tests bit 1 of m_nGroupBy, every other mode bit 2.
    const int bit = mode == 0 ? 1 : 2;
    for (int i = 0; i < heads.GetSize(); ++i)
        if (heads[i]->CanGroup() && (heads[i]->m_nGroupBy & bit))
            return i;
    return -1;
}

QString LayoutKeyText(const CHeads& heads, int mode, int controlId, int headCount)
{
    QString text;
    // A negative headCount, the default, takes every head.
    const int count = headCount < 0 ? heads.GetSize() : headCount;
    for (int i = 0; i < count; ++i)
        text += heads[i]->m_strName;
    // Mode and control id are appended with no separator after the captions.
    return text + QString::number(mode) + QString::number(controlId);
}

QString KeyBeforeRowVersion(const CHeads& heads, int mode, int controlId)
{
    const int count = heads.GetSize();
    // Fewer than two heads, or a SavedFieldsFit refusal for one head fewer, means there is no
    // older key.
    if (count < 2 || !SavedFieldsFit(heads, count - 1))
        return QString();
    // Same key text as LayoutKeyText, but built without the last head.
    return LayoutKeyText(heads, mode, controlId, count - 1);
}

QString EncodeLayout(const CHeads& heads, int sortHead, int groupHead, int statusColor)
{
    // Two heads give 3 + 2 × 5 = 13 numbers; each head writes calc, position, pixels, unit flag
    // and sort direction in that order.
    QList<int> values{sortHead, groupHead, statusColor};
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads[i];
        values << h->m_bCalc << h->m_nPos << h->m_nPixels << h->m_bUnit << h->m_nListSort;
    }
    return JoinInts(values);
}

bool DecodeLayout(const QString& text, CHeads& heads, int& sortHead, int& groupHead, int& statusColor)
{
    QList<int> values;
    SplitInts(text, values, QStringLiteral(","));
    // 13 numbers pass, (13 - 3) % 5 == 0 giving 2 saved heads; 12 fail, and the outputs are only
    // written after this check.
    if (values.size() < 3 || (values.size() - 3) % 5 != 0 || !SavedFieldsFit(heads, (values.size() - 3) / 5))
        return false;
    sortHead = values[0];
    groupHead = values[1];
    statusColor = values[2];
    const int saved = static_cast<int>((values.size() - 3) / 5);
    for (int i = 0; i < heads.GetSize(); ++i) {
        CHead* h = heads[i];
        // Heads beyond the saved count get position -1.
        if (i >= saved) {
            h->m_nPos = -1;
            continue;
        }
        const int* v = values.constData() + 3 + 5 * i;
        h->m_bCalc = v[0];
        h->m_nPos = v[1];
        h->m_nPixels = v[2];
        h->m_bUnit = v[3];
        h->m_nListSort = v[4];
    }
    return true;
}

int ListStateImageId(int imageMode, bool readOnly, bool enabled, bool hot, bool checked)
{
    // Image mode 2 picks radio images; any other mode picks check boxes.
    const bool radio = imageMode == 2;
    if (readOnly || !enabled) {
        if (radio)
            return checked ? (readOnly ? ID_IMAGE_RADIO_ON : ID_IMAGE_RADIO_ON_DISABLED) : ID_IMAGE_RADIO_OFF_DISABLED;
        return checked ? ID_IMAGE_CHECK_ON_DISABLED : ID_IMAGE_CHECK_OFF_DISABLED;
    }
    if (hot)
        return radio ? (checked ? ID_IMAGE_RADIO_ON_HOT : ID_IMAGE_RADIO_OFF_HOT)
                     : (checked ? ID_IMAGE_CHECK_ON_HOT : ID_IMAGE_CHECK_OFF_HOT);
    return radio ? (checked ? ID_IMAGE_RADIO_ON : ID_IMAGE_RADIO_OFF)
                 : (checked ? ID_IMAGE_CHECK_ON : ID_IMAGE_CHECK_OFF);
}

int FillColumnWidth(int clientWidth, int othersWidth, int fillWidth)
{
    const int rest = clientWidth - othersWidth;
    // Client 500 and others 300 leave 200: the fill column becomes 198, or stays (-1) when it is
    // already 198; under 3 pixels it also stays.
    if (rest >= 3 && rest != fillWidth + 2)
        return rest - 2;
    return -1;
}

int GroupIdOf(const QString& text)
{
    // Each code unit is weighted by its 1-based position: "ab" gives 97 × 1 + 98 × 2 = 293; the
    // unsigned sum wraps modulo 2^32.
    uint32_t sum = 0;
    for (int i = 0; i < text.size(); ++i)
        sum += static_cast<uint32_t>(text.at(i).unicode()) * static_cast<uint32_t>(i + 1);
    return static_cast<int>(sum);
}

bool GroupHeaderHasCaption(const CHead& head)
{
    switch (head.m_nType) {
    case XIN:
        return head.IsOptionList();
    case XNU:
    case XTS:
        return true;
    case XDT:
        // A date head gets a caption when it has a getter or is stored at any offset other than
        // the base date field.
        return head.m_pfnGet || head.m_nOffset != XOFFSET(CXBase, m_dtDate);
    default:
        return false;
    }
}

QString GroupStatistic(const CHeads& heads, const CHead& head, const std::vector<const CXItem*>& items)
{
    const QString spaces = QStringLiteral("   ");
    const QString& caption = head.m_strName;
    // Option ints and weekday dates count records per formatted text; QMap lists the texts in
    // sorted order.
    if ((head.m_nType == XIN && head.IsOptionList()) || (head.m_nType == XDT && IsWeekdayFormat(&head))) {
        QMap<QString, int> counts;
        for (const CXItem* item : items)
            ++counts[item->FormatText(&head, true, true, true)];
        QString text;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            text += spaces + it.key() + u' ' + QString::number(it.value()) + u' ' + heads.m_strItemUnit;
        return text;
    }
    switch (head.m_nType) {
    case XDT: {
        double lo = 0, hi = 0;
        for (const CXItem* item : items) {
            const double d = FieldNumber(FieldValue(*item, &head));
            // A zero date counts as empty, and lo == 0 doubles as "nothing seen yet".
            if (d == 0)
                continue;
            if (lo == 0 || d < lo)
                lo = d;
            if (hi == 0 || d > hi)
                hi = d;
        }
        if (lo == 0)
            return QString();
        return spaces + caption + u' ' + CXDateRange(XDateTime(lo), XDateTime(hi)).Format(head.m_strFormat);
    }
    case XDR: {
        double lo = 0, hi = 0;
        for (const CXItem* item : items) {
            const CXDateRange r = AsRange(FieldValue(*item, &head));
            // Begins and ends are tracked apart, giving the span from the earliest begin to the
            // latest end.
            if (r.m_begin.Day() != 0 && (lo == 0 || r.m_begin.Day() < lo))
                lo = r.m_begin.Day();
            if (r.m_end.Day() != 0 && (hi == 0 || r.m_end.Day() > hi))
                hi = r.m_end.Day();
        }
        if (lo == 0 || hi == 0)
            return QString();
        return spaces + caption + u' ' + CXDateRange(XDateTime(lo), XDateTime(hi)).Format(head.m_strFormat);
    }
    case XTS: {
        // The earliest begin and the latest end of the group's lessons.
        int begin = 0, end = 0;
        for (const CXItem* item : items) {
            const int v = static_cast<int>(FieldNumber(FieldValue(*item, &head)));
            if (v == 0)
                continue;
            // A value packs begin × 10000 + end: 8001130 splits into 800 and 1130.
            const int b = v / 10000, e = v % 10000;
            if (begin == 0 || b < begin)
                begin = b;
            if (end == 0 || e > end)
                end = e;
        }
        if (begin == 0 || end == 0)
            return QString();
        return spaces + caption + u' ' + CXTimeSpan(begin * 10000 + end).Format();
    }
    case XNU: {
        const bool percent = head.m_strUnit == u"%";
        double sum = 0;
        int count = 0;
        for (const CXItem* item : items) {
            const double v = FieldNumber(FieldValue(*item, &head));
            // Percent columns skip 100, the others skip 0, and neither enters the sum or the
            // count.
            if (percent ? v == 100 : v == 0)
                continue;
            sum += v;
            ++count;
        }
        if (count == 0)
            return QString();
        // An empty format falls back to "%g".
        const QString format = head.m_strFormat.isEmpty() ? QStringLiteral("%g") : head.m_strFormat;
        // A unit containing '/' or a format containing "1.1f" shows the average, otherwise the
        // total: values 2 and 4 give 3 or 6.
        if (head.m_strUnit.contains(u'/') || format.contains(QStringLiteral("1.1f")))
            return spaces + QStringLiteral("平均") + caption + u' ' + head.m_strPrefix +
                   FormatString(QStringView(format), sum / count) + head.m_strUnit;
        return spaces + caption + QStringLiteral("合计") + u' ' + head.m_strPrefix +
               FormatString(QStringView(format), sum) + head.m_strUnit;
    }
    default:
        return QString();
    }
}

QString GroupHeaderText(const CHeads& heads, int groupHead, const QString& text,
                        const std::vector<const CXItem*>& items)
{
    const CHead* g = heads[groupHead];
    // The count is the number of records in the group, whatever the statistics skip.
    QString header = FormatString(u"%s (%d)", text, static_cast<int>(items.size()));
    if (GroupHeaderHasCaption(*g))
        header = g->m_strName + QStringLiteral("：") + header;
    // Each calc head except the grouping one appends its statistic; an empty one adds nothing.
    for (int i = 0; i < heads.GetSize(); ++i)
        if (heads[i]->m_bCalc && i != groupHead)
            header += GroupStatistic(heads, *heads[i], items);
    return header;
}

QColor StatusRowColor(int level, bool colorsOn, const QColor& window, const QColor& buttonFace)
{
    // With colours off the level is ignored.
    if (!colorsOn)
        return window;
    switch (level) {
    case ST_GRAY:
        return buttonFace;
    case ST_GOOD:
        return QColor(160, 255, 160);
    case ST_WARN:
        return QColor(255, 255, 160);
    case ST_STOP:
        return QColor(255, 160, 160);
    default:
        return window;
    }
}

QColor ShadeRow(const QColor& color, int displayRow)
{
    if (displayRow % 2 == 0)
        return color;
    // Integer truncation: a channel of 255 becomes 255 × 98 / 100 = 249; the alpha is not carried
    // over.
    return QColor(color.red() * 98 / 100, color.green() * 98 / 100, color.blue() * 98 / 100);
}

namespace {
double Luminance(const QColor& c)
{
    // The sRGB linearisation used for relative luminance in the WCAG contrast formula.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Black on white gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& text, const QColor& background, double minRatio)
{
    // Invalid colours come back unchanged.
    if (!text.isValid() || !background.isValid() || ContrastRatio(text, background) >= minRatio)
        return text;
    // towards the end of the scale farther from the background
    const QColor end =
        ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background) ? Qt::black : Qt::white;
    QColor c = text;
    // At most 20 steps of 5 % each, stopping at the first colour that meets the ratio; step 20 is
    // the end colour itself.
    for (int step = 1; step <= 20 && ContrastRatio(c, background) < minRatio; ++step) {
        const double t = step / 20.0;
        c = QColor(qRound(text.red() + (end.red() - text.red()) * t),
                   qRound(text.green() + (end.green() - text.green()) * t),
                   qRound(text.blue() + (end.blue() - text.blue()) * t));
    }
    return c;
}

bool MatchListText(const QString& cell, const QString& search, bool wholeText, bool matchCase)
{
    // An empty cell never matches.
    if (cell.isEmpty())
        return false;
    // Only a search made wholly of ASCII letters is also tried against the cell's pinyin initials
    // and full spelling; otherwise, or when the pinyin fails, the plain text test decides.
    const bool letters = std::all_of(search.cbegin(), search.cend(),
                                     [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
    if (letters) {
        const QString lower = search.toLower();
        const QString initials = GetPinyin(cell, true).toLower();
        const QString full = GetPinyin(cell, false).toLower();
        if (wholeText ? (initials == lower || full == lower) : (initials.contains(lower) || full.contains(lower)))
            return true;
    }
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (wholeText)
        return cell.compare(search, cs) == 0;
    return cell.contains(search, cs);
}

int FindInRows(const std::vector<QStringList>& rows, int firstSelected, const QString& search, bool down,
               bool wholeText, bool matchCase)
{
    const int n = static_cast<int>(rows.size());
    if (n == 0)
        return -1;
    int start = firstSelected;
    // With no valid selection the search starts at the first row going down or the last going up.
    if (start < 0 || start >= n)
        start = down ? -1 : n; // the first (last) row is then the first one tried
    for (int step = 1; step <= n; ++step) {
        // The walk wraps and tries every row once: n = 5, start 3, down tries 4, 0, 1, 2 and
        // finally 3, so the selected row is tried last.
        const int row = ((down ? start + step : start - step) % n + n) % n;
        for (const QString& cell : rows[static_cast<std::size_t>(row)])
            if (MatchListText(cell, search, wholeText, matchCase))
                return row;
    }
    return -1;
}

QString ListCopyText(const std::vector<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        // The last cell of a row also gets its trailing space.
        for (const QString& cell : row)
            text += cell + u' ';
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString DeleteRefusedText(int selected, int refused, const CHeads& heads)
{
    // The three delete texts fill in counts with the heads' item unit and type strings.
    return FormatString(u"当前选中 %d %s%s，其中 %d %s禁止删除！", selected, heads.m_strItemUnit, heads.m_strItemType,
                        refused, heads.m_strItemUnit);
}

QString DeleteWarningText(int selected, int warned, const CHeads& heads)
{
    return FormatString(u"当前选中 %d %s%s，其中 %d %s在删除前需确认以下内容！", selected, heads.m_strItemUnit,
                        heads.m_strItemType, warned, heads.m_strItemUnit);
}

QString DeleteConfirmText(int selected, const CHeads& heads)
{
    return FormatString(u"确定要删除选中的 %d %s%s吗？", selected, heads.m_strItemUnit, heads.m_strItemType);
}

QString HeaderTipText(const CHead& head)
{
    QString text = head.m_strMemo;
    // The newline is only added when both the help text and the trimmed unit are present.
    const QString unit = TrimWhite(head.m_strUnit);
    if (!unit.isEmpty()) {
        if (!text.isEmpty())
            text += u'\n';
        text += QStringLiteral("单位：") + unit;
    }
    return text;
}

QString WrapTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The text is HTML-escaped so it shows literally; as rich text the tooltip wraps at the
    // paragraph's maximum width.
    return QStringLiteral("<p style=\"white-space:pre-wrap; max-width:500px\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

namespace {

template <class Pred> int NthHead(const CHeads& heads, int k, Pred qualifies)
{
    // k counts down through qualifying heads only: with qualifying heads at indexes 1, 4 and 6, k
    // = 1 returns 4.
    for (int i = 0; i < heads.GetSize(); ++i)
        if (qualifies(*heads[i]) && k-- == 0)
            return i;
    return -1;
}

// A head with position -1 never offers its unit.
bool OffersUnit(const CHead& h) { return h.m_nPos != -1 && !TrimWhite(h.m_strUnit).isEmpty(); }

} // namespace

int NthGroupHead(const CHeads& heads, int k)
{
    return NthHead(heads, k, [](const CHead& h) { return h.CanGroup(); });
}
int NthCalcHead(const CHeads& heads, int k)
{
    return NthHead(heads, k, [](const CHead& h) { return h.CanCalc(); });
}
int NthUnitHead(const CHeads& heads, int k) { return NthHead(heads, k, OffersUnit); }

namespace {

XMenuItem Entry(int id) { return XMenuItem{id, LoadCommandText(id, true), {}}; }
XMenuItem Separator() { return XMenuItem{}; }

} // namespace

namespace {

// One entry per qualifying head (at most limit), numbered from the first id.
XMenuSpec HeadEntries(const CHeads& heads, int limit, int firstId, int (*nth)(const CHeads&, int),
                      const std::function<QString(const CHead&)>& caption)
{
    XMenuSpec spec;
    for (int k = 0; k < limit; ++k) {
        // Ids run firstId + k, matching the k that the same Nth function maps back to a head
        // index; the list stops at the first missing head.
        const int i = nth(heads, k);
        if (i < 0)
            break;
        spec.push_back(XMenuItem{firstId + k, caption(*heads[i]), {}});
    }
    return spec;
}

QString Caption(const CHead& h) { return h.m_strName; }

// "show all" and "hide all" follow two entries or more.
XMenuSpec WithAllEntries(XMenuSpec spec, int all, int none)
{
    // A single entry gets no "all" and "none" pair.
    if (spec.size() >= 2)
        spec.insert(spec.end(), {Separator(), Entry(all), Entry(none)});
    return spec;
}

} // namespace

XMenuSpec GroupMenuSpec(const CHeads& heads, bool onGroup, bool clickableHeader)
{
    // Order: no grouping, a separator, up to 30 group heads, then the collapse and expand entries.
    XMenuSpec spec{Entry(ID_XCTRL_GRPNONE), Separator()};
    for (XMenuItem& item : HeadEntries(heads, 30, ID_XCTRL_GROUP00, NthGroupHead, Caption))
        spec.push_back(std::move(item));
    // The collapse and expand of the current group are only offered when the menu is opened on a
    // group.
    if (onGroup)
        spec.insert(spec.end(), {Separator(), Entry(ID_XCTRL_GRPCOLLAPS), Entry(ID_XCTRL_GRPEXPAND)});
    spec.insert(spec.end(), {Separator(), Entry(ID_XCTRL_GRPCOLLAPSEALL), Entry(ID_XCTRL_GRPEXPANDALL)});
    if (clickableHeader)
        spec.insert(spec.end(), {Separator(), Entry(ID_XCTRL_GRPSORTASC), Entry(ID_XCTRL_GRPSORTDESC)});
    return spec;
}

XMenuSpec CalcMenuSpec(const CHeads& heads)
{
    return WithAllEntries(HeadEntries(heads, 30, ID_XCTRL_CALC00, NthCalcHead, Caption), ID_XCTRL_CALCALL,
                          ID_XCTRL_CALCNONE);
}

XMenuSpec UnitMenuSpec(const CHeads& heads)
{
    const auto caption = [](const CHead& h) {
        return h.m_strName + QStringLiteral(" (") + TrimWhite(h.m_strUnit) + u')';
    };
    // At most 16 unit entries, captioned "name (unit)".
    return WithAllEntries(HeadEntries(heads, 16, ID_XCTRL_UNIT00, NthUnitHead, caption), ID_XCTRL_UNITALL,
                          ID_XCTRL_UNITNONE);
}
