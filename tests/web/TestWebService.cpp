// The service on loopback through raw sockets: what a browser, a careless client and a
// hostile one each get back.
#include "CDBOperLog.h"
#include "CFakeAppServices.h"
#include "CHttpSession.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "CXItem.h"
#include "RecordConsts.h"
#include "DbTestSupport.h"
#include "HttpParse.h"
#include "OpenDatabase.h"
#include "TestSupport.h"
#include "WebService.h"
#include "WebState.h"
#include "WxSession.h"
#include "XPageTurns.h"
#include "XRecordBulk.h"
#include "XThread.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include "TestModules.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImage>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace xInternet;
using namespace std::chrono_literals;

namespace {

std::mutex g_heapSettingsLock;
// The value each heap setting was last given in this process.
std::map<int, int>& HeapSettings()
{
    static std::map<int, int> settings;
    return settings;
}

} // namespace

// Every heap setting the program makes passes here on its way to the C library, so that a
// test sees which are in force.
extern "C" int mallopt(int param, int value) __THROW
{
    {
        std::lock_guard lock(g_heapSettingsLock);
        HeapSettings()[param] = value;
    }
    using Set = int (*)(int, int);
    static const Set next = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "mallopt"));
    return next ? next(param, value) : 0;
}

namespace {

std::map<int, int> HeapSettingsInForce()
{
    std::lock_guard lock(g_heapSettingsLock);
    return HeapSettings();
}

// Connects the socket to the service, its answers awaited with the tests' patience.
bool ConnectSocket(int fd, int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return false;
    timeval tv{static_cast<time_t>(kPatience.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return true;
}

// A connection from `from` (a loopback address in network order; 127.0.0.1 by default).
int Connect(int port, in_addr_t from = htonl(INADDR_LOOPBACK))
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (from != htonl(INADDR_LOOPBACK)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = from;
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    if (!ConnectSocket(fd, port)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The address of the i-th member of a crowd of devices (127.0.1.0 on).
in_addr_t CrowdMember(int i) { return htonl(0x7F000100 + i); }

// One response (head and the body its length gives); empty when the connection closed or
// nothing came within five seconds.
QByteArray ReadResponse(int fd)
{
    QByteArray in;
    char buf[4096];
    for (;;) {
        const qsizetype end = in.indexOf("\r\n\r\n");
        if (end >= 0) {
            const qsizetype length = GetHeaderInt(in.left(end + 4), "Content-length:", 0);
            while (in.size() < end + 4 + length) {
                // no further than this answer: a following one stays unread
                const size_t want = std::min<size_t>(sizeof buf, size_t(end + 4 + length - in.size()));
                const ssize_t n = recv(fd, buf, want, 0);
                if (n <= 0)
                    return QByteArray();
                in.append(buf, n);
            }
            return in;
        }
        const ssize_t n = recv(fd, buf, 1, 0); // one byte: a following response stays unread
        if (n <= 0)
            return QByteArray();
        in.append(buf, n);
    }
}

// True when the server closes the connection (within five seconds) without sending more.
bool ClosedByServer(int fd)
{
    char c;
    return recv(fd, &c, 1, 0) == 0;
}

QString CookieId(const QByteArray& response)
{
    const qsizetype at = response.indexOf("Set-Cookie: SESSIONID=");
    if (at < 0)
        return QString();
    const qsizetype start = at + 22;
    return QString::fromLatin1(response.mid(start, response.indexOf(';', start) - start));
}

// A fresh database the service can log to.
struct WebDatabase
{
    WebDatabase()
    {
        CXDBSession session;
        session.Connect();
        EXPECT_TRUE(MarkWritableColumns(session, *CDBOperLog::StaticHeads()));
    }
    TempDatabase db;
};

class WebService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartWebService();
        WaitUntil([] { return GetWebServiceState().port != 0; });
        m_port = GetWebServiceState().port;
        ASSERT_GE(m_port, 8080);
        ASSERT_LE(m_port, 9001);
    }
    void TearDown() override
    {
        StopWebService();
        for (int fd : m_fds)
            close(fd);
        WxSessionVerifier() = nullptr;
        SetWebHeadDeadline(kHeadDeadlineMs);
        SetWebMinBodyRate(kMinBodyBytesPerSecond);
    }
    int Open(in_addr_t from = htonl(INADDR_LOOPBACK))
    {
        const int fd = Connect(m_port, from);
        m_fds.push_back(fd);
        return fd;
    }
    // A connection from `from` whose receive buffer is far smaller than a web file, so the rest
    // of an answer waits on the service's side until it reads; -1 when it could not connect.
    int OpenSmallReader(in_addr_t from)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_fds.push_back(fd);
        const int small = 1024;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = from;
        return bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 && ConnectSocket(fd, m_port) ? fd : -1;
    }
    // Silent connections from `count` members of a crowd (CrowdMember), the first `first` on;
    // empty when one could not connect.
    std::vector<int> OpenCrowd(int count, int first = 0)
    {
        std::vector<int> crowd;
        for (int i = first; i < first + count; ++i) {
            crowd.push_back(Open(CrowdMember(i)));
            if (crowd.back() < 0)
                return {};
        }
        return crowd;
    }
    // A session of the service with somebody signed in; its cookie.
    QByteArray SignIn(int mduId, int id, int role)
    {
        const int fd = Open();
        EXPECT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n\r\n"));
        const QString session = CookieId(ReadResponse(fd));
        std::lock_guard lock(SessionLock());
        auto* identity = new CXItem;
        identity->m_nMduID = mduId;
        identity->m_nID = id;
        identity->RightRole() = role;
        identity->m_strName = QStringLiteral("用户%1").arg(id);
        SessionMap().at(session)->AddIdentity(identity);
        return session.toLatin1();
    }

    // Places held by a signed-in user's forms whose bodies stop after their first byte (for a
    // body window, a third of the head deadline, while others wait), from addresses of 32 each
    // (127.0.2.0 on); the last byte of each is "b". Empty when one could not connect.
    std::vector<int> HoldWithSignedInForms(int count)
    {
        const QByteArray teacher = SignIn(MDU_TEACHER, 5, ROLE_USER);
        shutdown(m_fds.back(), SHUT_RDWR);
        if (!WaitUntil([] { return LiveWebConnections() == 0; }))
            return {};
        std::vector<int> forms;
        for (int i = 0; i < count; ++i) {
            forms.push_back(Open(htonl(0x7F000200 + i / kMaxConnectionsPerAddress)));
            if (forms.back() < 0 || !SendAll(forms.back(), "POST /nothing HTTP/1.1\r\nCookie: SESSIONID=" + teacher +
                                                               "\r\nContent-Length: 2\r\n\r\na"))
                return {};
        }
        return forms;
    }

    WebDatabase m_db;
    int m_port = 0;
    std::vector<int> m_fds;
};

TEST_F(WebService, KeepAliveRequestsAndTheSessionCookie)
{
    const int fd = Open();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n"));
    const QByteArray first = ReadResponse(fd);
    EXPECT_TRUE(first.startsWith("HTTP/1.1 404 Not Found\r\nServer: LorvanSrv\r\nContent-length: 0\r\n"))
        << first.constData();
    const QString id = CookieId(first);
    EXPECT_TRUE(IsGeneratedSessionId(id)) << first.constData();
    EXPECT_TRUE(first.contains("; HttpOnly; SameSite=Lax\r\n")) << first.constData();
    EXPECT_FALSE(first.contains("Secure"));

    // the same connection: the cookie names the session it was given
    ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\nCookie: SESSIONID=" + id.toLatin1() + "\r\n\r\n"));
    EXPECT_EQ(CookieId(ReadResponse(fd)), id);

    // a line with one blank gets no answer, the connection stays; PUT is not allowed, and
    // a ping line means nothing on a connection from the network
    ASSERT_TRUE(SendAll(fd, "GET /\r\n\r\nxPiNgPoNg\r\n\r\nPUT /x HTTP/1.1\r\n\r\nGET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 405 Method Not Allowed\r\n"));
    EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 404 "));
}

// A request keeps the session its cookie names, whatever the session's current identity
// carries as its own session id (an identity bound by another route may carry none).
TEST_F(WebService, ARequestKeepsItsSessionWhenTheIdentityCarriesNone)
{
    const int fd = Open();
    ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n\r\n"));
    const QString id = CookieId(ReadResponse(fd));
    ASSERT_TRUE(IsGeneratedSessionId(id));
    {
        std::lock_guard lock(SessionLock());
        auto it = SessionMap().find(id);
        ASSERT_NE(it, SessionMap().end());
        auto* identity = new CXItem;
        identity->m_nMduID = MDU_STUDENT;
        identity->m_nID = 5;
        identity->m_strName = QStringLiteral("李四");
        it->second->AddIdentity(identity);
        it->second->SetCurrent(identity);
    }
    ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\nCookie: SESSIONID=" + id.toLatin1() + "\r\n\r\n"));
    EXPECT_EQ(CookieId(ReadResponse(fd)), id);
}

TEST_F(WebService, SessionIdsComeOnlyFromTheCookieAndInOurForms)
{
    const int fd = Open();
    ASSERT_TRUE(SendAll(fd, "GET / HTTP/1.1\r\n\r\n"));
    const QString known = CookieId(ReadResponse(fd));
    ASSERT_FALSE(known.isEmpty());

    const QByteArray heads[] = {
        "GET /?x=;SESSIONID=" + known.toLatin1() + " HTTP/1.1\r\n\r\n",                 // fixation through a link
        "GET / HTTP/1.1\r\nCookie: SESSIONID=abc' OR '1'='1\r\n\r\n",                   // not our form
        "GET / HTTP/1.1\r\nCookie: SESSIONID=ffffffffffffffffffffffffffffffff\r\n\r\n", // names no session
        "GET / HTTP/1.1\r\nCookie: SESSIONID=wx_oABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n\r\n",   // unverified WeChat id
    };
    for (const QByteArray& head : heads) {
        ASSERT_TRUE(SendAll(fd, head));
        const QString id = CookieId(ReadResponse(fd));
        EXPECT_TRUE(IsGeneratedSessionId(id)) << head.constData();
        EXPECT_NE(id, known) << head.constData();
    }

    // a verified WeChat id gets a session under exactly that id
    const QString wx = QStringLiteral("wx_oABCDEFGHIJKLMNOPQRSTUVWXYZ");
    WxSessionVerifier() = [](const QString& id) { return id.startsWith(QLatin1String("wx_o")); };
    ASSERT_TRUE(SendAll(fd, "GET / HTTP/1.1\r\nCookie: SESSIONID=" + wx.toLatin1() + "\r\n\r\n"));
    EXPECT_EQ(CookieId(ReadResponse(fd)), wx);
    std::lock_guard lock(SessionLock());
    const auto it = SessionMap().find(wx);
    ASSERT_NE(it, SessionMap().end());
    EXPECT_TRUE(it->second->Identities().IsEmpty());
}

TEST_F(WebService, NewSessionsDropTheLeastRecentlyUsedAnonymousOnesBeyondTheLimit)
{
    struct Limit
    {
        Limit() { SetSessionLimit(3); }
        ~Limit() { SetSessionLimit(0); }
    } limit;
    const int fd = Open();
    auto request = [fd](const QString& cookie) {
        const QByteArray head = cookie.isEmpty() ? QByteArray() : "Cookie: SESSIONID=" + cookie.toLatin1() + "\r\n";
        EXPECT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n" + head + "\r\n"));
        return CookieId(ReadResponse(fd));
    };
    auto held = [] {
        std::lock_guard lock(SessionLock());
        QStringList ids;
        for (const auto& [id, session] : SessionMap())
            ids << id;
        ids.sort();
        return ids;
    };
    auto sorted = [](QStringList ids) {
        ids.sort();
        return ids;
    };
    const QString teacher = request(QString());
    {
        std::lock_guard lock(SessionLock());
        auto* identity = new CXItem;
        identity->m_nMduID = MDU_TEACHER;
        identity->m_nID = 1;
        SessionMap().at(teacher)->AddIdentity(identity);
    }
    const QString a = request(QString());
    const QString b = request(QString());
    ASSERT_EQ(held(), sorted({teacher, a, b}));
    EXPECT_EQ(request(a), a); // a is used after b now

    const QString c = request(QString());
    EXPECT_EQ(held(), sorted({teacher, a, c})); // b went, the logged-in session stays
    const QString d = request(QString());
    EXPECT_EQ(held(), sorted({teacher, c, d}));
    // a dropped session's cookie just gets a new session
    const QString again = request(b);
    EXPECT_NE(again, b);
    EXPECT_EQ(held(), sorted({teacher, d, again}));

    // with only logged-in sessions left nobody is logged out for room
    SetSessionLimit(1);
    const QString e = request(QString());
    EXPECT_EQ(held(), sorted({teacher, e}));
}

TEST_F(WebService, OversizedOrUnframedRequestsAreRefusedAndClosed)
{
    QByteArray manyHeaders = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 101; ++i)
        manyHeaders += "X-" + QByteArray::number(i) + ": v\r\n";
    const struct
    {
        QByteArray bytes;
        const char* status;
    } cases[] = {
        {"GET / HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n", "431"},
        {"GET /" + QByteArray(9 * 1024, 'a'), "414"}, // no line end yet
        {manyHeaders + "\r\n", "431"},
        {"POST / HTTP/1.1\r\nContent-Length: 16777215\r\n\r\n", "413"},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400"},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "501"},
    };
    for (const auto& c : cases) {
        const int fd = Open();
        ASSERT_TRUE(SendAll(fd, c.bytes));
        const QByteArray response = ReadResponse(fd);
        EXPECT_TRUE(response.startsWith(QByteArray("HTTP/1.1 ") + c.status)) << c.status << response.constData();
        EXPECT_TRUE(ClosedByServer(fd)) << c.status;
    }
}

TEST_F(WebService, ABodyIsNeverReadAsTheNextRequest)
{
    const int fd = Open();
    const QByteArray smuggled = "PUT /x HTTP/1.1\r\n\r\n";
    ASSERT_TRUE(SendAll(fd, "POST /nothing HTTP/1.1\r\nContent-Length: " + QByteArray::number(smuggled.size()) +
                                "\r\n\r\n" + smuggled + "GET /after HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 404 ")); // not the 405 of the body
}

TEST_F(WebService, AConnectionEndsWhenThePeerCloses)
{
    const int before = LiveWebConnections();
    const int fd = Connect(m_port);
    ASSERT_TRUE(SendAll(fd, "GET / HTTP/1.1\r\n\r\nGET /half"));
    EXPECT_FALSE(ReadResponse(fd).isEmpty());
    EXPECT_EQ(LiveWebConnections(), before + 1);
    close(fd);
    EXPECT_TRUE(WaitUntil([&] { return LiveWebConnections() == before; })) << LiveWebConnections();
}

TEST_F(WebService, StopsWithinASecondWithConnectionsOpen)
{
    std::vector<int> idle;
    for (int i = 0; i < 5; ++i)
        idle.push_back(Open());
    ASSERT_TRUE(SendAll(idle[0], "GET /half-a-head HTTP/1.1\r\n"));
    ASSERT_TRUE(SendAll(idle[1], "POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nonly part"));
    EXPECT_TRUE(WaitUntil([] { return LiveWebConnections() == 5; })) << LiveWebConnections();

    const auto start = std::chrono::steady_clock::now();
    StopWebService();
    // far less than the connections' own limits, which a stop that waited for them would take
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(kHeadDeadlineMs) / 2);
    EXPECT_EQ(LiveWebConnections(), 0);
    EXPECT_FALSE(IsWebServiceRunning());
    EXPECT_EQ(GetWebServiceState().port, 0);
    for (int fd : idle)
        EXPECT_TRUE(ClosedByServer(fd));
    std::lock_guard lock(SessionLock());
    EXPECT_TRUE(SessionMap().empty());
}

// An address whose every connection is a request on its way is refused beyond its bound: a
// newcomer is answered 503 once it asks, and one that never asks is closed without a word once
// it is a spare, silent a while (a browser would show a 503 found on it at a later page).
TEST_F(WebService, ConnectionsBeyondTheCapAreTurnedAway)
{
    std::vector<int> held;
    for (int i = 0; i < kMaxConnections; ++i) {
        const int fd = Open();
        ASSERT_GE(fd, 0);
        held.push_back(fd);
        ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n")); // on its way
    }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const int silent = Open();
    // in the place of the silent one, once that has been silent long enough to be a spare rather
    // than a request on its way
    const int extra = Open();
    ASSERT_TRUE(SendAll(extra, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ClosedByServer(silent));
    EXPECT_TRUE(ReadResponse(extra).startsWith("HTTP/1.1 503 "));
    EXPECT_TRUE(ClosedByServer(extra));
    // the held ones are still served
    ASSERT_TRUE(SendAll(held[0], "\r\n"));
    EXPECT_TRUE(ReadResponse(held[0]).startsWith("HTTP/1.1 404 "));
}

TEST_F(WebService, BodiesAboveTheirRoutesCapAreRefusedBeforeTheyAreSent)
{
    // a student signed in may upload his own photo up to the whole cap, nobody else's
    const QByteArray signedIn = SignIn(MDU_STUDENT, 5, ROLE_USER);
    const QByteArray anonymous = "ffffffffffffffffffffffffffffffff";
    const qint64 upload = kMaxFormBodyBytes + 1;
    const struct
    {
        QByteArray path;
        QByteArray method;
        QByteArray cookie;
        qint64 length;
        bool refused;
    } cases[] = {
        {"/nothing", "POST", signedIn, kMaxFormBodyBytes + 1, true},
        {"/login", "POST", anonymous, kMaxFormBodyBytes + 1, true},
        {"/nothing", "GET", signedIn, kMaxFormBodyBytes + 1, true},
        {"/UploadImg?mduid=321&personid=5", "POST", anonymous, upload, true}, // nobody signed in
        {"/uploadimg?mduid=321&personid=6", "POST", signedIn, upload, true},  // not his photo
        {"/uploadimg", "POST", signedIn, upload, true},                       // nor the school's logo
        {"/uploadrtf?id=1", "POST", signedIn, upload, true},                  // no template right
        {"/uploadimg?mduid=321&personid=5", "GET", signedIn, upload, true},   // only a POST uploads
        {"/uploadimg?mduid=321&personid=5", "POST", signedIn, kMaxBodyBytes + 1, true},
        {"/nothing", "POST", anonymous, kMaxFormBodyBytes, false},
        {"/uploadimg?mduid=321&personid=5", "POST", signedIn, upload, false},
    };
    for (const auto& c : cases) {
        const std::string what = (c.method + " " + c.path + " " + QByteArray::number(c.length)).toStdString();
        const int conn = Open();
        ASSERT_TRUE(SendAll(conn, c.method + " " + c.path + " HTTP/1.1\r\nCookie: SESSIONID=" + c.cookie +
                                      "\r\nContent-Length: " + QByteArray::number(c.length) + "\r\n\r\n"))
            << what;
        if (c.refused) {
            // the answer comes with not a byte of the body sent
            EXPECT_TRUE(ReadResponse(conn).startsWith("HTTP/1.1 413 ")) << what;
            EXPECT_TRUE(ClosedByServer(conn)) << what;
            continue;
        }
        ASSERT_TRUE(SendAll(conn, QByteArray(c.length, 'x'))) << what;
        const QByteArray response = ReadResponse(conn);
        EXPECT_TRUE(response.startsWith("HTTP/1.1 ") && !response.startsWith("HTTP/1.1 413 ")) << what;
    }
}

// An upload's body is its bytes: what it names comes from the request line alone, so a form
// in its body names nothing (here: not the student's own photo, so the logo, refused).
TEST_F(WebService, AnUploadsBodyIsNotReadAsAForm)
{
    const QByteArray cookie = SignIn(MDU_STUDENT, 5, ROLE_USER);
    const QByteArray form = "<r><x id=\"mduid\">321</x><x id=\"personid\">5</x></r>";
    const int fd = Open();
    ASSERT_TRUE(SendAll(fd, "POST /uploadimg HTTP/1.1\r\nCookie: SESSIONID=" + cookie +
                                "\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form));
    const QByteArray response = ReadResponse(fd);
    EXPECT_TRUE(response.startsWith("HTTP/1.1 403 ")) << response.constData();
}

// Upload bodies share one room: one that does not fit waits for its turn while its client
// sends, and is answered 503 when its turn cannot come before its deadline.
TEST_F(WebService, UploadBodiesWaitForRoomOrAreTurnedAway)
{
    struct Limits
    {
        Limits()
        {
            SetUploadBodyBudget(1024 * 1024);
            SetWebMinBodyRate(1024 * 1024);
        }
        ~Limits()
        {
            SetUploadBodyBudget(0);
            SetWebMinBodyRate(kMinBodyBytesPerSecond);
        }
    } limits;
    const QByteArray cookie = SignIn(MDU_TEACHER, 0, ROLE_ADMIN);
    auto head = [&cookie](qint64 length) {
        return "POST /uploadimg?mduid=0&personid=0 HTTP/1.1\r\nCookie: SESSIONID=" + cookie +
               "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
    };
    const qint64 part = 600 * 1024;
    const int first = Open();
    ASSERT_TRUE(SendAll(first, head(part) + "x"));
    ASSERT_TRUE(WaitUntil([&] { return UploadBytesHeld() == part; })) << UploadBytesHeld();
    const int second = Open();
    ASSERT_TRUE(SendAll(second, head(part)));
    ASSERT_TRUE(WaitUntil([] { return UploadsWaiting() == 1; }));
    EXPECT_EQ(UploadBytesHeld(), part);
    // the first one's answer makes room for the second
    ASSERT_TRUE(SendAll(first, QByteArray(part - 1, 'x')));
    EXPECT_TRUE(ReadResponse(first).startsWith("HTTP/1.1 400 ")); // no image
    ASSERT_TRUE(SendAll(second, QByteArray(part, 'x')));
    EXPECT_TRUE(ReadResponse(second).startsWith("HTTP/1.1 400 "));
    EXPECT_TRUE(WaitUntil([] { return UploadBytesHeld() == 0; })) << UploadBytesHeld();

    // a body larger than the whole room never gets it: 503, never read
    const int tooLarge = Open();
    ASSERT_TRUE(SendAll(tooLarge, head(2 * 1024 * 1024)));
    EXPECT_TRUE(ReadResponse(tooLarge).startsWith("HTTP/1.1 503 "));
    EXPECT_TRUE(ClosedByServer(tooLarge));
    EXPECT_EQ(UploadsWaiting(), 0);
}

TEST_F(WebService, ASilentNewConnectionGetsOnlyTheHeadDeadline)
{
    SetWebHeadDeadline(300);
    const int served = Open();
    ASSERT_TRUE(SendAll(served, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(served).startsWith("HTTP/1.1 404 "));
    const int silent = Open();
    const int half = Open();
    ASSERT_TRUE(SendAll(half, "GET /nothing HTTP/1.1\r\n"));
    for (int fd : {silent, half}) {
        bool closed = false;
        for (int i = 0; i < 12 && !closed; ++i) // five seconds a try
            closed = ClosedByServer(fd);
        EXPECT_TRUE(closed);
    }
    // a connection between requests keeps the idle limit
    ASSERT_TRUE(SendAll(served, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(served).startsWith("HTTP/1.1 404 "));
}

// Every route as its row says: paths unique; a change answers a GET with 405, and so does a
// form asked by a GET to store; each row's body cap is what the service lets through.
TEST_F(WebService, EveryRouteDoesWhatItsRowSays)
{
    XTestModules templates({MDU_TEMPL}); // the template upload's right is a right on it
    const QByteArray admin = SignIn(MDU_TEACHER, 0, ROLE_ADMIN);
    const QByteArray anonymous = "ffffffffffffffffffffffffffffffff";
    auto ask = [this](const QByteArray& request) {
        const int fd = Open();
        EXPECT_TRUE(SendAll(fd, request));
        return std::make_pair(fd, ReadResponse(fd));
    };
    QStringList paths;
    for (const XRoute& route : AllRoutes()) {
        const QByteArray path = QByteArray("/") + route.path;
        EXPECT_FALSE(paths.contains(QString::fromLatin1(route.path), Qt::CaseInsensitive)) << route.path;
        paths << QString::fromLatin1(route.path);
        if (route.kind == XRouteKind::Change) {
            EXPECT_TRUE(ask("GET " + path + " HTTP/1.1\r\n\r\n").second.startsWith("HTTP/1.1 405 ")) << route.path;
        }
        if (route.kind == XRouteKind::Form) {
            for (const char* store : {"?0_0_1=x", "?save=1"})
                EXPECT_TRUE(ask("GET " + path + store + " HTTP/1.1\r\n\r\n").second.startsWith("HTTP/1.1 405 "))
                    << route.path << store;
            EXPECT_FALSE(ask("GET " + path + " HTTP/1.1\r\n\r\n").second.startsWith("HTTP/1.1 405 ")) << route.path;
        }
        EXPECT_TRUE(route.kind == XRouteKind::Change || !route.mayUpload) << route.path; // an upload stores

        // the cap, for one the route lets upload, and a byte more
        const QByteArray target = path + "?mduid=0&personid=0&id=1";
        const QByteArray cookie = route.mayUpload ? admin : anonymous;
        const QByteArray post = "POST " + target + " HTTP/1.1\r\nCookie: SESSIONID=";
        const auto [over, refused] =
            ask(post + admin + "\r\nContent-Length: " + QByteArray::number(route.maxBody + 1) + "\r\n\r\n");
        EXPECT_TRUE(refused.startsWith("HTTP/1.1 413 ")) << route.path;
        EXPECT_TRUE(ClosedByServer(over)) << route.path;
        const auto [at, answered] = ask(post + cookie + "\r\nContent-Length: " + QByteArray::number(route.maxBody) +
                                        "\r\n\r\n" + QByteArray(route.maxBody, 'x'));
        EXPECT_TRUE(answered.startsWith("HTTP/1.1 ") && !answered.startsWith("HTTP/1.1 413 ")) << route.path;
    }
    templates.Unregister();
}

// A body must keep coming: a trickle is cut at the request's deadline, however often a
// byte arrives.
TEST_F(WebService, ASlowBodyIsCutAtTheRequestsDeadline)
{
    SetWebHeadDeadline(300);
    const int fd = Open();
    ASSERT_TRUE(SendAll(fd, "POST /nothing HTTP/1.1\r\nContent-Length: 100\r\n\r\n"));
    bool closed = false;
    int sent = 0;
    // a byte, then up to 100 ms for the server to hang up (the 300 ms would never pass
    // between two bytes)
    for (; sent < 99 && !closed; ++sent) {
        if (!SendAll(fd, "x"))
            break;
        pollfd p{fd, POLLIN, 0};
        closed = poll(&p, 1, 100) > 0 && ClosedByServer(fd);
    }
    EXPECT_TRUE(closed || sent < 99) << sent;
}

// A body must keep coming: one that stops is answered 408 and closed once a body window
// passes without its worth at the least rate, however long it was announced to be, and its
// room is given back.
TEST_F(WebService, ABodyThatStopsIsAnswered408WithinTheWindow)
{
    SetWebHeadDeadline(300); // the body window with it
    const QByteArray admin = SignIn(MDU_TEACHER, 0, ROLE_ADMIN);
    const QByteArray upload = "POST /uploadimg?mduid=0&personid=0 HTTP/1.1\r\nCookie: SESSIONID=" + admin +
                              "\r\nContent-Length: 16000000\r\n\r\n";
    const struct
    {
        const char* what;
        QByteArray request;
    } cases[] = {
        {"a form, a byte of it", "POST /nothing HTTP/1.1\r\nContent-Length: 100\r\n\r\nx"},
        {"a long upload, nothing of it", upload},
        {"a long upload, a few windows' worth, then nothing", upload + QByteArray(100 * 1024, 'x')},
    };
    for (const auto& c : cases) {
        const int fd = Open();
        ASSERT_TRUE(SendAll(fd, c.request)) << c.what;
        EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 408 ")) << c.what;
        EXPECT_TRUE(ClosedByServer(fd)) << c.what;
        EXPECT_TRUE(WaitUntil([] { return UploadBytesHeld() == 0; })) << c.what;
    }
}

// What a paced sender sends from `at` (after its start) on, in bytes a second; 0: it stalls.
struct XPace
{
    std::chrono::milliseconds at;
    qint64 bytesPerSecond;
};

// Sends `bytes` by the schedule, paced by its own clock: whatever the time gone makes due goes
// out at once, so a busy machine may delay the sender but never slows its pace down. Stops
// when the server answers or closes early (the caller reads what it said).
void SendPaced(int fd, const QByteArray& bytes, const std::vector<XPace>& schedule)
{
    const auto start = std::chrono::steady_clock::now();
    auto due = [&](std::chrono::milliseconds gone) {
        double total = 0;
        for (size_t i = 0; i < schedule.size() && schedule[i].at < gone; ++i) {
            const auto until = i + 1 < schedule.size() ? std::min(schedule[i + 1].at, gone) : gone;
            total += double(schedule[i].bytesPerSecond) * double((until - schedule[i].at).count()) / 1000;
        }
        return std::min<qint64>(bytes.size(), qint64(total));
    };
    for (qint64 sent = 0; sent < bytes.size();) {
        const qint64 upTo =
            due(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
        if (upTo > sent && !SendAll(fd, bytes.mid(sent, upTo - sent)))
            return;
        sent = std::max(sent, upTo);
        pollfd answered{fd, POLLIN, 0};
        if (poll(&answered, 1, 5) != 0)
            return;
    }
}

// A PNG of noise, which does not compress: about three bytes a pixel.
QByteArray NoisePng(int side)
{
    QImage image(side, side, QImage::Format_RGB888);
    quint32 seed = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525 + 1013904223;
            image.setPixel(x, y, seed >> 8);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The head of a logo upload of `size` bytes by the session's administrator.
QByteArray LogoUploadHead(const QByteArray& session, qsizetype size)
{
    return "POST /uploadimg?mduid=0&personid=0 HTTP/1.1\r\nCookie: SESSIONID=" + session +
           "\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n";
}

// A phone on a weak link may pause for a handover or slow down for a while: its photo is
// read and stored as long as the whole of it keeps within its deadline. A body never sent is
// still cut within the window. (The service's times at a fifth: a window of two seconds,
// pauses up to six, the least rate 128 KB/s.)
TEST_F(WebService, APhotoThatKeepsComingIsStoredThroughStallsAndDips)
{
    SetWebHeadDeadline(6000);
    SetWebMinBodyRate(128 * 1024);
    const QByteArray admin = SignIn(MDU_TEACHER, 0, ROLE_ADMIN);
    const QByteArray photo = NoisePng(316); // above a form's size: it takes its room
    const QByteArray small = NoisePng(248);
    ASSERT_GT(photo.size(), kMaxFormBodyBytes);
    const qint64 fast = 192 * 1024;
    const struct
    {
        const char* what;
        QByteArray body;
        std::vector<XPace> pace; // none: nothing of it is sent
        const char* status;
    } cases[] = {
        {"a stall of most of the head deadline", photo, {{0ms, fast}, {300ms, 0}, {5400ms, fast}}, "200"},
        {"a dip to an eighth of the least rate", photo, {{0ms, fast}, {300ms, 16 * 1024}, {6300ms, fast}}, "200"},
        {"a fifth of the least rate throughout", small, {{0ms, 28 * 1024}}, "200"},
        {"nothing", photo, {}, "408"},
    };
    std::vector<std::thread> phones;
    std::vector<QByteArray> answers(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int fd = Open();
        ASSERT_GE(fd, 0);
        phones.emplace_back([&, i, fd] {
            const auto& c = cases[i];
            if (SendAll(fd, "POST /uploadimg?mduid=0&personid=0 HTTP/1.1\r\nCookie: SESSIONID=" + admin +
                                "\r\nContent-Length: " + QByteArray::number(c.body.size()) + "\r\n\r\n") &&
                !c.pace.empty())
                SendPaced(fd, c.body, c.pace);
            answers[i] = ReadResponse(fd);
        });
    }
    for (std::thread& phone : phones)
        phone.join();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(answers[i].startsWith(QByteArray("HTTP/1.1 ") + cases[i].status))
            << cases[i].what << ": " << answers[i].left(40).constData();
    EXPECT_TRUE(WaitUntil([] { return UploadBytesHeld() == 0; })) << UploadBytesHeld();
}

// While another upload waits for the room, a body that holds room must bring the least rate's
// quarter in every window, or give the room up; this one would have been in whole by its
// deadline.
TEST_F(WebService, ASlowBodyGivesUpTheRoomAnotherUploadWaitsFor)
{
    struct Limits
    {
        Limits() { SetUploadBodyBudget(512 * 1024); }
        ~Limits() { SetUploadBodyBudget(0); }
    } limits;
    SetWebHeadDeadline(6000); // windows of two seconds
    SetWebMinBodyRate(256 * 1024);
    const qint64 part = 300 * 1024;
    auto head = [part](const QByteArray& path, const QByteArray& cookie) {
        return "POST " + path + " HTTP/1.1\r\nCookie: SESSIONID=" + cookie +
               "\r\nContent-Length: " + QByteArray::number(part) + "\r\n\r\n";
    };
    const int slow = Open();
    ASSERT_TRUE(SendAll(slow, head("/uploadimg?mduid=0&personid=0", SignIn(MDU_TEACHER, 0, ROLE_ADMIN))));
    ASSERT_TRUE(WaitUntil([&] { return UploadBytesHeld() == part; }));
    std::thread trickle([&] { SendPaced(slow, QByteArray(part, 'x'), {{0ms, 50 * 1024}}); });
    const int other = Open(htonl(0x7F000002));
    ASSERT_GE(other, 0) << "cannot connect from 127.0.0.2";
    ASSERT_TRUE(SendAll(other, head("/uploadimg?mduid=321&personid=5", SignIn(MDU_STUDENT, 5, ROLE_USER))));
    EXPECT_TRUE(ReadResponse(slow).startsWith("HTTP/1.1 408 "));
    trickle.join();
    ASSERT_TRUE(SendAll(other, QByteArray(part, 'x')));
    EXPECT_TRUE(ReadResponse(other).startsWith("HTTP/1.1 400 ")); // read whole: no image
}

// Whoever announces many uploads and sends nothing holds one body's room and a few places in
// the queue, a further one answered 503 at once; another user's upload is taken at once and
// passes those that wait, whichever party the crowd shares: a session, an identity, an address.
TEST_F(WebService, OnePartysAnnouncedUploadsCannotKeepAnotherUsersOut)
{
    struct Limits
    {
        Limits() { SetUploadBodyBudget(4 * 1024 * 1024); }
        ~Limits() { SetUploadBodyBudget(0); }
    } limits;
    const qint64 share = 4 * 1024 * 1024 / kUploadRoomShares;
    const QByteArray oneSession = SignIn(MDU_STUDENT, 5, ROLE_USER);
    const char* const names[] = {"one session", "one identity", "one address"};
    enum Shared { Session, Identity, Address };
    for (const Shared shared : {Session, Identity, Address}) {
        const char* what = names[shared];
        const int crowdSize = 1 + kUploadsWaitingPerParty + 2;
        std::vector<int> crowd;
        for (int i = 0; i < crowdSize; ++i) {
            // student 5 from here; or each its own student, session and all, from 127.0.0.2
            const int student = shared == Address ? 5 + i : 5;
            const QByteArray cookie = shared == Session ? oneSession : SignIn(MDU_STUDENT, student, ROLE_USER);
            const int fd = Open(shared == Address ? htonl(0x7F000002) : htonl(INADDR_LOOPBACK));
            ASSERT_GE(fd, 0) << "cannot connect from 127.0.0.2";
            crowd.push_back(fd);
            ASSERT_TRUE(SendAll(fd, "POST /uploadimg?mduid=321&personid=" + QByteArray::number(student) +
                                        " HTTP/1.1\r\nCookie: SESSIONID=" + cookie +
                                        "\r\nContent-Length: " + QByteArray::number(share) + "\r\n\r\n"));
            if (i == 0) {
                ASSERT_TRUE(WaitUntil([&] { return UploadBytesHeld() == share; })) << what << " " << UploadBytesHeld();
            } else if (i <= kUploadsWaitingPerParty) {
                ASSERT_TRUE(WaitUntil([&] { return UploadsWaiting() == i; })) << what << " " << UploadsWaiting();
            } else {
                EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 503 ")) << what << " " << i;
            }
        }
        EXPECT_EQ(UploadBytesHeld(), share) << what;
        // the administrator's upload, from another address, is taken while the crowd waits
        const QByteArray admin = SignIn(MDU_TEACHER, 0, ROLE_ADMIN);
        const int other = Open(htonl(0x7F000003));
        ASSERT_TRUE(SendAll(other, "POST /uploadimg?mduid=0&personid=0 HTTP/1.1\r\nCookie: SESSIONID=" + admin +
                                       "\r\nContent-Length: 600000\r\n\r\n" + QByteArray(600000, 'x')));
        EXPECT_TRUE(ReadResponse(other).startsWith("HTTP/1.1 400 ")) << what; // read whole: no image
        for (int fd : crowd) {
            close(fd);
            m_fds.erase(std::find(m_fds.begin(), m_fds.end(), fd));
        }
        ASSERT_TRUE(WaitUntil([] { return UploadBytesHeld() == 0 && UploadsWaiting() == 0; }))
            << what << " " << UploadBytesHeld() << " " << UploadsWaiting();
    }
}

// HTTP/1.0 without keep-alive, and "Connection: close", end with their answer; the others
// keep the connection for the next request.
TEST_F(WebService, AConnectionClosesAfterTheAnswerWhenTheClientAsks)
{
    const struct
    {
        QByteArray head;
        bool closes;
    } cases[] = {
        {"GET /nothing HTTP/1.0\r\n\r\n", true},
        {"GET /nothing HTTP/1.1\r\nConnection: close\r\n\r\n", true},
        {"GET /nothing HTTP/1.1\r\nConnection: TE, Close\r\n\r\n", true},
        {"POST /nothing HTTP/1.1\r\nconnection: close\r\nContent-Length: 2\r\n\r\nab", true},
        {"PUT /nothing HTTP/1.1\r\nConnection: close\r\n\r\n", true},
        {"GET /nothing HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
        {"GET /nothing HTTP/1.1\r\n\r\n", false},
        {"GET /nothing HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        const int fd = Open();
        ASSERT_TRUE(SendAll(fd, c.head));
        EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 4")) << c.head.constData();
        if (c.closes) {
            EXPECT_TRUE(ClosedByServer(fd)) << c.head.constData();
        } else {
            ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n\r\n"));
            EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 404 ")) << c.head.constData();
        }
    }
}

// A full table (or an address's full share) makes room for a new connection by closing the
// one that has waited longest for its next request; one in the middle of a request, or that
// has not sent its first, keeps its place.
TEST_F(WebService, AFullTableClosesTheLongestIdleConnectionForANewOne)
{
    auto served = [](int fd) {
        return SendAll(fd, "GET /nothing HTTP/1.1\r\n\r\n") && ReadResponse(fd).startsWith("HTTP/1.1 404 ");
    };
    for (const in_addr_t from : {htonl(0x7F000002), htonl(INADDR_LOOPBACK)}) {
        const int room = from == htonl(INADDR_LOOPBACK) ? kMaxConnections : kMaxConnectionsPerAddress;
        std::vector<int> held(room, -1);
        for (int i = 0; i < room; ++i) {
            if (i == 2)
                continue;
            held[i] = Open(from);
            ASSERT_GE(held[i], 0) << "cannot connect";
        }
        ASSERT_TRUE(SendAll(held[0], "GET /nothing HTTP/1.1\r\n")); // half a request
        // held[1] is answered first, so it has waited longest
        for (int i = 1; i < room; ++i) {
            if (i != 2) {
                ASSERT_TRUE(served(held[i])) << i;
            }
        }
        // held[2] sends nothing; it connects last so that however slowly a busy machine got
        // here, it is not yet silent long enough to give way itself
        held[2] = Open(from);
        ASSERT_GE(held[2], 0) << "cannot connect";
        const int extra = Open(from);
        EXPECT_TRUE(served(extra));
        if (from == htonl(INADDR_LOOPBACK)) {
            EXPECT_TRUE(ClosedByServer(held[1]));
        } else {
            // an address at its cap while the table has room takes a free place: its idle
            // connection may be carrying its phone's next request already
            EXPECT_TRUE(served(held[1]));
        }
        ASSERT_TRUE(SendAll(held[0], "\r\n"));
        EXPECT_TRUE(ReadResponse(held[0]).startsWith("HTTP/1.1 404 "));
        EXPECT_TRUE(served(held[2]));
        EXPECT_TRUE(served(held[3]));
        held.push_back(extra);
        for (int fd : held) {
            close(fd);
            m_fds.erase(std::find(m_fds.begin(), m_fds.end(), fd));
        }
        ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == 0; })) << LiveWebConnections();
    }
}

// An address holds no more than its bound of connections on their way, silent ones included
// (half the table): beyond it a newcomer takes the place of its own connection silent longest,
// closed without a word, so its silent connections gain it nothing; a phone of a router at its
// cap of silent connections whose first bytes come only after a stall waits for a place rather
// than be refused, and other addresses are served meanwhile.
TEST_F(WebService, OneAddressCannotTakeEveryConnection)
{
    const in_addr_t crowd = htonl(0x7F000002); // 127.0.0.2
    const in_addr_t other = htonl(0x7F000003);
    std::vector<int> held;
    for (int i = 0; i < kMaxConnectionsPerAddress; ++i) {
        const int fd = Open(crowd);
        ASSERT_GE(fd, 0) << "cannot connect from 127.0.0.2";
        held.push_back(fd);
    }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnectionsPerAddress; }));
    const int late = Open(crowd);
    pollfd none{-1, 0, 0};
    poll(&none, 1, 2500); // the phone's weak link: its first bytes come after a stall
    ASSERT_TRUE(SendAll(late, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(late).startsWith("HTTP/1.1 404 "));
    // silent ones up to the bound wait; the next takes the place of the one silent longest
    for (int i = 0; i < kMaxConnections / 2 - kMaxConnectionsPerAddress; ++i)
        held.push_back(Open(crowd));
    const int extra = Open(crowd);
    EXPECT_TRUE(ClosedByServer(held[0]));
    ASSERT_TRUE(SendAll(extra, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(extra).startsWith("HTTP/1.1 404 "));
    // another address is served, and so is one of the crowd's own connections
    const int fd = Open(other);
    ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 404 "));
    ASSERT_TRUE(SendAll(held[2], "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(held[2]).startsWith("HTTP/1.1 404 "));
    // a place freed is the address's again
    close(held[1]);
    m_fds.erase(std::find(m_fds.begin(), m_fds.end(), held[1]));
    bool servedAgain = false;
    for (int i = 0; i < 100 && !servedAgain; ++i) {
        const int again = Open(crowd);
        servedAgain =
            SendAll(again, "GET /nothing HTTP/1.1\r\n\r\n") && ReadResponse(again).startsWith("HTTP/1.1 404 ");
    }
    EXPECT_TRUE(servedAgain);
}

// A classroom behind one router whose phones each open two or three connections at their first
// visit and keep them alive: every phone is served while the table has room, however many of
// the router's connections sit idle between requests.
TEST_F(WebService, AClassroomsKeptAliveConnectionsDoNotCountAgainstItsRouter)
{
    const in_addr_t router = htonl(0x7F000902); // 127.0.9.2
    for (const int each : {2, 3}) {
        ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == 0; })) << LiveWebConnections();
        std::vector<int> all;
        for (int phone = 0; phone < 70; ++phone) {
            std::vector<int> visit;
            for (int i = 0; i < each; ++i) {
                visit.push_back(Open(router));
                ASSERT_GE(visit.back(), 0) << "cannot connect from 127.0.9.2";
                ASSERT_TRUE(SendAll(visit.back(), "GET /nothing HTTP/1.1\r\n\r\n"));
            }
            for (int fd : visit) {
                const QByteArray answer = ReadResponse(fd);
                ASSERT_TRUE(answer.startsWith("HTTP/1.1 404 ")) << each << " each, phone " << phone + 1 << ": "
                                                                << answer.left(40).constData();
            }
            all.insert(all.end(), visit.begin(), visit.end());
        }
        for (int fd : all) {
            close(fd);
            m_fds.erase(std::find(m_fds.begin(), m_fds.end(), fd));
        }
    }
}

// Whether the server has closed the connection by now (without waiting for it); one that was
// answered first has bytes to read and is not closed by this count.
bool ClosedAlready(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, 0) > 0 && recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// While the table is full, a new connection takes the place of the longest silent one of an
// address holding more than one; a crowd's address below its cap is served too; a connection
// answered a moment ago keeps its place for its next request, and a kept-alive connection in
// the middle of a request keeps its place.

// takes the place of a connection not yet answered of an address holding the most; the crowd's
// addresses get no more than their share back, and a kept-alive connection in the middle of
// a request elsewhere keeps its place.
TEST_F(WebService, AFullTableMakesRoomForAnAddressBelowItsShare)
{
    const int phone = Open(htonl(0x7F00000A)); // 127.0.0.10
    ASSERT_GE(phone, 0) << "cannot connect from 127.0.0.10";
    ASSERT_TRUE(SendAll(phone, "GET /nothing HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(ReadResponse(phone).startsWith("HTTP/1.1 404 "));
    ASSERT_TRUE(SendAll(phone, "GET /nothing HTTP/1.1\r\n")); // its next request, half sent
    // the rest of the table from 127.0.0.2-9, silent: 32 each but the last
    std::vector<int> crowd;
    for (int i = 0; i < kMaxConnections - 1; ++i) {
        const int fd = Open(htonl(0x7F000002 + i / kMaxConnectionsPerAddress));
        ASSERT_GE(fd, 0) << i;
        crowd.push_back(fd);
    }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const int newcomer = Open(htonl(0x7F00000B));
    ASSERT_TRUE(SendAll(newcomer, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(newcomer).startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(ClosedByServer(crowd[0])); // the longest silent
    // the crowd's address's next connection, below its cap, is served too: in the place of the
    // next silent one, not of the newcomer's, idle a moment, which its next request may need
    const int again = Open(htonl(0x7F000002));
    ASSERT_TRUE(SendAll(again, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(again).startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(ClosedByServer(crowd[1]));
    ASSERT_TRUE(SendAll(newcomer, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(newcomer).startsWith("HTTP/1.1 404 "));
    ASSERT_TRUE(SendAll(phone, "\r\n"));
    EXPECT_TRUE(ReadResponse(phone).startsWith("HTTP/1.1 404 "));
}

// Connections the listener has not accepted yet: the accept queue of the service's listening
// socket (the receive queue of a listening socket in /proc/net/tcp).
int NotYetAccepted(int port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = ":" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st tx_queue:rx_queue ...; 0A: listening
        if (fields.size() > 4 && fields[1].endsWith(local) && fields[3] == "0A")
            return fields[4].split(':').value(1).toInt(nullptr, 16);
    }
    return -1;
}

// Raises the open-file limit for a test that holds a crowd's connections and its own; false
// when the system allows too few.
bool RoomForACrowd()
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
    setrlimit(RLIMIT_NOFILE, &files);
    return files.rlim_cur >= 4 * kMaxConnections + 200;
}

// Addresses that each hold one silent connection fill the table, and newcomers from as many
// more come (as a crowd whose cut connections come back at once): a phone whose request comes
// a moment after it connected waits for a place rather than be cut for one of them, and once
// its request has begun takes the place of one that has sent nothing for long.
TEST_F(WebService, ACrowdOfSingleConnectionsCannotCutAPhoneWhoseRequestComesLater)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    // the crowd's silent connections keep their places this long, and a phone its place while
    // silent a tenth of it: the moment before its request comes takes the test longer than that
    // on a busy machine with a shorter deadline
    SetWebHeadDeadline(60'000);
    std::vector<int> crowd;
    for (int i = 0; i < kMaxConnections; ++i) {
        crowd.push_back(Open(CrowdMember(i)));
        ASSERT_GE(crowd.back(), 0) << i;
    }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const int phone = Open(htonl(0x7F000300));
    for (int i = 0; i < kMaxConnections; ++i)
        ASSERT_GE(Open(CrowdMember(kMaxConnections + i)), 0) << i;
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    ASSERT_TRUE(SendAll(phone, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(phone).startsWith("HTTP/1.1 404 "));
    // one of the crowd made room for it, not the crowd's deadline
    int cut = 0;
    for (int fd : crowd) {
        pollfd p{fd, POLLIN, 0};
        cut += poll(&p, 1, 0) > 0 ? 1 : 0;
    }
    EXPECT_LE(cut, 1);
}

// Addresses that each hold one silent connection fill the table and the connections waiting
// for a place: a phone from a new address whose request is there when it is accepted takes the
// place of one waiting silent, however new (one accepted before its request came, while every
// waiting one is new itself, is judged when its request comes and answered 503 if that is still
// so, and the next is left in the system's queue until its request is there); a silent newcomer
// takes the place only of one that has
// waited silent the grace, and is closed without a word before; and one cut, come back, cannot
// take another's in turn: closed without a word, never answered 503 (it has sent nothing).
TEST_F(WebService, AFullWaitingRoomMakesRoomForAPhoneButNotForTheOneItCut)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    SetWebHeadDeadline(10'000); // the crowd's silent connections keep their places this long
    ASSERT_FALSE(OpenCrowd(kMaxConnections).empty());
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const std::vector<int> waiting = OpenCrowd(kMaxConnections, kMaxConnections);
    ASSERT_FALSE(waiting.empty());
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    QByteArray answer;
    const bool served = WaitUntil([&] {
        const int phone = Connect(m_port, htonl(0x7F000300));
        answer = SendAll(phone, "GET /nothing HTTP/1.1\r\n\r\n") ? ReadResponse(phone) : QByteArray();
        close(phone);
        EXPECT_TRUE(answer.isEmpty() || answer.startsWith("HTTP/1.1 404 ") || answer.startsWith("HTTP/1.1 503 "))
            << answer.left(40).constData();
        return answer.startsWith("HTTP/1.1 404 ");
    });
    ASSERT_TRUE(served);
    auto cut = [&waiting] {
        std::vector<int> closed;
        for (int i = 0; i < kMaxConnections; ++i)
            if (ClosedAlready(waiting[i]))
                closed.push_back(i);
        return closed;
    };
    ASSERT_EQ(cut().size(), 1u);
    // two silent newcomers from new addresses fill the waiting room again (the phone's place,
    // and the place it freed when it closed, where one of the waiting went); then each one that
    // comes takes the place of one that has waited silent the grace, or is closed without a word
    in_addr_t newcomer = htonl(0x7F000301);
    auto next = [&] {
        const int fd = Open(newcomer);
        newcomer = htonl(ntohl(newcomer) + 1);
        return fd;
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(next(), 0);
        ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    }
    for (bool placed = false; !placed;) {
        const int fd = next();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WaitUntil([&] { return cut().size() == 2 || ClosedAlready(fd); }));
        placed = !ClosedAlready(fd);
    }
    ASSERT_EQ(cut().size(), 2u);
    // those cut come back to a full room: turned away without a word, and nobody's place taken
    for (int i : cut()) {
        const int back = Open(CrowdMember(kMaxConnections + i));
        EXPECT_TRUE(ClosedByServer(back)) << i;
    }
    EXPECT_EQ(cut().size(), 2u);
    // one that comes back with a request (a phone whose spare gave way) is served all the same,
    // in the place of one that has sent nothing
    const std::vector<int> before = cut();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(WaitUntil([&] {
        const int phone = Connect(m_port, CrowdMember(kMaxConnections + before[0]));
        answer = SendAll(phone, "GET /nothing HTTP/1.1\r\n\r\n") ? ReadResponse(phone) : QByteArray();
        close(phone);
        return !answer.isEmpty();
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 404 ")) << answer.left(40).constData();
    // and so is one whose request follows its connection, accepted before it came
    const int late = Open(CrowdMember(kMaxConnections + before[1]));
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    ASSERT_TRUE(SendAll(late, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(late).startsWith("HTTP/1.1 404 "));
}

// While the table is full, a request in whole that waits for a place takes that of a
// connection whose request has stalled (one byte of a head, then nothing), and never that of
// a signed-in phone whose forms keep coming, though its address holds two, nor that of an
// upload that holds its room, though it stalled before any of them.
TEST_F(WebService, AWaitingRequestTakesAStalledPlaceNeverOneStillComing)
{
    SetWebHeadDeadline(20'000); // a request stalls after two seconds
    const QByteArray admin = SignIn(MDU_TEACHER, 0, ROLE_ADMIN);
    shutdown(m_fds.back(), SHUT_RDWR); // no idle connection to take instead
    const QByteArray teacher = SignIn(MDU_TEACHER, 5, ROLE_USER);
    shutdown(m_fds.back(), SHUT_RDWR);
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == 0; })) << LiveWebConnections();
    const QByteArray photo = NoisePng(316); // above a form's size: it takes its room
    const int upload = Open();
    ASSERT_TRUE(SendAll(upload, "POST /uploadimg?mduid=0&personid=0 HTTP/1.1\r\nCookie: SESSIONID=" + admin +
                                    "\r\nContent-Length: " + QByteArray::number(photo.size()) + "\r\n\r\n" +
                                    photo.left(64 * 1024)));
    std::vector<int> stalled;
    for (int i = 0; i < kMaxConnections - 3; ++i) {
        stalled.push_back(Open(CrowdMember(i)));
        ASSERT_GE(stalled.back(), 0) << i;
        ASSERT_TRUE(SendAll(stalled.back(), "G"));
    }
    // a signed-in phone sends two forms at once, each at 48 KB a second for four seconds
    const QByteArray form = "a=" + QByteArray(192 * 1024, 'x');
    std::vector<std::thread> bodies;
    QByteArray answers[2];
    for (QByteArray& answer : answers) {
        const int fd = Open(htonl(0x7F000300));
        ASSERT_GE(fd, 0);
        bodies.emplace_back([fd, &form, &answer, &teacher] {
            if (SendAll(fd, "POST /nothing HTTP/1.1\r\nCookie: SESSIONID=" + teacher +
                                "\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n"))
                SendPaced(fd, form, {{0ms, 48 * 1024}});
            answer = ReadResponse(fd);
        });
    }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const int newcomer = Open(htonl(0x7F000400));
    ASSERT_TRUE(SendAll(newcomer, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(newcomer).startsWith("HTTP/1.1 404 "));
    int cut = 0;
    for (int fd : stalled)
        cut += ClosedAlready(fd) ? 1 : 0;
    EXPECT_EQ(cut, 1); // a stalled one's place, not the crowd's deadline
    ASSERT_TRUE(SendAll(upload, photo.mid(64 * 1024)));
    EXPECT_TRUE(ReadResponse(upload).startsWith("HTTP/1.1 200 "));
    for (std::thread& body : bodies)
        body.join();
    for (const QByteArray& answer : answers)
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 404 ")) << answer.left(40).constData();
}

// What each connection of a crowd sends before the newcomers come.
enum class XSends {
    Nothing,        // a silent connection
    Served,         // a request, answered: then kept alive, idle
    Polls,          // a request, answered, and another every 300 ms: never idle half a second
    HalfHead,       // half a head; the rest once the newcomers are answered
    FormLater,      // a form's head nobody signed in sends; its body once the newcomers are answered
    FormPumped,     // a form nobody signed in sends, its 32 KB body at 32 KB a second
    FormTrickled,   // the same at 1 KB a second, below the least pace
    FormLarge,      // a form nobody signed in sends of 96 KB at 12 KB a second: not whole in a window
    SignedTrickled, // an administrator's form at 1 KB a second, below the least pace
    HeadNoBody,     // a form's head whose body never comes
    Upload,         // an administrator's photo: its head and 64 KB; the rest once the newcomers are answered
};
// How the crowd fares: none closed without an answer, each answered `answer`; or each answered
// `answer` or 404 (finished), `answer` at least once; or at most as many closed unanswered as
// newcomers came.
enum class XFate { Answered, SomeAnswered, FewCut };
struct XCrowd
{
    int addresses;
    int each; // connections of each address
    XSends sends;
    XFate fate;
    const char* answer = nullptr;
    int sameAddressesAs = -1; // the addresses of an earlier part, else its own
};
struct XNewcomer
{
    int fromCrowd = -1; // the first address of that part, else one of its own
    int headBytes = 0;  // a head padded to this many bytes with a cookie; 0: a plain GET
};
struct XCrowdRow
{
    const char* name;
    std::vector<XCrowd> crowd; // fills the table
    std::vector<XNewcomer> newcomers;
};

std::ostream& operator<<(std::ostream& out, const XCrowdRow& row) { return out << row.name; }

class CrowdsAndNewcomers : public WebService, public ::testing::WithParamInterface<XCrowdRow>
{};

// The table is full of a crowd, and newcomers come: each newcomer is answered once a place
// gives way to it, and only an idle connection or one that has shown nothing of a request for
// a while gives way: a request on its way (a head in whole, a body that keeps its pace, an
// upload) is answered, whoever sends it and whatever its address holds; a body that falls behind
// its pace while others wait is answered 408, not cut.
TEST_P(CrowdsAndNewcomers, ANewcomerIsAnsweredAndNoRequestOnItsWayIsCut)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    const XCrowdRow& row = GetParam();
    SetWebHeadDeadline(10'000); // a tenth: one second; the body window: 3.3 s
    const bool uploads = std::any_of(row.crowd.begin(), row.crowd.end(), [](const XCrowd& c) {
        return c.sends == XSends::Upload || c.sends == XSends::SignedTrickled;
    });
    const QByteArray admin = uploads ? SignIn(MDU_TEACHER, 0, ROLE_ADMIN) : QByteArray();
    if (uploads) {
        shutdown(m_fds.back(), SHUT_RDWR);
        ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == 0; })) << LiveWebConnections();
    }
    auto address = [](int part, int i) { return htonl(0x7F000000 + ((10 + part) << 16) + i + 1); };
    const QByteArray photo = NoisePng(316); // above a form's size: it takes its room
    const QByteArray pumped = "a=" + QByteArray(32 * 1024, 'x');
    const QByteArray trickled = "a=" + QByteArray(20 * 1024, 'x');
    const QByteArray large = "a=" + QByteArray(96 * 1024, 'x');
    auto formHead = [](qint64 length) {
        return "POST /nothing HTTP/1.1\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
    };
    struct XMember
    {
        int fd;
        const XCrowd* part;
    };
    std::vector<XMember> members;
    for (size_t p = 0; p < row.crowd.size(); ++p) {
        const XCrowd& part = row.crowd[p];
        for (int a = 0; a < part.addresses; ++a)
            for (int e = 0; e < part.each; ++e) {
                const int fd = Open(address(part.sameAddressesAs >= 0 ? part.sameAddressesAs : int(p), a));
                ASSERT_GE(fd, 0) << p << " " << a;
                members.push_back({fd, &part});
                bool sent = true;
                switch (part.sends) {
                case XSends::Served:
                case XSends::Polls:
                    sent = SendAll(fd, "GET /nothing HTTP/1.1\r\n\r\n") && ReadResponse(fd).startsWith("HTTP/1.1 404 ");
                    break;
                case XSends::HalfHead:
                    sent = SendAll(fd, "GET /nothing HTTP/1.1\r\n");
                    break;
                case XSends::FormLater:
                    sent = SendAll(fd, formHead(7));
                    break;
                case XSends::FormPumped:
                    sent = SendAll(fd, formHead(pumped.size()));
                    break;
                case XSends::FormTrickled:
                    sent = SendAll(fd, formHead(trickled.size()));
                    break;
                case XSends::FormLarge:
                    sent = SendAll(fd, formHead(large.size()));
                    break;
                case XSends::SignedTrickled:
                    sent = SendAll(fd, "POST /nothing HTTP/1.1\r\nCookie: SESSIONID=" + admin +
                                           "\r\nContent-Length: " + QByteArray::number(trickled.size()) + "\r\n\r\n");
                    break;
                case XSends::HeadNoBody:
                    sent = SendAll(fd, formHead(100));
                    break;
                case XSends::Upload:
                    sent = SendAll(fd, "POST /uploadimg?mduid=0&personid=0 HTTP/1.1\r\nCookie: SESSIONID=" + admin +
                                           "\r\nContent-Length: " + QByteArray::number(photo.size()) + "\r\n\r\n" +
                                           photo.left(64 * 1024));
                    break;
                case XSends::Nothing:
                    break;
                }
                ASSERT_TRUE(sent) << p << " " << a;
            }
    }
    // the bodies that keep coming, each at its own pace, until each is whole
    std::atomic<bool> stop{false};
    std::atomic<bool> answered{false}; // the newcomers: the polling ends
    std::thread pump([&] {
        std::map<int, qint64> sentOf;
        const auto start = std::chrono::steady_clock::now();
        for (bool more = true; more && !stop;) {
            more = false;
            const double gone = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const bool askAgain = int(gone / 0.3) > int((gone - 0.05) / 0.3); // every 300 ms
            for (const XMember& m : members) {
                if (m.part->sends == XSends::Polls) {
                    // (the answers pile up unread)
                    if (askAgain && !answered)
                        send(m.fd, "GET /nothing HTTP/1.1\r\n\r\n", 25, MSG_NOSIGNAL | MSG_DONTWAIT);
                    more = more || !answered;
                    continue;
                }
                const QByteArray* body =
                    m.part->sends == XSends::FormPumped                                                ? &pumped
                    : m.part->sends == XSends::FormTrickled || m.part->sends == XSends::SignedTrickled ? &trickled
                    : m.part->sends == XSends::FormLarge                                               ? &large
                                                                                                       : nullptr;
                if (!body)
                    continue;
                const qint64 rate = body == &pumped ? 32 * 1024 : body == &large ? 12 * 1024 : 1024;
                qint64& sent = sentOf[m.fd];
                const qint64 due = std::min<qint64>(body->size(), qint64(gone * double(rate)));
                if (due > sent) {
                    const ssize_t n =
                        send(m.fd, body->constData() + sent, size_t(due - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
                    // (one answered already takes no more)
                    sent = n >= 0 ? sent + n : errno == EAGAIN ? sent : body->size();
                }
                more = more || sent < body->size();
            }
            pollfd none{-1, 0, 0};
            poll(&none, 1, 50); // the pump's step
        }
    });
    const bool full = WaitUntil([] { return LiveWebConnections() == kMaxConnections; });
    std::vector<QByteArray> answers;
    if (full) {
        std::vector<int> newcomers;
        for (size_t i = 0; i < row.newcomers.size(); ++i) {
            const XNewcomer& n = row.newcomers[i];
            const int fd = Open(n.fromCrowd >= 0 ? address(n.fromCrowd, 0) : htonl(0x7F630000 + int(i) + 1));
            QByteArray head = "GET /nothing HTTP/1.1\r\n";
            if (n.headBytes > 0)
                head += "Cookie: other=" + QByteArray(std::max<int>(0, n.headBytes - head.size() - 20), 'c') + "\r\n";
            newcomers.push_back(fd);
            ASSERT_TRUE(SendAll(fd, head + "\r\n")) << i;
        }
        for (int fd : newcomers)
            answers.push_back(ReadResponse(fd));
    }
    // what was held back comes now
    for (const XMember& m : members) {
        if (m.part->sends == XSends::HalfHead)
            SendAll(m.fd, "\r\n");
        else if (m.part->sends == XSends::FormLater)
            SendAll(m.fd, "a=b&c=d");
        else if (m.part->sends == XSends::Upload)
            SendAll(m.fd, photo.mid(64 * 1024));
    }
    answered = true;
    if (!full)
        stop = true;
    pump.join();
    ASSERT_TRUE(full) << LiveWebConnections();
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_TRUE(answers[i].startsWith("HTTP/1.1 404 "))
            << "newcomer " << i << ": " << answers[i].left(40).constData();
    for (const XCrowd& part : row.crowd) {
        int cut = 0;
        int answered = 0;
        for (const XMember& m : members) {
            if (m.part != &part)
                continue;
            if (part.fate == XFate::FewCut) {
                cut += ClosedAlready(m.fd) ? 1 : 0;
                continue;
            }
            const QByteArray answer = ReadResponse(m.fd);
            answered += answer.startsWith(part.answer) ? 1 : 0;
            if (part.fate == XFate::Answered || !answer.startsWith("HTTP/1.1 404 "))
                EXPECT_TRUE(answer.startsWith(part.answer)) << int(part.sends) << ": " << answer.left(40).constData();
        }
        EXPECT_LE(cut, int(row.newcomers.size())) << int(part.sends);
        if (part.fate == XFate::SomeAnswered)
            EXPECT_GE(answered, 1) << int(part.sends);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WebService, CrowdsAndNewcomers,
    ::testing::Values(
        // a classroom behind one router: its requests on their way are answered, and its next
        // connection waits for a place rather than be turned away
        XCrowdRow{"ASharedAddressKeepsItsRequestsOnTheirWayAmongSilentOnes",
                  {{236, 1, XSends::Nothing, XFate::FewCut},
                   {1, 18, XSends::Nothing, XFate::FewCut},
                   {1, 1, XSends::FormLater, XFate::Answered, "HTTP/1.1 404 ", 1},
                   {1, 1, XSends::Upload, XFate::Answered, "HTTP/1.1 200 ", 1}},
                  {{}, {}, {}, {1}}},
        XCrowdRow{"ASharedAddressKeepsItsRequestsOnTheirWayAmongIdleOnes",
                  {{236, 1, XSends::Served, XFate::FewCut},
                   {1, 18, XSends::Nothing, XFate::FewCut},
                   {1, 1, XSends::FormLater, XFate::Answered, "HTTP/1.1 404 ", 1},
                   {1, 1, XSends::Upload, XFate::Answered, "HTTP/1.1 200 ", 1}},
                  {{}, {}, {}, {1}, {1}}},
        // a browser's second connection, with a head of another application's cookies, takes
        // the place of an idle one at once; so does one waiting, once silent ones have stalled
        XCrowdRow{"ALongHeadOnABrowsersSecondConnectionTakesAnIdlePlace",
                  {{255, 1, XSends::Served, XFate::FewCut}, {1, 1, XSends::HalfHead, XFate::Answered, "HTTP/1.1 404 "}},
                  {{1, 6 * 1024}}},
        XCrowdRow{"ALongHeadWaitsAsARequestInWhole", {{256, 1, XSends::Nothing, XFate::FewCut}}, {{-1, 6 * 1024}}},
        // clients that ask again and again, never idle long, cannot hold the table
        XCrowdRow{"ClientsAskingAgainAndAgainCannotHoldTheTable", {{256, 1, XSends::Polls, XFate::FewCut}}, {{}}},
        // forms nobody signed in sends keep their places while they keep their pace, from 32
        // addresses or from 6 each, and are answered; the newcomer gets the first place that frees
        XCrowdRow{"FormsThatKeepTheirPaceKeepTheirPlaces",
                  {{8, 32, XSends::FormPumped, XFate::Answered, "HTTP/1.1 404 "}},
                  {{}}},
        XCrowdRow{"FormsOfSixEachThatKeepTheirPaceKeepTheirPlaces",
                  {{42, 6, XSends::FormPumped, XFate::Answered, "HTTP/1.1 404 "},
                   {1, 4, XSends::FormPumped, XFate::Answered, "HTTP/1.1 404 "}},
                  {{}}},
        // ... and give them up answered 408 when they fall behind, or are not whole within a body
        // window, while others wait: a sign-in is a few bytes
        XCrowdRow{"FormsBelowThePaceGiveWayAnswered",
                  {{8, 32, XSends::FormTrickled, XFate::Answered, "HTTP/1.1 408 "}},
                  {{}}},
        // (those whose window ends once the newcomer has its place go on to the end)
        XCrowdRow{"SignedInFormsBelowThePaceGiveWayAnswered",
                  {{8, 32, XSends::SignedTrickled, XFate::Answered, "HTTP/1.1 408 "}},
                  {{}}},
        XCrowdRow{"LargeFormsNobodySignedInSendsGiveWayAnswered",
                  {{8, 32, XSends::FormLarge, XFate::SomeAnswered, "HTTP/1.1 408 "}},
                  {{}}},
        // a form's head whose body does not begin gives way to a request in whole after the
        // grace (the rest are answered 408 at the body window)
        XCrowdRow{"HeadsWhoseBodyNeverBeginsGiveWay", {{256, 1, XSends::HeadNoBody, XFate::FewCut}}, {{}, {}}}),
    [](const ::testing::TestParamInfo<XCrowdRow>& info) { return std::string(info.param.name); });

// A classroom behind one router sends its photos at once on a weak link, its cap of them or
// more: while the table has room, its next phone's pages are answered at once and every photo
// is taken and stored, and so are a classroom's phones with two connections each; only an
// address holding half the table is turned away.
TEST_F(WebService, AClassroomAtItsAddresssCapIsServedWhileTheTableHasRoom)
{
    const QByteArray admin = SignIn(MDU_TEACHER, 0, ROLE_ADMIN);
    shutdown(m_fds.back(), SHUT_RDWR);
    const QByteArray photo = NoisePng(316); // above a form's size: it takes its room
    const QByteArray photoHead = LogoUploadHead(admin, photo.size());
    const in_addr_t router = htonl(0x7F000901); // 127.0.9.1
    const struct
    {
        const char* what;
        int photos; // on their way: the head and 64 KB, the rest once the phone is answered
        int forms;  // a form's head nobody signed in sends, its body then too
        const char* next;
    } cases[] = {
        {"its cap of photos", kMaxConnectionsPerAddress, 0, "HTTP/1.1 404 "},
        {"more photos than its cap", kMaxConnectionsPerAddress + 8, 0, "HTTP/1.1 404 "},
        {"a classroom's two connections a phone", kMaxConnectionsPerAddress, 2 * 60 - kMaxConnectionsPerAddress,
         "HTTP/1.1 404 "},
        {"half the table", kMaxConnectionsPerAddress, kMaxConnections / 2 - kMaxConnectionsPerAddress, "HTTP/1.1 503 "},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == 0; })) << c.what << " " << LiveWebConnections();
        std::vector<int> photos;
        std::vector<int> forms;
        for (int i = 0; i < c.photos + c.forms; ++i) {
            const int fd = Open(router);
            ASSERT_GE(fd, 0) << "cannot connect from 127.0.9.1";
            (i < c.photos ? photos : forms).push_back(fd);
            ASSERT_TRUE(SendAll(fd, i < c.photos ? photoHead + photo.left(64 * 1024)
                                                 : QByteArray("POST /nothing HTTP/1.1\r\nContent-Length: 7\r\n\r\n")))
                << c.what << " " << i;
        }
        auto answered = [&] {
            int count = 0;
            for (const std::vector<int>* fds : {&photos, &forms})
                for (int fd : *fds) {
                    pollfd p{fd, POLLIN, 0};
                    count += poll(&p, 1, 0) > 0 ? 1 : 0;
                }
            return count;
        };
        const int all = c.photos + c.forms;
        ASSERT_TRUE(WaitUntil([&] { return LiveWebConnections() == all || answered() > 0; })) << c.what;
        EXPECT_EQ(answered(), 0) << c.what;
        // the router's next phone asks twice, each time on a new connection
        std::vector<int> phone;
        for (int ask = 0; ask < 2; ++ask) {
            phone.push_back(Open(router));
            ASSERT_TRUE(SendAll(phone.back(), "GET /nothing HTTP/1.1\r\n\r\n"));
            EXPECT_TRUE(ReadResponse(phone.back()).startsWith(c.next)) << c.what << " " << ask;
        }
        // its first connection, kept alive, was not closed for the second while places were free
        if (QByteArray(c.next) == "HTTP/1.1 404 ") {
            ASSERT_TRUE(SendAll(phone.front(), "GET /nothing HTTP/1.1\r\n\r\n")) << c.what;
            EXPECT_TRUE(ReadResponse(phone.front()).startsWith(c.next)) << c.what << " kept alive";
        }
        // every form's body goes before the photos are read: a body that stops for a body window
        // while the photos wait for the upload room is rightly answered 408, and reading the
        // photos one by one may take that long on a busy machine
        for (int fd : forms)
            ASSERT_TRUE(SendAll(fd, "a=b&c=d")) << c.what;
        for (int fd : photos) {
            SendAll(fd, photo.mid(64 * 1024));
            const QByteArray answer = ReadResponse(fd);
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << c.what << ": " << answer.left(40).constData();
        }
        for (int fd : forms) {
            const QByteArray answer = ReadResponse(fd);
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 404 ")) << c.what << ": " << answer.left(40).constData();
        }
        for (const std::vector<int>* fds : {&photos, &forms, &phone})
            for (int fd : *fds) {
                close(fd);
                m_fds.erase(std::find(m_fds.begin(), m_fds.end(), fd));
            }
    }
}

// In a full school a router at its cap of photos on their way gets, for its next phone's page,
// the place of another address's connection idle longest: no photo is cut for it, and the page
// does not wait for the photos.
TEST_F(WebService, ARouterAtItsCapTakesAnotherAddresssIdlePlaceInAFullTable)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    const QByteArray admin = SignIn(MDU_TEACHER, 0, ROLE_ADMIN);
    shutdown(m_fds.back(), SHUT_RDWR);
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == 0; })) << LiveWebConnections();
    std::vector<int> others;
    for (int i = 0; i < kMaxConnections - kMaxConnectionsPerAddress; ++i) {
        others.push_back(Open(CrowdMember(i)));
        ASSERT_TRUE(SendAll(others.back(), "GET /nothing HTTP/1.1\r\n\r\n")) << i;
        ASSERT_TRUE(ReadResponse(others.back()).startsWith("HTTP/1.1 404 ")) << i;
    }
    const in_addr_t router = htonl(0x7F000903); // 127.0.9.3
    const QByteArray photo = NoisePng(316);     // above a form's size: it takes its room
    std::vector<int> photos;
    for (int i = 0; i < kMaxConnectionsPerAddress; ++i) {
        photos.push_back(Open(router));
        ASSERT_TRUE(SendAll(photos.back(), LogoUploadHead(admin, photo.size()) + photo.left(64 * 1024))) << i;
    }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const int page = Open(router);
    ASSERT_TRUE(SendAll(page, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(page).startsWith("HTTP/1.1 404 "));
    int cut = 0;
    for (int fd : others)
        cut += ClosedAlready(fd) ? 1 : 0;
    EXPECT_EQ(cut, 1);
    EXPECT_TRUE(ClosedAlready(others.front())); // idle longest
    for (int fd : photos) {
        SendAll(fd, photo.mid(64 * 1024));
        const QByteArray answer = ReadResponse(fd);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << answer.left(40).constData();
    }
}

// The table is held by signed-in forms that keep coming and the waiting room is full of
// requests in whole from a crowd of addresses: a phone from an address of its own still gets to
// wait, in the place of the first of the crowd's, which is answered 503, not cut.
TEST_F(WebService, AWaitingRoomFullOfACrowdsRequestsMakesRoomForAPhone)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    const int perAddress = kMaxConnectionsPerAddress;
    const std::vector<int> forms = HoldWithSignedInForms(kMaxConnections);
    ASSERT_FALSE(forms.empty());
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    std::vector<int> waiting;
    for (int i = 0; i < kMaxConnections; ++i) {
        waiting.push_back(Open(htonl(0x7F000300 + i / perAddress)));
        ASSERT_GE(waiting.back(), 0) << i;
        ASSERT_TRUE(SendAll(waiting.back(), "GET /nothing HTTP/1.1\r\n\r\n"));
    }
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    const int phone = Open(htonl(0x7F000400));
    ASSERT_TRUE(SendAll(phone, "GET /nothing HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    // the forms end: their places go to the waiting ones
    for (int fd : forms)
        SendAll(fd, "b");
    EXPECT_TRUE(ReadResponse(phone).startsWith("HTTP/1.1 404 "));
    std::map<QByteArray, int> answers;
    for (int fd : waiting)
        ++answers[ReadResponse(fd).left(13)];
    EXPECT_EQ(answers["HTTP/1.1 503 "], 1);
    EXPECT_EQ(answers["HTTP/1.1 404 "], kMaxConnections - 1);
}

// A phone that asks again the moment it has its answer keeps its connection while another has
// waited long for a place and the rest of the table is busy: its next request may be on its way,
// and the close would cross it. The one waiting gets the first place that frees.
TEST_F(WebService, APhoneAskingAgainAtOnceKeepsItsConnectionForItsNextRequest)
{
    const std::vector<int> forms = HoldWithSignedInForms(kMaxConnections - 1);
    ASSERT_FALSE(forms.empty());
    const int phone = Open(htonl(0x7F000300));
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const int waiting = Open(htonl(0x7F000400));
    ASSERT_TRUE(SendAll(waiting, "GET /nothing HTTP/1.1\r\n\r\n"));
    // the phone asks again and again for three seconds, each request the moment the last is answered
    int asked = 0;
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < 3s; ++asked) {
        ASSERT_TRUE(SendAll(phone, "GET /nothing HTTP/1.1\r\n\r\n")) << asked;
        ASSERT_TRUE(ReadResponse(phone).startsWith("HTTP/1.1 404 ")) << asked;
    }
    for (int fd : forms)
        SendAll(fd, "b");
    EXPECT_TRUE(ReadResponse(waiting).startsWith("HTTP/1.1 404 "));
}

// A phone on a slow link reading its answer for seconds keeps its connection while another waits
// long for a place: the answer is still on its way, and so is the phone's next request after it.
TEST_F(WebService, ASlowReaderKeepsItsConnectionWhileItsAnswerGoesOut)
{
    const std::vector<int> forms = HoldWithSignedInForms(kMaxConnections - 1);
    ASSERT_FALSE(forms.empty());
    const int phone = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_fds.push_back(phone);
    const int small = 2048; // the answer waits on the service's side while the phone reads
    setsockopt(phone, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(ConnectSocket(phone, m_port));
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    ASSERT_TRUE(SendAll(phone, "GET /items.xsl HTTP/1.1\r\n\r\n"));
    const int waiting = Open(htonl(0x7F000400));
    ASSERT_TRUE(SendAll(waiting, "GET /nothing HTTP/1.1\r\n\r\n"));
    // half a kilobyte every tenth of a second
    QByteArray answer;
    for (qsizetype whole = -1; whole < 0 || answer.size() < whole;) {
        char piece[512];
        const ssize_t got = recv(phone, piece, sizeof piece, 0);
        ASSERT_GT(got, 0) << answer.size();
        answer.append(piece, got);
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end >= 0)
            whole = end + 4 + GetHeaderInt(answer.left(end + 4), "Content-length:", 0);
        pollfd none{-1, 0, 0};
        if (whole < 0 || answer.size() < whole)
            poll(&none, 1, 100);
    }
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << answer.left(40).constData();
    EXPECT_GT(answer.size(), 8 * 1024);
    // its next request the moment it has read it
    ASSERT_TRUE(SendAll(phone, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(phone).startsWith("HTTP/1.1 404 "));
    for (int fd : forms)
        SendAll(fd, "b");
    EXPECT_TRUE(ReadResponse(waiting).startsWith("HTTP/1.1 404 "));
}

// An address that asks again and again for a file larger than its receive buffer and reads none
// of it holds no more than half the table: its answers not taken count as its requests on their
// way, so its asks beyond wait, and take the places of its own asks once they are found taking
// nothing (or are answered 503), and another address is answered at once. Once the service has
// found its connections taking nothing over a window, they give way to a newcomer before the
// kept-alive connection of any phone that reads.
TEST_F(WebService, AnAddressThatReadsNothingHoldsNoMoreThanHalfTheTable)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    const int deadline = 3000;
    SetWebHeadDeadline(deadline);
    const int asks = 200;
    const int bound = kMaxConnections / 2;
    std::vector<int> asked;
    for (int i = 0; i < asks; ++i) {
        const int fd = OpenSmallReader(htonl(0x7F000014)); // 127.0.0.20
        ASSERT_GE(fd, 0) << i;
        ASSERT_TRUE(SendAll(fd, "GET /items.xsl HTTP/1.1\r\n\r\n")) << i;
        asked.push_back(fd);
    }
    // how many hold the first bytes of an answer of that status, unread
    auto holding = [&asked](const char* status) {
        int count = 0;
        for (int fd : asked) {
            char first[13] = {};
            count += recv(fd, first, 12, MSG_PEEK | MSG_DONTWAIT) == 12 && QByteArray(first).startsWith(status);
        }
        return count;
    };
    // (an ask whose request had not arrived when it was turned away is closed without a word, as
    // any connection that has sent nothing is: on a busy machine that happens to a few)
    auto closedUnanswered = [&asked] {
        int count = 0;
        for (int fd : asked) {
            char c = 0;
            // a close with the request still unread in the service's buffer arrives as a reset
            const ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
            count += n == 0 || (n < 0 && errno == ECONNRESET);
        }
        return count;
    };
    // (one whose place went to a later ask holds its answer's first bytes before the close)
    ASSERT_TRUE(WaitUntil([&] {
        return holding("HTTP/1.1 200") + holding("HTTP/1.1 503") + closedUnanswered() == asks;
    })) << holding("HTTP/1.1 200") << " answered, " << holding("HTTP/1.1 503") << " refused, " << closedUnanswered()
        << " closed";
    EXPECT_EQ(LiveWebConnections(), bound);
    const int other = Open(htonl(0x7F000015));
    ASSERT_TRUE(SendAll(other, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(other).startsWith("HTTP/1.1 404 "));
    // phones that read their answers fill the table and keep their connections
    std::vector<int> phones{other};
    for (int i = 0; i < kMaxConnections - bound - 1; ++i) {
        phones.push_back(Open(CrowdMember(i)));
        ASSERT_TRUE(SendAll(phones.back(), "GET /nothing HTTP/1.1\r\n\r\n")) << i;
        ASSERT_TRUE(ReadResponse(phones.back()).startsWith("HTTP/1.1 404 ")) << i;
    }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    ASSERT_TRUE(WaitUntil([] { return SlowAnswerReaders() == bound; })) << SlowAnswerReaders();
    const int newcomer = Open(htonl(0x7F000016));
    ASSERT_TRUE(SendAll(newcomer, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(newcomer).startsWith("HTTP/1.1 404 "));
    int cut = 0;
    for (int fd : phones)
        cut += ClosedAlready(fd) ? 1 : 0;
    EXPECT_EQ(cut, 0);
}

// Devices whose clients take their answers at 100 bytes a second hold the places phones want:
// the whole table from two addresses, or a router's bound from one device behind it. Each ask
// is two requests at once, so a second answer waits to be written behind the first. Every
// phone's request is answered (not refused at the head deadline) as the slowest readers give
// way, and a phone among them taking its answers at weak Wi-Fi rates keeps its place.
struct XSlowRow
{
    const char* name;
    int devices;       // addresses of slow readers (127.0.12.1 on), half the table each
    bool phonesBehind; // the phones come from the first device's address: behind its router
};

std::ostream& operator<<(std::ostream& out, const XSlowRow& row) { return out << row.name; }

class SlowReadersGiveWay : public WebService, public ::testing::WithParamInterface<XSlowRow>
{};

TEST_P(SlowReadersGiveWay, ToPhonesWhileAWeakPhoneKeepsItsPlace)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    const XSlowRow& row = GetParam();
    SetWebHeadDeadline(9000); // a window: 3 s
    const QByteArray ask = "GET /items.xsl HTTP/1.1\r\n\r\n";
    auto device = [](int d) { return htonl(0x7F0C0001 + d); };
    // the first device's first connection is the weak phone's
    const int weak = OpenSmallReader(device(0));
    ASSERT_GE(weak, 0);
    ASSERT_TRUE(SendAll(weak, ask));
    std::vector<int> slow;
    for (int d = 0; d < row.devices; ++d)
        for (int i = d == 0 ? 1 : 0; i < kMaxConnections / 2; ++i) {
            slow.push_back(OpenSmallReader(device(d)));
            ASSERT_GE(slow.back(), 0) << d << " " << i;
            ASSERT_TRUE(SendAll(slow.back(), ask + ask)) << d << " " << i;
        }
    auto answered = [&slow] {
        int count = 0;
        for (int fd : slow) {
            char first[13] = {};
            count += recv(fd, first, 12, MSG_PEEK | MSG_DONTWAIT) == 12 && QByteArray(first).startsWith("HTTP/1.1 200");
        }
        return count;
    };
    ASSERT_TRUE(WaitUntil([&] { return answered() == int(slow.size()); })) << answered();
    // ten bytes a tenth of a second each; the weak phone, on a thread of its own, what its window
    // lets through every tenth of a second (a few KB a second), asking again once after its first
    // answer
    std::atomic<bool> stop{false};
    std::atomic<int> weakAnswers{0};
    std::atomic<bool> weakCut{false};
    std::thread trickle([&] {
        for (char piece[10]; !stop;) {
            for (int fd : slow)
                recv(fd, piece, sizeof piece, MSG_DONTWAIT);
            pollfd none{-1, 0, 0};
            poll(&none, 1, 100);
        }
    });
    std::thread phone([&] {
        QByteArray in;
        while (!stop && !weakCut && weakAnswers < 2) {
            pollfd ready{weak, POLLIN, 0};
            if (poll(&ready, 1, 1000) <= 0)
                continue;
            char piece[1024];
            const ssize_t got = recv(weak, piece, sizeof piece, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                weakCut = true;
                break;
            }
            in.append(piece, std::max<ssize_t>(got, 0));
            const qsizetype end = in.indexOf("\r\n\r\n");
            const qsizetype whole = end < 0 ? -1 : end + 4 + GetHeaderInt(in.left(end + 4), "Content-length:", 0);
            if (whole >= 0 && in.size() >= whole) {
                weakCut = !in.startsWith("HTTP/1.1 200 ");
                in.remove(0, whole);
                if (++weakAnswers < 2)
                    SendAll(weak, ask);
            }
            pollfd none{-1, 0, 0};
            poll(&none, 1, 100);
        }
    });
    std::vector<int> phones;
    for (int i = 0; i < 8; ++i) {
        phones.push_back(Open(row.phonesBehind ? device(0) : htonl(0x7F0D0001 + i)));
        ASSERT_TRUE(SendAll(phones.back(), "GET /nothing HTTP/1.1\r\n\r\n")) << i;
    }
    for (size_t i = 0; i < phones.size(); ++i) {
        const QByteArray answer = ReadResponse(phones[i]);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 404 ")) << i << ": " << answer.left(40).constData();
    }
    EXPECT_TRUE(WaitUntil([&] { return weakAnswers == 2 || weakCut; }));
    stop = true;
    trickle.join();
    phone.join();
    EXPECT_FALSE(weakCut) << weakAnswers.load();
    EXPECT_EQ(weakAnswers.load(), 2);
}

INSTANTIATE_TEST_SUITE_P(WebService, SlowReadersGiveWay,
                         ::testing::Values(XSlowRow{"TwoDevicesHoldingTheTable", 2, false},
                                           XSlowRow{"ADeviceHoldingItsRoutersBound", 1, true}),
                         [](const ::testing::TestParamInfo<XSlowRow>& info) { return std::string(info.param.name); });

// Two devices whose clients read nothing hold the whole table, and a crowd of phones' requests
// fills the waiting room before the service has watched those clients long enough to judge them:
// the phones that come beyond are left in the system's queue rather than turned away, and every
// phone is answered once the devices are found taking their answers too slowly.
TEST_F(WebService, PhonesBeyondAFullWaitingRoomWaitWhileSlowReadersAreJudged)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    SetWebHeadDeadline(20'000); // an answer's pace is first judged two seconds after it began
    std::vector<int> slow;
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < kMaxConnections / 2; ++i) {
            slow.push_back(OpenSmallReader(htonl(0x7F0C0001 + d)));
            ASSERT_GE(slow.back(), 0) << d << " " << i;
            ASSERT_TRUE(SendAll(slow.back(), "GET /items.xsl HTTP/1.1\r\n\r\n")) << d << " " << i;
        }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    std::vector<int> phones;
    for (int i = 0; i < kMaxConnections + 8; ++i) {
        phones.push_back(Open(CrowdMember(i)));
        ASSERT_TRUE(SendAll(phones.back(), "GET /nothing HTTP/1.1\r\n\r\n")) << i;
    }
    std::map<QByteArray, int> answers; // by status line
    for (int fd : phones)
        ++answers[ReadResponse(fd).left(12)];
    EXPECT_EQ(answers["HTTP/1.1 404"], int(phones.size())) << answers["HTTP/1.1 503"] << " refused, " << answers[""]
                                                            << " lost";
}

// The table full of requests on their way and the waiting room full of phones' requests in
// whole, none of which gives way: a newcomer is left in the system's queue until it is turned
// away, so a phone whose request follows its connection a moment later is answered 503, never
// closed as a connection that sent nothing (its browser would show an empty answer).
TEST_F(WebService, APhoneTurnedAwayFromAFullWaitingRoomIsAnsweredThoughItsRequestFollowsItsConnection)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    SetWebHeadDeadline(60'000); // heads on their way keep their places this long
    for (int i = 0; i < kMaxConnections; ++i) {
        const int fd = Open();
        ASSERT_GE(fd, 0) << i;
        ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n")) << i;
    }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    for (int i = 0; i < kMaxConnections; ++i) {
        const int fd = Open(CrowdMember(i));
        ASSERT_GE(fd, 0) << i;
        ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n\r\n")) << i;
    }
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    const int phone = Open(htonl(0x7F000300));
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 1; }));
    ASSERT_TRUE(SendAll(phone, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(phone).startsWith("HTTP/1.1 503 "));
}

// Behind a router held at its bound by a device that reads nothing, a phone's request that
// follows its connection by a moment is answered, never closed unanswered for the router's next
// phone: a connection accepted a moment ago is not a silent spare yet.
TEST_F(WebService, APhoneBehindARouterAtItsBoundIsNotTakenForASpareBeforeItsRequestComes)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    SetWebHeadDeadline(20'000);
    const in_addr_t router = htonl(0x7F000905); // 127.0.9.5
    for (int i = 0; i < kMaxConnections / 2; ++i) {
        const int fd = OpenSmallReader(router);
        ASSERT_GE(fd, 0) << i;
        ASSERT_TRUE(SendAll(fd, "GET /items.xsl HTTP/1.1\r\n\r\n")) << i;
    }
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections / 2; })) << LiveWebConnections();
    const int late = Open(router);
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    const int next = Open(router);
    ASSERT_TRUE(SendAll(next, "GET /nothing HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    ASSERT_TRUE(SendAll(late, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(next).startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(ReadResponse(late).startsWith("HTTP/1.1 404 "));
}

// Phones behind one router come back after the idle limit, each opening a page's connection
// and a spare that stays silent. At the router's bound each new connection takes the place of
// the router's connection silent longest, closed without a word, and every page is answered;
// a spare used later is answered, one never used is closed at the head deadline without a word,
// never written a 503 (its browser would show it at a later page).
TEST_F(WebService, PhonesComingBackTakeThePlacesOfTheirRoutersSilentSpares)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    SetWebHeadDeadline(10'000);
    const in_addr_t router = htonl(0x7F000904); // 127.0.9.4
    std::vector<int> spares;
    for (int i = 0; i < kMaxConnections / 2; ++i) {
        spares.push_back(Open(router));
        ASSERT_GE(spares.back(), 0) << i;
    }
    // no more than its cap of threads with silent connections
    ASSERT_TRUE(WaitUntil([this] { return NotYetAccepted(m_port) == 0; }));
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnectionsPerAddress; })) << LiveWebConnections();
    const int phones = 3;
    for (int phone = 0; phone < phones; ++phone) {
        spares.push_back(Open(router));
        const int page = Open(router);
        ASSERT_TRUE(SendAll(page, "GET /nothing HTTP/1.1\r\n\r\n"));
        EXPECT_TRUE(ReadResponse(page).startsWith("HTTP/1.1 404 ")) << phone;
    }
    // the first spare at the bound, then one for each page (an answered page's connection, kept
    // alive, counts for nothing)
    for (int i = 0; i <= phones + 1; ++i)
        EXPECT_EQ(ClosedAlready(spares[i]), i <= phones) << i;
    const int used = spares[kMaxConnections / 2 - 1];
    ASSERT_TRUE(SendAll(used, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(used).startsWith("HTTP/1.1 404 "));
    for (size_t i = phones + 1; i < spares.size(); ++i)
        if (spares[i] != used) {
            EXPECT_TRUE(ClosedByServer(spares[i])) << i;
        }
}

// A connection that waits for a place and sends as much as a head may be without the end of one
// is refused as its thread would refuse it, not kept waiting for the head deadline.
TEST_F(WebService, AWaitingHeadBeyondTheHeadLimitIsRefused)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    ASSERT_FALSE(OpenCrowd(kMaxConnections).empty());
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const int fd = Open(htonl(0x7F000300));
    ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\nCookie: " + QByteArray(kMaxHeadBytes, 'c')));
    EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 431 "));
}

// A phone that opens two connections and sends on them a moment later keeps both while the
// table is full and newcomers come; and a waiting connection whose first 4 KB hold no end of a
// head is no request in whole: only the newcomer's request takes a silent one's place.
TEST_F(WebService, APhonesSecondConnectionIsNotCutTheMomentItOpens)
{
    if (!RoomForACrowd())
        GTEST_SKIP() << "too few files may be open";
    SetWebHeadDeadline(10'000); // silent ones may give their places after a second
    const std::vector<int> crowd = OpenCrowd(kMaxConnections - 2);
    ASSERT_FALSE(crowd.empty());
    const int first = Open(htonl(0x7F000300));
    const int second = Open(htonl(0x7F000300));
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const int garbage = Open(htonl(0x7F000500));
    ASSERT_TRUE(SendAll(garbage, QByteArray(4096, 'Z')));
    const int newcomer = Open(htonl(0x7F000400));
    ASSERT_TRUE(SendAll(newcomer, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(newcomer).startsWith("HTTP/1.1 404 "));
    for (int fd : {first, second}) {
        ASSERT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n\r\n"));
        EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 404 "));
    }
    int cut = 0;
    for (int fd : crowd)
        cut += ClosedAlready(fd) ? 1 : 0;
    EXPECT_EQ(cut, 1);
    EXPECT_FALSE(ClosedAlready(garbage));
}

// When every place belongs to a different address, a phone's browser that opens another
// connection while its first is busy waits for a place like a newcomer, rather than be
// turned away for holding its share.
TEST_F(WebService, ABrowsersNextConnectionWaitsForAPlaceRatherThanBeTurnedAway)
{
    SetWebHeadDeadline(10'000); // silent ones may give their places after a second
    ASSERT_FALSE(OpenCrowd(kMaxConnections - 1).empty());
    const int first = Open(htonl(0x7F000300));
    ASSERT_TRUE(SendAll(first, "GET /nothing HTTP/1.1\r\n")); // on its way
    ASSERT_TRUE(WaitUntil([] { return LiveWebConnections() == kMaxConnections; })) << LiveWebConnections();
    const int next = Open(htonl(0x7F000300));
    ASSERT_TRUE(SendAll(next, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(next).startsWith("HTTP/1.1 404 "));
    ASSERT_TRUE(SendAll(first, "\r\n"));
    EXPECT_TRUE(ReadResponse(first).startsWith("HTTP/1.1 404 "));
}

// A connection that comes when no file is free is turned away, not left waiting while the
// listener tries it again and again: one that has sent nothing is closed without a word (its
// browser would show a 503 at a later page); once files free, phones are served again.
TEST_F(WebService, ANewConnectionWithNoFileFreeIsTurnedAway)
{
    // the listener has its files by now
    const int first = Open();
    ASSERT_TRUE(SendAll(first, "GET /nothing HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(ReadResponse(first).startsWith("HTTP/1.1 404 "));
    // the clients' sockets first: connecting takes no file
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit before = files;
    const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    files.rlim_cur = static_cast<rlim_t>(lowestFree); // from here on no file may be opened
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    std::vector<QByteArray> answers;
    for (int fd : clients)
        answers.push_back(ConnectSocket(fd, m_port) ? ReadResponse(fd) : QByteArray("no connect"));
    setrlimit(RLIMIT_NOFILE, &before);
    for (size_t i = 0; i < clients.size(); ++i) {
        EXPECT_TRUE(answers[i].isEmpty()) << i << ": " << answers[i].left(40).constData();
        EXPECT_TRUE(ClosedByServer(clients[i])) << i;
        close(clients[i]);
    }
    const int phone = Open();
    ASSERT_TRUE(SendAll(phone, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(phone).startsWith("HTTP/1.1 404 "));
}

TEST(WebPageTurns, NoMoreThanTheThreadsAtOnceAndInTheOrderTheyCame)
{
    WebStopEvent().Reset();
    XPageTurns turns(2);
    std::mutex lock;
    std::vector<int> order;
    std::atomic<int> inside{0}, most{0};
    auto waitFor = [&turns](int n) { return WaitUntil([&] { return turns.Waiting() == n; }); };
    // two jobs hold both threads until they are let go
    XEvent letFirstGo(true, false), letSecondGo(true, false);
    std::vector<std::thread> callers;
    for (XEvent* hold : {&letFirstGo, &letSecondGo}) {
        callers.emplace_back([&, hold] {
            turns.Run([&, hold] {
                ++inside;
                hold->Wait();
                --inside;
            });
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return inside == 2; })) << inside.load();
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&, i] {
            EXPECT_TRUE(turns.Run([&, i] {
                const int now = ++inside;
                most = std::max(most.load(), now);
                {
                    std::lock_guard guard(lock);
                    order.push_back(i);
                }
                --inside;
            }));
        });
        ASSERT_TRUE(waitFor(i + 1)); // queued in this order
    }
    {
        std::lock_guard guard(lock);
        EXPECT_TRUE(order.empty());
    }
    // one thread free: the waiting jobs run one after another, first come first served
    letFirstGo.Set();
    ASSERT_TRUE(waitFor(0));
    for (size_t i = 2; i < callers.size(); ++i)
        callers[i].join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_LE(most.load(), 2);
    callers[0].join();

    letSecondGo.Set();
    callers[1].join();
}

TEST(WebPageTurns, AJobStillWaitingWhenTheServiceStopsIsNotRun)
{
    WebStopEvent().Reset();
    XPageTurns turns(1);
    XEvent letGo(true, false);
    std::atomic<bool> started{false};
    std::thread busy([&] {
        turns.Run([&] {
            started = true;
            letGo.Wait();
        });
    });
    bool ran = false, given = true;
    std::thread late([&] {
        WaitUntil([&] { return started.load(); }); // the busy one has the thread
        given = turns.Run([&ran] { ran = true; });
    });
    EXPECT_TRUE(WaitUntil([&] { return turns.Waiting() == 1; }));
    WebStopEvent().Set();
    late.join();
    letGo.Set();
    busy.join();
    EXPECT_FALSE(given);
    EXPECT_FALSE(ran);
    EXPECT_EQ(turns.Waiting(), 0);
}

// A job works with its turn's database connection whichever thread runs it: the next page of
// the turn finds the statements and cached pages the last one left, and a crowd of connection
// threads does not open a connection each. A thread outside the turns keeps its own.
TEST(WebPageTurns, AJobWorksWithItsTurnsConnectionWhicheverThreadRunsIt)
{
    WebStopEvent().Reset();
    TempDatabase db;
    XPageTurns turns(1);
    const auto onAThreadOfItsOwn = [](const std::function<void()>& job) { std::thread(job).join(); };
    // a temporary table is its connection's alone
    const auto mark = [] {
        CXDBSession session;
        session.Connect();
        CXAccessor cmd;
        EXPECT_TRUE(cmd.Open(session, QStringLiteral("CREATE TEMP TABLE TurnMark (x)")));
    };
    const auto marked = [] {
        CXDBSession session;
        session.Connect();
        CXAccessor cmd;
        return cmd.Open(session, QStringLiteral("SELECT COUNT(*) FROM temp.sqlite_master WHERE name='TurnMark'")) &&
               cmd.MoveNext() && cmd.GetNumber(1) == 1;
    };
    onAThreadOfItsOwn([&] { EXPECT_TRUE(turns.Run(mark)); });
    bool inTheTurn = false, outside = true;
    onAThreadOfItsOwn([&] { EXPECT_TRUE(turns.Run([&] { inTheTurn = marked(); })); });
    onAThreadOfItsOwn([&] { outside = marked(); });
    EXPECT_TRUE(inTheTurn);
    EXPECT_FALSE(outside);
}

// Binds a listening socket on the port; -1 when it is taken.
int Occupy(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(WebServicePorts, TakesTheFirstFreePortOrRunsWithoutListener)
{
    WebDatabase db;
    // two neighbouring free ports from the system's ephemeral range
    int first = -1;
    int a = -1;
    int b = -1;
    for (int p = 42000; p < 43000 && b < 0; p += 2) {
        a = Occupy(p);
        if (a < 0)
            continue;
        b = Occupy(p + 1);
        if (b < 0) {
            close(a);
            continue;
        }
        first = p;
    }
    ASSERT_GE(first, 0);
    close(b);
    SetWebPortRange(first, first + 1);
    StartWebService();
    EXPECT_TRUE(WaitUntil([] { return GetWebServiceState().port != 0; }));
    EXPECT_EQ(GetWebServiceState().port, first + 1);
    StopWebService();

    b = Occupy(first + 1);
    ASSERT_GE(b, 0);
    StartWebService();
    // the service thread tries the ports and logs its failure; a stop before it got there
    // would end it without trying
    EXPECT_TRUE(WaitUntil([] {
        return QueryNumber(QStringLiteral(
                   "SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=11 AND OperMemo='启动本地 HTTP 服务失败！'")) > 0;
    }));
    StopWebService();
    EXPECT_EQ(GetWebServiceState().port, 0);
    EXPECT_EQ(QueryNumber(QStringLiteral(
                  "SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=11 AND OperMemo='启动本地 HTTP 服务失败！'")),
              1);
    EXPECT_EQ(QueryNumber(
                  QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=11 AND OperMemo='代理连接服务启动。'")),
              2);
    EXPECT_EQ(QueryNumber(
                  QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=11 AND OperMemo='代理连接服务退出。'")),
              2);
    // 0 to 0: the port the system picks as the service binds it, which the state reports
    SetWebPortRange(0, 0);
    StartWebService();
    EXPECT_TRUE(WaitUntil([] { return GetWebServiceState().port != 0; }));
    const int fd = Connect(GetWebServiceState().port);
    EXPECT_TRUE(SendAll(fd, "GET /nothing HTTP/1.1\r\n\r\n") && ReadResponse(fd).startsWith("HTTP/1.1 404 "));
    close(fd);
    StopWebService();
    close(a);
    close(b);
    SetWebPortRange(8080, 9001);
}

// Relay sockets carry the relay's control lines; the relay pool hands them to the same loop.
TEST(WebRelayConnection, PingAndCloseLines)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    timeval tv{static_cast<time_t>(kPatience.count()), 0};
    setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    MoreRelayEvent().Reset();
    WebStopEvent().Reset(); // as while the service runs
    std::thread served([&] { HttpConnThread(fds[0], XConnKind::Relay); });
    ASSERT_TRUE(SendAll(fds[1], "XpInGpOnG\r\n\r\n"));
    char buf[64] = {};
    ASSERT_EQ(recv(fds[1], buf, 13, MSG_WAITALL), 13);
    EXPECT_EQ(QByteArray(buf, 13), "XpInGpOnG\r\n\r\n");
    ASSERT_TRUE(SendAll(fds[1], "GET /nothing HTTP/1.1\r\nNEEDMORECONNECTS: 1\r\nREMOTE_ADDR: 203.0.113.9\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(fds[1]).startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(MoreRelayEvent().IsSet());
    ASSERT_TRUE(SendAll(fds[1], "XPROXYEED\r\n\r\n"));
    served.join(); // the close line ended it
    close(fds[0]);
    close(fds[1]);
    std::lock_guard lock(SessionLock());
    SessionMap().clear();
}

// WeChat browsers reaching us from the Internet are sent through WeChat's authorisation
// first; from the school's network, or without a token, never.
TEST(WebRelayConnection, WeChatBrowsersFromTheInternetAreSentToAuthorise)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    timeval tv{static_cast<time_t>(kPatience.count()), 0};
    setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    WebStopEvent().Reset();
    TempDatabase db; // the state's MAC key is kept in the settings
    InstallWxWebSeams();
    CFakeAppServices::Installed().setup[QStringLiteral("WxAppID")] = QStringLiteral("wx12 34");
    SetWebUrls(QString(), QStringLiteral("https://abc.relay.example"));
    std::thread served([&] { HttpConnThread(fds[0], XConnKind::Relay); });

    const QByteArray agent = "User-Agent: Mozilla/5.0 MicroMessenger/8.0\r\n";
    auto ask = [&](const QByteArray& from, const QByteArray& cookie) {
        SendAll(fds[1], "GET /nosuchpage HTTP/1.1\r\nREMOTE_ADDR: " + from + "\r\n" + agent + cookie + "\r\n");
        return ReadResponse(fds[1]);
    };
    EXPECT_TRUE(ask("203.0.113.9", "").startsWith("HTTP/1.1 404 ")); // no token yet
    UpdateWebServiceState([](WebServiceState& s) { s.wxAccessToken = QStringLiteral("token"); });
    const QByteArray sent = ask("203.0.113.9", "");
    EXPECT_TRUE(sent.startsWith("HTTP/1.1 302 Found\r\n")) << sent.constData();
    const QString browser = CookieId(sent);
    EXPECT_TRUE(IsGeneratedSessionId(browser));
    EXPECT_TRUE(sent.contains("\r\nLocation: https://open.weixin.qq.com/connect/oauth2/authorize?appid=wx12+34&"
                              "redirect_uri=https%3A%2F%2Fabc.relay.example/wxauth&response_type=code&"
                              "scope=snsapi_base&state=" +
                              MakeWxAuthState(browser).toLatin1() + "#wechat_redirect\r\n"))
        << sent.constData();
    EXPECT_TRUE(ask("192.168.1.5", "").startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(ask("172.20.0.1", "").startsWith("HTTP/1.1 404 "));
    // an id without this installation's MAC is no WeChat login: authorise again
    EXPECT_TRUE(ask("203.0.113.9", "Cookie: SESSIONID=wx_oABCDEFGHIJ\r\n").startsWith("HTTP/1.1 302 "));
    const QByteArray verified =
        "Cookie: SESSIONID=" + MakeWxSessionId(QStringLiteral("oABCDEFGHIJ")).toLatin1() + "\r\n";
    EXPECT_TRUE(ask("203.0.113.9", verified).startsWith("HTTP/1.1 404 "));

    SendAll(fds[1], "xproxyeed\r\n\r\n");
    served.join();
    close(fds[0]);
    close(fds[1]);
    UpdateWebServiceState([](WebServiceState& s) { s.wxAccessToken.clear(); });
    SetWebUrls(QString(), QString());
    RemoveWxWebSeams();
    CFakeAppServices::Installed().setup.clear();
    std::lock_guard lock(SessionLock());
    SessionMap().clear();
}

// Counts the calls of a probe and, while held, keeps each caller there until released.
class HeldProbe
{
public:
    explicit HeldProbe(XHook<void()>& hook, bool held = true) : m_hook(hook), m_released(!held)
    {
        m_hook = [this] {
            std::unique_lock guard(m_lock);
            ++m_entered;
            ++m_inside;
            m_cv.wait(guard, [this] { return m_released; });
            --m_inside;
            m_cv.notify_all();
        };
    }
    ~HeldProbe()
    {
        Release();
        m_hook = nullptr;
        // a caller just released must be out before the probe goes
        std::unique_lock guard(m_lock);
        m_cv.wait(guard, [this] { return m_inside == 0; });
    }
    void Release()
    {
        {
            std::lock_guard guard(m_lock);
            m_released = true;
        }
        m_cv.notify_all();
    }
    int Entered()
    {
        std::lock_guard guard(m_lock);
        return m_entered;
    }

private:
    XHook<void()>& m_hook;
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_released;
    int m_entered = 0;
    int m_inside = 0;
};

// However many form bodies come at once, no more than the budget's bytes of them are parsed at
// once; the others wait their turn, and every one is answered.
TEST_F(WebService, FormBodiesAreParsedWithinTheirBudget)
{
    HeldProbe held(FormParseProbe());
    const QByteArray body = "<r><x id=\"a\">" + QByteArray(kMaxFormBodyBytes - 32, 'x') + "</x></r>";
    ASSERT_LE(body.size(), kMaxFormBodyBytes);
    constexpr int kBodies = 12;
    std::vector<int> fds;
    for (int i = 0; i < kBodies; ++i) {
        fds.push_back(Open());
        ASSERT_TRUE(SendAll(fds.back(), "POST /nothing HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) +
                                            "\r\n\r\n" + body));
    }
    // every body is in: parsing or waiting
    ASSERT_TRUE(WaitUntil([&] { return FormBytesParsing() / body.size() + FormParsesWaiting() == kBodies; }))
        << FormBytesParsing() << " " << FormParsesWaiting();
    EXPECT_LE(FormBytesParsing(), kFormParseBudget);
    EXPECT_GT(FormBytesParsing(), 0);
    held.Release();
    for (int fd : fds)
        EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 404 "));
    EXPECT_EQ(FormBytesParsing(), 0);
    EXPECT_EQ(FormParsesWaiting(), 0);
}

// A POST of a body above the size after which the service gives its memory back with care.
QByteArray LargeFormPost()
{
    const QByteArray body = "<r><x id=\"a\">" + QByteArray(100 * 1024, 'x') + "</x></r>";
    return "POST /nothing HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Memory goes back to the system on a thread of its own: while it does, new connections are
// answered.
TEST_F(WebService, ANewConnectionIsAnsweredWhileMemoryGoesBack)
{
    HeldProbe giveBack(HeapGiveBackProbe());
    const int large = Open();
    ASSERT_TRUE(SendAll(large, LargeFormPost()));
    ASSERT_TRUE(ReadResponse(large).startsWith("HTTP/1.1 404 "));
    ASSERT_TRUE(WaitUntil([&] { return giveBack.Entered() > 0; }));
    const int fresh = Open();
    ASSERT_TRUE(SendAll(fresh, "GET /nothing HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(ReadResponse(fresh).startsWith("HTTP/1.1 404 "));
}

// After a large body the memory goes back even while other requests keep coming.
TEST_F(WebService, MemoryGoesBackAfterALargeBodyWhileRequestsKeepComing)
{
    HeldProbe giveBack(HeapGiveBackProbe(), false);
    const int large = Open();
    ASSERT_TRUE(SendAll(large, LargeFormPost()));
    ASSERT_TRUE(ReadResponse(large).startsWith("HTTP/1.1 404 "));
    const int busy = Open();
    // one request after another: the service is never quiet
    EXPECT_TRUE(WaitUntil([&] {
        return SendAll(busy, "GET /nothing HTTP/1.1\r\n\r\n") && ReadResponse(busy).startsWith("HTTP/1.1 404 ") &&
               giveBack.Entered() > 0;
    }));
}

// An upload's body is read whole into memory of its own however it arrives, and the bytes
// behind it are the next request.
TEST_F(WebService, AnUploadsBodyArrivesWholeWithTheNextRequestBehindIt)
{
    const QByteArray cookie = SignIn(MDU_TEACHER, 0, ROLE_ADMIN);
    QImage noise(400, 400, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525 + 1013904223) >> 8);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG"));
    ASSERT_GT(png.size(), kMaxFormBodyBytes); // an upload, not a form
    const int fd = Open();
    // the head with the body's first bytes, then the rest with the next request behind it
    ASSERT_TRUE(SendAll(fd, "POST /uploadimg?mduid=0&personid=0 HTTP/1.1\r\nCookie: SESSIONID=" + cookie +
                                "\r\nContent-Length: " + QByteArray::number(png.size()) + "\r\n\r\n" + png.left(1000)));
    ASSERT_TRUE(SendAll(fd, png.mid(1000) + "GET /nothing HTTP/1.1\r\n\r\n"));
    const QByteArray stored = ReadResponse(fd);
    EXPECT_TRUE(stored.contains("errid=\"100\"")) << stored.left(400).constData();
    EXPECT_TRUE(ReadResponse(fd).startsWith("HTTP/1.1 404 "));
}

// The heap's settings have one owner: those in force once the service has started still hold
// after a record read, whichever side asked first. (A fresh process, as at the program's
// start, where the service starts and the first record read follows.)
TEST(WebServiceHeap, SettingsHoldAfterARecordRead)
{
    const auto startThenRead = [] {
        const WebDatabase db;
        StartWebService();
        const std::map<int, int> started = HeapSettingsInForce();
        {
            const XRecordBulk read;
        }
        const std::map<int, int> afterRead = HeapSettingsInForce();
        StopWebService();
        for (const auto& [param, value] : afterRead)
            std::fprintf(stderr, "setting %d: %d at the start, %d after a read\n", param,
                         started.count(param) ? started.at(param) : -1, value);
        std::_Exit(!started.empty() && started == afterRead ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startThenRead(), ::testing::ExitedWithCode(0), "");
}

} // namespace
