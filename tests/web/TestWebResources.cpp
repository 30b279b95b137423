// The web files: the built-in table, MIME types, the www folder's confinement, JSON replies,
// host addresses, and pages made into HTML on the server.
#include "CFakeAppServices.h"
#include "CHttpRequest.h"
#include "CHttpSession.h"
#include "CXXmlDoc.h"
#include "RecordConsts.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "TestSupport.h"
#include "WebJson.h"
#include "WebResources.h"
#include "WebService.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace xInternet;

namespace {

// Creates the parent folders first, since opening a file for writing makes no missing folders. A
// failed open ends only this helper, because ASSERT_TRUE returns from the void function it is in;
// the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The built-in files are found by their whole name alone, in any letter case. Each name in the
// missing list yields an empty string, so nothing is trimmed, no path part is stripped and no
// extension is guessed.
TEST(WebResource, BuiltInFilesByNameIgnoringCase)
{
    const QString inner = GetWebResource(QStringLiteral("inner.xsl"));
    EXPECT_TRUE(inner.contains(QStringLiteral("xsl:stylesheet")));
    // The mixed-case name must return exactly the same text as the lower-case one, not just a
    // similar file.
    EXPECT_EQ(GetWebResource(QStringLiteral("INNER.Xsl")), inner);
    EXPECT_TRUE(GetWebResource(QStringLiteral("Share.XSL")).contains(QStringLiteral("mode=\"body\"")));
    for (const char* missing : {"favicon.ico", "", "inner", "464-inner.xsl", "../www/inner.xsl", "inner.xsl "})
        EXPECT_EQ(GetWebResource(QString::fromLatin1(missing)), QString()) << missing;
}

// The type is chosen from the text after the last dot, compared without case; with no dot the
// whole name is looked up. A name ending in a dot or an unknown extension falls back to the
// generic binary type.
TEST(WebResource, MimeTypesByExtension)
{
    const struct
    {
        const char* name;
        const char* type;
    } cases[] = {
        {"style.css", "text/css"},
        {"wait.gif", "image/gif"},
        {"a.html", "text/html"},
        {"favicon.ico", "image/x-icon"},
        {"p.jpg", "image/jpeg"},
        {"Global.JS", "text/javascript"},
        {"x.png", "image/png"},
        {"t.rtf", "application/rtf"},
        {"q.svg", "image/svg+xml"},
        {"MP_verify_x.txt", "text/plain"},
        {"tmplmsg.xml", "text/xml"},
        {"share.xsl", "text/xml"},
        {"a.xslt", "text/xml"},
        {"report.PDF", "application/pdf"},
        {"README", "application/octet-stream"}, // looked up whole, as "readme"
        {"css", "text/css"},                    // no dot: the whole name
        {"archive.tar.gz", "application/gzip"}, // the last extension
        {"noext.", "application/octet-stream"},
        {"", "application/octet-stream"},
        {"a.unknownext", "application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMimeType(QString::fromLatin1(c.name)), QByteArray(c.type)) << c.name;

    // the table itself: lower-case extensions in ascending order, one type each
    const QString csv = LoadResourceText(IDR_CSV_MIME, RT_CSV, 65001);
    // Skipping empty parts means a trailing newline adds no empty row to check.
    const QStringList rows = csv.split(u'\n', Qt::SkipEmptyParts);
    // A lower bound only, so rows can be added to the table without changing the test.
    EXPECT_GT(rows.size(), 1000);
    QString previous;
    // Each row is compared with the one before. The first row is compared with an empty string, so
    // any non-empty extension passes and an empty one fails.
    for (const QString& row : rows) {
        const QString ext = row.section(u',', 0, 0);
        EXPECT_EQ(ext, ext.toLower()) << row.toStdString();
        // A strict less-than catches both rows out of order and duplicate extensions. For example,
        // "css" after "css" fails, and so does "bmp" after "css".
        EXPECT_LT(previous, ext) << row.toStdString();
        // Everything from the second field on is taken as the type, so a type that itself holds a
        // comma is still checked whole.
        EXPECT_TRUE(row.section(u',', 1).contains(u'/')) << row.toStdString();
        previous = ext;
    }
}

// The getters return a value only when the member has the expected JSON type. A string "7200", a
// numeric openid, a "data" that is not an object, or an array at the root all give 0 or an empty
// string.
TEST(WebResource, JsonReplies)
{
    const struct
    {
        const char* json;
        int expiresIn;
        const char* openid;
        const char* inner; // member "a" of "data"
    } cases[] = {
        {R"({"errcode":40013})", 0, "", ""},
        {R"({"access_token":"T","expires_in":7200,"openid":"o-1","data":{"a":"琴"}})", 7200, "o-1", "琴"},
        {R"({"expires_in":"7200","openid":5,"data":"a"})", 0, "", ""},
        {R"([1,2])", 0, "", ""},
    };
    for (const auto& c : cases) {
        // The test ends here if a case's text does not parse, since cJSON_Parse returns null for
        // malformed JSON.
        cJSON* json = cJSON_Parse(c.json);
        ASSERT_NE(json, nullptr) << c.json;
        EXPECT_EQ(GetJsonExpiresIn(json), c.expiresIn) << c.json;
        EXPECT_EQ(GetJsonString(json, "openid"), QString::fromUtf8(c.openid)) << c.json;
        EXPECT_EQ(GetJsonString(json, "data", "a"), QString::fromUtf8(c.inner)) << c.json;
        // Frees the whole parsed tree before the next case.
        cJSON_Delete(json);
    }
    // Null input is accepted and gives the same empty results as a missing member.
    EXPECT_EQ(GetJsonExpiresIn(nullptr), 0);
    EXPECT_EQ(GetJsonString(nullptr, "openid"), QString());
}

TEST(WebResource, HostAddresses)
{
    // The loopback range, addresses starting with 0 and the empty string are all refused.
    for (const char* unusable : {"127.0.0.1", "127.0.1.1", "0.0.0.0", "0.1.2.3", ""})
        EXPECT_FALSE(IsUsableIpv4(QString::fromLatin1(unusable))) << unusable;
    for (const char* usable : {"192.168.1.5", "10.0.0.1", "1.27.0.1"})
        EXPECT_TRUE(IsUsableIpv4(QString::fromLatin1(usable))) << usable;
    // localhost has only loopback addresses; a dotted address resolves to itself
    EXPECT_EQ(GetHostIpv4(QStringLiteral("localhost")), QString());
    EXPECT_EQ(GetHostIpv4(QStringLiteral("192.0.2.7")), QStringLiteral("192.0.2.7"));
    // The ".invalid" top-level name is reserved never to resolve, so this case needs no network
    // and gives the same result on every machine.
    EXPECT_EQ(GetHostIpv4(QStringLiteral("no-such-host.invalid")), QString());
    // The local address is either usable or empty, for example on a machine whose only interface
    // is loopback.
    EXPECT_TRUE(IsUsableIpv4(GetLocalIpv4()) || GetLocalIpv4().isEmpty());
}

TEST(WebFolder, RequestPathsNeverLeaveTheFolder)
{
    // The test expects ResolveWebFile to look in the "www" folder under this home path.
    ScopedHome home;
    const QString www = home.Path() + QStringLiteral("/www");
    WriteFile(www + QStringLiteral("/ok.txt"), "ok");
    WriteFile(www + QStringLiteral("/sub/a.css"), "a");
    WriteFile(www + QStringLiteral("/图.png"), "p");
    // A file outside the folder that the traversal cases try to reach.
    WriteFile(home.Path() + QStringLiteral("/Lorvan.mdb"), "secret");
    // A sibling folder whose name begins with "www". A check that compared path prefixes as plain
    // text would let "..\\www2\\x.txt" through.
    WriteFile(home.Path() + QStringLiteral("/www2/x.txt"), "sibling");
    QDir().mkpath(www + QStringLiteral("/dir"));
    // One link pointing outside the folder and one pointing inside; symlink returns 0 on success.
    ASSERT_EQ(symlink("../Lorvan.mdb", QFile::encodeName(www + QStringLiteral("/link.txt")).constData()), 0);
    ASSERT_EQ(symlink("ok.txt", QFile::encodeName(www + QStringLiteral("/inside.txt")).constData()), 0);
    // The expected paths use the folder with links resolved. For example, "inside.txt" must come
    // back as real + "/ok.txt", the file its link leads to, not the link itself.
    const QString real = QFileInfo(www).canonicalFilePath();

    const struct
    {
        QString path;
        QString file; // relative to www; empty: refused
    } cases[] = {
        {QStringLiteral("ok.txt"), QStringLiteral("ok.txt")},
        {QStringLiteral("sub\\a.css"), QStringLiteral("sub/a.css")},
        {QStringLiteral("sub/a.css"), QStringLiteral("sub/a.css")},
        {QStringLiteral("%E5%9B%BE.png"), QStringLiteral("图.png")},
        {QStringLiteral("inside.txt"), QStringLiteral("ok.txt")},
        // traversal, plain and encoded
        {QStringLiteral("..\\Lorvan.mdb"), QString()},
        {QStringLiteral("../Lorvan.mdb"), QString()},
        {QStringLiteral("sub\\..\\..\\Lorvan.mdb"), QString()},
        {QStringLiteral("%2e%2e/Lorvan.mdb"), QString()},
        {QStringLiteral("%2E%2E%5CLorvan.mdb"), QString()},
        {QStringLiteral("%252e%252e/Lorvan.mdb"), QString()},
        {QStringLiteral("..\\www2\\x.txt"), QString()},
        // absolute paths, drives and streams, NUL
        {QStringLiteral("\\etc\\passwd"), QString()},
        {QStringLiteral("/etc/passwd"), QString()},
        {QStringLiteral("%2Fetc%2Fpasswd"), QString()},
        {QStringLiteral("C:\\Windows\\win.ini"), QString()},
        {QStringLiteral("ok.txt::$DATA"), QString()},
        {QStringLiteral("ok.txt%00.png"), QString()},
        {QStringLiteral("ok.txt") + QChar(0) + QStringLiteral(".png"), QString()},
        {QStringLiteral("ok.txt%0a"), QString()},
        // links out, folders, nothing
        {QStringLiteral("link.txt"), QString()},
        {QStringLiteral("dir"), QString()},
        {QStringLiteral("sub"), QString()},
        {QStringLiteral("missing.txt"), QString()},
        {QString(), QString()},
    };
    // An empty expected file means the request is refused, which must yield an empty string.
    // Otherwise the result is the full resolved path.
    for (const auto& c : cases)
        EXPECT_EQ(ResolveWebFile(c.path), c.file.isEmpty() ? QString() : real + u'/' + c.file) << c.path.toStdString();

    // without a www folder nothing resolves
    QDir(www).removeRecursively();
    // Resolution depends on the folder existing at the moment of the call.
    EXPECT_EQ(ResolveWebFile(QStringLiteral("ok.txt")), QString());
}

// A request over one end of a socket pair; the test reads what it sends from the other.
class PageRendering : public ::testing::Test
{
protected:
    // The request writes to one end of a connected socket pair, and Sent reads what it wrote from
    // the other end. No network is needed.
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds), 0);
        m_request = std::make_unique<CHttpRequest>(m_fds[0]);
        m_www = m_home.Path() + QStringLiteral("/www");
        // a page sheet as every page is written: the shared frame plus title and body
        WriteFile(m_www + QStringLiteral("/probe.xsl"),
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                  "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                  "<xsl:import href=\"share.xsl\"/>"
                  "<xsl:template match=\"r\" mode=\"title\">签到</xsl:template>"
                  "<xsl:template match=\"r\" mode=\"body\"><xsl:call-template name=\"errbox\"/>"
                  "<ul class=\"list\"><xsl:for-each select=\"item\"><li class=\"item\"><xsl:value-of select=\"@name\"/>"
                  " m<xsl:value-of select=\"'MDU_STUDENT'\"/></li></xsl:for-each></ul>"
                  "<p class=\"memo\"><xsl:call-template name=\"lines\"><xsl:with-param name=\"text\" select=\"@memo\"/>"
                  "</xsl:call-template></p></xsl:template>"
                  "</xsl:stylesheet>");
    }
    void TearDown() override
    {
        // The request is destroyed before the descriptor it was given is closed.
        m_request.reset();
        close(m_fds[0]);
        close(m_fds[1]);
        // Pages may add sessions for their cookie, so the shared map is emptied under its lock. No
        // test then sees another test's sessions.
        std::lock_guard lock(SessionLock());
        SessionMap().clear();
    }
    QByteArray Sent()
    {
        QByteArray out;
        char buf[65536];
        for (;;) {
            // A non-blocking read drains only what is already queued. Sent returns once recv
            // reports nothing more (a negative value) or a closed peer (0).
            const ssize_t n = recv(m_fds[1], buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0)
                return out;
            out.append(buf, n);
        }
    }
    // The page for a request with that Accept header and parameters: head and body.
    std::pair<QByteArray, QByteArray> Page(const char* accept, const char* sheet, const char* update = nullptr)
    {
        m_request->m_strHead = QByteArray("GET / HTTP/1.1\r\nHost: 192.168.1.5:8080\r\n");
        if (accept)
            m_request->m_strHead += QByteArray("Accept: ") + accept + "\r\n";
        m_request->m_strHead += "\r\n";
        m_request->m_params.clear();
        if (sheet)
            m_request->m_params.insert(QStringLiteral("xsl"), QString::fromUtf8(sheet));
        if (update)
            m_request->m_params.insert(QStringLiteral("update"), QString::fromUtf8(update));
        // Every attribute holds escaped markup. The tests then check that it stays escaped, or
        // becomes a line break, in the HTML.
        CXXmlDoc doc(QStringLiteral("<r errid=\"106\" errmsg=\"密码&lt;错误&gt;\" memo=\"一&#10;&lt;b&gt;二\">"
                                    "<item name=\"甲&amp;乙\"/><item name=\"&lt;script&gt;\"/></r>"));
        m_request->WriteXmlPage(doc);
        const QByteArray all = Sent();
        // The reply is split at the first blank line. The head keeps its last header's CRLF (split
        // + 2), and the body starts after all four bytes (split + 4).
        const qsizetype split = all.indexOf("\r\n\r\n");
        return {all.left(split + 2), all.mid(split + 4)};
    }

    ScopedHome m_home;
    QString m_www;
    int m_fds[2] = {-1, -1};
    std::unique_ptr<CHttpRequest> m_request;
};

// The Accept header a browser sends for a page, which names text/html.
const QByteArray kBrowserAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

TEST_F(PageRendering, BrowsersGetHtmlEverythingElseTheXml)
{
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Gives the request a login session id, so the HTML reply can be checked for the same cookie
    // the XML reply would carry.
    m_request->m_user.LoginSession() = id;
    const auto [head, html] = Page(kBrowserAccept.constData(), "probe");
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200 OK\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("Content-Type: text/html; charset=UTF-8\r\nCache-Control: no-cache")) << head.constData();
    EXPECT_TRUE(head.contains("Content-length: " + QByteArray::number(html.size()) + "\r\n"));
    // Each expected fragment shows escaping kept or a value filled in. The sheet's 'MDU_STUDENT'
    // appears as 321, and the memo's encoded newline becomes a br element.
    EXPECT_TRUE(head.contains("Set-Cookie: SESSIONID=" + id.toLatin1())) << "same cookie rule as the XML";
    const QString page = QString::fromUtf8(html);
    for (const char16_t* expected :
         {u"<!DOCTYPE html", u"<title>签到</title>", u"href=\"style.css\"", u"<script src=\"global.js\"></script>",
          u"<div id=\"page\">", u"<div class=\"error\" role=\"alert\">密码&lt;错误&gt;</div>",
          u"<li class=\"item\">甲&amp;乙 m321</li>", u"<li class=\"item\">&lt;script&gt; m321", u"一<br>&lt;b&gt;二"})
        EXPECT_TRUE(page.contains(QString::fromUtf16(expected))) << QString::fromUtf16(expected).toStdString() << "\n"
                                                                 << html.constData();
    EXPECT_FALSE(page.contains(QStringLiteral("<script>"))) << "user data is never markup";
    EXPECT_FALSE(page.contains(QStringLiteral("xml-stylesheet")));

    // update=1: the body alone, for a partial refresh
    const auto [fragmentHead, fragment] = Page(kBrowserAccept.constData(), "probe", "1");
    // With update=1 the reply is still HTML, but it starts at the body template's first element,
    // with no page frame around it.
    EXPECT_TRUE(fragmentHead.contains("Content-Type: text/html"));
    EXPECT_TRUE(fragment.startsWith("<div class=\"error\"")) << fragment.constData();
    EXPECT_FALSE(fragment.contains("<html")) << fragment.constData();
    EXPECT_FALSE(fragment.contains("id=\"page\"")) << fragment.constData();
    EXPECT_TRUE(fragment.contains("m321</li>"));

    // scripts, fetch's default Accept and requests without one get the XML with its sheet
    for (const char* accept : {static_cast<const char*>(nullptr), "*/*", "text/xml", "application/xml"}) {
        const auto [xmlHead, xml] = Page(accept, "probe");
        EXPECT_TRUE(xmlHead.contains("Content-Type: text/xml; charset=UTF-8")) << (accept ? accept : "none");
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                   "<?xml-stylesheet type=\"text/xsl\" href=\"probe.xsl\"?>\r\n<r "))
            << xml.constData();
    }
    // a page without a sheet, or whose sheet is missing or broken, stays XML
    WriteFile(m_www + QStringLiteral("/broken.xsl"), "<xsl:stylesheet");
    // A missing or unparsable sheet gives the XML instead of an error, so the page still reaches
    // the browser.
    for (const char* sheet : {static_cast<const char*>(nullptr), "nosuchsheet", "broken"}) {
        const auto [xmlHead, xml] = Page(kBrowserAccept.constData(), sheet);
        EXPECT_TRUE(xmlHead.contains("Content-Type: text/xml")) << (sheet ? sheet : "none");
        EXPECT_TRUE(xml.contains("<item name=")) << xml.constData();
    }
    // a sheet name that is not a plain name is refused, for browsers as for scripts
    for (const char* sheet : {"../share", "probe.xsl", "probe/x", "%2e%2e"}) {
        const auto [badHead, body] = Page(kBrowserAccept.constData(), sheet);
        EXPECT_TRUE(badHead.startsWith("HTTP/1.1 400 ")) << sheet;
        EXPECT_TRUE(body.isEmpty()) << sheet;
    }
}

TEST_F(PageRendering, ChangedSheetsInTheWwwFolderAreUsedAtOnce)
{
    // First render, before any change, as the baseline the later pages are compared with.
    EXPECT_TRUE(QString::fromUtf8(Page(kBrowserAccept.constData(), "probe").second).contains(QStringLiteral("签到")));
    // a new title in the page sheet, then a changed shared frame it imports
    QFile::remove(m_www + QStringLiteral("/probe.xsl"));
    WriteFile(m_www + QStringLiteral("/probe.xsl"),
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
              "<xsl:import href=\"share.xsl\"/>"
              "<xsl:template match=\"r\" mode=\"title\">点名册</xsl:template>"
              "<xsl:template match=\"r\" mode=\"body\">b</xsl:template></xsl:stylesheet>");
    QString page = QString::fromUtf8(Page(kBrowserAccept.constData(), "probe").second);
    EXPECT_TRUE(page.contains(QStringLiteral("<title>点名册</title>"))) << page.toStdString();
    // A share.xsl in the www folder takes the place of the built-in one for the very next page.
    // The page starts with this frame's text, and 'QUERY_OPTION' comes out as 5.
    WriteFile(m_www + QStringLiteral("/share.xsl"),
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
              "<xsl:output method=\"html\"/><xsl:template match=\"/\">frame of www "
              "<xsl:value-of select=\"'QUERY_OPTION'\"/></xsl:template></xsl:stylesheet>");
    page = QString::fromUtf8(Page(kBrowserAccept.constData(), "probe").second);
    EXPECT_TRUE(page.startsWith(QStringLiteral("frame of www 5"))) << page.toStdString();
}

} // namespace
