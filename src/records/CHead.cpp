/*
 * Describes the fields of a record type and the SQL that reads them. CHead holds one field: its
 * column, value type, member offset or getter, limits, format, display flags and group. The CHeads
 * adders unpack packed flag words into those members and split a printf-style format into a
 * prefix, a conversion and a unit. CHead derives grouping and totalling rights, alignment, pixel
 * width and a spreadsheet number format from those members. CHeads builds the SELECT text from its
 * heads or from a SQL resource, appends conditions, and deep-copies and searches its heads.
 */
#include "CHead.h"

#include "SqlPrepare.h"

#include "CodePages.h"
#include "FormatString.h"
#include "Resources.h"
#include "TextUtils.h"
#include "XString.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <mutex>

// ---------------------------------------------------------------------------------------
// CHead

void CHead::Reset()
{
    // every number back to its construction value; the texts stay
    m_nID = 0;
    m_nParentID = 0;
    m_nSubID = 0;
    m_bEnabled = 1;
    m_nDispOrder = -1;
    m_nType = XNONE;
    m_nOffset = 0;
    m_pfnGet = nullptr;
    m_nPos = -1;
    m_nDefault = 0;
    // INT_MIN and INT_MAX stand for an open end; AddHead maps a max of 0 to INT_MAX, and
    // GetColumnWidth falls back to a sample value when either end is open.
    m_nMin = INT_MIN;
    m_nMax = INT_MAX;
    m_nWidth = 0;
    m_nUnique = 0;
    m_bWritable = 0;
    m_bNoCase = 0;
    m_nAccess = 0;
    m_nHttpNew = 0;
    m_nColTitle = m_nColMark = m_nColBrief = m_nColSub = m_nColView = m_nColPrint = m_nColDetail = 0;
    m_nGroupBy = 0;
    m_nSort = 0;
    m_nListSort = 0;
    m_bCalc = 0;
    m_bUnit = 1;
    m_nPixels = 0;
    m_bDecisive = 0;
}

// With a null target a new CHead is made and returned, and the caller then owns it. A target that
// is not a CHead, or is this head itself, is returned unchanged. The parent id, enabled flag and
// display order are not copied, so the target keeps its own.
CXItem* CHead::CopyTo(CXItem* target) const
{
    CHead* t = target ? dynamic_cast<CHead*>(target) : new CHead;
    if (!t || t == this)
        return target;
    t->m_nID = m_nID;
    t->m_nSubID = m_nSubID;
    t->m_strName = m_strName;
    t->m_strMemo = m_strMemo;
    t->m_nPos = m_nPos;
    t->m_strGroup = m_strGroup;
    t->m_nUnique = m_nUnique;
    t->m_bWritable = m_bWritable;
    t->m_bNoCase = m_bNoCase;
    t->m_nHttpNew = m_nHttpNew;
    t->m_strColumn = m_strColumn;
    t->m_nType = m_nType;
    t->m_nOffset = m_nOffset;
    t->m_pfnGet = m_pfnGet;
    t->m_nColTitle = m_nColTitle;
    t->m_nColMark = m_nColMark;
    t->m_nColBrief = m_nColBrief;
    t->m_nColSub = m_nColSub;
    t->m_nColView = m_nColView;
    t->m_nColPrint = m_nColPrint;
    t->m_nColDetail = m_nColDetail;
    t->m_nGroupBy = m_nGroupBy;
    t->m_nSort = m_nSort;
    t->m_nListSort = m_nListSort;
    t->m_nWidth = m_nWidth;
    t->m_strFormat = m_strFormat;
    t->m_nMin = m_nMin;
    t->m_nMax = m_nMax;
    t->m_strPrefix = m_strPrefix;
    t->m_strUnit = m_strUnit;
    t->m_strEmpty = m_strEmpty;
    t->m_nAccess = m_nAccess;
    t->m_nDefault = m_nDefault;
    t->m_strDefault = m_strDefault;
    t->m_bCalc = m_bCalc;
    t->m_bUnit = m_bUnit;
    t->m_nPixels = m_nPixels;
    t->m_bDecisive = m_bDecisive;
    return t;
}

// Values within kSpan of kToday name a day relative to the current date; for example, kToday + 3
// becomes today's day number plus 3. Any other value is an absolute day and is returned as it is.
int ResolveTodayValue(int value)
{
    constexpr int kSpan = 1 << 20; // days either side of today a table may name
    if (value < kToday - kSpan || value > kToday + kSpan)
        return value;
    return static_cast<int>(XDateTime::Today().Day()) + (value - kToday);
}

// The types listed here have a fixed default format; every other type gets an empty one.
QString DefaultFieldFormat(int type)
{
    switch (type) {
    case XIN:
        return QStringLiteral("%d");
    case XNU:
        return QStringLiteral("%1.2f");
    case XDT:
        return QStringLiteral("%Y年%#m月%#d日");
    default:
        return QString();
    }
}

// A field can be grouped only if it is in the schemes or carries a group-by flag. Among those,
// dates always qualify, integers only as option lists, and XSW only with the group-by flag set.
bool CHead::CanGroup() const
{
    if (!InSchemes() && !m_nGroupBy)
        return false;
    switch (m_nType) {
    case XIN:
        return IsOptionList();
    case XDT:
        return true;
    case XSW:
        return m_nGroupBy != 0;
    default:
        return false;
    }
}

// Only fields in the schemes can be totalled: option-list integers, money, dates and the XTS and
// XDR types.
bool CHead::CanCalc() const
{
    if (!InSchemes())
        return false;
    switch (m_nType) {
    case XIN:
        return IsOptionList();
    case XNU:
    case XDT:
    case XTS:
    case XDR:
        return true;
    default:
        return false;
    }
}

// An option list returns 2 only when all options share one length of 1 to 3 characters. For
// example, "男|女" gives 2, while "是|不确定" gives 0 because the lengths differ. XIN, XNU and XSA give
// 1, and everything else gives 0.
int CHead::GetAlign() const
{
    if (IsOptionList()) {
        const QStringList options = m_strFormat.split(u'|');
        const qsizetype len = options.first().size();
        const bool same =
            std::all_of(options.begin(), options.end(), [len](const QString& o) { return o.size() == len; });
        return (same && len >= 1 && len <= 3) ? 2 : 0;
    }
    return (m_nType == XIN || m_nType == XNU || m_nType == XSA) ? 1 : 0;
}

namespace {

// Text shown as it is in a spreadsheet number format: quoted, so that no character of it is
// read as a code ("%" multiplies by 100, "≥" makes an office suite drop the whole format).
// A quote of its own cannot stand inside quotes and is escaped instead.
QString FormatLiteral(const QString& text)
{
    // a currency sign alone is understood bare everywhere
    if (text.isEmpty() || text == QStringLiteral("¥") || text == QStringLiteral("$"))
        return text;
    // A quote in the text closes the literal, adds an escaped quote and reopens the literal. For
    // example, a"b becomes "a"\""b".
    QString out = QStringLiteral("\"");
    for (const QChar c : text)
        out += c == u'"' ? QStringLiteral("\"\\\"\"") : QString(c);
    return out + u'"';
}

// A date pattern's literal text: plain separators stay bare ("yyyy-m-d"), any other text is
// quoted ("yyyy"年"m"月"d"日"").
QString DateLiteral(const QString& text)
{
    // An empty text counts as plain and stays empty, so no stray "" is added between adjacent date
    // parts.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c == u'-' || c == u'/' || c == u':' || c == u'.' || c == u',' || c == u' ';
    });
    return plain ? text : FormatLiteral(text);
}

} // namespace

// Every section carries the prefix and the unit (a refund shows its "¥", a zero its "次"), and
// a weekday's locale tag stands at the start of the format: office suites keep a format only
// so, and save one with the tag anywhere else as a plain number.
QString CHead::GetExcelFormat() const
{
    // For example, an XIN field with format "%+d", no prefix and the unit "次" gives
    // +0"次";-0"次";0"次".
    const QString prefix = FormatLiteral(m_strPrefix), unit = FormatLiteral(m_strUnit);
    const auto signedSections = [&](const QString& positive, const QString& negative, QString zero) {
        if (zero.startsWith(u'+'))
            zero.remove(0, 1);
        return prefix + positive + unit + u';' + prefix + negative + unit + u';' + prefix + zero + unit;
    };
    switch (m_nType) {
    case XIN: {
        if (IsOptionList())
            return QString();
        if (m_strFormat.contains(QLatin1String("%+")))
            return signedSections(QStringLiteral("+0"), QStringLiteral("-0"), QStringLiteral("0"));
        return prefix + QStringLiteral("0") + unit;
    }
    case XNU: {
        // The samples ±0.0001 round to a signed zero, which yields the sign pattern for each
        // section. With "%+1.2f", they give "+0.00", "-0.00" and, for zero, "+0.00", and
        // signedSections strips that leading + from the zero section.
        const QString f = m_strFormat.isEmpty() ? DefaultFieldFormat(XNU) : m_strFormat;
        if (f.contains(QLatin1String("%+")))
            return signedSections(FormatString(f, 0.0001), FormatString(f, -0.0001), FormatString(f, 0.0));
        return prefix + FormatString(f, 0.0) + unit;
    }
    case XDT: {
        const QString f = m_strFormat.isEmpty() ? DefaultFieldFormat(XDT) : m_strFormat;
        // The sample moment gives each date part its own distinct text, so the parts can be found
        // again in the output. For example, "%Y年%#m月%#d日" gives 1999年11月27日 and is turned into
        // yyyy"年"m"月"d"日".
        const QString text = XDateTime(1999, 11, 27, 23, 44, 55).Format(f);
        // what the sample day's parts turn into, the longer first where one begins another
        const std::pair<const char16_t*, const char16_t*> parts[] = {
            {u"1999", u"yyyy"}, {u"99", u"yy"}, {u"11", u"m"},        {u"27", u"d"},     {u"23", u"h"},
            {u"44", u"mm"},     {u"55", u"ss"}, {u"星期六", u"aaaa"}, {u"周六", u"aaa"}, {u"六", u"aaa"}};
        QString out, literal;
        bool weekday = false;
        // At each position the first matching part wins, so "1999" must come before "99" and "星期六"
        // before "六". Text that matches no part piles up as literal until the next part or the end
        // of the text.
        for (qsizetype i = 0; i < text.size();) {
            const auto part = std::find_if(std::begin(parts), std::end(parts), [&](const auto& p) {
                return QStringView(text).mid(i).startsWith(QStringView(p.first));
            });
            if (part == std::end(parts)) {
                literal += text[i++];
                continue;
            }
            out += DateLiteral(literal) + QString::fromUtf16(part->second);
            literal.clear();
            // The spreadsheet codes for a weekday start with 'a', and seeing one of them calls for
            // the locale tag.
            weekday = weekday || part->second[0] == u'a';
            i += QStringView(part->first).size();
        }
        out += DateLiteral(literal);
        return weekday ? QStringLiteral("[$-804]") + out : out;
    }
    default:
        return QString();
    }
}

namespace {

// The screen's horizontal dots per inch, read once for the life of the program.
int ScreenDpi()
{
    // Without a GUI application, or with no primary screen, the value falls back to 96 DPI. Being
    // a static local, it is computed once and thread-safely.
    static const int dpi = [] {
        const QScreen* screen =
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
        return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    }();
    return dpi;
}

} // namespace

// A negative width hides the column and returns 0. A positive width measures that many zeros. A
// zero width, or any money field, measures a sample formatted value instead. After that the prefix
// and unit are added, and the result is at least as wide as the caption and the empty text. The
// 15-pixel margin scales with DPI: at 144 DPI it becomes 15*144/96 = 22.
int CHead::GetColumnWidth() const
{
    if (m_nWidth < 0)
        return 0;
    const QFontMetrics fm(QGuiApplication::instance() ? QGuiApplication::font() : QFont());
    const auto extent = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    const auto zeros = [&extent](int n) { return extent(QString(n, u'0')); };

    int width = 0;
    if (m_nWidth > 0) {
        width = zeros(m_nWidth);
    }
    // a money column holds its format around the amount (a currency sign, a unit), which a
    // count of digits alone leaves out
    if (m_nWidth == 0 || m_nType == XNU) {
        const QString f = m_strFormat.isEmpty() ? DefaultFieldFormat(m_nType) : m_strFormat;
        switch (m_nType) {
        case XIN:
            if (IsOptionList()) {
                for (const QString& option : f.split(u'|'))
                    width = std::max(width, extent(option));
            } else {
                // With an open end, a five-digit sample (99999) stands for the widest value.
                // Otherwise the wider of the two formatted limits is used.
                if (m_nMin == INT_MIN || m_nMax == INT_MAX)
                    width = extent(AddThousandsSeparators(FormatString(f, 99999)));
                else
                    width = std::max(extent(AddThousandsSeparators(FormatString(f, m_nMin))),
                                     extent(AddThousandsSeparators(FormatString(f, m_nMax))));
            }
            break;
        case XNU: {
            if (m_nMin == INT_MIN || m_nMax == INT_MAX)
                width = std::max(width, extent(AddThousandsSeparators(FormatString(f, 99999.0))));
            else
                width = std::max({width, extent(AddThousandsSeparators(FormatString(f, double(m_nMin)))),
                                  extent(AddThousandsSeparators(FormatString(f, double(m_nMax))))});
            break;
        }
        case XDT:
            width = extent(XDateTime(2000, 12, 20, 20, 20, 20).Format(f));
            break;
        case XBS:
            width = zeros(20);
            break;
        case XLK:
            width = zeros(8);
            break;
        case XAR:
            width = zeros(12);
            break;
        case XTS:
            width = extent(QStringLiteral("00:00~00:00 00'00"));
            break;
        case XDR:
            width = extent(QStringLiteral("2000年11月11日~2000年11月11日"));
            break;
        case XSW:
            // A text field stored in the memo member is given room for 25 digits; any other text
            // field gets 8.
            width = zeros(m_nOffset == XOFFSET(CXItem, m_strMemo) ? 25 : 8);
            break;
        case XSA:
            width = extent(QStringLiteral("000.0 KB"));
            break;
        default:
            break;
        }
    }
    if (!m_strPrefix.isEmpty())
        width += extent(m_strPrefix);
    if (m_bUnit && !m_strUnit.isEmpty())
        width += extent(m_strUnit);
    width = std::max(width, extent(m_strName));
    width = std::max(width, extent(m_strEmpty));
    return width + 15 * ScreenDpi() / 96;
}

// ---------------------------------------------------------------------------------------
// CHeads: adders

namespace {

// Takes the bits under mask after shifting the word right by shift. For example, with word
// 0b010001, Bits(word, 0, 7) is 1 and Bits(word, 3, 7) is 2.
constexpr int Bits(unsigned word, int shift, unsigned mask) { return static_cast<int>((word >> shift) & mask); }

// Each name of RecordConsts.h lands in the member it is named for, with its value.
static_assert(Bits(IN_WEB, 0, 7) == 1 && Bits(IN_WEB_REQUIRED, 0, 7) == 2);
// These checks stop the build if a flag constant stops landing in the slot AddHead reads it from.
static_assert(Bits(IN_EDIT, 3, 7) == 1 && Bits(IN_EDIT_OWN, 3, 7) == 2);
static_assert(Bits(IN_DUP_WARN, 6, 7) == 1 && Bits(IN_DUP_REFUSE, 6, 7) == 2);
static_assert(Bits(LIST_SORT_ASC, 0, 7) == 1 && Bits(LIST_SORT_DESC, 0, 7) == 2);
static_assert(Bits(LIST_GROUP_VIEW, 3, 7) == 1 && Bits(LIST_GROUP_BRIEF, 3, 7) == 2);
static_assert(Bits(LIST_MARK, 6, 7) == 1 && Bits(LIST_TITLE, 9, 7) == 1);
static_assert(Bits(COL_DETAIL, 0, 7) == 1 && Bits(COL_VIEW, 3, 1) == 1 && Bits(COL_PRINT, 4, 1) == 1);
static_assert(Bits(COL_SUB, 6, 7) == 1 && Bits(COL_BRIEF, 9, 7) == 1);

} // namespace

// A group id from 1 to 65534 is resolved to a command text. Otherwise the group's own text is
// used, and an empty result falls back to "基本信息". The head's id is whatever Add returns.
CHead* CHeads::AddHead(const XGroup& group, const QString& caption, unsigned inputWord, const QString& column, int type,
                       int offset, int def, int min, int max, const QString& format, const QString& empty,
                       unsigned listWord, unsigned columnWord, int width, const QString& help)
{
    auto* head = static_cast<CHead*>(CreateItem());
    if (group.id > 0 && group.id < 65535) {
        head->m_nSubID = group.id;
        head->m_strGroup = LoadCommandText(group.id);
    } else {
        head->m_nSubID = 0;
        head->m_strGroup = group.text;
    }
    if (head->m_strGroup.isEmpty())
        head->m_strGroup = QStringLiteral("基本信息");
    head->m_nID = Add(head);

    head->m_strName = caption;
    head->m_strColumn = column;
    head->m_nType = type;
    head->m_nOffset = offset;
    head->m_nDefault = def;
    // A signed format such as "%+d" with min 0 opens the lower end, so negative values are
    // allowed. A max of 0 means no upper limit.
    head->m_nMin = (min == 0 && format.contains(QLatin1String("%+"))) ? INT_MIN : min;
    head->m_nMax = max == 0 ? INT_MAX : max;
    head->m_strEmpty = empty;
    head->m_nWidth = width;
    head->m_strMemo = help;

    head->m_nHttpNew = Bits(inputWord, 0, 7);
    head->m_nAccess = Bits(inputWord, 3, 7);
    head->m_nUnique = Bits(inputWord, 6, 7);
    head->m_nSort = Bits(listWord, 0, 7);
    head->m_nGroupBy = Bits(listWord, 3, 7);
    head->m_nColMark = Bits(listWord, 6, 7);
    head->m_nColTitle = Bits(listWord, 9, 7);
    head->m_nColDetail = Bits(columnWord, 0, 7);
    head->m_nColView = Bits(columnWord, 3, 1);
    head->m_nColPrint = Bits(columnWord, 4, 1);
    head->m_nColSub = Bits(columnWord, 6, 7);
    head->m_nColBrief = Bits(columnWord, 9, 7);

    // Without a format, the type's default applies, and money fields also get the "¥" prefix.
    if (format.isEmpty()) {
        head->m_strFormat = DefaultFieldFormat(type);
        if (type == XNU)
            head->m_strPrefix = QStringLiteral("¥");
        return head;
    }
    head->m_strFormat = format;
    // Option lists (containing '|') and types other than XIN and XNU keep the format whole.
    if (format.contains(u'|') || (type != XIN && type != XNU))
        return head;
    // "prefix%conversion unit": the conversion runs from the first "%" to the last "d" (int)
    // or "f" (money)
    const qsizetype pct = format.indexOf(u'%');
    const qsizetype last = format.lastIndexOf(type == XIN ? u'd' : u'f');
    if (pct < 0 || last < pct)
        return head;
    head->m_strPrefix = format.left(pct);
    head->m_strFormat = format.mid(pct, last - pct + 1);
    head->m_strUnit = format.mid(last + 1);
    return head;
}

// Text fields join the schemes columns (COL_SCHEMES) with no list flags, and keep their default as
// text instead of a number.
CHead* CHeads::AddTextHead(const XGroup& group, const QString& caption, unsigned inputWord, const QString& column,
                           int type, int offset, const QString& defText, const QString& empty, const QString& help)
{
    CHead* head =
        AddHead(group, caption, inputWord, column, type, offset, 0, 0, 0, QString(), empty, 0, COL_SCHEMES, 0, help);
    head->m_strDefault = defText;
    return head;
}

CHead* CHeads::AddColumnHead(const XGroup& group, const QString& caption, unsigned inputWord, const QString& column,
                             int type, int offset, const QString& format, const QString& empty, unsigned listWord,
                             unsigned columnWord, int width, const QString& help)
{
    return AddHead(group, caption, inputWord, column, type, offset, 0, 0, 0, format, empty, listWord, columnWord, width,
                   help);
}

// An input word of 0 leaves the web-input, edit-access and uniqueness slots at 0.
CHead* CHeads::AddViewColumnHead(const XGroup& group, const QString& caption, const QString& column, int type,
                                 int offset, const QString& format, const QString& empty, unsigned listWord,
                                 unsigned columnWord, int width, const QString& help)
{
    return AddHead(group, caption, 0, column, type, offset, 0, 0, 0, format, empty, listWord, columnWord, width, help);
}

// With no column, this field is never part of the SELECT that BuildSelect generates; its value
// lives only in the member at offset.
CHead* CHeads::AddValueHead(const XGroup& group, const QString& caption, int type, int offset, int def)
{
    return AddHead(group, caption, 0, QString(), type, offset, def, 0, 0, QString(), QString(), 0, 0, 0, QString());
}

CHead* CHeads::AddMemberHead(const XGroup& group, const QString& caption, int type, int offset, const QString& format,
                             const QString& empty, unsigned listWord, unsigned columnWord, int width,
                             const QString& help)
{
    return AddHead(group, caption, 0, QString(), type, offset, 0, 0, 0, format, empty, listWord, columnWord, width,
                   help);
}

// The offset is 0 and a getter supplies the value. FindByOffset skips heads that have a getter, so
// this head never answers a lookup for offset 0.
CHead* CHeads::AddComputedHead(const XGroup& group, const QString& caption, int type, XFieldGetter getter,
                               const QString& format, const QString& empty, unsigned listWord, unsigned columnWord,
                               int width, const QString& help)
{
    CHead* head =
        AddHead(group, caption, 0, QString(), type, 0, 0, 0, 0, format, empty, listWord, columnWord, width, help);
    head->m_pfnGet = std::move(getter);
    return head;
}

// ---------------------------------------------------------------------------------------
// CHeads: SELECT, copies, lookups

QString CHeads::BuildSelect(const QString* parentIds, const QStringList* conditions) const
{
    QString sql;
    bool hasWhere = false;
    // Starting the scan 7 characters from the end leaves room for "WHERE " plus at least one
    // character after it; index 0 is never examined. For example, text ending in "… WHERE x=1"
    // sets hasWhere. Text ending in "(… WHERE y) AS s" meets "AS " first, so new conditions start
    // with WHERE.
    if (!m_strSql.isEmpty()) {
        sql = m_strSql;
        // Does the last part of the text already have a WHERE? Scan backwards; a join or an
        // alias met first means the WHERE belongs to an inner part.
        for (qsizetype i = sql.size() - 7; i >= 1; --i) {
            const QStringView three = QStringView(sql).mid(i, 3);
            if (three.compare(u"ON ", Qt::CaseInsensitive) == 0 || three.compare(u"AS ", Qt::CaseInsensitive) == 0)
                break;
            if (QStringView(sql).mid(i, 6).compare(u"WHERE ", Qt::CaseInsensitive) == 0) {
                hasWhere = true;
                break;
            }
        }
    } else {
        QStringList columns;
        for (int i = 0; i < GetSize(); ++i) {
            const CHead* h = GetAt(i);
            // Columns of the XAR, XIM and XSA types are left out of the generated SELECT, as are
            // heads without a column.
            if (!h->m_strColumn.isEmpty() && h->m_nType != XAR && h->m_nType != XIM && h->m_nType != XSA)
                columns.append(h->m_strColumn);
        }
        // For example, heads with the columns ID and Name on table T give "SELECT ID,Name FROM T".
        sql = FormatString(u"SELECT %s FROM %s", columns.join(u','), m_strTable);
    }

    bool first = true;
    QString repeated; // the conditions again, for the places the text marks
    // Each call chains with AND once any WHERE exists. It also adds " AND (condition)" to
    // repeated, for use by the marked placeholder.
    auto add = [&](const QString& condition) {
        // the first appended condition starts a new line, so that a "--" comment ending
        // the SQL text cannot swallow it
        sql += first ? QStringLiteral("\n") : QString();
        sql += hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
        sql += condition;
        repeated += QStringLiteral(" AND (") + condition + u')';
        hasWhere = true;
        first = false;
    };
    // Parent ids apply only when a head is captioned "ParentID" (in any letter case); otherwise
    // they are ignored.
    if (parentIds && !parentIds->isEmpty()) {
        if (const CHead* parent = FindByCaption(QStringLiteral("ParentID")))
            add(parent->m_strColumn + QStringLiteral(" IN(") + *parentIds + u')');
    }
    if (!m_strCondition.isEmpty())
        add(m_strCondition);
    if (conditions && !conditions->isEmpty())
        add(u'(' + conditions->join(QStringLiteral(") AND (")) + u')');
    // A text that sums figures over other tables for its rows marks where those rows are
    // picked first: the same conditions there keep the sums to the rows read.
    if (!repeated.isEmpty())
        sql.replace(QLatin1String(kRepeatedConditions), repeated);
    // every row read: the receipt figures are summed over the whole school in one pass
    // rather than receipt by receipt (the same rows, at a fraction of the cost)
    if (first)
        sql.replace(QLatin1String("[V_RECEIPT]"), QLatin1String(kReceiptViewSchoolToken));
    return sql;
}

// Without the self check, RemoveAll would empty the source before it is read. Each head is cloned
// through CopyTo, and an owning array becomes the clone's m_pArray.
void CHeads::CopyFrom(const CHeads& source)
{
    if (&source == this)
        return;
    RemoveAll();
    for (int i = 0; i < source.GetSize(); ++i) {
        CXItem* clone = source.GetAt(i)->CopyTo(nullptr);
        if (m_bOwns)
            clone->m_pArray = this;
        Add(clone);
    }
    m_strItemType = source.m_strItemType;
    m_strItemUnit = source.m_strItemUnit;
    m_strTable = source.m_strTable;
    m_strSql = source.m_strSql;
    m_bGoodStatus = source.m_bGoodStatus;
}

// The SQL text is read from the resource as UTF-8, which replaces any earlier text.
void CHeads::SetSqlResource(int id) { m_strSql = LoadResourceText(id, RT_SQL, CP_UTF8); }

// Letter case is ignored; the first match wins, and null is returned when nothing matches.
CHead* CHeads::FindByColumn(const QString& column) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (EqualsNoCase(GetAt(i)->m_strColumn, column))
            return GetAt(i);
    return nullptr;
}

// Letter case is ignored; the first head with this caption wins, or null is returned.
CHead* CHeads::FindByCaption(const QString& caption) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (EqualsNoCase(GetAt(i)->m_strName, caption))
            return GetAt(i);
    return nullptr;
}

// Computed heads are skipped, because their offset of 0 names no member.
CHead* CHeads::FindByOffset(int offset) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (GetAt(i)->m_nOffset == offset && !GetAt(i)->m_pfnGet)
            return GetAt(i);
    return nullptr;
}

// The heads are ordered by m_nPos, compared as an integer at its member offset.
void SortHeadsByPosition(CXArray& heads) { heads.Sort(XIN, XOFFSET(CHead, m_nPos), false); }
