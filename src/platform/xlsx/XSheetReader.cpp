/*
 * Reads one worksheet of an xlsx workbook, from a file or from bytes in memory, into an XSheet,
 * whose cells sit in a hash keyed by packed row and column; helpers here also cover cell
 * references, number formats, ISO dates and guesses about formulas. The bytes reach minizip
 * through in-memory callbacks. ZipReader unpacks each part under byte, text-run, element and
 * tag-count limits that it keeps across the whole book, and BookReader parses those parts with
 * CXXmlDoc. BookReader::Read follows the package relationships to the workbook, picks the sheet,
 * then reads shared strings and styles before the cells, because each cell looks both up by index.
 * ReadXlsxData and ReadXlsxFile clear the sheet on any failure and report a message.
 */
#include "XSheetReader.h"

#include "CXXmlDoc.h"

#include <minizip/unzip.h>

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------
// Cells

namespace {

// Row and column limits of a sheet; ParseCellRef and ReadCells refuse anything beyond them.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// Packs a position into one hash key, with the column in the low 16 bits, where any column up to
// kMaxColumns fits, and the row above them; row 2, column 3 gives 2 << 16 | 3 = 131075.
qint64 CellKey(int row, int column) { return (static_cast<qint64>(row) << 16) | column; }

} // namespace

// Null when nothing was stored at that position; the pointer goes into the hash, so it may not
// stay valid after the next Set or Clear.
const XCell* XSheet::At(int row, int column) const
{
    const auto it = m_cells.constFind(CellKey(row, column));
    return it == m_cells.constEnd() ? nullptr : &*it;
}

QString XSheet::Text(int row, int column) const
{
    const XCell* c = At(row, column);
    return c ? c->text : QString();
}

// Same rules as CellNumber; an absent cell gives false.
bool XSheet::Number(int row, int column, double* value) const { return CellNumber(At(row, column), value); }

// Fills value and returns true for a number or Boolean cell (TRUE as 1, FALSE as 0), or for a text
// cell whose trimmed text parses to a finite double, so " 12.5 " gives 12.5. Text that does not
// parse, text that parses to infinity or NaN, and error cells give false, and in each of those
// cases value is left untouched.
bool CellNumber(const XCell* cell, double* value)
{
    if (!cell)
        return false;
    if (cell->kind == XCell::Number || cell->kind == XCell::Bool) {
        *value = cell->number;
        return true;
    }
    if (cell->kind != XCell::Text)
        return false;
    bool ok = false;
    const double v = cell->text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(v))
        *value = v;
    return ok && std::isfinite(v);
}

// Stores the cell, replacing any cell already at that position, and widens the last row and column
// to cover it; they never shrink until Clear.
void XSheet::Set(int row, int column, XCell cell)
{
    m_cells.insert(CellKey(row, column), std::move(cell));
    m_nLastRow = std::max(m_nLastRow, row);
    m_nLastColumn = std::max(m_nLastColumn, column);
}

void XSheet::Clear()
{
    m_cells.clear();
    // -1 marks an empty sheet: both extents start below any valid index, so the first Set raises
    // both.
    m_nLastRow = m_nLastColumn = -1;
}

// Only the date half of NumberFormatKind, which also explains how ids and codes are judged.
bool IsDateNumberFormat(int id, const QString& code) { return NumberFormatKind(id, code).date; }

// Parses an A1-style reference into zero-based row and column, with an optional $ before the
// letters and before the digits; lower-case letters are accepted. "$AB$12" gives column 1*26+2 =
// 28, stored as 27, and row 11. It returns false and leaves both outputs alone when letters or
// digits are missing, anything follows the digits (as in "A1:B2"), the column passes kMaxColumns,
// or the row is 0 or passes kMaxRows.
bool ParseCellRef(QStringView ref, int* row, int* column)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    int col = 0;
    const qsizetype letters = i;
    for (; i < ref.size() && ref[i].toUpper() >= u'A' && ref[i].toUpper() <= u'Z'; ++i) {
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        // Checked after each letter, and after each digit below, so a long run stops at once and
        // never overflows the int.
        if (col > kMaxColumns)
            return false;
    }
    if (i == letters)
        return false;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    int r = 0;
    const qsizetype digits = i;
    for (; i < ref.size() && ref[i].isDigit(); ++i) {
        r = r * 10 + ref[i].digitValue();
        if (r > kMaxRows)
            return false;
    }
    if (i == digits || i != ref.size() || r < 1)
        return false;
    *row = r - 1;
    *column = col - 1;
    return true;
}

// Inverse of ParseCellRef, building base-26 letters with no zero digit from the last letter back.
// Column 27 gives c = 28: first (28-1)%26 = 1 gives 'B', then c = 27/26 = 1 gives 'A', so "AB";
// row 11 appends "12".
QString CellRef(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// %.15g keeps 15 significant digits, so binary noise such as 0.1+0.2 prints as "0.3"; 1e20 prints
// as "1e+20".
QString NumberText(double value) { return QString::asprintf("%.15g", value); }

// True only when a reference was found (firstRef is -1 otherwise), the references span at least
// two rows, and all of them lie above row. For row 10, rows 0..9 give true; rows 0..10, or row 5
// alone, give false.
bool RowsAbove(int row, int firstRef, int lastRef) { return firstRef >= 0 && lastRef < row && lastRef > firstRef; }

// Tells whether a formula refers only to rows above its own cell, across two or more rows, as a
// column total above the cell would. For a cell at row index 10, "SUM(B1:B10)" finds rows 0 and 9
// and gives true, while "B1*2" finds one row and gives false. Whole-column references such as B:B
// have no row digits and are not matched.
bool FormulaSumsAbove(int row, const QString& formula)
{
    // references outside quoted texts; a name that only looks like one ("A1" inside "x_A1")
    // is not preceded by a letter, digit or underscore
    static const QRegularExpression ref(
        QStringLiteral(R"((?<![A-Za-z0-9_.])\$?[A-Za-z]{1,3}\$?(\d{1,7})(?![A-Za-z0-9_(]))"));
    int first = -1, last = -1;
    const QStringList parts = formula.split(u'"');
    // Splitting on '"' puts quoted text at odd indices, so only the even pieces are scanned; a
    // doubled quote inside a text yields an empty piece in between, and the parity holds.
    for (qsizetype p = 0; p < parts.size(); p += 2) {
        for (auto it = ref.globalMatch(parts[p]); it.hasNext();) {
            // captured(1) is the row digits, at most seven of them, so toInt cannot overflow;
            // subtracting 1 makes the row zero-based.
            const int r = it.next().captured(1).toInt() - 1;
            first = first < 0 ? r : std::min(first, r);
            last = std::max(last, r);
        }
    }
    return RowsAbove(row, first, last);
}

namespace {

// The functions that give a text whatever their arguments, by their number in the .xls
// format's function table (-1: only in newer books, which name them) and their name.
constexpr std::pair<int, std::u16string_view> kTextFunctions[] = {
    {13, u"DOLLAR"},       {14, u"FIXED"},     {30, u"REPT"},     {31, u"MID"},         {48, u"TEXT"},
    {111, u"CHAR"},        {112, u"LOWER"},    {113, u"UPPER"},   {114, u"PROPER"},     {115, u"LEFT"},
    {116, u"RIGHT"},       {118, u"TRIM"},     {119, u"REPLACE"}, {120, u"SUBSTITUTE"}, {130, u"T"},
    {162, u"CLEAN"},       {207, u"REPLACEB"}, {208, u"LEFTB"},   {209, u"RIGHTB"},     {210, u"MIDB"},
    {336, u"CONCATENATE"}, {-1, u"CONCAT"},    {-1, u"TEXTJOIN"},
};

} // namespace

// Looks up a function by its .xls table number; the negative-index guard keeps the -1 entries of
// CONCAT and TEXTJOIN from ever matching.
bool IsTextFunction(int biffIndex)
{
    return biffIndex >= 0 && std::any_of(std::begin(kTextFunctions), std::end(kTextFunctions),
                                         [&](const auto& f) { return f.first == biffIndex; });
}

// Case-insensitive lookup by name: "_xlfn.CONCAT" is stripped to "CONCAT" and matches, while "SUM"
// does not.
bool IsTextFunction(QStringView name)
{
    if (name.startsWith(u"_xlfn.", Qt::CaseInsensitive)) // how a newer function is written
        name = name.mid(6);
    return std::any_of(std::begin(kTextFunctions), std::end(kTextFunctions), [&](const auto& f) {
        return name.compare(QStringView(f.second.data(), qsizetype(f.second.size())), Qt::CaseInsensitive) == 0;
    });
}

// Guesses from a formula's text alone whether it yields text. It gives true for a top-level &
// join, for a formula that is one quoted text, or for a formula that is one call of a listed
// function; it gives false for a top-level comparison or when nothing follows "=". "=A1&B1" and
// "=UPPER(A1)" give true; "=A1=\"x\"" gives false, and so does "=IF(A1>0,\"a\",\"b\")", because
// its '>' is inside parentheses and IF is not listed.
bool FormulaGivesText(const QString& formula)
{
    QStringView f = QStringView(formula).trimmed();
    if (f.startsWith(u'='))
        f = f.mid(1).trimmed();
    if (f.isEmpty())
        return false;
    // the operators outside quotes and parentheses: a comparison gives TRUE or FALSE, and
    // below it "&" joins texts; where the first quoted text and the first parenthesis end,
    // for a text or a call that is the whole formula
    bool join = false, compare = false;
    qsizetype firstText = -1, firstCall = -1;
    int depth = 0;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        // Single quotes are skipped the same way, so an & or = inside a quoted sheet name is not
        // taken for an operator.
        if (c == u'"' || c == u'\'') { // a text, or a sheet's name; a doubled quote stays inside
            const qsizetype from = i;
            for (++i; i < f.size(); ++i) {
                if (f[i] != c)
                    continue;
                if (i + 1 < f.size() && f[i + 1] == c)
                    ++i;
                else
                    break;
            }
            // Recorded only for a double-quoted text at index 0. i then sits on its closing quote,
            // or at f.size() when the quote never closes, which can never equal last.
            if (from == 0 && c == u'"')
                firstText = i;
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // firstCall is where the first top-level parenthesis pair closes. For "LEFT(A1,2)+1"
            // that is not the last character, so the formula is not one call.
            if (--depth == 0 && firstCall < 0)
                firstCall = i;
        } else if (depth == 0) {
            join = join || c == u'&';
            compare = compare || c == u'=' || c == u'<' || c == u'>';
        }
    }
    if (compare)
        return false;
    const qsizetype last = f.size() - 1;
    // For "\"abc\"", the first text closes at index 4, which is last, so the whole formula is that
    // text.
    if (join || firstText == last)
        return true;
    const qsizetype open = f.indexOf(u'(');
    // open > 0 requires a name before the parenthesis, so "(A1)" fails; the name is the trimmed
    // text before the first '('.
    return open > 0 && firstCall == last && IsTextFunction(f.left(open).trimmed());
}

// Classifies a number format as date and/or percent. Built-in ids 14–22, 27–36, 45–47 and 50–58
// count as dates, and 9 and 10 as percents. A custom code is then stripped of quoted text,
// bracketed sections and backslash-escaped characters and lower-cased before its letters are
// tested. "yyyy-mm-dd" is a date, "0.00%" a percent, and "#,##0 \"m\"" neither, since its m is
// quoted.
XNumberFormatKind NumberFormatKind(int builtinId, const QString& code)
{
    XNumberFormatKind kind;
    if ((builtinId >= 14 && builtinId <= 22) || (builtinId >= 45 && builtinId <= 47) ||
        (builtinId >= 27 && builtinId <= 36) || (builtinId >= 50 && builtinId <= 58))
        kind.date = true;
    if (builtinId == 9 || builtinId == 10)
        kind.percent = true;
    if (code.isEmpty())
        return kind;
    QString bare;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == u'"')
            quoted = !quoted;
        else if (!quoted && ch == u'[')
            ++bracket;
        else if (!quoted && ch == u']')
            bracket = std::max(0, bracket - 1);
        else if (!quoted && ch == u'\\')
            ++i;
        else if (!quoted && !bracket)
            bare += ch.toLower();
    }
    // y, d or h mark a date. An m counts only in a code with no 0 or #, so "mmm" is a date while a
    // digit code carrying an m is not.
    kind.date = kind.date || bare.contains(u'y') || bare.contains(u'd') || bare.contains(u'h') ||
                (bare.contains(u'm') && !bare.contains(u'0') && !bare.contains(u'#'));
    // a percent sign of its own multiplies; one quoted or escaped is the unit's text
    kind.percent = kind.percent || (!kind.date && bare.contains(u'%'));
    return kind;
}

// Reads an ISO-style date, optionally followed by a space or T and H:MM with optional seconds and
// a fraction that is dropped. The result is the day count from the base date below plus the time
// as a fraction of a day: two days after the base at 06:00 gives 2.25. It returns false for a
// non-matching text, an impossible date such as month 13, hours over 23, or minutes or seconds
// over 59.
bool DateTextToSerial(const QString& text, double* serial)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Time groups that did not match capture empty strings, which toInt turns into 0, so a bare
    // date means midnight.
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (!date.isValid() || h > 23 || mi > 59 || s > 59)
        return false;
    *serial = static_cast<double>(QDate(1899, 12, 30).daysTo(date)) + (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

// ---------------------------------------------------------------------------------------
// The zip container, read from memory

namespace {

// A read position over the caller's array. The array comes in through funcs.opaque and must
// outlive the ZipReader; MemOpen allocates each stream and MemClose deletes it.
struct MemoryStream
{
    const QByteArray* data;
    qint64 pos = 0;
};

// Ignores the file name and opens a stream over the array in opaque; a write mode returns null, so
// minizip's open fails.
voidpf ZCALLBACK MemOpen(voidpf opaque, const char*, int mode)
{
    if (mode & ZLIB_FILEFUNC_MODE_WRITE)
        return nullptr;
    return new MemoryStream{static_cast<const QByteArray*>(opaque)};
}

// Copies at most the bytes left after pos and advances pos; at the end it copies nothing and
// returns 0, which minizip takes as end of data.
uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* s = static_cast<MemoryStream*>(stream);
    const qint64 left = s->data->size() - s->pos;
    const qint64 n = std::max<qint64>(0, std::min<qint64>(left, static_cast<qint64>(size)));
    if (n > 0)
        std::memcpy(buf, s->data->constData() + s->pos, static_cast<size_t>(n));
    s->pos += n;
    return static_cast<uLong>(n);
}

// Writes are refused by reporting 0 bytes written; MemError always reports 0, because reads and
// seeks report failure through their own results.
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

long ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<long>(static_cast<MemoryStream*>(stream)->pos); }

// Seeks from the start, the current position or the end. offset is unsigned, so no seek moves
// backwards; a target past the end leaves pos unchanged and returns -1.
long ZCALLBACK MemSeek(voidpf, voidpf stream, uLong offset, int origin)
{
    auto* s = static_cast<MemoryStream*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = s->data->size();
    const qint64 to = base + static_cast<qint64>(offset);
    if (to < 0 || to > s->data->size())
        return -1;
    s->pos = to;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf stream)
{
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

// What the bytes of a part hold, counted chunk by chunk as they are unpacked: the stretch of
// text since the last "<" (carried from one chunk into the next) and the start tags, each of
// which the XML parser makes an element record for.
struct XMarkupCount
{
    qint64 run = 0;
    // Counts each '<' followed by anything but '/', '?' or '!', so end tags, processing
    // instructions, comments and CDATA are left out.
    qint64 elements = 0;
    bool ltAtEnd = false; // the chunk ended with a "<" whose kind the next chunk tells

    // Counts a chunk; false as soon as a stretch without "<" grows beyond maxRun.
    bool Add(const char* buf, int n, qint64 maxRun)
    {
        const auto isStartTag = [](char c) { return c != '/' && c != '?' && c != '!'; };
        const char* p = buf;
        const char* const end = buf + n;
        // A '<' that ended the previous chunk is judged by this chunk's first byte; an empty chunk
        // leaves it pending.
        if (ltAtEnd && p < end) {
            elements += isStartTag(*p);
            ltAtEnd = false;
        }
        while (p < end) {
            const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
            // The bytes before the next '<', or the whole rest of the chunk when there is none,
            // lengthen the run. With maxRun 4096, 3000 bytes in one chunk and 2000 in the next,
            // with no '<' between, give a run of 5000 and return false.
            run += (lt ? lt : end) - p;
            if (run > maxRun)
                return false;
            if (!lt)
                break;
            run = 0;
            p = lt + 1;
            if (p < end)
                elements += isStartTag(*p);
            else
                ltAtEnd = true;
        }
        return true;
    }
};

// Start tags of some local names (any prefix) that a part may hold at most so many of,
// counted as the part is unpacked, so that a book over a cap is refused before it is parsed:
// the parsed form costs many times the bytes. The refusal comes once the part is whole, so
// a part beyond the size limits still gets their message.
struct XTagCap
{
    // Local names compared after any prefix is cut off.
    std::vector<std::string_view> names;
    qint64 max = 0;
    QString message; // the refusal once more than max are found
};

// Any other byte, non-ASCII ones included, ends a name; a tag whose name holds one is then not
// counted, because the name does not end at a delimiter.
bool IsXmlNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '.' || c == '-';
}

// Counts the cap's start tags in the part's bytes from pos on. A tag whose name may run on
// into bytes not unpacked yet is left for the next call, unless this is the last.
qint64 CountTags(const QByteArray& bytes, qsizetype& pos, const XTagCap& cap, bool last)
{
    constexpr qsizetype kNameRoom = 64; // longer names are none of ours
    const char* d = bytes.constData();
    const qsizetype size = bytes.size();
    qint64 count = 0;
    while (pos < size) {
        const char* lt = static_cast<const char*>(std::memchr(d + pos, '<', static_cast<size_t>(size - pos)));
        if (!lt) {
            pos = size;
            break;
        }
        const qsizetype at = lt - d;
        // Until the last call, a '<' with 64 bytes or fewer after it is left for the next call
        // with pos on it, so a tag cut by the chunk end is never matched as a shorter name; "<si>"
        // split as "<s" and "i>" must not count as "s".
        if (!last && size - at <= kNameRoom) {
            pos = at;
            break;
        }
        qsizetype end = at + 1, local = at + 1;
        // Each ':' moves the local name's start past it, so "<x:si>" yields "si"; scanning stops
        // after 64 bytes.
        while (end < size && end - at <= kNameRoom && IsXmlNameChar(d[end])) {
            if (d[end] == ':')
                local = end + 1;
            ++end;
        }
        // A name counts only when it ends at '>', '/', whitespace or the end of data. "<sig>" does
        // not match "si", and "</si>" stops at once at '/', giving an empty name that matches
        // nothing.
        const bool whole = end >= size || d[end] == '>' || d[end] == '/' || d[end] == ' ' || d[end] == '\t' ||
                           d[end] == '\r' || d[end] == '\n';
        if (whole) {
            const std::string_view name(d + local, static_cast<size_t>(end - local));
            for (const std::string_view n : cap.names)
                if (name == n) {
                    ++count;
                    break;
                }
        }
        // Always moves at least one byte past the '<', so the loop ends, and a long unmatched name
        // is skipped in one step.
        pos = std::max(end, at + 1);
    }
    return count;
}

class ZipReader
{
public:
    // Opens the archive through the memory callbacks; the file name is unused. data must outlive
    // the reader. A failed open leaves m_zip null, which IsOpen reports and which makes every
    // Locate give false.
    ZipReader(const QByteArray& data, const XReadLimits& limits) : m_limits(limits)
    {
        zlib_filefunc_def funcs{};
        funcs.zopen_file = MemOpen;
        funcs.zread_file = MemRead;
        funcs.zwrite_file = MemWrite;
        funcs.ztell_file = MemTell;
        funcs.zseek_file = MemSeek;
        funcs.zclose_file = MemClose;
        funcs.zerror_file = MemError;
        funcs.opaque = const_cast<QByteArray*>(&data);
        m_zip = unzOpen2("", &funcs);
    }
    ~ZipReader()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    // Locating also makes the part minizip's current file; Read locates again by itself, so the
    // order of calls does not matter.
    bool Has(const QString& name) { return Locate(name); }

    // The part's bytes; false with the reason when it is missing, damaged or too large, or
    // holds more of the cap's tags than it allows. The size the archive claims is not
    // trusted: reading stops at the limit.
    bool Read(const QString& name, QByteArray& out, QString* error, const XTagCap* cap = nullptr)
    {
        out.clear();
        if (!Locate(name)) {
            *error = QStringLiteral("缺少文件部件 %1").arg(name);
            return false;
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
            *error = QStringLiteral("文件部件 %1 已损坏").arg(name);
            return false;
        }
        // The part is unpacked in 64 KB chunks, and every limit is checked per chunk.
        char buf[65536];
        int n = 0;
        bool ok = true;
        XMarkupCount markup;
        qint64 tags = 0;
        qsizetype scanned = 0;
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0) {
            // Both size limits are checked before the chunk is appended or counted, so out never
            // exceeds maxPartBytes and m_nBookBytes never exceeds maxBookBytes; >> 20 shows a
            // limit in MB.
            if (out.size() + n > m_limits.maxPartBytes) {
                *error = QStringLiteral("文件部件 %1 解压后超过 %2 MB").arg(name).arg(m_limits.maxPartBytes >> 20);
                ok = false;
                break;
            }
            // Book-wide: m_nBookBytes sums every part this reader has unpacked, including parts
            // read only in part.
            if (m_nBookBytes + n > m_limits.maxBookBytes) {
                *error = QStringLiteral("表格文件解压后超过 %1 MB（读到文件部件 %2 时），不是本软件能导入的表格")
                             .arg(m_limits.maxBookBytes >> 20)
                             .arg(name);
                ok = false;
                break;
            }
            m_nBookBytes += n;
            if (!markup.Add(buf, n, m_limits.maxTextRun)) {
                *error = QStringLiteral("文件部件 %1 中有一段超过 %2 KB 的文本，比表格单元格所能容纳的更长")
                             .arg(name)
                             .arg(m_limits.maxTextRun >> 10);
                ok = false;
                break;
            }
            // a part of tiny elements costs the parser far more than its bytes
            if (m_nBookElements + markup.elements > m_limits.maxElements) {
                *error = QStringLiteral("表格文件中的 XML 元素超过 %1 个（读到文件部件 %2 时），不是本软件能导入的表格")
                             .arg(m_limits.maxElements)
                             .arg(name);
                ok = false;
                break;
            }
            out.append(buf, n);
            // scanned carries forward how far CountTags got in out, so each byte is examined once,
            // apart from a tag start that was held back at a chunk's end.
            if (cap)
                tags += CountTags(out, scanned, *cap, false);
        }
        // A negative n is an unzip error code, for example from damaged compressed data.
        if (ok && n < 0) {
            *error = QStringLiteral("文件部件 %1 已损坏").arg(name);
            ok = false;
        }
        // The last call counts any tag start that was held back for lack of room; the cap is
        // judged only once the part is complete.
        if (ok && cap && (tags += CountTags(out, scanned, *cap, true)) > cap->max) {
            *error = cap->message;
            ok = false;
        }
        // Added whatever the outcome, so elements of a part refused midway still count against the
        // parts read after it.
        m_nBookElements += markup.elements;
        if (unzCloseCurrentFile(m_zip) != UNZ_OK && ok) { // a CRC mismatch shows here
            *error = QStringLiteral("文件部件 %1 已损坏").arg(name);
            ok = false;
        }
        // A failed read never hands back partial bytes.
        if (!ok)
            out.clear();
        return ok;
    }

private:
    // Tries an exact-case match (minizip code 1) first, then a case-insensitive one (2); the part
    // found becomes the current file for unzOpenCurrentFile.
    bool Locate(const QString& name)
    {
        const QByteArray n = name.toUtf8();
        return m_zip &&
               (unzLocateFile(m_zip, n.constData(), 1) == UNZ_OK || unzLocateFile(m_zip, n.constData(), 2) == UNZ_OK);
    }

    unzFile m_zip = nullptr;
    XReadLimits m_limits;
    qint64 m_nBookBytes = 0;    // unpacked so far, all parts together
    qint64 m_nBookElements = 0; // start tags in the parts read so far
};

// ---------------------------------------------------------------------------------------
// XML parts

QStringView LocalName(const QString& tag)
{
    // Drops any namespace prefix: "x:row" gives "row", and "row" stays as it is.
    const qsizetype colon = tag.indexOf(u':');
    return colon < 0 ? QStringView(tag) : QStringView(tag).mid(colon + 1);
}

bool Is(const CXXmlDoc& doc, int i, QStringView local) { return LocalName(doc.GetTagName(i)) == local; }

// Element indices as the walks use them: 0 ends every sibling chain and means none, and the walks
// start at element 0 to find the document's root.
int FirstChild(const CXXmlDoc& doc, int i) { return doc.Elem(i).iFirstChild; }
int Next(const CXXmlDoc& doc, int i) { return doc.Elem(i).iNext; }

// The first child of parent with that local name, or 0 when there is none.
int Child(const CXXmlDoc& doc, int parent, QStringView local)
{
    for (int i = FirstChild(doc, parent); i; i = Next(doc, i))
        if (Is(doc, i, local))
            return i;
    return 0;
}

class BookReader
{
public:
    BookReader(const QByteArray& data, const XReadLimits& limits) : m_zip(data, limits), m_limits(limits) {}

    // Follows root relationships to the workbook, reads date1904 and the chosen sheet's r:id, then
    // uses the workbook's relationships to find the sheet, shared-strings and styles parts. Any
    // failure leaves its message in m_strError and returns false.
    bool Read(XSheet& sheet, const QString& sheetName)
    {
        if (!m_zip.IsOpen())
            return Fail(QStringLiteral("不是有效的 xlsx 表格文件"));
        // Used when the package has no root relationships part, or when none of its relationships
        // names an officeDocument.
        QString workbook = QStringLiteral("xl/workbook.xml");
        {
            CXXmlDoc rels;
            if (m_zip.Has(QStringLiteral("_rels/.rels"))) {
                if (!Parse(QStringLiteral("_rels/.rels"), rels))
                    return false;
                // Any relationship type ending in /officeDocument matches. No folder is passed, so
                // a leading '/' is dropped and '..' is resolved from the archive root.
                const QString target = Target(rels, QStringLiteral("/officeDocument"), QString());
                if (!target.isEmpty())
                    workbook = target;
            }
        }
        // "xl/workbook.xml" gives folder "xl/" and relsPath "xl/_rels/workbook.xml.rels"; a
        // workbook at the root gives folder "" and "_rels/workbook.xml.rels".
        const QString folder = workbook.contains(u'/') ? workbook.left(workbook.lastIndexOf(u'/') + 1) : QString();
        const QString relsPath =
            folder + QStringLiteral("_rels/") + workbook.mid(folder.size()) + QStringLiteral(".rels");

        CXXmlDoc book;
        if (!Parse(workbook, book))
            return false;
        const int root = Child(book, 0, u"workbook");
        if (!root)
            return Fail(QStringLiteral("文件部件 %1 不是工作簿").arg(workbook));
        if (const int pr = Child(book, root, u"workbookPr")) {
            const QString v = book.GetAttribute(pr, QStringLiteral("date1904"));
            // "1" or "true" in any case set the 1904 base; any other value, or a missing
            // attribute, leaves m_b1904 false.
            m_b1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        }
        QString relId;
        const int sheets = Child(book, root, u"sheets");
        // An empty sheetName takes the first sheet; otherwise the first sheet whose name is an
        // exact, case-sensitive match.
        for (int s = sheets ? FirstChild(book, sheets) : 0; s; s = Next(book, s)) {
            if (!Is(book, s, u"sheet"))
                continue;
            const QString name = book.GetAttribute(s, QStringLiteral("name"));
            if (sheetName.isEmpty() || name == sheetName) {
                sheet.m_strName = name;
                relId = book.GetAttribute(s, QStringLiteral("r:id"));
                break;
            }
        }
        // A sheet without an r:id fails here just as a missing sheet does.
        if (relId.isEmpty())
            return Fail(sheetName.isEmpty() ? QStringLiteral("工作簿中没有工作表")
                                            : QStringLiteral("找不到工作表 “%1”").arg(sheetName));

        CXXmlDoc rels;
        if (!Parse(relsPath, rels))
            return false;
        // The sheet part is found by relationship Id, the strings and styles parts by type. Those
        // two are optional: a missing relationship or part is skipped, not an error. They are read
        // before ReadCells because ReadCell indexes into both.
        const QString sheetPath = Target(rels, QString(), relId, folder);
        if (sheetPath.isEmpty())
            return Fail(QStringLiteral("缺少工作表 “%1” 的文件部件").arg(sheet.m_strName));
        const QString stringsPath = Target(rels, QStringLiteral("/sharedStrings"), QString(), folder);
        if (!stringsPath.isEmpty() && m_zip.Has(stringsPath) && !ReadStrings(stringsPath))
            return false;
        const QString stylesPath = Target(rels, QStringLiteral("/styles"), QString(), folder);
        if (!stylesPath.isEmpty() && m_zip.Has(stylesPath) && !ReadStyles(stylesPath))
            return false;
        return ReadCells(sheetPath, sheet);
    }

    QString m_strError;

private:
    // Stores the message and returns false, so callers can write return Fail(...).
    bool Fail(const QString& text)
    {
        m_strError = text;
        return false;
    }

    // Any zip failure has already written m_strError through the pointer passed to Read. A UTF-8
    // byte order mark is dropped before decoding.
    bool Parse(const QString& part, CXXmlDoc& doc, const XTagCap* cap = nullptr)
    {
        QByteArray bytes;
        if (!m_zip.Read(part, bytes, &m_strError, cap))
            return false;
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        if (!doc.SetDocText(QString::fromUtf8(bytes)))
            return Fail(QStringLiteral("文件部件 %1 不是格式正确的 XML").arg(part));
        // Reads answer at an element position only; the walk below goes by the table.
        doc.FindElement();
        return true;
    }

    // The target of the first relationship whose type ends in typeSuffix (or whose Id is
    // id), as a path inside the archive.
    static QString Target(const CXXmlDoc& rels, const QString& typeSuffix, const QString& id,
                          const QString& folder = QString())
    {
        const int root = Child(rels, 0, u"Relationships");
        for (int r = root ? FirstChild(rels, root) : 0; r; r = Next(rels, r)) {
            if (!Is(rels, r, u"Relationship"))
                continue;
            // When an Id is given the type is ignored; otherwise only the type suffix is compared.
            const bool match = id.isEmpty() ? rels.GetAttribute(r, QStringLiteral("Type")).endsWith(typeSuffix)
                                            : rels.GetAttribute(r, QStringLiteral("Id")) == id;
            if (!match)
                continue;
            QString target = rels.GetAttribute(r, QStringLiteral("Target"));
            // A target starting with '/' is already relative to the archive root, so the folder is
            // not prepended.
            if (target.startsWith(u'/'))
                return target.mid(1);
            target = folder + target;
            // "worksheets/../x" and the like
            QStringList parts;
            // '..' removes the previous piece (none at the root), while '.' and empty pieces are
            // dropped: folder "xl/" with "worksheets/../sheet1.xml" gives "xl/sheet1.xml".
            for (const QString& p : target.split(u'/')) {
                if (p == QLatin1String(".."))
                    parts.isEmpty() ? void() : parts.removeLast();
                else if (p != QLatin1String(".") && !p.isEmpty())
                    parts << p;
            }
            return parts.join(u'/');
        }
        // Empty when no relationship matches; callers treat that as missing.
        return QString();
    }

    // The text of a shared or inline string: its own <t> and the <t> of each rich-text run;
    // phonetic runs are left out.
    static QString StringText(const CXXmlDoc& doc, int si)
    {
        // Only direct <t> children and the first <t> of each <r> count, joined in document order.
        QString text;
        for (int i = FirstChild(doc, si); i; i = Next(doc, i)) {
            if (Is(doc, i, u"t"))
                text += doc.GetText(i);
            else if (Is(doc, i, u"r"))
                if (const int t = Child(doc, i, u"t"))
                    text += doc.GetText(t);
        }
        return text;
    }

    bool ReadStrings(const QString& part)
    {
        // counted while unpacked: the parsed form of a few million strings would cost far
        // more than their bytes before the count below could refuse them
        const XTagCap cap{{"si"}, m_limits.maxCells, QStringLiteral("共享字符串数超过 %1").arg(m_limits.maxCells)};
        CXXmlDoc doc;
        if (!Parse(part, doc, &cap))
            return false;
        const int root = Child(doc, 0, u"sst");
        for (int si = root ? FirstChild(doc, root) : 0; si; si = Next(doc, si))
            if (Is(doc, si, u"si")) {
                // The same maxCells limit applied again, to the <si> elements under the parsed
                // root.
                if (static_cast<qint64>(m_strings.size()) >= m_limits.maxCells)
                    return Fail(QStringLiteral("共享字符串数超过 %1").arg(m_limits.maxCells));
                // A string's position here is the index a cell's <v> names.
                m_strings.push_back(StringText(doc, si));
            }
        return true;
    }

    bool ReadStyles(const QString& part)
    {
        CXXmlDoc doc;
        if (!Parse(part, doc))
            return false;
        const int root = Child(doc, 0, u"styleSheet");
        // Without a styleSheet root m_styles stays empty, so no number is marked as a date or a
        // percent.
        if (!root)
            return true;
        // Custom codes by numFmtId; an id with no entry gives an empty code, so NumberFormatKind
        // judges it by the built-in id alone.
        QHash<int, QString> codes;
        if (const int fmts = Child(doc, root, u"numFmts"))
            for (int f = FirstChild(doc, fmts); f; f = Next(doc, f))
                codes.insert(doc.GetAttribute(f, QStringLiteral("numFmtId")).toInt(),
                             doc.GetAttribute(f, QStringLiteral("formatCode")));
        // Each <xf> takes the next index, the one a cell's s attribute names; a missing or
        // non-numeric numFmtId reads as 0.
        if (const int xfs = Child(doc, root, u"cellXfs"))
            for (int x = FirstChild(doc, xfs); x; x = Next(doc, x)) {
                const int id = doc.GetAttribute(x, QStringLiteral("numFmtId")).toInt();
                m_styles.push_back(NumberFormatKind(id, codes.value(id)));
            }
        return true;
    }

    bool ReadCells(const QString& part, XSheet& sheet)
    {
        // a cell with a value holds a value or an inline string: at most that many cells, so a
        // sheet over the cap is refused while it is unpacked, before it is parsed
        const XTagCap cap{{"v", "is"}, m_limits.maxCells, QStringLiteral("单元格数超过 %1").arg(m_limits.maxCells)};
        CXXmlDoc doc;
        if (!Parse(part, doc, &cap))
            return false;
        const int root = Child(doc, 0, u"worksheet");
        const int data = root ? Child(doc, root, u"sheetData") : 0;
        if (!data)
            return Fail(QStringLiteral("文件部件 %1 不是工作表").arg(part));
        // row starts at -1 so that a first <row> without r becomes row 0; a row with r jumps to
        // it, and later rows without r follow from there.
        int row = -1;
        QHash<QString, bool> sharedText; // whether each shared formula gives a text
        for (int r = FirstChild(doc, data); r; r = Next(doc, r)) {
            if (!Is(doc, r, u"row"))
                continue;
            const QString rAttr = doc.GetAttribute(r, QStringLiteral("r"));
            if (rAttr.isEmpty()) {
                ++row;
            } else {
                bool ok = false;
                row = rAttr.toInt(&ok) - 1;
                if (!ok || row < 0 || row >= kMaxRows)
                    return Fail(QStringLiteral("行号 “%1” 超出表格范围").arg(rAttr.left(20)));
            }
            if (row >= kMaxRows)
                return Fail(QStringLiteral("行数超出表格范围"));
            // column restarts in each row: a <c> without r takes the next column, and one with r
            // sets the column.
            int column = -1;
            for (int c = FirstChild(doc, r); c; c = Next(doc, c)) {
                if (!Is(doc, c, u"c"))
                    continue;
                const QString ref = doc.GetAttribute(c, QStringLiteral("r"));
                int cellRow = row;
                if (ref.isEmpty()) {
                    ++column;
                } else if (!ParseCellRef(ref, &cellRow, &column) || cellRow != row) {
                    return Fail(QStringLiteral("单元格引用 “%1” 无效或超出表格范围").arg(ref.left(20)));
                }
                if (column >= kMaxColumns)
                    return Fail(QStringLiteral("列数超出表格范围"));
                XCell cell;
                if (!ReadCell(doc, c, cell, CellRef(row, column)))
                    return false;
                // Cells holding only a format, empty inline strings and empty texts are not stored
                // and do not count toward maxCells.
                if (cell.kind == XCell::Empty)
                    continue;
                if (const int f = Child(doc, c, u"f")) {
                    cell.formula = true;
                    const QString formula = doc.GetText(f);
                    cell.sumsAbove = FormulaSumsAbove(row, formula);
                    // a formula filled down is written once, in the range's first cell; the
                    // others name it by its index
                    const QString shared = doc.GetAttribute(f, QStringLiteral("t")) == QLatin1String("shared")
                                               ? doc.GetAttribute(f, QStringLiteral("si"))
                                               : QString();
                    // Later cells of a shared formula have empty formula text and take the answer
                    // stored for their si; an si not seen yet gives false.
                    const bool text = formula.trimmed().isEmpty() && !shared.isEmpty() ? sharedText.value(shared)
                                                                                       : FormulaGivesText(formula);
                    if (!shared.isEmpty() && !formula.trimmed().isEmpty())
                        sharedText.insert(shared, text);
                    // Marks a formula judged to give text whose stored value is a number.
                    cell.textLost = text && cell.kind == XCell::Number;
                }
                // Checked before each Set, so the refusal comes before the cell is stored.
                if (sheet.CellCount() >= m_limits.maxCells)
                    return Fail(QStringLiteral("单元格数超过 %1").arg(m_limits.maxCells));
                sheet.Set(row, column, std::move(cell));
            }
        }
        return true;
    }

    // Fills cell from its t type and <v> text: shared string, formula string or error, Boolean,
    // ISO date, or, by default, number. ref serves only in messages.
    bool ReadCell(const CXXmlDoc& doc, int c, XCell& cell, const QString& ref)
    {
        const QString type = doc.GetAttribute(c, QStringLiteral("t"));
        const int v = Child(doc, c, u"v");
        const QString value = v ? doc.GetText(v) : QString();
        if (type == QLatin1String("inlineStr")) {
            const int is = Child(doc, c, u"is");
            cell.text = is ? StringText(doc, is) : QString();
            cell.kind = cell.text.isEmpty() ? XCell::Empty : XCell::Text;
            return true;
        }
        if (!v)
            return true; // a cell with a format only
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            // The index must fall within the strings already read; with no strings part, every s
            // cell fails.
            if (!ok || index < 0 || index >= static_cast<int>(m_strings.size()))
                return Fail(QStringLiteral("单元格 %1 引用的共享字符串 “%2” 不存在").arg(ref, value.left(20)));
            cell.text = m_strings[static_cast<size_t>(index)];
            cell.kind = XCell::Text;
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            cell.text = value;
            cell.kind = type == QLatin1String("e") ? XCell::Error : XCell::Text;
        } else if (type == QLatin1String("b")) {
            cell.kind = XCell::Bool;
            // Only "1" is TRUE; any other value, "true" included, is FALSE.
            cell.number = value.trimmed() == QLatin1String("1") ? 1 : 0;
            cell.text = cell.number ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == QLatin1String("d")) {
            // The serial comes from DateTextToSerial, so the 1904 shift below is not applied to
            // it.
            if (!DateTextToSerial(value, &cell.number))
                return Fail(QStringLiteral("单元格 %1 的日期 “%2” 无效").arg(ref, value.left(40)));
            cell.kind = XCell::Number;
            cell.date = true;
            cell.text = NumberText(cell.number);
        } else {
            bool ok = false;
            cell.number = value.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(cell.number))
                return Fail(QStringLiteral("单元格 %1 的数值 “%2” 无效").arg(ref, value.left(40)));
            // A missing s attribute reads as 0, the first xf; an index outside m_styles leaves
            // date and percent as the cell had them.
            const int style = doc.GetAttribute(c, QStringLiteral("s")).toInt();
            if (style >= 0 && style < static_cast<int>(m_styles.size())) {
                cell.date = m_styles[static_cast<size_t>(style)].date;
                cell.percent = m_styles[static_cast<size_t>(style)].percent;
            }
            // Only date-formatted numbers in a 1904-based book get the kSerialDays1904 shift;
            // other numbers keep their value.
            if (cell.date && m_b1904)
                cell.number += kSerialDays1904;
            cell.kind = XCell::Number;
            // The text form is made after the shift, so it matches number.
            cell.text = NumberText(cell.number);
        }
        // An empty shared string or str value produces no cell.
        if (cell.kind == XCell::Text && cell.text.isEmpty())
            cell.kind = XCell::Empty;
        return true;
    }

    ZipReader m_zip;
    XReadLimits m_limits;
    bool m_b1904 = false;
    std::vector<QString> m_strings;
    std::vector<XNumberFormatKind> m_styles; // by the cell's style index
};

// Refuses a file larger than maxFileBytes by its reported size before reading any of it; when the
// open fails, error gets QFile's own message.
bool ReadFileBytes(const QString& path, QByteArray& data, QString* error, const XReadLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > limits.maxFileBytes) {
        *error = QStringLiteral("文件超过 %1 MB").arg(limits.maxFileBytes >> 20);
        return false;
    }
    data = file.readAll();
    return true;
}

} // namespace

// Clears the sheet and its name, lets error be null, checks the size limit, then reads through
// BookReader. On failure, error gets the reader's message and the sheet is cleared again, so no
// partly filled sheet comes back.
bool ReadXlsxData(const QByteArray& data, XSheet& sheet, QString* error, const QString& sheetName,
                  const XReadLimits& limits)
{
    sheet.Clear();
    sheet.m_strName.clear();
    // A local target for the message when the caller passes no error pointer, so everything below
    // can write through error.
    QString ignored;
    if (!error)
        error = &ignored;
    // Checked here too, because data need not come from ReadFileBytes.
    if (data.size() > limits.maxFileBytes) {
        *error = QStringLiteral("文件超过 %1 MB").arg(limits.maxFileBytes >> 20);
        return false;
    }
    BookReader reader(data, limits);
    if (reader.Read(sheet, sheetName))
        return true;
    *error = reader.m_strError;
    sheet.Clear(); // nothing of a book that cannot be read as a whole
    return false;
}

// A failed file read clears the sheet here; ReadXlsxData clears it itself on a failed parse.
bool ReadXlsxFile(const QString& path, XSheet& sheet, QString* error, const QString& sheetName,
                  const XReadLimits& limits)
{
    QString ignored;
    if (!error)
        error = &ignored;
    QByteArray data;
    if (!ReadFileBytes(path, data, error, limits)) {
        sheet.Clear();
        return false;
    }
    return ReadXlsxData(data, sheet, error, sheetName, limits);
}

// Chooses the reader by suffix, case-insensitive: only "xls" goes to ReadXlsFile, and any other
// suffix, or none, is read as xlsx with ReadXlsxFile's default limits.
bool ReadSpreadsheet(const QString& path, XSheet& sheet, QString* error, const QString& sheetName)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return ReadXlsFile(path, sheet, error, sheetName);
    return ReadXlsxFile(path, sheet, error, sheetName);
}
