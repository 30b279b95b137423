// The HTML pane: its links reach the main window as commands and record requests, its
// icon placeholders become images it can show, and a real click on a record link asks
// for that record.
#include "CFakeAppServices.h"
#include "CHtmlCtrl.h"
#include "CModule.h"
#include "CXImage.h"
#include "TestDialogRecord.h"
#include "XCmdTarget.h"
#include "XMainWindow.h"
#include "XUi.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFrame>
#include <QtGui/QTextTable>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>

namespace {

// Stands in for the main frame: keeps what was posted to it.
class CFakeMainWindow : public QObject
{
public:
    struct Post
    {
        int id;
        int message;
        qintptr wParam;
        qintptr lParam;
    };
    bool event(QEvent* e) override
    {
        if (e->type() != XCommandEvent::EventType())
            return QObject::event(e);
        const auto* c = static_cast<XCommandEvent*>(e);
        posts.push_back({c->m_nID, c->m_nMessage, c->m_wParam, c->m_lParam});
        return true;
    }
    std::vector<Post> posts;
};

class HtmlPane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = XSetMainWindow(&m_main);
        RegisterModule(&m_students);
    }
    void TearDown() override { XSetMainWindow(m_previous); }

    std::vector<CFakeMainWindow::Post> Navigate(const QString& url, bool& cancel)
    {
        m_main.posts.clear();
        m_pane.OnBeforeNavigate2(url, cancel);
        QCoreApplication::sendPostedEvents(&m_main);
        return m_main.posts;
    }

    CFakeMainWindow m_main;
    QObject* m_previous = nullptr;
    CModuleT<CTestPupil> m_students;
    CHtmlCtrl m_pane;
};

TEST_F(HtmlPane, CommandAndRecordLinks)
{
    const struct
    {
        const char* url;
        bool cancel;
        int id;
        int message;
        int w;
        int l;
    } cases[] = {
        {"xc:QuErY", true, 32882, 0, 0, 0},
        {"XC:modify", true, 32791, 0, 0, 0},
        {"xc:32787", true, 32787, 0, 0, 0},
        {"xc:print", true, 0, -1, 0, 0}, // not a number: nothing, and no navigation
        {"xc:0", true, 0, -1, 0, 0},
        {"xl:321:5", true, 0, 0x80C2, 321, 5},
        {"XL:321:5", true, 0, 0x80C2, 321, 5},
        {"xl:321:0", true, 0, -1, 0, 0}, // record ID 0
        {"xl:0:5", true, 0, -1, 0, 0},
        {"xl:999:5", true, 0, -1, 0, 0},   // no such module
        {"xl:321:5:1", true, 0, -1, 0, 0}, // three parts
        {"xl:321", true, 0, -1, 0, 0},
        {"https://example.org/a", false, 0, -1, 0, 0},
    };
    for (const auto& c : cases) {
        bool cancel = !c.cancel;
        const auto posts = Navigate(QString::fromLatin1(c.url), cancel);
        EXPECT_EQ(cancel, c.cancel) << c.url;
        if (c.message < 0) {
            EXPECT_TRUE(posts.empty()) << c.url;
            continue;
        }
        ASSERT_EQ(posts.size(), 1u) << c.url;
        EXPECT_EQ(posts[0].id, c.id) << c.url;
        EXPECT_EQ(posts[0].message, c.message) << c.url;
        EXPECT_EQ(posts[0].wParam, c.w) << c.url;
        EXPECT_EQ(posts[0].lParam, c.l) << c.url;
    }
}

TEST_F(HtmlPane, WebLinksOpenInTheDesktopBrowser)
{
    XUiTestHooks hooks;
    m_pane.SetHTML(QStringLiteral("<p><a href=\"https://example.org/x?a=1\">site</a></p>"));
    emit m_pane.anchorClicked(QUrl(QStringLiteral("https://example.org/x?a=1")));
    ASSERT_EQ(hooks.Calls(QStringLiteral("Shell")).size(), 1u);
    EXPECT_EQ(hooks.Calls(QStringLiteral("Shell"))[0].text, QStringLiteral("https://example.org/x?a=1"));
}

// Icons of the fake services: a solid square per id, so the pane shows visible pixels.
class CIconServices : public CFakeAppServices
{
public:
    QIcon CommandIcon(int id, QRgb, bool) const override
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(id == 32791 ? QColor(255, 0, 0) : QColor(0, 0, 255));
        return QIcon(QPixmap::fromImage(image));
    }
};

TEST_F(HtmlPane, PlaceholdersBecomeImagesThePaneDecodes)
{
    CIconServices icons;
    XAppServices* previous = SetAppServices(&icons);
    const QString html = CHtmlCtrl::ReplaceIconPlaceholders(
        QStringLiteral("<img src=\"img?id=modify\"/><img src=\"img?id=modify\"/><img src=\"img?id=relate\"/>"));
    SetAppServices(previous);
    EXPECT_FALSE(html.contains(QLatin1String("img?id="))) << html.toStdString();
    EXPECT_EQ(html.count(QLatin1String("src=\"data:image/png;base64,")), 3);

    const QString uri = html.section(u'"', 1, 1);
    const QImage image = m_pane.loadResource(QTextDocument::ImageResource, QUrl(uri)).value<QImage>();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_TRUE(m_pane.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("data:image/png;base64,!!")))
                    .value<QImage>()
                    .isNull());
}

TEST_F(HtmlPane, ClickOnARecordLinkAsksForTheRecord)
{
    m_pane.resize(300, 120);
    m_pane.SetHTML(QStringLiteral("<p>教师 <a href=\"xl:321:5\">王老师</a> 已上课</p>"));
    m_pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pane));

    QTextCursor cursor = m_pane.document()->find(QStringLiteral("王老师"));
    ASSERT_FALSE(cursor.isNull());
    cursor.setPosition(cursor.selectionStart() + 1);
    const QPoint at = m_pane.cursorRect(cursor).center();
    m_main.posts.clear();
    QTest::mouseClick(m_pane.viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::sendPostedEvents(&m_main);
    ASSERT_EQ(m_main.posts.size(), 1u);
    EXPECT_EQ(m_main.posts[0].message, WM_XSHOWITEM);
    EXPECT_EQ(m_main.posts[0].wParam, 321);
    EXPECT_EQ(m_main.posts[0].lParam, 5);
}

// The columns of every table in the page, in document order.
QList<int> TableColumns(QTextDocument& doc)
{
    QList<int> columns;
    QList<QTextFrame*> frames{doc.rootFrame()};
    while (!frames.isEmpty()) {
        QTextFrame* frame = frames.takeFirst();
        if (auto* table = qobject_cast<QTextTable*>(frame))
            columns << table->columns();
        frames = frame->childFrames() + frames;
    }
    return columns;
}

// A list of lines too wide for the pane gives up its last columns rather than making the
// page scroll sideways, whether it stands alone or inside a cell; a table that fits keeps
// all of its own, and a wider pane takes the columns back.
TEST_F(HtmlPane, ATableTooWideForThePaneGivesUpItsLastColumns)
{
    QString wide = QStringLiteral("<table><tr>");
    for (int c = 1; c <= 8; ++c)
        wide += QStringLiteral("<td style=\"white-space: nowrap\">B2600%1</td>").arg(c);
    wide += QStringLiteral("</tr></table>");
    const QString labels = QStringLiteral("<table width=\"100%\"><tr><td>姓名</td><td>张小雨</td></tr></table>");
    const QString nested = QStringLiteral("<table width=\"100%\"><tr><td>课程包</td><td>%1</td></tr></table>").arg(wide);
    const struct
    {
        const char* what;
        QString html;
        QList<int> all;
    } cases[] = {
        {"alone", labels + wide + labels, {2, 8, 2}},
        {"in a cell", labels + nested, {2, 2, 8}},
    };
    m_pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pane));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_pane.resize(350, 400);
        m_pane.SetHTML(c.html);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_pane.horizontalScrollBar()->maximum(), 0);
        const QList<int> narrow = TableColumns(*m_pane.document());
        ASSERT_EQ(narrow.size(), c.all.size());
        const qsizetype listAt = c.all.indexOf(8);
        for (qsizetype i = 0; i < narrow.size(); ++i)
            if (i != listAt)
                EXPECT_EQ(narrow[i], 2) << "a table that fits keeps its columns";
        EXPECT_GE(narrow[listAt], 1);
        EXPECT_LT(narrow[listAt], 8);
        EXPECT_TRUE(m_pane.toPlainText().contains(QStringLiteral("B26001"))) << "the first column stays";
        EXPECT_TRUE(m_pane.toPlainText().contains(QStringLiteral("张小雨")));

        m_pane.resize(780, 400);
        QCoreApplication::processEvents();
        EXPECT_EQ(TableColumns(*m_pane.document()), c.all) << "a wide pane shows every column";
        m_pane.resize(350, 400);
        QCoreApplication::processEvents();
        EXPECT_EQ(TableColumns(*m_pane.document()), narrow);
        EXPECT_EQ(m_pane.horizontalScrollBar()->maximum(), 0);
    }
    // a page shown by other means is not replaced by the last one fitted
    m_pane.setHtml(QStringLiteral("<p>其他</p>"));
    m_pane.resize(780, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pane.toPlainText(), QStringLiteral("其他"));
}

// A block of labels and values keeps its values however narrow the pane: only lists of lines
// give up columns, and a label beside a date wider than the pane scrolls instead.
TEST_F(HtmlPane, LabelsKeepTheirValuesInANarrowPane)
{
    const QString block = QStringLiteral("<table width=\"100%\"><tr><td width=\"1%\">出生日期和时间</td>"
                                         "<td style=\"white-space: nowrap\">2015年6月12日 星期五 17:00~18:30</td></tr></table>");
    m_pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pane));
    m_pane.resize(160, 300);
    m_pane.SetHTML(block);
    QCoreApplication::processEvents();
    EXPECT_EQ(TableColumns(*m_pane.document()), QList<int>{2});
    EXPECT_TRUE(m_pane.toPlainText().contains(QStringLiteral("17:00~18:30")));
}

} // namespace
