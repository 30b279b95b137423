// Rendering records into templates: keywords, repeated rows and pages on templates written
// by our own writer and by another word processor, the view modes and the painted sheets.
#include "CXPrintView.h"
#include "RtfWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

namespace {

// Reads the named file from the LORVAN_RTF_DATA directory. If it cannot be opened, the failure is
// recorded under the file's name but the test goes on with the empty bytes readAll then returns.
QByteArray Fixture(const char* name)
{
    QFile f(QStringLiteral(LORVAN_RTF_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// An RTF template from HTML through our writer.
QByteArray Template(const QString& html)
{
    // Lets a case write its template as HTML: Qt parses it into a document, and WriteRtf turns
    // that into the RTF bytes a template holds.
    QTextDocument doc;
    doc.setHtml(html);
    return WriteRtf(doc);
}

// Fills the view's template record directly: name "t", the RTF bytes, and m_nPagingIndex as the
// number of lines a page takes (18 unless given). Nothing is rendered until BuildRtf is called.
std::unique_ptr<CXPrintView> View(const QByteArray& rtf, const XPrintKeywords& keywords, int perPage = 18)
{
    auto view = std::make_unique<CXPrintView>();
    view->m_templ.m_strName = QStringLiteral("t");
    view->m_templ.m_templ = rtf;
    view->m_templ.m_nPagingIndex = perPage;
    view->m_keywords = keywords;
    return view;
}

// "C1".."Cn" as the per-row content of n lines.
XPrintKeywords Lines(int n)
{
    // [ID] carries the line count. Each value ends in ";" so that a check for "C1;" cannot also
    // match "C10;" to "C19;", as a bare "C1" would.
    XPrintKeywords k;
    k.insert(QStringLiteral("[ID]"), QString::number(n));
    for (int i = 1; i <= n; ++i)
        k.insert(QStringLiteral("[content.%1]").arg(i), QStringLiteral("C%1;").arg(i));
    return k;
}

TEST(PrintRender, RowsRepeatAcrossPagesOnEveryKindOfTemplate)
{
    // ours-table goes through the text, lo-table (LibreOffice) through the document
    for (const char* name : {"ours-table.rtf", "lo-table.rtf"}) {
        // Ten lines a page against 25 lines gives three pages, the last one holding only five
        // lines.
        auto view = View(Fixture(name), Lines(25), 10);
        ASSERT_TRUE(view->BuildRtf(-1, -1)) << name;
        ASSERT_EQ(view->GetPageCount(), 3) << name;
        // 25 lines, 10 a page: 1-10, 11-20, 21-25
        const int first[] = {1, 11, 21}, last[] = {10, 20, 25};
        for (int p = 0; p < 3; ++p) {
            const QString text = view->PageText(p);
            EXPECT_TRUE(text.contains(QStringLiteral("head")) && text.contains(QStringLiteral("tail"))) << name << p;
            // Checks every line on every page, so a line counts as wrong both when it is missing
            // from its own page and when it repeats on another.
            for (int i = 1; i <= 25; ++i)
                EXPECT_EQ(text.contains(QStringLiteral("C%1;").arg(i)), i >= first[p] && i <= last[p])
                    << name << " page " << p << " line " << i;
            // The line marker and the page-break word are control words: neither may survive into
            // any rendered page.
            EXPECT_FALSE(text.contains(QStringLiteral("[ID]")) || text.contains(QStringLiteral("PAGEBREAK"))) << name;
        }
    }
}

TEST(PrintRender, KeywordEdgeCases)
{
    // Each case gives a one-line template body, the keywords to fill it with, and the expected
    // trimmed text of page 0.
    const struct
    {
        const char* body;
        std::vector<std::pair<const char*, const char*>> keywords;
        const char* text;
    } cases[] = {
        {"memo: [备注]", {{"[备注]", "see [备注]"}}, "memo: see see [备注]"}, // own key: two passes, then stops
        {"[abc]", {{"[ABC]", "x"}}, "x"},                                     // letter case does not matter
        {"[B]", {{"[B]", "x[A]"}, {"[A]", "y"}}, "xy"},                       // second pass
        {"[ID] rows", {{"[ID]", "0"}}, "0 rows"},                             // no lines: an ordinary keyword
        {"[ID] [X]", {}, "[ID] [X]"},                                         // unknown keys stay
        {"[PAGENUM]/[PAGECOUNT]", {}, "1/1"},
    };
    for (const auto& c : cases) {
        XPrintKeywords k;
        for (const auto& [key, value] : c.keywords)
            k.insert(QString::fromUtf8(key), QString::fromUtf8(value));
        // Keys, values and bodies go through UTF-8 because several of them hold Chinese text.
        auto view = View(Template(QString::fromUtf8(c.body)), k);
        ASSERT_TRUE(view->BuildRtf(-1, -1));
        EXPECT_EQ(view->PageText(0).trimmed(), QString::fromUtf8(c.text)) << c.body;
    }
}

// Colour of the first run holding the text. A miss is recorded as a failure, and the colour is
// then read from the null cursor's format.
QColor ForegroundAt(const QTextDocument& doc, const QString& text)
{
    const QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    return c.charFormat().foreground().color();
}

TEST(PrintRender, ViewModesAndMarks)
{
    XPrintKeywords k;
    k.insert(QStringLiteral("[K]"), QStringLiteral("VALUE"));
    const QByteArray rtf = Template(QStringLiteral("Label [K] [MISSING]<p>[PAGEBREAK]</p><p>two</p>"));
    auto view = View(rtf, k);

    // In template mode the filled-in value is painted white, so only the template's own wording
    // shows.
    ASSERT_TRUE(view->BuildRtf(PRINTVIEW_TEMPLATE, 0)); // values invisible, own text shown
    EXPECT_EQ(ForegroundAt(view->Document(), QStringLiteral("VALUE")), QColor(Qt::white));
    EXPECT_NE(ForegroundAt(view->Document(), QStringLiteral("Label")), QColor(Qt::white));

    ASSERT_TRUE(view->BuildRtf(PRINTVIEW_REPLACED, -1)); // only values shown
    EXPECT_NE(ForegroundAt(view->Document(), QStringLiteral("VALUE")), QColor(Qt::white));
    EXPECT_EQ(ForegroundAt(view->Document(), QStringLiteral("Label")), QColor(Qt::white));

    // In raw mode [PAGEBREAK] stays in the text as written, yet the assertion before it still
    // expects two pages.
    ASSERT_TRUE(view->BuildRtf(PRINTVIEW_RAW, 1)); // nothing replaced, unreplaced marked
    EXPECT_EQ(view->GetPageCount(), 2);
    EXPECT_TRUE(view->Document().toPlainText().contains(QStringLiteral("[PAGEBREAK]")));
    const QTextCursor raw = view->Document().find(QStringLiteral("[K]"));
    ASSERT_FALSE(raw.isNull());
    // Keywords left unfilled get a light red background.
    EXPECT_EQ(raw.charFormat().background().color(), QColor(255, 160, 160));

    ASSERT_TRUE(view->BuildRtf(PRINTVIEW_ALL, -1)); // replaced green, unreplaced red
    EXPECT_EQ(view->Document().find(QStringLiteral("VALUE")).charFormat().background().color(), QColor(160, 255, 160));
    EXPECT_EQ(view->Document().find(QStringLiteral("[MISSING]")).charFormat().background().color(),
              QColor(255, 160, 160));
}

// Counts pixels whose grey level is below 160, on a sheet filled white. The result measures how
// much ink a page leaves.
int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 160;
    return dark;
}

QImage Paint(const CXPrintView& view, int page)
{
    const QSizeF mm = view.GetPaperSize();
    // Sized from the paper size in millimetres and filled white, so only what PaintPage draws can
    // turn pixels dark.
    QImage image(qRound(MmToPixels(mm.width(), 48)), qRound(MmToPixels(mm.height(), 48)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    view.PaintPage(p, page, QRectF(QPointF(0, 0), image.size()));
    p.end();
    return image;
}

TEST(PrintRender, PreprintedModeShowsOnlyTheValues)
{
    const QByteArray rtf =
        Template(QStringLiteral("<p>STATIC TEXT</p><table border=\"1\" cellspacing=\"0\"><tr>"
                                "<td width=\"200\">Name</td><td width=\"200\">[K]</td></tr></table>"));
    // Runs once with an empty value and once with a real one. Only the real one may leave ink in
    // replaced mode.
    for (const char* value : {"", "VALUE"}) {
        XPrintKeywords k;
        k.insert(QStringLiteral("[K]"), QString::fromLatin1(value));
        auto view = View(rtf, k);
        ASSERT_TRUE(view->BuildRtf(PRINTVIEW_ALL, -1));
        const int all = DarkPixels(Paint(*view, 0));
        ASSERT_TRUE(view->BuildRtf(PRINTVIEW_REPLACED, -1));
        const int replaced = DarkPixels(Paint(*view, 0));
        // Replaced mode hides the label, the static paragraph and the borders, so it must paint
        // fewer dark pixels than all mode.
        EXPECT_GT(all, replaced) << value;
        // with an empty value nothing at all is left: text, borders and labels are white
        EXPECT_EQ(replaced == 0, *value == 0) << value << " " << replaced;
    }
}

TEST(PrintRender, LandscapeLaysTheLongSideAcross)
{
    // Orientation 1 is the case under test: the paper reported back must be 297 wide by 210 high.
    auto view = View(Template(QStringLiteral("x")), {});
    view->m_templ.m_nOrientation = 1;
    ASSERT_TRUE(view->BuildRtf(-1, -1));
    const QSizeF paper = view->GetPaperSize();
    EXPECT_NEAR(paper.width(), 297.0, 0.05);
    EXPECT_NEAR(paper.height(), 210.0, 0.05);
    // the printer keeps the paper 210 x 297 and turns it
    const QPageLayout layout = view->GetPageLayout();
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(layout.pageSize().size(QPageSize::Millimeter).width(), 210.0, 0.05);
}

TEST(PrintRender, UnreadableTemplateKeepsTheView)
{
    // Bytes the RTF reader rejects make BuildRtf fail, and the view is left with no pages.
    auto view = View(QByteArray("not rtf"), {});
    EXPECT_FALSE(view->BuildRtf(-1, -1));
    EXPECT_EQ(view->GetPageCount(), 0);
}

// Templates come from users, imports and phone uploads: whatever the reader accepts renders,
// in every mode, also without a font table or with runs that name no font.
TEST(PrintRender, TemplatesWithoutFontsRenderInEveryMode)
{
    const char* templates[] = {
        "{\\rtf1 x\\par}",
        "{\\rtf1 [Name] and [Other]\\par}",
        "{\\rtf1\\ansi{\\fonttbl}\\f5 [Name]\\par}",  // a font number the table does not have
        "{\\rtf1{\\fonttbl{\\f0;}}\\f0 [Name]\\par}", // a font without a name
        "{\\rtf1\\trowd\\cellx1000 [ID] [Name]\\cell\\row}",
    };
    // [ID] is filled here so that the table-row template also has a line count to work with.
    XPrintKeywords keywords;
    keywords.insert(QStringLiteral("[Name]"), QStringLiteral("王小明"));
    keywords.insert(QStringLiteral("[ID]"), QStringLiteral("3"));
    for (const char* rtf : templates)
        for (const int mode : {PRINTVIEW_ALL, PRINTVIEW_REPLACED, PRINTVIEW_TEMPLATE, PRINTVIEW_RAW}) {
            auto view = View(QByteArray(rtf), keywords);
            // Building must succeed for each template in all four modes, with at least one page as
            // the result.
            ASSERT_TRUE(view->BuildRtf(mode, 1)) << rtf << " mode " << mode;
            ASSERT_GE(view->GetPageCount(), 1) << rtf;
            // The value is checked only in all mode and only where the template names [Name]. The
            // other modes hide or leave it, so their text differs.
            if (mode == PRINTVIEW_ALL && QByteArray(rtf).contains("[Name]")) {
                EXPECT_TRUE(view->PageText(0).contains(QStringLiteral("王小明"))) << rtf;
            }
            // Painting onto a fixed 200 by 280 sheet checks no pixels. It only has to finish for
            // each template and mode.
            QImage sheet(200, 280, QImage::Format_RGB32);
            QPainter painter(&sheet);
            view->PaintPage(painter, 0, QRectF(0, 0, 200, 280));
        }
}

} // namespace
