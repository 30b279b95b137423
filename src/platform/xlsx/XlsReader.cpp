// The older .xls books, read through FreeXL; the results of formulas, and boolean and error
// cells, which it passes over, are read from the book's records here.
#include "XSheetReader.h"

#include <freexl.h>

#include <QtCore/QFile>
#include <QtCore/QHash>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

QString FreeXlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或无法读取");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("文件已严重损坏");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        return QStringLiteral("工作表不存在");
    default:
        return QStringLiteral("不是有效的 xls 表格文件（错误 %1）").arg(code);
    }
}

class XlsHandle
{
public:
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void** Out() { return &m_handle; }
    const void* Get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

bool Fail(QString* error, const QString& text, XSheet& sheet)
{
    *error = text;
    sheet.Clear();
    return false;
}

// The workbook stream of a compound file (the container of an .xls book), read the way the
// format lays it out: a header, a sector allocation table (its sectors listed in the header
// and in further list sectors), directory entries, and streams below 4096 bytes kept in
// small sectors of the root entry's stream. Every index is checked against the file, and
// every chain may be at most as long as the file has sectors, so a crafted file ends in a
// refusal, never in a loop or a read outside it.
class XCompoundFile
{
public:
    explicit XCompoundFile(const QByteArray& file) : m_file(file) {}

    bool ReadWorkbook(QByteArray& out)
    {
        if (m_file.size() < 512 || !m_file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            return false;
        const int shift = U16(0x1E), miniShift = U16(0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return false;
        m_nSector = 1 << shift;
        m_nSectors = (m_file.size() + m_nSector - 1) / m_nSector;
        // the allocation table: its sectors from the header's list, then the list sectors
        std::vector<quint32> fatSectors;
        const quint32 fatCount = U32(0x2C);
        for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(0x4C + 4 * i));
        quint32 difat = U32(0x44);
        for (qint64 steps = 0; fatSectors.size() < fatCount && difat < kLast; ++steps) {
            const char* d = Sector(difat);
            if (!d || steps > m_nSectors)
                return false;
            const int perSector = m_nSector / 4 - 1;
            for (int i = 0; i < perSector && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(Get32(d + 4 * i));
            difat = Get32(d + 4 * perSector);
        }
        if (fatSectors.size() < fatCount || qint64(fatCount) > m_nSectors)
            return false;
        for (const quint32 sector : fatSectors) {
            const char* d = Sector(sector);
            if (!d)
                return false;
            for (int i = 0; i < m_nSector / 4; ++i)
                m_fat.push_back(Get32(d + 4 * i));
        }
        QByteArray directory;
        if (!Chain(U32(0x30), -1, directory) || directory.size() < 128)
            return false;
        // the root entry (the small sectors' stream) and the book's stream by name
        const qint64 cutoff = U32(0x38);
        QByteArray miniStream, miniFat;
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            const char* e = directory.constData() + at;
            const int nameBytes = Get16(e + 0x40);
            const int type = static_cast<unsigned char>(e[0x42]);
            const quint32 start = Get32(e + 0x74);
            const qint64 size =
                m_nSector == 512 ? Get32(e + 0x78) : qint64(Get32(e + 0x78)) | (qint64(Get32(e + 0x7C)) << 32);
            if (nameBytes < 2 || nameBytes > 64)
                continue;
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(e), nameBytes / 2 - 1);
            if (type == 5) {
                if (!Chain(start, size, miniStream) || !Chain(U32(0x3C), -1, miniFat))
                    return false;
                continue;
            }
            if (type != 2 || (name != QLatin1String("Workbook") && name != QLatin1String("Book")))
                continue;
            if (size < 0 || size > m_file.size())
                return false;
            if (size >= cutoff)
                return Chain(start, size, out);
            return MiniChain(start, size, miniStream, miniFat, out);
        }
        return false;
    }

private:
    static constexpr quint32 kLast = 0xFFFFFFFA; // above it: end of chain, free, table marks

    static quint32 Get32(const char* p)
    {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
    }
    static int Get16(const char* p)
    {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        return u[0] | u[1] << 8;
    }
    quint32 U32(int at) const { return Get32(m_file.constData() + at); }
    int U16(int at) const { return Get16(m_file.constData() + at); }

    const char* Sector(quint32 n) const
    {
        const qint64 at = (qint64(n) + 1) * m_nSector;
        return n < kLast && at + m_nSector <= m_file.size() ? m_file.constData() + at : nullptr;
    }

    // The sectors of a chain; size -1 takes the whole chain.
    bool Chain(quint32 n, qint64 size, QByteArray& out) const
    {
        out.clear();
        for (qint64 steps = 0; n < kLast && (size < 0 || out.size() < size); ++steps) {
            const char* d = Sector(n);
            if (!d || steps > m_nSectors || n >= m_fat.size())
                return false;
            out.append(d, m_nSector);
            n = m_fat[n];
        }
        if (size >= 0) {
            if (out.size() < size)
                return false;
            out.truncate(size);
        }
        return true;
    }

    bool MiniChain(quint32 n, qint64 size, const QByteArray& stream, const QByteArray& fat, QByteArray& out) const
    {
        out.clear();
        for (qint64 steps = 0; n < kLast && out.size() < size; ++steps) {
            const qint64 at = qint64(n) * 64;
            if (steps > stream.size() / 64 || at + 64 > stream.size() || qint64(n) * 4 + 4 > fat.size())
                return false;
            out.append(stream.constData() + at, 64);
            n = Get32(fat.constData() + qint64(n) * 4);
        }
        if (out.size() < size)
            return false;
        out.truncate(size);
        return true;
    }

    const QByteArray& m_file;
    int m_nSector = 512;
    qint64 m_nSectors = 0;
    std::vector<quint32> m_fat;
};

// The records of a book stream (type, length, data), walked with every length checked
// against the stream: a record running past the end ends the walk.
class XBiffRecords
{
public:
    XBiffRecords(const QByteArray& book, qsizetype from) : m_book(&book), m_at(from) {}

    bool Next()
    {
        const auto* d = reinterpret_cast<const unsigned char*>(m_book->constData());
        if (m_at < 0 || m_at + 4 > m_book->size())
            return false;
        m_type = d[m_at] | d[m_at + 1] << 8;
        m_length = d[m_at + 2] | d[m_at + 3] << 8;
        m_data = d + m_at + 4;
        m_at += 4 + m_length;
        return m_at <= m_book->size();
    }
    int Type() const { return m_type; }
    int Length() const { return m_length; }
    int U8(int at) const { return at < m_length ? m_data[at] : 0; }
    int U16(int at) const { return U8(at) | U8(at + 1) << 8; }
    quint32 U32(int at) const { return quint32(U16(at)) | quint32(U16(at + 2)) << 16; }
    const unsigned char* Data() const { return m_data; }

private:
    const QByteArray* m_book;
    qsizetype m_at;
    int m_type = 0;
    int m_length = 0;
    const unsigned char* m_data = nullptr;
};

enum : int {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kXf = 0x00E0,
    kDimensions = 0x0200,
    kMulRk = 0x00BD,
    kNumber = 0x0203,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kShrFmla = 0x04BC,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// The book's workbook stream, read from the compound file; false with the reason.
bool ReadBookStream(const QString& path, QByteArray& book, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = FreeXlError(FREEXL_FILE_NOT_FOUND);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (!XCompoundFile(bytes).ReadWorkbook(book)) {
        *error = QStringLiteral("不是有效的 xls 表格文件");
        return false;
    }
    return true;
}

// FreeXL makes room for every cell a sheet's dimensions claim as it opens a book (even when
// opened for its information only), for every sheet at once: a file of a few kilobytes
// claiming 65,536 x 256 cells costs hundreds of megabytes before a single cell is read. The
// claims are read here first, from each sheet's dimensions record. False with the reason
// when they come to more than the book may hold.
bool ClaimedCellsWithin(const QByteArray& book, const XReadLimits& limits, QString* error)
{
    // a dimensions record holds the first row, the last row + 1, the first column and the
    // last column + 1 (rows in 32 bits from BIFF8 on)
    qint64 claimed = 0;
    for (XBiffRecords r(book, 0); r.Next();) {
        if (r.Type() != kDimensions)
            continue;
        qint64 rows = 0, columns = 0;
        if (r.Length() >= 14) {
            rows = r.U32(4);
            columns = r.U16(10);
        } else if (r.Length() >= 10) {
            rows = r.U16(2);
            columns = r.U16(6);
        }
        claimed += rows * columns;
        if (claimed > limits.maxCells) {
            *error = QStringLiteral("单元格数超过 %1").arg(limits.maxCells);
            return false;
        }
    }
    return true;
}

// The characters of a string stored in a record (an 8-bit or a 16-bit run as its flags byte
// says), count at most; a run cut by the record's end goes on in the CONTINUE records that
// follow, each opening with a flags byte of its own.
QString ReadRecordChars(XBiffRecords& r, int at, int count)
{
    QString text;
    int flags = r.U8(at++);
    while (text.size() < count) {
        const bool wide = flags & 1;
        for (; text.size() < count && at + (wide ? 2 : 1) <= r.Length(); at += wide ? 2 : 1)
            text += QChar(char16_t(wide ? r.U16(at) : r.U8(at)));
        XBiffRecords next = r; // a record that does not continue the run is left to the caller
        if (text.size() >= count || !next.Next() || next.Type() != kContinue || next.Length() < 1)
            break;
        r = next;
        flags = r.U8(0);
        at = 1;
    }
    return text;
}

// An XLUnicodeString (a 16-bit count, a flags byte, the characters) at the record's start.
QString ReadLongString(XBiffRecords& r) { return ReadRecordChars(r, 2, r.U16(0)); }

// A boolean cell, with the text form the .xlsx reader gives it.
XCell BoolCell(bool value)
{
    XCell cell;
    cell.kind = XCell::Bool;
    cell.number = value ? 1 : 0;
    cell.text = value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return cell;
}

// An error cell, its code shown as the office suite shows it.
XCell ErrorCell(int code)
{
    static constexpr std::pair<int, const char*> kTexts[] = {
        {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
        {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},
    };
    XCell cell;
    cell.kind = XCell::Error;
    cell.text = QStringLiteral("#N/A"); // a code of no known error: no value available
    for (const auto& [value, text] : kTexts)
        if (value == code)
            cell.text = QLatin1String(text);
    return cell;
}

// What a formula's expression says, its tokens walked one by one: the rows of its cell and
// area references, and whether its result is a text by its form (its last operation a
// concatenation, a quoted text or a text function). Relative references of a shared
// formula are passed over; they name no row of their own.
struct XBiffFormula
{
    int firstRow = -1;
    int lastRow = -1;
    bool text = false;
};

// False, saying nothing, when a token is not known here (or is a shared formula's
// reference). The expression runs from `from` to `end` of the record.
bool WalkBiffFormula(const XBiffRecords& s, int from, int end, XBiffFormula& out)
{
    const auto note = [&](int first, int last) {
        out.firstRow = out.firstRow < 0 ? first : std::min(out.firstRow, first);
        out.lastRow = std::max(out.lastRow, last);
    };
    bool text = false;
    for (int at = from; at < end;) {
        const int ptg = s.U8(at);
        const int base = ptg >= 0x20 ? (ptg & 0x1F) | 0x20 : ptg;
        int size = 0;
        bool result = true; // the token gives the value so far (not a space or a parenthesis)
        bool gives = false; // and that value is a text
        switch (base) {
        case 0x08: // &
            size = 1;
            gives = true;
            break;
        case 0x15: // parentheses as typed
            size = 1;
            result = false;
            break;
        case 0x17: // a quoted text
            size = 3 + s.U8(at + 1) * ((s.U8(at + 2) & 1) ? 2 : 1);
            gives = true;
            break;
        case 0x19:
            size = (s.U8(at + 1) & 0x04) ? 4 + 2 * (s.U16(at + 2) + 1) : 4;
            result = (s.U8(at + 1) & 0x10) != 0; // only a SUM of one argument is an operation
            break;
        case 0x1C:
        case 0x1D:
            size = 2;
            break;
        case 0x1E:
        case 0x29:
            size = 3;
            break;
        case 0x21:
            size = 3;
            gives = IsTextFunction(s.U16(at + 1));
            break;
        case 0x1F:
            size = 9;
            break;
        case 0x20:
            size = 8;
            break;
        case 0x22:
            size = 4;
            gives = IsTextFunction(s.U16(at + 2) & 0x7FFF);
            break;
        case 0x23:
        case 0x2A:
        case 0x2C:
            size = 5;
            break;
        case 0x24:
            size = 5;
            note(s.U16(at + 1), s.U16(at + 1));
            break;
        case 0x25:
            size = 9;
            note(s.U16(at + 1), s.U16(at + 3));
            break;
        case 0x26:
        case 0x27:
        case 0x28:
            size = 7;
            break;
        case 0x2B:
        case 0x2D:
            size = 9;
            break;
        case 0x39:
        case 0x3C:
            size = 7;
            break;
        case 0x3A:
            size = 7;
            note(s.U16(at + 3), s.U16(at + 3));
            break;
        case 0x3B:
            size = 11;
            note(s.U16(at + 3), s.U16(at + 5));
            break;
        case 0x3D:
            size = 11;
            break;
        default:
            if (base >= 0x03 && base <= 0x16) { // operators and a missing argument
                size = 1;
                break;
            }
            return false;
        }
        if (result)
            text = gives;
        at += size;
    }
    out.text = text;
    return true;
}

struct XPlacedCell
{
    int row;
    int column;
    XCell cell;
};

// FreeXL gives nothing for a cell holding a formula, nor for a boolean or error cell, so a
// book made in an office suite would lose every computed price and every filled-down text.
// The book keeps each formula's last result beside it (a number, a boolean, an error, or a
// text in the STRING record that follows); those of the named sheet are read here, a number
// marked as a date when its cell's format shows one. A cell outside the sheet's rows and
// columns refuses the book as damaged, as FreeXL refuses its own cells there.
// The same walk notes the plain number cells formatted as a percentage (FreeXL gives no
// format), so that 100% typed in a percent cell is not taken for the number 1.
bool ReadStoredResults(const QByteArray& book, const QString& sheetName, unsigned int rows, unsigned int columns,
                       std::vector<XPlacedCell>& cells, std::vector<std::pair<int, int>>& percents, QString* error)
{
    QHash<int, QString> formats;
    std::vector<int> xfFormats;
    bool b1904 = false;
    qsizetype sheetAt = -1;
    XBiffRecords r(book, 0);
    while (r.Next() && r.Type() != kEof) {
        if (r.Type() == kFormat && r.Length() >= 5) {
            const int id = r.U16(0);
            XBiffRecords s = r;
            formats.insert(id, ReadRecordChars(s, 4, r.U16(2)));
        } else if (r.Type() == kXf && r.Length() >= 4) {
            xfFormats.push_back(r.U16(2));
        } else if (r.Type() == kDateMode && r.Length() >= 2) {
            b1904 = r.U16(0) == 1;
        } else if (r.Type() == kBoundSheet && r.Length() >= 8) {
            XBiffRecords s = r;
            if (sheetAt < 0 && ReadRecordChars(s, 7, r.U8(6)) == sheetName)
                sheetAt = r.U32(0);
        }
    }
    if (sheetAt < 0 || sheetAt >= book.size())
        return true; // no sheet of that name in the book's list: nothing to add to what FreeXL read
    auto isDate = [&](int xf) {
        if (xf < 0 || xf >= static_cast<int>(xfFormats.size()))
            return false;
        const int id = xfFormats[static_cast<size_t>(xf)];
        return IsDateNumberFormat(id, formats.value(id));
    };
    auto isPercent = [&](int xf) {
        if (xf < 0 || xf >= static_cast<int>(xfFormats.size()))
            return false;
        const int id = xfFormats[static_cast<size_t>(xf)];
        return NumberFormatKind(id, formats.value(id)).percent;
    };
    auto place = [&](int row, int column, XCell cell) {
        if (static_cast<unsigned int>(row) >= rows || static_cast<unsigned int>(column) >= columns) {
            *error = FreeXlError(FREEXL_CRAFTED_FILE);
            return false;
        }
        if (cell.kind == XCell::Number) {
            if (cell.date && b1904)
                cell.number += kSerialDays1904;
            cell.text = NumberText(cell.number);
        }
        if (cell.kind != XCell::Text || !cell.text.isEmpty())
            cells.push_back({row, column, std::move(cell)});
        return true;
    };
    // the sheet's own records, between its BOF and the EOF that closes it (a chart within
    // it brings a BOF and an EOF of its own)
    int depth = 0;
    int textRow = -1, textColumn = -1; // a formula whose text result is still to come
    bool textSumsAbove = false;
    // A formula filled down is kept once, in a SHARED FORMULA record after the first cell's
    // own; each cell of the range names that first cell. Whether the shared expression gives
    // a text is known only once its record is read.
    struct XSharedRange
    {
        int firstRow, lastRow, firstColumn, lastColumn;
        bool text;
    };
    std::vector<XSharedRange> shared;
    std::vector<std::pair<std::size_t, std::pair<int, int>>> sharing; // a number cell, the first cell it names
    for (XBiffRecords s(book, sheetAt); s.Next();) {
        if (s.Type() == kBof) {
            ++depth;
            continue;
        }
        if (s.Type() == kEof) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        if (s.Type() == kString && textRow >= 0) {
            XCell cell;
            cell.kind = XCell::Text;
            cell.text = ReadLongString(s);
            cell.formula = true;
            cell.sumsAbove = textSumsAbove;
            if (!place(textRow, textColumn, std::move(cell)))
                return false;
            textRow = textColumn = -1;
        } else if (s.Type() == kShrFmla && s.Length() >= 10) {
            XBiffFormula expression;
            if (WalkBiffFormula(s, 10, std::min(s.Length(), 10 + s.U16(8)), expression))
                shared.push_back({s.U16(0), s.U16(2), s.U8(4), s.U8(5), expression.text});
        } else if (s.Type() == kFormula && s.Length() >= 14) {
            textRow = textColumn = -1;
            const int row = s.U16(0), column = s.U16(2);
            XBiffFormula expression;
            const bool walked = WalkBiffFormula(s, 22, std::min(s.Length(), 22 + s.U16(20)), expression);
            const bool sumsAbove = walked && RowsAbove(row, expression.firstRow, expression.lastRow);
            XCell cell;
            if (s.U16(12) != 0xFFFF) {
                double value = 0;
                std::memcpy(&value, s.Data() + 6, sizeof value); // IEEE 754, little-endian as stored
                if (!std::isfinite(value))
                    continue;
                cell.kind = XCell::Number;
                cell.number = value;
                cell.date = isDate(s.U16(4));
                cell.percent = isPercent(s.U16(4));
                cell.textLost = walked && expression.text;
            } else if (s.U8(6) == 0) {
                textRow = row;
                textColumn = column;
                textSumsAbove = sumsAbove;
                continue;
            } else if (s.U8(6) == 1) {
                cell = BoolCell(s.U8(8) != 0);
            } else if (s.U8(6) == 2) {
                cell = ErrorCell(s.U8(8));
            } else {
                continue; // an empty text
            }
            cell.formula = true;
            cell.sumsAbove = sumsAbove;
            const bool number = cell.kind == XCell::Number;
            if (!place(row, column, std::move(cell)))
                return false;
            if (number && s.U8(22) == 0x01 && s.Length() >= 27) // the shared expression of that first cell
                sharing.push_back({cells.size() - 1, {s.U16(23), s.U16(25)}});
        } else if (s.Type() == kBoolErr && s.Length() >= 8) {
            if (!place(s.U16(0), s.U16(2), s.U8(7) ? ErrorCell(s.U8(6)) : BoolCell(s.U8(6) != 0)))
                return false;
        } else if ((s.Type() == kNumber && s.Length() >= 14) || (s.Type() == kRk && s.Length() >= 10)) {
            if (isPercent(s.U16(4)))
                percents.emplace_back(s.U16(0), s.U16(2));
        } else if (s.Type() == kMulRk && s.Length() >= 6) {
            // row, first column, then six bytes a cell (its format, its number), last column
            const int row = s.U16(0), first = s.U16(2);
            for (int i = 0; 4 + i * 6 + 6 <= s.Length() - 2; ++i)
                if (isPercent(s.U16(4 + i * 6)))
                    percents.emplace_back(row, first + i);
        }
    }
    for (const auto& [index, first] : sharing)
        for (const XSharedRange& range : shared)
            if (first.first >= range.firstRow && first.first <= range.lastRow && first.second >= range.firstColumn &&
                first.second <= range.lastColumn)
                cells[index].cell.textLost = range.text;
    return true;
}

} // namespace

bool ReadXlsFile(const QString& path, XSheet& sheet, QString* error, const QString& sheetName,
                 const XReadLimits& limits)
{
    QString ignored;
    if (!error)
        error = &ignored;
    sheet.Clear();
    sheet.m_strName.clear();
    if (QFile(path).size() > limits.maxFileBytes)
        return Fail(error, QStringLiteral("文件超过 %1 MB").arg(limits.maxFileBytes >> 20), sheet);
    QByteArray book;
    if (!ReadBookStream(path, book, error) || !ClaimedCellsWithin(book, limits, error))
        return Fail(error, *error, sheet);
    XlsHandle xls;
    int rc = freexl_open(QFile::encodeName(path).constData(), xls.Out());
    if (rc != FREEXL_OK)
        return Fail(error, FreeXlError(rc), sheet);
    unsigned int count = 0;
    if ((rc = freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &count)) != FREEXL_OK)
        return Fail(error, FreeXlError(rc), sheet);
    int index = -1;
    for (unsigned int i = 0; i < count && i <= 0xFFFF && index < 0; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(xls.Get(), static_cast<unsigned short>(i), &name) != FREEXL_OK)
            continue;
        const QString text = QString::fromUtf8(name ? name : "");
        if (sheetName.isEmpty() || text == sheetName) {
            index = static_cast<int>(i);
            sheet.m_strName = text;
        }
    }
    if (index < 0)
        return Fail(error,
                    sheetName.isEmpty() ? QStringLiteral("工作簿中没有工作表")
                                        : QStringLiteral("找不到工作表 “%1”").arg(sheetName),
                    sheet);
    if ((rc = freexl_select_active_worksheet(xls.Get(), static_cast<unsigned short>(index))) != FREEXL_OK)
        return Fail(error, FreeXlError(rc), sheet);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if ((rc = freexl_worksheet_dimensions(xls.Get(), &rows, &columns)) != FREEXL_OK)
        return Fail(error, FreeXlError(rc), sheet);
    if (static_cast<qint64>(rows) * columns > limits.maxCells)
        return Fail(error, QStringLiteral("单元格数超过 %1").arg(limits.maxCells), sheet);
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value{};
            if ((rc = freexl_get_cell_value(xls.Get(), r, c, &value)) != FREEXL_OK)
                return Fail(error, FreeXlError(rc), sheet);
            XCell cell;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.kind = XCell::Number;
                cell.number = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = XCell::Number;
                cell.number = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.kind = XCell::Text;
                cell.text = QString::fromUtf8(value.value.text_value ? value.value.text_value : "");
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                // FreeXL gives dates as texts; they go back to serial days like an .xlsx date
                const QString text = QString::fromUtf8(value.value.text_value ? value.value.text_value : "");
                double serial = 0;
                if (value.type == FREEXL_CELL_TIME) {
                    const QStringList parts = text.split(u':');
                    if (parts.size() >= 2)
                        serial = (parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts.value(2).toInt()) / 86400.0;
                } else if (!DateTextToSerial(text, &serial)) {
                    return Fail(error, QStringLiteral("单元格 %1 的日期 “%2” 无效").arg(CellRef(int(r), c), text),
                                sheet);
                }
                cell.kind = XCell::Number;
                cell.date = true;
                cell.number = serial;
                break;
            }
            default:
                break;
            }
            if (cell.kind == XCell::Number)
                cell.text = NumberText(cell.number);
            if (cell.kind == XCell::Empty || (cell.kind == XCell::Text && cell.text.isEmpty()))
                continue;
            sheet.Set(static_cast<int>(r), c, std::move(cell));
        }
    std::vector<XPlacedCell> results;
    std::vector<std::pair<int, int>> percents;
    if (!ReadStoredResults(book, sheet.m_strName, rows, columns, results, percents, error))
        return Fail(error, *error, sheet);
    for (XPlacedCell& placed : results)
        sheet.Set(placed.row, placed.column, std::move(placed.cell));
    for (const auto& [row, column] : percents)
        if (const XCell* read = sheet.At(row, column); read && read->kind == XCell::Number && !read->date) {
            XCell cell = *read;
            cell.percent = true;
            sheet.Set(row, column, std::move(cell));
        }
    return true;
}
