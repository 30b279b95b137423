// The older .xls books, read through FreeXL.
#include "XSheetReader.h"

#include <freexl.h>

#include <QtCore/QFile>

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

// FreeXL makes room for every cell a sheet's dimensions claim as it opens a book (even when
// opened for its information only), for every sheet at once: a file of a few kilobytes
// claiming 65,536 x 256 cells costs hundreds of megabytes before a single cell is read. The
// claims are read here first, from each sheet's dimensions record. False with the reason
// when they come to more than the book may hold, or the book cannot be read that far.
bool ClaimedCellsWithin(const QString& path, const XReadLimits& limits, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = FreeXlError(FREEXL_FILE_NOT_FOUND);
        return false;
    }
    const QByteArray bytes = file.readAll();
    QByteArray book;
    if (!XCompoundFile(bytes).ReadWorkbook(book)) {
        *error = QStringLiteral("不是有效的 xls 表格文件");
        return false;
    }
    // records: type, length, data; a dimensions record holds the first row, the last row
    // + 1, the first column and the last column + 1 (rows in 32 bits from BIFF8 on)
    qint64 claimed = 0;
    const auto* d = reinterpret_cast<const unsigned char*>(book.constData());
    for (qsizetype at = 0; at + 4 <= book.size();) {
        const int type = d[at] | d[at + 1] << 8;
        const int length = d[at + 2] | d[at + 3] << 8;
        const unsigned char* data = d + at + 4;
        at += 4 + length;
        if (at > book.size() || type != 0x0200)
            continue;
        qint64 rows = 0, columns = 0;
        if (length >= 14) {
            rows = qint64(data[4]) | qint64(data[5]) << 8 | qint64(data[6]) << 16 | qint64(data[7]) << 24;
            columns = data[10] | data[11] << 8;
        } else if (length >= 10) {
            rows = data[2] | data[3] << 8;
            columns = data[6] | data[7] << 8;
        }
        claimed += rows * columns;
        if (claimed > limits.maxCells) {
            *error = QStringLiteral("单元格数超过 %1").arg(limits.maxCells);
            return false;
        }
    }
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
    if (!ClaimedCellsWithin(path, limits, error))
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
    return true;
}
