// The spreadsheet writer and reader: what the writer puts in a book reads back; hand-made
// books reach the reader's other paths (rich and inline strings, booleans, the 1904 date
// system, sheets by name); hostile books end in a message with nothing read.
#include "XSheetReader.h"
#include "XXlsxWriter.h"
#include "TestSupport.h"

#include <minizip/zip.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Parts = std::vector<std::pair<const char*, QByteArray>>;

// A zip of the given parts, deflated.
bool WriteZip(const QString& path, const Parts& parts)
{
    zipFile zf = zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        ok = ok && zipOpenNewFileInZip(zf, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// A zip of the given parts, where one part is its head, a filler repeated count times and
// its tail, deflated as it is written: a bomb of hundreds of megabytes unpacked that never
// lies whole in memory.
struct XRepeatedPart
{
    const char* name;
    QByteArray head, filler, tail;
    qint64 count = 0;
};
bool WriteZipWithRepeats(const QString& path, const Parts& parts, const XRepeatedPart& big)
{
    zipFile zf = zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        ok = ok && zipOpenNewFileInZip(zf, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    ok = ok && zipOpenNewFileInZip(zf, big.name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, big.head.constData(), static_cast<unsigned>(big.head.size())) == ZIP_OK;
    const QByteArray block = big.filler.repeated(static_cast<qsizetype>((1 << 20) / big.filler.size()));
    const qint64 perBlock = block.size() / big.filler.size();
    for (qint64 done = 0; ok && done < big.count; done += perBlock)
        ok = zipWriteInFileInZip(zf, block.constData(), static_cast<unsigned>(block.size())) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, big.tail.constData(), static_cast<unsigned>(big.tail.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// The highest resident memory of the process since the last reset, in bytes; the reset
// brings it down to what the process holds now. -1 where the system does not tell.
qint64 PeakResident(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return -1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

const char* kRootRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char* kBookRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://x/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://x/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Type="http://x/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId4" Type="http://x/styles" Target="styles.xml"/></Relationships>)";
const char* kBook =
    R"(<?xml version="1.0"?><workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="1"/><sheets><sheet name="封面" sheetId="1" r:id="rId1"/><sheet name="学员" sheetId="2" r:id="rId2"/></sheets></workbook>)";
const char* kStrings =
    R"(<sst><si><t>姓名</t></si><si><r><rPr><b/></rPr><t>张</t></r><r><t xml:space="preserve">三 </t></r><rPh><t>ZS</t></rPh></si><si><t>a&amp;b</t></si></sst>)";
const char* kStyles =
    R"(<styleSheet><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="4"/></cellXfs></styleSheet>)";

QByteArray Sheet(const QByteArray& rows)
{
    return "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<x:dimension ref=\"A1:XFD1048576\"/><x:sheetData>" +
           rows + "</x:sheetData></x:worksheet>";
}

const QByteArray kSecondSheet = Sheet(
    "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"C1\" t=\"inlineStr\"><x:is><x:r><x:t>内</x:t>"
    "</x:r><x:r><x:t>联</x:t></x:r></x:is></x:c></x:row>"
    "<x:row r=\"3\"><x:c r=\"A3\" t=\"s\"><x:v>1</x:v></x:c><x:c r=\"B3\" t=\"b\"><x:v>1</x:v></x:c>"
    "<x:c r=\"C3\" s=\"1\"><x:v>44634</x:v></x:c><x:c r=\"D3\" s=\"2\"><x:v>0.1</x:v></x:c>"
    "<x:c r=\"E3\" t=\"str\"><x:v>=公式</x:v></x:c><x:c r=\"F3\" s=\"2\"/><x:c r=\"G3\" "
    "t=\"s\"><x:v>2</x:v></x:c></x:row>"
    "<x:row><x:c><x:v>1e3</x:v></x:c><x:c t=\"d\"><x:v>2026-03-18T09:30:00</x:v></x:c></x:row>");

Parts GoodBook(const QByteArray& secondSheet = kSecondSheet)
{
    return {{"_rels/.rels", kRootRels},
            {"xl/workbook.xml", kBook},
            {"xl/_rels/workbook.xml.rels", kBookRels},
            {"xl/sharedStrings.xml", kStrings},
            {"xl/styles.xml", kStyles},
            {"xl/worksheets/sheet1.xml", Sheet("<x:row r=\"1\"><x:c r=\"A1\"><x:v>7</x:v></x:c></x:row>")},
            {"xl/worksheets/sheet2.xml", secondSheet}};
}

class Xlsx : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST(XlsxRefs, CellReferencesWithinTheSheetOnly)
{
    struct Case
    {
        const char* ref;
        bool ok;
        int row, column;
    } cases[] = {{"A1", true, 0, 0},
                 {"$B$2", true, 1, 1},
                 {"z10", true, 9, 25},
                 {"AA1", true, 0, 26},
                 {"XFD1048576", true, 1048575, 16383},
                 {"XFE1", false, 0, 0},
                 {"A1048577", false, 0, 0},
                 {"A0", false, 0, 0},
                 {"1A", false, 0, 0},
                 {"", false, 0, 0},
                 {"A1B", false, 0, 0},
                 {"AAAAAAAAAA1", false, 0, 0},
                 {"A99999999999", false, 0, 0}};
    for (const Case& c : cases) {
        int row = -1, column = -1;
        ASSERT_EQ(ParseCellRef(QString::fromLatin1(c.ref), &row, &column), c.ok) << c.ref;
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.ref;
            EXPECT_EQ(column, c.column) << c.ref;
            EXPECT_EQ(CellRef(row, column), QString::fromLatin1(c.ref).remove(u'$').toUpper());
        }
    }
    EXPECT_EQ(CellRef(0, 51), QStringLiteral("AZ1"));
    EXPECT_EQ(CellRef(0, 52), QStringLiteral("BA1"));
}

TEST(XlsxNames, SheetAndFileNamesAreMadeAcceptable)
{
    EXPECT_EQ(SanitizeSheetName(QStringLiteral("学员/家长:a*b?[c]\\d")), QStringLiteral("学员_家长_a_b__c__d"));
    EXPECT_EQ(SanitizeSheetName(QString(40, u'x')).size(), 31);
    EXPECT_EQ(SanitizeSheetName(QStringLiteral("'名单'")), QStringLiteral("名单"));
    EXPECT_EQ(SanitizeSheetName(QString()), QStringLiteral("Sheet1"));
    EXPECT_EQ(SanitizeFileName(QStringLiteral("../学员 2026/03")), QStringLiteral(".._学员 2026_03"));
    EXPECT_EQ(SanitizeFileName(QString()), QStringLiteral("_"));
}

TEST_F(Xlsx, WrittenCellsReadBackWithTheirKinds)
{
    const QString path = Path(QStringLiteral("w.xlsx"));
    XXlsxWriter w(path, false, QStringLiteral("Noto Sans CJK SC"), 9);
    ASSERT_TRUE(w.AddSheet(QStringLiteral("学员/名单")));
    w.HideGridlines();
    w.FreezeRows(1);
    XCellStyle header{0xF0F0F0, -1, 2, true, QString()};
    XCellStyle money{-1, -1, 1, true, QStringLiteral("¥0.00")};
    XCellStyle date{-1, -1, 0, true, QStringLiteral("yyyy-m-d")};
    w.WriteText(0, 0, QStringLiteral("姓名"), header);
    w.WriteText(0, 1, QStringLiteral("金额"), header);
    w.WriteText(0, 2, QStringLiteral("日期"), header);
    w.WriteComment(0, 0, QStringLiteral("说明"), 129, 75);
    for (int r = 1; r <= 500; ++r) {
        w.WriteText(r, 0, QStringLiteral("学员%1").arg(r), XCellStyle{});
        w.WriteNumber(r, 1, r + 0.25, money);
        w.WriteNumber(r, 2, 46099 + r, date);
    }
    w.MergeRow(501, 0, 2, QStringLiteral("合计"), XCellStyle{});
    w.WriteBlank(502, 1, money);
    EXPECT_EQ(w.FormatCount(), 4); // one per distinct look, not per cell
    ASSERT_TRUE(w.Close()) << w.ErrorText().toStdString();

    XSheet sheet;
    QString error;
    ASSERT_TRUE(ReadSpreadsheet(path, sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.m_strName, QStringLiteral("学员_名单"));
    EXPECT_EQ(sheet.Text(0, 1), QStringLiteral("金额"));
    EXPECT_EQ(sheet.Text(7, 0), QStringLiteral("学员7"));
    EXPECT_EQ(sheet.Text(7, 1), QStringLiteral("7.25"));
    double v = 0;
    ASSERT_TRUE(sheet.Number(7, 2, &v));
    EXPECT_EQ(v, 46106);
    EXPECT_TRUE(sheet.At(7, 2)->date);
    EXPECT_FALSE(sheet.At(7, 1)->date);
    EXPECT_EQ(sheet.Text(501, 0), QStringLiteral("合计"));
    EXPECT_EQ(sheet.At(502, 1), nullptr); // a format without a value is no cell
    EXPECT_EQ(sheet.LastRow(), 501);
}

TEST_F(Xlsx, ConstantMemoryBooksReadBackToo)
{
    const QString path = Path(QStringLiteral("c.xlsx"));
    XXlsxWriter w(path, true, QString(), 0);
    ASSERT_TRUE(w.AddSheet(QStringLiteral("列表")));
    for (int r = 0; r < 100; ++r) {
        w.WriteText(r, 0, QStringLiteral("行%1").arg(r), XCellStyle{});
        w.WriteNumber(r, 1, r * 1.5, XCellStyle{});
    }
    ASSERT_TRUE(w.Close());
    XSheet sheet;
    QString error;
    ASSERT_TRUE(ReadXlsxFile(path, sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.Text(99, 0), QStringLiteral("行99")); // inline strings in this mode
    EXPECT_EQ(sheet.Text(99, 1), QStringLiteral("148.5"));
}

TEST_F(Xlsx, SavingIntoAMissingFolderFailsWithTheLibraryMessage)
{
    XXlsxWriter w(Path(QStringLiteral("no/such/folder/x.xlsx")), false, QString(), 0);
    ASSERT_TRUE(w.AddSheet(QStringLiteral("a")));
    w.WriteText(0, 0, QStringLiteral("x"), XCellStyle{});
    EXPECT_FALSE(w.Close());
    EXPECT_FALSE(w.ErrorText().isEmpty());
}

TEST_F(Xlsx, HandMadeBookReadsEveryCellKind)
{
    const QString path = Path(QStringLiteral("hand.xlsx"));
    ASSERT_TRUE(WriteZip(path, GoodBook()));
    XSheet sheet;
    QString error;
    ASSERT_TRUE(ReadXlsxFile(path, sheet, &error, QStringLiteral("学员"))) << error.toStdString();
    EXPECT_EQ(sheet.Text(0, 0), QStringLiteral("姓名"));
    EXPECT_EQ(sheet.Text(0, 2), QStringLiteral("内联"));
    EXPECT_EQ(sheet.Text(2, 0), QStringLiteral("张三 ")); // runs joined, the phonetic run left out
    EXPECT_EQ(sheet.Text(2, 1), QStringLiteral("TRUE"));
    double v = 0;
    ASSERT_TRUE(sheet.Number(2, 1, &v));
    EXPECT_EQ(v, 1);
    // a 1904-system date: 44634 + 1462 days from 1899-12-30 = 2026-03-15
    ASSERT_TRUE(sheet.Number(2, 2, &v));
    EXPECT_EQ(v, 46096);
    EXPECT_TRUE(sheet.At(2, 2)->date);
    EXPECT_EQ(sheet.Text(2, 2), QStringLiteral("46096"));
    EXPECT_EQ(sheet.Text(2, 3), QStringLiteral("0.1")); // "%.15g", not 0.10000000000000001
    EXPECT_FALSE(sheet.At(2, 3)->date);
    EXPECT_EQ(sheet.Text(2, 4), QStringLiteral("=公式"));
    EXPECT_EQ(sheet.At(2, 5), nullptr);
    EXPECT_EQ(sheet.Text(2, 6), QStringLiteral("a&b"));
    // a row and cells without references follow the ones before
    EXPECT_EQ(sheet.Text(3, 0), QStringLiteral("1000"));
    ASSERT_TRUE(sheet.Number(3, 1, &v));
    EXPECT_DOUBLE_EQ(v, 46099 + 9.5 / 24); // 2026-03-18 09:30
    EXPECT_EQ(sheet.CellCount(), 10);      // the claimed dimension costs nothing

    ASSERT_TRUE(ReadXlsxFile(path, sheet, &error)); // the first sheet when none is named
    EXPECT_EQ(sheet.m_strName, QStringLiteral("封面"));
    EXPECT_EQ(sheet.Text(0, 0), QStringLiteral("7"));
    EXPECT_FALSE(ReadXlsxFile(path, sheet, &error, QStringLiteral("教师")));
    EXPECT_EQ(error, QStringLiteral("找不到工作表 “教师”"));
}

TEST_F(Xlsx, HostileBooksEndInAMessageAndNothingRead)
{
    Parts missing = GoodBook();
    missing.erase(missing.begin() + 2); // the workbook's relationships
    Parts broken = GoodBook(Sheet("<x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:row>"));
    Parts farCell = GoodBook(Sheet("<x:row r=\"1048577\"><x:c r=\"A1048577\"><x:v>1</x:v></x:c></x:row>"));
    Parts wrongRow = GoodBook(Sheet("<x:row r=\"2\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row>"));
    Parts badIndex = GoodBook(Sheet("<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>3</x:v></x:c></x:row>"));
    Parts badNumber = GoodBook(Sheet("<x:row r=\"1\"><x:c r=\"A1\"><x:v>1x</x:v></x:c></x:row>"));
    // a bomb: megabytes of one repeated row that deflate to a few kilobytes
    QByteArray rows;
    for (int r = 1; r <= 40000; ++r)
        rows += "<x:row r=\"" + QByteArray::number(r) + "\"><x:c r=\"A" + QByteArray::number(r) +
                "\"><x:v>1</x:v></x:c></x:row>";
    Parts bomb = GoodBook(Sheet(rows));
    XReadLimits small;
    small.maxPartBytes = 1 << 20;
    XReadLimits fewCells;
    fewCells.maxCells = 1000;
    // two parts, each well within the book's limit, that together pass it
    QByteArray strings = "<sst>";
    for (int i = 0; i < 32000; ++i)
        strings += "<si><t>s" + QByteArray::number(i) + "</t></si>";
    strings += "</sst>";
    Parts twoParts = GoodBook(Sheet(rows.left(rows.indexOf("<x:row r=\"10000\""))));
    twoParts[3].second = strings;
    XReadLimits smallBook;
    smallBook.maxBookBytes = 1 << 20;
    XReadLimits fewStrings;
    fewStrings.maxCells = 20000;

    struct Case
    {
        const char* name;
        Parts parts;
        XReadLimits limits;
        const char* message;
    } cases[] = {
        {"missing", missing, {}, "缺少文件部件 xl/_rels/workbook.xml.rels"},
        {"broken", broken, {}, "文件部件 xl/worksheets/sheet2.xml 不是格式正确的 XML"},
        {"farCell", farCell, {}, "行号 “1048577” 超出表格范围"},
        {"wrongRow", wrongRow, {}, "单元格引用 “A1” 无效或超出表格范围"},
        {"badIndex", badIndex, {}, "单元格 A1 引用的共享字符串 “3” 不存在"},
        {"badNumber", badNumber, {}, "单元格 A1 的数值 “1x” 无效"},
        {"bomb", bomb, small, "文件部件 xl/worksheets/sheet2.xml 解压后超过 1 MB"},
        {"cells", bomb, fewCells, "单元格数超过 1000"},
        {"book", twoParts, smallBook,
         "表格文件解压后超过 1 MB（读到文件部件 xl/worksheets/sheet2.xml 时），不是本软件能导入的表格"},
        {"strings", twoParts, fewStrings, "共享字符串数超过 20000"},
    };
    for (const Case& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(WriteZip(path, c.parts));
        XSheet sheet;
        sheet.Set(0, 0, XCell{XCell::Text, false, 0, QStringLiteral("left over")});
        QString error;
        EXPECT_FALSE(ReadXlsxFile(path, sheet, &error, QStringLiteral("学员"), c.limits)) << c.name;
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(sheet.CellCount(), 0) << c.name;
    }
    XSheet sheet;
    QString error;
    EXPECT_FALSE(ReadXlsxData(QByteArray("PK\x03\x04 not really"), sheet, &error));
    EXPECT_EQ(error, QStringLiteral("不是有效的 xlsx 表格文件"));
    const QString text = Path(QStringLiteral("plain.xls"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no binary book here");
    f.close();
    EXPECT_FALSE(ReadSpreadsheet(text, sheet, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(XlsxFormats, DatesAndPercentagesAreToldByTheirFormat)
{
    const struct
    {
        int id;
        const char* code;
        bool date, percent;
    } cases[] = {
        {14, "", true, false},
        {9, "", false, true},
        {10, "", false, true},
        {4, "", false, false},
        {164, "yyyy\\-mm\\-dd", true, false},
        {164, "yyyy\"年\"m\"月\"d\"日\"", true, false},
        {164, "0%", false, true},
        {164, "#,##0.00%;[RED]-#,##0.00%", false, true},
        // a unit's sign, quoted or escaped, is text
        {164, "0\\ \\%", false, false},
        {164, "0.0\" %\"", false, false},
        {164, "[$¥-804]#,##0.00", false, false},
        {164, "m/d", true, false},
        {164, "0.00E+00", false, false},
        // what an office suite keeps of the export's weekday dates, and the built-in dates of
        // the Chinese editions, which a book names by number only
        {165, "[$-804]yyyy\\年m\\月d\\日AAAA", true, false},
        {31, "", true, false},
        {57, "", true, false},
        {37, "", false, false},
    };
    for (const auto& c : cases) {
        const XNumberFormatKind kind = NumberFormatKind(c.id, QString::fromUtf8(c.code));
        EXPECT_EQ(kind.date, c.date) << c.id << " " << c.code;
        EXPECT_EQ(kind.percent, c.percent) << c.id << " " << c.code;
    }
}

TEST(XlsxFormats, AFormulaOverTheRowsAboveIsATotal)
{
    const struct
    {
        int row; // from 0
        const char* formula;
        bool total;
    } cases[] = {
        {5, "SUM(C4:C5)", true},   {9, "COUNTA($A$2:$A$9)", true},
        {9, "'教师'!F2+F3", true}, {4, "A4&\"二\"", false}, // filled down: one row above
        {5, "SUM(C4:C9)", false},                           // reaches below itself
        {5, "\"A1:A3\"", false},                            // a text, not a reference
        {5, "LOG10(2)+1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormulaSumsAbove(c.row, QString::fromUtf8(c.formula)), c.total) << c.formula;
}

TEST_F(Xlsx, OlderXlsBooksReadThroughTheirOwnReader)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    const QString path = Path(QStringLiteral("old.xlsx"));
    XXlsxWriter w(path, false, QString(), 0);
    ASSERT_TRUE(w.AddSheet(QStringLiteral("名单")));
    w.WriteText(0, 0, QStringLiteral("张三"), XCellStyle{});
    w.WriteNumber(0, 1, 18, XCellStyle{});
    w.WriteNumber(0, 2, 46099, XCellStyle{-1, -1, -1, false, QStringLiteral("yyyy-mm-dd")});
    w.WriteNumber(0, 3, 2.5, XCellStyle{});
    ASSERT_TRUE(w.Close());
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + Path(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
                      QStringLiteral("--outdir"), m_dir.path(), path});
    ASSERT_TRUE(p.waitForFinished(kUntilOfficeEnds));
    ASSERT_TRUE(QFile::rename(Path(QStringLiteral("old.xls")), Path(QStringLiteral("OLD.XLS"))));
    XSheet sheet;
    QString error;
    ASSERT_TRUE(ReadSpreadsheet(Path(QStringLiteral("OLD.XLS")), sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.m_strName, QStringLiteral("名单"));
    EXPECT_EQ(sheet.Text(0, 0), QStringLiteral("张三"));
    EXPECT_EQ(sheet.Text(0, 1), QStringLiteral("18"));
    double v = 0;
    ASSERT_TRUE(sheet.Number(0, 2, &v));
    EXPECT_EQ(v, 46099);
    EXPECT_TRUE(sheet.At(0, 2)->date);
    EXPECT_EQ(sheet.Text(0, 3), QStringLiteral("2.5"));
}

namespace {

// Zip bombs as a school might be sent them: a small book whose one cell unpacks to hundreds
// of megabytes, one whose shared strings do, and one of millions of empty elements. All are
// refused with a message before they cost much memory, and nothing of them is read.
TEST_F(Xlsx, ZipBombsAreRefusedEarly)
{
    const QByteArray sheetHead = "<?xml version=\"1.0\"?><x:worksheet "
                                 "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
                                 "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>";
    const QByteArray sheetTail = "</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>";
    Parts book = GoodBook();
    Parts withoutStrings = book;
    withoutStrings.erase(withoutStrings.begin() + 3);
    Parts withoutSheet = book;
    withoutSheet.erase(withoutSheet.begin() + 6);
    const struct
    {
        const char* name;
        Parts parts;
        XRepeatedPart big;
        const char* message;
    } cases[] = {
        {"cell",
         withoutSheet,
         {"xl/worksheets/sheet2.xml", sheetHead, "a", sheetTail, qint64(300) << 20},
         "文件部件 xl/worksheets/sheet2.xml 中有一段超过 512 KB 的文本，比表格单元格所能容纳的更长"},
        {"strings",
         withoutStrings,
         {"xl/sharedStrings.xml", "<sst>", "<si><t>x</t></si>", "</sst>", qint64(20) << 20},
         "表格文件解压后超过 64 MB（读到文件部件 xl/sharedStrings.xml 时），不是本软件能导入的表格"},
        // within the book's size, but of tiny elements the parser would keep 40 bytes each of
        {"elements",
         withoutSheet,
         {"xl/worksheets/sheet2.xml", "<x:worksheet><x:sheetData>", "<a/>", "</x:sheetData></x:worksheet>",
          qint64(15) << 20},
         "表格文件中的 XML 元素超过 8000000 个（读到文件部件 xl/worksheets/sheet2.xml 时），不是本软件能导入的表格"},
    };
    for (const auto& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(WriteZipWithRepeats(path, c.parts, c.big)) << c.name;
        EXPECT_LT(QFileInfo(path).size(), 2 << 20) << c.name;
        const qint64 before = PeakResident(true);
        XSheet sheet;
        QString error;
        EXPECT_FALSE(ReadXlsxFile(path, sheet, &error, QStringLiteral("学员"))) << c.name;
        const qint64 after = PeakResident(false);
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(sheet.CellCount(), 0) << c.name;
        if (before > 0 && after > 0)
            EXPECT_LT(after - before, qint64(200) << 20) << c.name;
    }
}

// A small book just over the cell cap, or the shared-string cap, is refused while its parts
// are unpacked: it never costs the memory of its parsed form.
TEST_F(Xlsx, BooksOverTheCellOrStringCapAreRefusedWhileUnpacked)
{
    const XReadLimits limits;
    QByteArray tenCells = "<x:row>";
    for (int i = 0; i < 10; ++i)
        tenCells += "<x:c><x:v>1</x:v></x:c>";
    tenCells += "</x:row>";
    Parts withoutSheet = GoodBook();
    withoutSheet.erase(withoutSheet.begin() + 6);
    Parts withoutStrings = GoodBook();
    withoutStrings.erase(withoutStrings.begin() + 3);
    const struct
    {
        const char* name;
        Parts parts;
        XRepeatedPart big;
        QString message;
    } cases[] = {
        {"cells",
         withoutSheet,
         {"xl/worksheets/sheet2.xml", "<x:worksheet><x:sheetData>", tenCells, "</x:sheetData></x:worksheet>",
          limits.maxCells / 10 + 1},
         QStringLiteral("单元格数超过 %1").arg(limits.maxCells)},
        {"strings",
         withoutStrings,
         {"xl/sharedStrings.xml", "<sst>", "<si><t>x</t></si>", "</sst>", limits.maxCells + 1},
         QStringLiteral("共享字符串数超过 %1").arg(limits.maxCells)},
    };
    for (const auto& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(WriteZipWithRepeats(path, c.parts, c.big)) << c.name;
        EXPECT_LT(QFileInfo(path).size(), 1 << 20) << c.name;
        const qint64 before = PeakResident(true);
        XSheet sheet;
        QString error;
        EXPECT_FALSE(ReadXlsxFile(path, sheet, &error, QStringLiteral("学员"))) << c.name;
        const qint64 after = PeakResident(false);
        EXPECT_EQ(error, c.message) << c.name;
        EXPECT_EQ(sheet.CellCount(), 0) << c.name;
        if (before > 0 && after > 0)
            EXPECT_LT(after - before, qint64(150) << 20) << c.name;
    }
}

// An .xls sheet whose dimensions claim millions of cells is refused before the book is
// loaded, which would make room for every claimed cell.
TEST_F(Xlsx, AnXlsSheetClaimingMillionsOfCellsIsRefusedBeforeItIsLoaded)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    const QString path = Path(QStringLiteral("claims.xlsx"));
    XXlsxWriter w(path, false, QString(), 0);
    ASSERT_TRUE(w.AddSheet(QStringLiteral("名单")));
    w.WriteText(0, 0, QStringLiteral("张三"), XCellStyle{});
    w.WriteNumber(1, 1, 18, XCellStyle{});
    ASSERT_TRUE(w.Close());
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + Path(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
                      QStringLiteral("--outdir"), m_dir.path(), path});
    ASSERT_TRUE(p.waitForFinished(kUntilOfficeEnds));
    const QString xls = Path(QStringLiteral("claims.xls"));
    XSheet sheet;
    QString error;
    ASSERT_TRUE(ReadXlsFile(xls, sheet, &error)) << error.toStdString();
    EXPECT_EQ(sheet.Text(0, 0), QStringLiteral("张三"));

    // the sheet's dimensions record (BIFF8: first row, last row + 1, first column, last
    // column + 1) made to claim 65,536 rows of 256 columns
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
    ASSERT_GE(at, 0);
    bytes.replace(at + 8, 4, QByteArray("\x00\x00\x01\x00", 4));
    bytes.replace(at + 14, 2, QByteArray("\x00\x01", 2));
    f.seek(0);
    f.write(bytes);
    f.close();
    const qint64 before = PeakResident(true);
    EXPECT_FALSE(ReadXlsFile(xls, sheet, &error));
    const qint64 after = PeakResident(false);
    EXPECT_EQ(error, QStringLiteral("单元格数超过 %1").arg(XReadLimits().maxCells));
    EXPECT_EQ(sheet.CellCount(), 0);
    if (before > 0 && after > 0)
        EXPECT_LT(after - before, qint64(50) << 20);
}

} // namespace

namespace {

QString BookPath(const char* name) { return QStringLiteral(LORVAN_BOOKS "/") + QLatin1String(name); }

// One way a cell reads, for comparing the two formats' readings.
std::string Described(const XCell* c)
{
    if (!c)
        return "none";
    return std::to_string(c->kind) + (c->date ? " date " : " ") + c->text.toStdString();
}

// The sheet the office suite wrote (lo-formulas.fods, converted by it to .xls and .xlsx):
// formulas with number, text, empty-text, boolean, date and error results, formulas filled
// down, a text result long enough to be split over records, and boolean constants.
constexpr const char* kFormulaSheet = "收据";

} // namespace

TEST(XlsBook, FormulaCellsReadAsTheirStoredResultsAlikeInBothFormats)
{
    XSheet xls, xlsx;
    QString error;
    ASSERT_TRUE(ReadXlsFile(BookPath("lo-formulas.xls"), xls, &error, QString::fromUtf8(kFormulaSheet)))
        << error.toStdString();
    ASSERT_TRUE(ReadXlsxFile(BookPath("lo-formulas.xlsx"), xlsx, &error, QString::fromUtf8(kFormulaSheet)))
        << error.toStdString();

    ASSERT_EQ(xls.LastRow(), xlsx.LastRow());
    ASSERT_EQ(xls.LastColumn(), xlsx.LastColumn());
    EXPECT_EQ(xls.CellCount(), xlsx.CellCount());
    for (int r = 0; r <= xlsx.LastRow(); ++r)
        for (int c = 0; c <= xlsx.LastColumn(); ++c) {
            EXPECT_EQ(Described(xls.At(r, c)), Described(xlsx.At(r, c))) << CellRef(r, c).toStdString();
            double a = -1, b = -1;
            EXPECT_EQ(xls.Number(r, c, &a), xlsx.Number(r, c, &b)) << CellRef(r, c).toStdString();
            EXPECT_EQ(a, b) << CellRef(r, c).toStdString();
        }

    // what the office suite showed, so that both readings being alike means both are right
    struct Case
    {
        const char* ref;
        XCell::Kind kind;
        const char* text;
    } cases[] = {
        {"A2", XCell::Text, "钢琴初级"}, // ="钢琴"&"初级"
        {"A3", XCell::Text, "钢琴初级"}, // =A2
        {"B2", XCell::Number, "300"},    // =150*2
        {"C2", XCell::Number, "4"},      // =2*2
        {"D2", XCell::Number, "1200"},   // =B2*C2, filled down
        {"D3", XCell::Number, "1202"},   {"D4", XCell::Number, "300"},
        {"B3", XCell::Number, "300.5"},  {"E2", XCell::Text, "周六上午"},
        {"E3", XCell::Empty, ""}, // =""
        {"F2", XCell::Bool, "TRUE"},     {"F3", XCell::Bool, "FALSE"},
        {"G3", XCell::Number, "42615"},  // =G2+1 as a date: 2016-09-02
        {"H2", XCell::Error, "#DIV/0!"}, // =1/0
        {"H3", XCell::Error, "#N/A"},    // =NA()
        {"I2", XCell::Bool, "TRUE"},     // typed, not computed
    };
    for (const Case& c : cases) {
        int row = 0, column = 0;
        ASSERT_TRUE(ParseCellRef(QString::fromLatin1(c.ref), &row, &column));
        const XCell* cell = xls.At(row, column);
        EXPECT_EQ(cell ? cell->kind : XCell::Empty, c.kind) << c.ref;
        EXPECT_EQ(xls.Text(row, column), QString::fromUtf8(c.text)) << c.ref;
    }
    EXPECT_TRUE(xls.At(2, 6)->date);
    EXPECT_EQ(xls.Text(3, 4), QString(5000, QChar(u'长'))); // =REPT("长",5000)
}

// A formula record naming a cell beyond the sheet's stated rows, or a text result claiming
// more characters than its record holds: the first refuses the book as damaged, the second
// reads no further than its records.
TEST(XlsBook, LyingFormulaRecordsAreRefusedOrBounded)
{
    QFile f(BookPath("lo-formulas.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    // a record's header (type, length) and its first bytes
    auto find = [&](const QByteArray& type, const QByteArray& start) {
        for (qsizetype at = original.indexOf(type); at >= 0; at = original.indexOf(type, at + 1))
            if (original.mid(at + 4, start.size()) == start)
                return at;
        return qsizetype(-1);
    };
    // D2's formula (row 1, column 3), and the first STRING record of 4 wide characters: A2's
    // result, "钢琴初级"
    const qsizetype formula = find(QByteArray("\x06\x00", 2), QByteArray("\x01\x00\x03\x00", 4));
    const qsizetype text = find(QByteArray("\x07\x02", 2), QByteArray("\x04\x00\x01", 3));
    ASSERT_GE(formula, 0);
    ASSERT_GE(text, 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lying.xls"));
    auto write = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray changed = original;
        changed.replace(at, bytes.size(), bytes);
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(changed) == changed.size();
    };
    XSheet sheet;
    QString error;
    ASSERT_TRUE(write(formula + 4, QByteArray("\x30\x75", 2))); // row 30,000
    EXPECT_FALSE(ReadXlsFile(path, sheet, &error, QString::fromUtf8(kFormulaSheet)));
    EXPECT_EQ(error, QStringLiteral("文件已严重损坏"));
    EXPECT_EQ(sheet.CellCount(), 0);

    ASSERT_TRUE(write(text + 4, QByteArray("\xFF\xFF", 2))); // 65,535 characters
    ASSERT_TRUE(ReadXlsFile(path, sheet, &error, QString::fromUtf8(kFormulaSheet))) << error.toStdString();
    EXPECT_EQ(sheet.Text(1, 0), QStringLiteral("钢琴初级"));
    EXPECT_EQ(sheet.Text(1, 1), QStringLiteral("300")); // the records after it still read
}

// Whether a formula can only give a text is read from its form: the last operation outside
// parentheses and quotes, or a text function around the whole of it.
TEST(XlsxFormats, AFormulaGivesATextByItsForm)
{
    const struct
    {
        const char* formula;
        bool text;
    } cases[] = {
        {"A2&\"班\"", true},
        {"=A2 & B2", true},
        {"ROW()+1&\"号\"", true}, // "&" binds below the sum
        {"\"学员\"", true},
        {"\"他说\"\"好\"\"\"", true}, // quotes doubled inside the text
        {"LEFT(A2,1)", true},
        {"left(A2, 1)", true},
        {"_xlfn.CONCAT(A2,\"x\")", true},
        {"CONCATENATE(A2,\"同学\")", true},
        {"LEFT(A2,1)+1", false},            // a call, then a sum
        {"LEN(A2&\"x\")", false},           // the join is inside the call
        {"A2&\"x\"=\"y\"", false},          // a comparison gives TRUE or FALSE
        {"IF(A2=\"\",\"a\",\"b\")", false}, // its form does not say
        {"'a&b'!A1", false},                // a sheet's name, not a join
        {"\"a\"+1", false},
        {"SUM(B2:B9)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormulaGivesText(QString::fromUtf8(c.formula)), c.text) << c.formula;
}

// A book whose formulas were never recalculated (written by another program, then opened
// and saved by the office suite as it stood) keeps 0 as a text formula's result. Both
// readers mark such a cell, written once or filled down, and only a formula that can give
// nothing but a text: uncalculated.xlsx as written, and the office suite's save of it.
TEST(XlsBook, TextFormulasHoldingANumberAreMarked)
{
    const struct
    {
        const char* ref;
        XCell::Kind kind;
        const char* text;
        bool lost;
    } cases[] = {
        {"C2", XCell::Number, "0", true},    // =LEFT(A2,1)
        {"C4", XCell::Number, "0", true},    // filled down
        {"D3", XCell::Text, "李二x", false}, // =A3&"x", its text stored
        {"E3", XCell::Number, "6", false},   // =ROW()*2
        {"F2", XCell::Number, "0", true},    // =CONCATENATE(A2,"同学")
        {"G4", XCell::Number, "0", true},    // ="学员"
        {"H2", XCell::Number, "0", false},   // =IF(A2="","a","b"): the form does not say
        {"A2", XCell::Text, "王一", false},
    };
    for (const char* book : {"uncalculated.xlsx", "lo-uncalculated.xlsx", "lo-uncalculated.xls"}) {
        XSheet sheet;
        QString error;
        ASSERT_TRUE(ReadSpreadsheet(BookPath(book), sheet, &error)) << book << " " << error.toStdString();
        for (const auto& c : cases) {
            int row = 0, column = 0;
            ASSERT_TRUE(ParseCellRef(QString::fromLatin1(c.ref), &row, &column));
            const XCell* cell = sheet.At(row, column);
            ASSERT_TRUE(cell) << book << " " << c.ref;
            EXPECT_EQ(cell->kind, c.kind) << book << " " << c.ref;
            EXPECT_EQ(cell->text, QString::fromUtf8(c.text)) << book << " " << c.ref;
            EXPECT_EQ(cell->textLost, c.lost) << book << " " << c.ref;
        }
    }
    // =A2&"班" filled down: the book as written shares one formula over the column, whose
    // cells below name it by its index; the office suite recalculates what it shares
    XSheet written, saved;
    QString error;
    ASSERT_TRUE(ReadSpreadsheet(BookPath("uncalculated.xlsx"), written, &error));
    ASSERT_TRUE(ReadSpreadsheet(BookPath("lo-uncalculated.xls"), saved, &error));
    for (int row = 1; row <= 3; ++row) {
        EXPECT_TRUE(written.At(row, 1)->textLost) << row;
        EXPECT_EQ(saved.Text(row, 1), saved.Text(row, 0) + QStringLiteral("班")) << row;
        EXPECT_FALSE(saved.At(row, 1)->textLost) << row;
    }
}
