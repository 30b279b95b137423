// The built-in templates filled from the fixture school's receipts and printed to PDF.
#include "CDBCollect.h"
#include "CDBReceipt.h"
#include "CDBSetup.h"
#include "CXPrintView.h"
#include "PrintTestSupport.h"
#include "QueryKeys.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextImageFormat>

#include <algorithm>
#include <vector>

namespace {

using PrintReceipts = PrintSchoolTest;

template <class Record> std::unique_ptr<Record> Read(int id)
{
    CXArray items(nullptr, false);
    CXMap query;
    query.SetText(QKEY_IDS, QString::number(id));
    EXPECT_TRUE(FindModule(Record::MduID)->QueryItems(items, query, false, true));
    return std::unique_ptr<Record>(items.IsEmpty() ? nullptr : static_cast<Record*>(items.GetAt(0)));
}

// Without blanks, and with the radicals some CJK fonts map their glyphs back to in the PDF's
// text read as the ideographs they look like.
QString Squeeze(QString text) { return FoldRadicals(text.remove(QRegularExpression(QStringLiteral("\\s+")))); }

// The keywords a template's text holds (without the per-row ones).
QStringList TemplateKeywords(const CDBTempl& templ)
{
    CXPrintView raw;
    raw.m_templ.m_templ = templ.m_templ;
    EXPECT_TRUE(raw.BuildRtf(PRINTVIEW_RAW, 0));
    QStringList keys;
    static const QRegularExpression key(QStringLiteral("\\[[^\\[\\]]+\\]"));
    for (auto it = key.globalMatch(raw.Document().toPlainText()); it.hasNext();) {
        const QString k = it.next().captured();
        if (!keys.contains(k) && !k.contains(QStringLiteral("BIGLOGO")) && k != QStringLiteral("[PAGEBREAK]") &&
            k != QStringLiteral("[ID]"))
            keys << k;
    }
    return keys;
}

// Renders the record into the template as a PDF and returns its text.
QString PrintPdf(const CDBTempl& templ, const CXItem& record, QString path, int* pages = nullptr)
{
    // LORVAN_PRINT_OUT keeps the files for a look at the sheets
    if (const QString keep = qEnvironmentVariable("LORVAN_PRINT_OUT"); !keep.isEmpty())
        path = keep + u'/' + QFileInfo(path).fileName();
    CXPrintView view;
    templ.CopyTo(&view.m_templ);
    record.FillPrintKeywords(view.m_keywords, 0, &FixtureUser());
    EXPECT_TRUE(view.BuildRtf(-1, -1));
    EXPECT_TRUE(view.WritePdf(path, record.m_strName));
    if (pages)
        *pages = view.GetPageCount();
    return PdfText(path);
}

TEST_F(PrintReceipts, EnrolmentReceiptShowsEveryValue)
{
    const auto r1 = Read<CDBReceipt>(m_school.r1);
    ASSERT_TRUE(r1);
    const auto templ = BuiltIn(452, MDU_RECEIPT);
    QTemporaryDir dir;
    int pages = 0;
    const QString text = PrintPdf(*templ, *r1, dir.filePath(QStringLiteral("r1.pdf")), &pages);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(pages, 2); // the receipt and the rules page
    XPrintKeywords k;
    r1->FillPrintKeywords(k, 0, &FixtureUser());
    const QString flat = Squeeze(text);
    for (const QString& key : TemplateKeywords(*templ)) {
        if (key == QStringLiteral("[PAGENUM]") || key == QStringLiteral("[PAGECOUNT]"))
            continue;
        ASSERT_TRUE(k.contains(key)) << key.toStdString();
        // a value of several lines may stand beside another column's text
        for (const QString& line : k.value(key).split(u'\n'))
            EXPECT_TRUE(flat.contains(Squeeze(line))) << key.toStdString() << " = " << line.toStdString();
    }
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
    // R1: P1 2 periods x 15 x ¥200 = 6000, x 95 % = 5700, - 100 = 5600.00
    EXPECT_TRUE(flat.contains(QStringLiteral("伍仟陆佰元整"))) << text.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("第1页共2页")) && flat.contains(QStringLiteral("第2页共2页")));
}

// The built-in receipt prints every adjustment's name beside its value, line by line
// ("折扣  95 %"), not the names and then the values down one cell.
TEST_F(PrintReceipts, EnrolmentReceiptPrintsEachAdjustmentBesideItsValue)
{
    const auto r1 = Read<CDBReceipt>(m_school.r1);
    ASSERT_TRUE(r1);
    XPrintKeywords k;
    r1->FillPrintKeywords(k, 0, &FixtureUser());
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    const QStringList names = k.value(QStringLiteral("[调整项]")).split(lineEnd);
    const QStringList values = k.value(QStringLiteral("[调整]")).split(lineEnd);
    ASSERT_GE(names.size(), 3); // R1: a discount, a price and a lesson adjustment
    ASSERT_EQ(names.size(), values.size());
    QTemporaryDir dir;
    const QString text = PrintPdf(*BuiltIn(452, MDU_RECEIPT), *r1, dir.filePath(QStringLiteral("r1.pdf")));
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QStringList lines = FoldRadicals(text).split(u'\n');
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QRegularExpression pair(QRegularExpression::escape(names[i]) + QStringLiteral("\\s*") +
                                      QRegularExpression::escape(values[i]));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return pair.match(l).hasMatch(); }))
            << names[i].toStdString() << " " << values[i].toStdString() << "\n"
            << text.toStdString();
    }
}

TEST_F(PrintReceipts, SignInSheetPagesItsLessons)
{
    const auto r1 = Read<CDBReceipt>(m_school.r1);
    ASSERT_TRUE(r1);
    auto templ = BuiltIn(451, MDU_RECEIPT);
    templ->m_nPagingIndex = 10;
    // R1: 2 periods x 15 lessons + 2 added = 32 lessons: rows 1-10, 11-20, 21-30, 31-32
    ASSERT_EQ(r1->GetPrintRowCount(), 32);
    CXPrintView view;
    templ->CopyTo(&view.m_templ);
    r1->FillPrintKeywords(view.m_keywords, 0, &FixtureUser());
    ASSERT_TRUE(view.BuildRtf(-1, -1));
    ASSERT_EQ(view.GetPageCount(), 4);
    if (const QString keep = qEnvironmentVariable("LORVAN_PRINT_OUT"); !keep.isEmpty())
        view.WritePdf(keep + QStringLiteral("/sign-in.pdf"), r1->m_strName);
    const int first[] = {1, 11, 21, 31}, last[] = {10, 20, 30, 32};
    for (int p = 0; p < 4; ++p) {
        const QString text = view.PageText(p);
        EXPECT_TRUE(text.contains(QStringLiteral("第 %1 页 共 4 页").arg(p + 1))) << p;
        EXPECT_TRUE(text.contains(r1->m_strName)) << p << text.toStdString(); // the heading on every page
        // the number column: a cell holding just the line number
        QStringList numbers;
        for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\\n\\x{2029}]"))))
            if (QRegularExpression(QStringLiteral("^\\d+$")).match(line.trimmed()).hasMatch())
                numbers << line.trimmed();
        QStringList expected;
        for (int i = first[p]; i <= last[p]; ++i)
            expected << QString::number(i);
        EXPECT_EQ(numbers, expected) << p;
    }
}

// The signature rows are as high as the template's rows say (680 twips, 12 mm), every row's
// number is centred as the first one, and a full page of the default 18 rows still fits one
// A4 sheet: the built-in template and the same saved unchanged by Writer alike (Writer's
// copy repeats its rows in the document, and gives its Chinese text's size only as
// associated properties).
TEST_F(PrintReceipts, SignInRowsAreHighEnoughToSignAndFitTheSheet)
{
    const auto r1 = Read<CDBReceipt>(m_school.r1);
    ASSERT_TRUE(r1);
    QFile saved(QStringLiteral(LORVAN_RTF_DATA "/lo-sign-in-sheet.rtf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray writerCopy = saved.readAll();
    for (const bool byWriter : {false, true}) {
        auto templ = BuiltIn(451, MDU_RECEIPT);
        ASSERT_EQ(templ->m_nPagingIndex, 18);
        if (byWriter)
            templ->m_templ = writerCopy;
        CXPrintView view;
        templ->CopyTo(&view.m_templ);
        r1->FillPrintKeywords(view.m_keywords, 0, &FixtureUser());
        ASSERT_TRUE(view.BuildRtf(-1, -1));
        ASSERT_EQ(view.GetPageCount(), 2) << byWriter; // 32 lessons: 18 + 14
        const QTextDocument& page = view.PageDocument(0);
        // the tops of the number cells "1".."18", one row apart
        QList<double> tops;
        for (int n = 1; n <= 18; ++n) {
            const QRegularExpression number(QStringLiteral("^%1$").arg(n));
            for (QTextBlock b = page.begin(); b.isValid(); b = b.next())
                if (number.match(b.text().trimmed()).hasMatch()) {
                    tops << page.documentLayout()->blockBoundingRect(b).top();
                    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter)
                        << byWriter << " line " << n;
                    break;
                }
        }
        ASSERT_EQ(tops.size(), 18) << byWriter;
        for (int i = 1; i < tops.size(); ++i)
            EXPECT_GE(tops[i] - tops[i - 1], 680 / 15.0 - 0.5) << byWriter << i; // 45.3 px of 1/96 inch
        EXPECT_LE(page.documentLayout()->documentSize().height(), view.GetTextArea().height()) << byWriter;
        if (const QString keep = qEnvironmentVariable("LORVAN_PRINT_OUT"); !keep.isEmpty())
            view.WritePdf(keep +
                              (byWriter ? QStringLiteral("/sign-in-18-writer.pdf") : QStringLiteral("/sign-in-18.pdf")),
                          r1->m_strName);
    }
}

TEST_F(PrintReceipts, GeneralReceiptListsItsItems)
{
    const auto c1 = Read<CDBCollect>(m_school.c1);
    ASSERT_TRUE(c1);
    const auto templ = BuiltIn(450, MDU_COLLECT);
    QTemporaryDir dir;
    const QString text = PrintPdf(*templ, *c1, dir.filePath(QStringLiteral("c1.pdf")));
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString flat = Squeeze(text);
    // 12000.00 x 1 + 100.00 x 2 + 13.00 x 1 = 12213.00
    for (const char* expected : {"立式钢琴", "电子节拍器", "钢琴基础教程", "壹万贰仟贰佰壹拾叁元整", "T260001", "王芳"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
}

// A school that has not uploaded a logo prints the built-in one where the template asks for
// it: the enrolment receipt's [BIGLOGO40] becomes a picture 40 pixels high.
TEST_F(PrintReceipts, ReceiptShowsTheDefaultLogo)
{
    CDBSetup setup;
    setup.Load();
    ASSERT_EQ(setup.m_imgBigLogo.m_nPhotoID, 0);
    ASSERT_FALSE(setup.m_imgBigLogo.IsNull());
    ASSERT_FALSE(setup.m_imgStdLogo.IsNull());
    CDBSetup* previous = SetCurrentSetup(&setup);
    const auto r1 = Read<CDBReceipt>(m_school.r1);
    ASSERT_TRUE(r1);
    CXPrintView view;
    BuiltIn(452, MDU_RECEIPT)->CopyTo(&view.m_templ);
    r1->FillPrintKeywords(view.m_keywords, 0, &FixtureUser());
    const bool built = view.BuildRtf(-1, -1);
    SetCurrentSetup(previous);
    ASSERT_TRUE(built);
    const QTextDocument& doc = view.Document();
    std::vector<QImage> pictures;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto f = b.begin(); !f.atEnd(); ++f)
            if (f.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat image = f.fragment().charFormat().toImageFormat();
                pictures.push_back(doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>());
            }
    ASSERT_FALSE(pictures.empty());
    EXPECT_FALSE(pictures.front().isNull());
    EXPECT_FALSE(view.Document().toPlainText().contains(QStringLiteral("LOGO")));
}

} // namespace

namespace {

// A page painted at a resolution onto white.
QImage PaintSheet(const CXPrintView& view, int page, double dpi)
{
    const QSizeF mm = view.GetPaperSize();
    QImage image(qRound(MmToPixels(mm.width(), dpi)), qRound(MmToPixels(mm.height(), dpi)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.PaintPage(painter, page, QRectF(QPointF(0, 0), image.size()));
    painter.end();
    return image;
}

} // namespace

// On a pre-printed form the program prints the values alone: with no value to print, every
// sheet of the built-in templates stays white, with no shading of a header cell (a printer
// makes a band of dots of it), no border and no logo.
TEST_F(PrintReceipts, PreprintedSheetsOfTheBuiltInTemplatesHoldNothingButTheValues)
{
    const struct
    {
        int resourceId, mduId;
    } builtIns[] = {{450, MDU_COLLECT}, {451, MDU_RECEIPT}, {452, MDU_RECEIPT}};
    for (const auto& b : builtIns) {
        CXPrintView view;
        BuiltIn(b.resourceId, b.mduId)->CopyTo(&view.m_templ);
        view.m_templ.m_nPrintReplace = 1;
        ASSERT_TRUE(view.BuildRtf(-1, -1)) << b.resourceId;
        for (int p = 0; p < view.GetPageCount(); ++p) {
            const QImage sheet = PaintSheet(view, p, 72);
            int marked = 0;
            for (int y = 0; y < sheet.height(); ++y)
                for (int x = 0; x < sheet.width(); ++x)
                    marked += sheet.pixel(x, y) != qRgb(255, 255, 255);
            EXPECT_EQ(marked, 0) << b.resourceId << " page " << p;
        }
    }
}

// The built-in tables fill the text's width: on A4 with the default margins their right frame
// line prints as whole as their left one.
TEST_F(PrintReceipts, TheFrameLinesAtBothEdgesOfTheTextPrintWhole)
{
    const auto r1 = Read<CDBReceipt>(m_school.r1);
    const auto c1 = Read<CDBCollect>(m_school.c1);
    ASSERT_TRUE(r1 && c1);
    const struct
    {
        int resourceId, mduId;
        const CXItem* record;
    } builtIns[] = {{450, MDU_COLLECT, c1.get()}, {451, MDU_RECEIPT, r1.get()}, {452, MDU_RECEIPT, r1.get()}};
    constexpr double kDpi = 400;
    for (const auto& b : builtIns) {
        CXPrintView view;
        BuiltIn(b.resourceId, b.mduId)->CopyTo(&view.m_templ);
        b.record->FillPrintKeywords(view.m_keywords, 0, &FixtureUser());
        ASSERT_TRUE(view.BuildRtf(-1, -1));
        const QImage sheet = PaintSheet(view, 0, kDpi);
        // On each row of pixels, the outermost dark run within 2 mm either side of a text edge,
        // from outside in, and its ink (a half-inked pixel counts half); a run longer than 1 mm
        // is a rule across, not the frame line. The width is the median over the rows that
        // cross both frame lines.
        const int half = qRound(MmToPixels(2, kDpi));
        const auto outermostRun = [&](int y, double edgeMm, int step) {
            const int edge = qRound(MmToPixels(edgeMm, kDpi));
            double ink = 0;
            int length = 0;
            for (int i = 0; i < 2 * half; ++i) {
                const double dark = (255 - qGray(sheet.pixel(edge - step * (half - i), y))) / 255.0;
                if (dark > 0.3) {
                    ink += dark;
                    ++length;
                } else if (length) {
                    break;
                }
            }
            return length && length < MmToPixels(1, kDpi) ? ink : 0.0;
        };
        std::vector<double> lefts, rights;
        for (int y = 0; y < sheet.height(); ++y) {
            const double left = outermostRun(y, view.m_templ.m_nMarginLeft, 1);
            const double right = outermostRun(y, view.GetPaperSize().width() - view.m_templ.m_nMarginRight, -1);
            if (left > 0 && right > 0) {
                lefts.push_back(left);
                rights.push_back(right);
            }
        }
        ASSERT_GT(lefts.size(), 100u) << b.resourceId;
        std::nth_element(lefts.begin(), lefts.begin() + lefts.size() / 2, lefts.end());
        std::nth_element(rights.begin(), rights.begin() + rights.size() / 2, rights.end());
        const double left = lefts[lefts.size() / 2], right = rights[rights.size() / 2];
        // 15 twips are 4.2 pixels at 400 dpi
        EXPECT_GT(left, 3) << b.resourceId;
        EXPECT_NEAR(right, left, 1) << b.resourceId;
    }
}
