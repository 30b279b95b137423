#include "WebService.h"

#include "CXDBSession.h"
#include "WebRoutes.h"

#include "CHttpRequest.h"
#include "CDBSetup.h"
#include "CHttpSession.h"
#include "CXItem.h"
#include "OperLog.h"
#include "Relay.h"
#include "RecordConsts.h"
#include "WebListener.h"
#include "WebLogins.h"
#include "WebState.h"
#include "XPageTurns.h"
#include "WxSession.h"
#include "XAppServices.h"
#include "XHeap.h"
#include "XThread.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <cstdint>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace xInternet {

namespace {

using Clock = std::chrono::steady_clock;

// The stop signal the sockets are polled with: an eventfd that becomes readable, and stays
// so, when the service stops.
std::atomic<int> g_stopFd{-1};
std::mutex g_controlLock; // start and stop
std::thread g_serviceThread;
std::atomic<int> g_firstPort{8080};
std::atomic<int> g_lastPort{9001};
std::atomic<int> g_liveConnections{0};
std::atomic<int> g_headDeadlineMs{kHeadDeadlineMs};
std::atomic<int> g_minBodyRate{kMinBodyBytesPerSecond};

// How long a request whose head began at `start` may wait for its upload's room: as long as
// its head and its body at the least rate could take.
Clock::time_point RequestDeadline(Clock::time_point start, qint64 bodyBytes)
{
    return start + HeadDeadline() + std::chrono::milliseconds(bodyBytes * 1000 / std::max(1, g_minBodyRate.load()));
}

// The window in which a body must begin, and bring its share at the least rate while others
// wait for the room (kBodyWindowMs, a third of the head deadline).
std::chrono::milliseconds BodyWindow() { return HeadDeadline() * kBodyWindowMs / kHeadDeadlineMs; }

// The bytes of upload bodies held at once. A body is given room before a byte of it is read
// and keeps it until its request has been answered. Its parties (kUploadRoomShares) hold no
// more than their part of the room and of the queue; one that finds no room waits until room
// is made or its deadline passes, in the order of coming among those that only the room holds
// up: a body its own parties hold up lets the others pass.
class XUploadBudget
{
public:
    enum Answer { Taken, Refused, Gone };

    // Gone when the listener takes the connection (`watch`) meanwhile; Refused when the
    // service stops.
    Answer Take(qint64 bytes, const QStringList& parties, Clock::time_point deadline, const XConnWatch* watch)
    {
        std::unique_lock lock(m_lock);
        if (bytes > m_limit)
            return Refused; // it would wait for nothing
        auto gone = [watch] { return watch && watch->stage.load() == XConnWatch::Taken; };
        if (gone())
            return Gone;
        if (MayTake(bytes, parties, m_waiters.end())) {
            Hold(bytes, parties);
            return Taken;
        }
        for (const QString& party : parties)
            if (m_waitingOf.value(party) >= kUploadsWaitingPerParty)
                return Refused;
        const auto me = m_waiters.insert(m_waiters.end(), XWaiter{bytes, &parties});
        for (const QString& party : parties)
            ++m_waitingOf[party];
        Answer answer = Refused;
        for (;;) {
            if (MayTake(bytes, parties, me)) {
                answer = Taken;
                break;
            }
            if (gone()) {
                answer = Gone;
                break;
            }
            if (Clock::now() >= deadline || StopRequested())
                break;
            m_cv.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::seconds(1)));
        }
        m_waiters.erase(me);
        for (const QString& party : parties)
            if (--m_waitingOf[party] <= 0)
                m_waitingOf.remove(party);
        if (answer == Taken)
            Hold(bytes, parties);
        // the next in line must not wait for one that went
        m_cv.notify_all();
        return answer;
    }
    void Give(qint64 bytes, const QStringList& parties)
    {
        std::lock_guard lock(m_lock);
        m_held -= bytes;
        for (const QString& party : parties)
            if ((m_heldOf[party] -= bytes) <= 0)
                m_heldOf.remove(party);
        m_cv.notify_all();
    }
    qint64 Held() const
    {
        std::lock_guard lock(m_lock);
        return m_held;
    }
    int Waiting() const
    {
        std::lock_guard lock(m_lock);
        return static_cast<int>(m_waiters.size());
    }
    // Whether a body waits that only the room holds up, not its own parties' parts of it: then
    // a slow body holding room keeps others out.
    bool RoomWanted() const
    {
        std::lock_guard lock(m_lock);
        return std::any_of(m_waiters.begin(), m_waiters.end(),
                           [this](const XWaiter& w) { return PartiesMay(w.bytes, *w.parties); });
    }
    // Lets the waiting see the stop, or their connection taken, at once.
    void Wake()
    {
        std::lock_guard lock(m_lock);
        m_cv.notify_all();
    }
    void SetLimit(qint64 limit)
    {
        std::lock_guard lock(m_lock);
        m_limit = limit;
    }

private:
    struct XWaiter
    {
        qint64 bytes;
        const QStringList* parties;
    };

    // Whether its parties may hold `bytes` more: each holds nothing yet, or stays within its part.
    bool PartiesMay(qint64 bytes, const QStringList& parties) const
    {
        for (const QString& party : parties) {
            const qint64 held = m_heldOf.value(party);
            if (held > 0 && held + bytes > m_limit / kUploadRoomShares)
                return false;
        }
        return true;
    }
    // Whether a body may have room now: it fits, its parties may, and no one before `upTo`
    // waits for the room alone.
    bool MayTake(qint64 bytes, const QStringList& parties, std::list<XWaiter>::const_iterator upTo) const
    {
        if (m_held + bytes > m_limit || !PartiesMay(bytes, parties))
            return false;
        for (auto it = m_waiters.begin(); it != upTo; ++it)
            if (PartiesMay(it->bytes, *it->parties))
                return false;
        return true;
    }
    void Hold(qint64 bytes, const QStringList& parties)
    {
        m_held += bytes;
        for (const QString& party : parties)
            m_heldOf[party] += bytes;
    }

    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    qint64 m_limit = kUploadBodyBudget;
    qint64 m_held = 0;
    QHash<QString, qint64> m_heldOf;
    QHash<QString, int> m_waitingOf;
    std::list<XWaiter> m_waiters; // in the order they came
};

XUploadBudget& UploadBudget()
{
    static XUploadBudget budget;
    return budget;
}

// Memory of its own for one upload body, mapped from the system and unmapped when it goes. A
// body carved from the heap would stay with the arena of the thread that read it (XHeap.h):
// every connection thread that once read a large upload would go on holding one, many times
// the upload room together.
class XMappedBody
{
public:
    XMappedBody() = default;
    XMappedBody(const XMappedBody&) = delete;
    XMappedBody& operator=(const XMappedBody&) = delete;
    ~XMappedBody() { Unmap(); }

    // Room for `bytes`, and a 0 after them; false when the system has none.
    bool Map(qint64 bytes)
    {
        Unmap();
        void* at =
            mmap(nullptr, static_cast<size_t>(bytes) + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return false;
        m_data = static_cast<char*>(at);
        m_size = bytes;
        return true;
    }
    void Unmap()
    {
        if (m_data)
            munmap(m_data, static_cast<size_t>(m_size) + 1);
        m_data = nullptr;
        m_size = m_filled = 0;
    }
    qint64 Filled() const { return m_filled; }
    qint64 Left() const { return m_size - m_filled; }
    char* End() const { return m_data + m_filled; }
    void Add(const char* bytes, qint64 count)
    {
        if (bytes != End())
            std::memcpy(End(), bytes, static_cast<size_t>(count));
        m_filled += count;
    }
    // What has come, without a copy: valid while the mapping lives.
    QByteArray View() const { return QByteArray::fromRawData(m_data, static_cast<qsizetype>(m_filled)); }

private:
    char* m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_filled = 0;
};

// An upload body's room and the memory it is read into, given back when the request is over.
struct XUploadRoom
{
    qint64 bytes = 0;
    QStringList parties;
    XMappedBody memory;
    XUploadRoom() = default;
    XUploadRoom(const XUploadRoom&) = delete;
    XUploadRoom& operator=(const XUploadRoom&) = delete;
    ~XUploadRoom()
    {
        memory.Unmap(); // before the room goes to the next body
        if (bytes > 0)
            UploadBudget().Give(bytes, parties);
    }
};

// Every thread allocates in a heap arena of the C library, which keeps what a busy moment made
// it take (XHeap.h); the threads that built pages in their turns (XPageTurns) hold the most.
// Giving the free memory back to the system is itself costly (every arena is walked under its
// lock, and each returned range makes every processor drop its address cache: on a loaded
// machine it takes a good part of a second), far more than a page, so it runs on a thread of
// its own that nobody waits for, and only when there is something to give: once the service
// has fallen quiet (no request in hand and none for a second; kept-alive connections that
// send nothing, phones and pooled relay connections, do not keep it from being quiet), and a
// second after the last large body (a big form; an upload's body is mapped on its own,
// XMappedBody, but its handler's work is not) was answered, whatever else comes then, with the
// ends of the arenas their threads used. Requests that keep coming make that no more often
// than every few seconds.
constexpr qint64 kLargeBodyBytes = 64 * 1024;
constexpr long long kSettleMs = 1000;
constexpr long long kBusyGiveBackEveryMs = 3000;
constexpr int kGiveBackCheckMs = 250;
std::atomic<bool> g_largeBodiesSinceGiveBack{false};
std::atomic<int> g_largeBodiesInHand{0};
std::atomic<long long> g_lastLargeBodyEnd{0};
std::atomic<int> g_requestsInHand{0};
std::atomic<long long> g_lastRequestEnd{0}; // steady milliseconds; 0: nothing to give back

void GiveBackFreeMemoryWhenDue()
{
    static long long lastGiveBack = 0; // this thread's alone
    const long long now = SteadyMs();
    long long ended = g_lastRequestEnd.load();
    const bool quiet = ended != 0 && g_requestsInHand.load() == 0 && now - ended >= kSettleMs;
    const bool afterLarge = g_largeBodiesSinceGiveBack.load() && g_largeBodiesInHand.load() == 0 &&
                            now - g_lastLargeBodyEnd.load() >= kSettleMs && now - lastGiveBack >= kBusyGiveBackEveryMs;
    // (a request that ends meanwhile asks for the next one)
    if (!(quiet && g_lastRequestEnd.compare_exchange_strong(ended, 0)) && !afterLarge)
        return;
    lastGiveBack = now;
    HeapGiveBackProbe()();
    // the pages the page turns' connections cached first, or the heap keeps them
    ReleaseCachedPages();
    GiveBackFreeHeap(g_largeBodiesSinceGiveBack.exchange(false));
}

// Gives the free memory back whenever it is due, until the service stops.
void GiveBackThread()
{
    while (!StopRequested()) {
        WaitForStop(kGiveBackCheckMs);
        if (!StopRequested())
            GiveBackFreeMemoryWhenDue();
    }
}

// Counts a request from its head to its answer.
struct XRequestInHand
{
    XRequestInHand() { ++g_requestsInHand; }
    XRequestInHand(const XRequestInHand&) = delete;
    XRequestInHand& operator=(const XRequestInHand&) = delete;
    // It brought a large body: the memory goes back once it is over, however busy the service.
    void CarriesLargeBody()
    {
        if (!m_large)
            ++g_largeBodiesInHand;
        m_large = true;
    }
    ~XRequestInHand()
    {
        const long long now = std::max<long long>(SteadyMs(), 1);
        if (m_large) {
            // the end is known before the count falls, so a give-back waits its second
            g_lastLargeBodyEnd = now;
            g_largeBodiesSinceGiveBack = true;
            --g_largeBodiesInHand;
        }
        g_lastRequestEnd = now;
        --g_requestsInHand;
    }

private:
    bool m_large = false;
};

std::shared_ptr<XPageTurns> g_turns;
std::mutex g_turnsLock;

std::shared_ptr<XPageTurns> PageTurns()
{
    std::lock_guard lock(g_turnsLock);
    return g_turns;
}

// Counts a connection thread while it runs.
struct XLiveCount
{
    XLiveCount() { ++g_liveConnections; }
    ~XLiveCount() { --g_liveConnections; }
};

void LogProxy(const QString& memo)
{
    if (const CXItem* admin = AppServices().Admin())
        WriteOperLog(OPER_PROXY, *admin, 0, 0, memo, QString());
    else
        WriteOperLog(OPER_PROXY, BuiltInAdmin(), 0, 0, memo, QString());
}

// Reads requests off one socket into a buffer, so a head costs a few receives rather than
// one per byte.
class XConnReader
{
public:
    enum Result { Ok, Closed, TimedOut, Stopped, TooLarge, LineTooLong };

    XConnReader(int socket, XConnWatch* watch) : m_socket(socket), m_watch(watch) {}

    // Whether bytes of the next request have come already.
    bool HasBuffered() const { return !m_buf.isEmpty(); }

    // A complete head (through CR LF CR LF). Waiting for its first byte gives up `idleLimit`
    // after `idleSince`; once it has begun it must be complete within the head deadline.
    // A connection the listener took while it waited idle ends as Closed.
    Result ReadHead(QByteArray& head, Clock::time_point idleSince, std::chrono::milliseconds idleLimit)
    {
        Clock::time_point deadline = idleSince + idleLimit;
        bool begun = !m_buf.isEmpty();
        if (begun) {
            m_requestStart = Clock::now();
            deadline = std::min(deadline, m_requestStart + HeadDeadline());
        }
        qsizetype searched = 0;
        for (;;) {
            const qsizetype end = m_buf.indexOf("\r\n\r\n", std::max<qsizetype>(0, searched - 3));
            if (end >= 0) {
                if (end + 4 > kMaxHeadBytes)
                    return TooLarge;
                head = m_buf.left(end + 4);
                m_buf.remove(0, end + 4);
                Progressed();
                return Ok;
            }
            searched = m_buf.size();
            if (m_buf.size() > kMaxHeadBytes)
                return TooLarge;
            if (m_buf.size() > kMaxRequestLineBytes && !m_buf.left(kMaxRequestLineBytes + 2).contains("\r\n"))
                return LineTooLong;
            const Result r = Fill(deadline);
            if (r != Ok)
                return r;
            if (begun) {
                Progressed(); // more of the head
            } else {
                begun = true;
                // a request on its way from now on, unless the listener closed it meanwhile
                if (m_watch) {
                    // fresh (its first request) or idle
                    int stage = XConnWatch::Idle;
                    if (!m_watch->stage.compare_exchange_strong(stage, XConnWatch::Unanswered) &&
                        (stage == XConnWatch::Taken ||
                         !m_watch->stage.compare_exchange_strong(stage, XConnWatch::Unanswered)))
                        return Closed;
                    m_watch->since = SteadyMs();
                }
                Progressed();
                m_requestStart = Clock::now();
                deadline = std::min(deadline, m_requestStart + HeadDeadline());
            }
        }
    }

    // Who a body keeps pace for, beyond its own deadlines.
    enum class Pace {
        ForTheRoom,     // an upload holding room: for the uploads that wait for the room
        ForPlaces,      // a signed-in user's form: for the requests that wait for a place
        WholeForPlaces, // a form nobody signed in sends (a sign-in's few bytes): all of it in a
                        // window while requests wait for a place
    };

    // Exactly n body bytes, which must keep coming: its first bytes within the body window,
    // never a pause as long as the head deadline, and the whole by the request's deadline, its
    // head and its length at the least rate. A phone on a weak link may stall for a handover
    // or slow to a few kilobytes a second meanwhile; only while others wait for what the body
    // holds (`pace`) must each window bring its worth at a quarter of the least rate (or the
    // rest; a form nobody signed in sends, all of it), so that a trickle gives it up to them,
    // answered 408. With `mapped`, the body is read into it (when the system gives the memory)
    // and `body` is a view of it.
    Result ReadBody(qint64 n, QByteArray& body, Pace pace, XMappedBody* mapped = nullptr)
    {
        // (a relay connection holds no place in the table)
        auto othersWait = [this, pace] {
            return pace == Pace::ForTheRoom ? UploadBudget().RoomWanted() : m_watch && PlacesWanted();
        };
        // until a form nobody signed in sends begins, the listener judges it by its head's end
        auto begun = [this, pace] {
            if (m_watch && pace == Pace::WholeForPlaces && BodyInHand() > 0)
                m_watch->progress = XConnWatch::kPacedElsewhere;
        };
        const std::chrono::milliseconds window = BodyWindow();
        const std::chrono::milliseconds stall = HeadDeadline();
        const qint64 perWindow = std::max<qint64>(1, qint64(g_minBodyRate.load()) / 4 * window.count() / 1000);
        const Clock::time_point whole = BodyDeadline(n);
        const XBodyTarget target(*this, n, mapped);
        Clock::time_point lastCame = Clock::now();
        Clock::time_point windowStart = lastCame;
        qint64 windowFrom = BodyInHand();
        begun();
        while (BodyInHand() < n) {
            const Clock::time_point now = Clock::now();
            if (now >= whole || now - lastCame >= stall)
                return TimedOut;
            if (now - windowStart >= window) {
                const qint64 brought = BodyInHand() - windowFrom;
                if (BodyInHand() == 0)
                    return TimedOut; // none of it came: it was never going to
                // a form nobody signed in sends is a sign-in's few bytes: while others wait for a
                // place it comes whole within a window or gives its place up
                const qint64 due = pace == Pace::WholeForPlaces ? n - windowFrom : std::min(perWindow, n - windowFrom);
                if (brought < due && othersWait())
                    return TimedOut;
                windowStart = now;
                windowFrom = BodyInHand();
            }
            const Result r = Fill(std::min({whole, lastCame + stall, windowStart + window}));
            if (r == TimedOut)
                continue; // a limit came: judged above
            if (r != Ok)
                return r;
            lastCame = Clock::now();
            begun();
        }
        if (m_into) {
            body = m_into->View();
            return Ok;
        }
        if (m_buf.size() == n) {
            body = std::move(m_buf);
            m_buf = QByteArray();
            return Ok;
        }
        body = m_buf.left(static_cast<qsizetype>(n));
        m_buf.remove(0, static_cast<qsizetype>(n));
        return Ok;
    }

    Clock::time_point BodyDeadline(qint64 n) const { return RequestDeadline(m_requestStart, n); }

private:
    // Where a body's bytes go while it is read: its own memory, with what came with the head
    // moved there first, else the buffer.
    struct XBodyTarget
    {
        XConnReader& reader;
        XBodyTarget(XConnReader& r, qint64 n, XMappedBody* mapped) : reader(r)
        {
            if (mapped && mapped->Map(n)) {
                const qint64 come = std::min<qint64>(n, r.m_buf.size());
                mapped->Add(r.m_buf.constData(), come);
                r.m_buf.remove(0, static_cast<qsizetype>(come));
                r.m_into = mapped;
            } else {
                r.m_buf.reserve(static_cast<qsizetype>(n));
            }
        }
        ~XBodyTarget() { reader.m_into = nullptr; }
    };
    qint64 BodyInHand() const { return m_into ? m_into->Filled() : m_buf.size(); }

    // Tells the listener the request is on its way (XConnWatch::progress).
    void Progressed()
    {
        if (m_watch)
            m_watch->progress = SteadyMs();
    }

    Result Fill(Clock::time_point deadline)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return TimedOut;
            const int stop = g_stopFd;
            pollfd fds[2] = {{m_socket, POLLIN, 0}, {stop, POLLIN, 0}};
            const int n = poll(fds, stop >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (n < 0 && errno != EINTR)
                return Closed;
            if (StopRequested())
                return Stopped;
            if (n <= 0)
                continue;
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char chunk[16384];
                // a body into its own memory at once, and never a byte of what follows it
                char* const into = m_into ? m_into->End() : chunk;
                const size_t room = m_into ? static_cast<size_t>(m_into->Left()) : sizeof chunk;
                const ssize_t got = recv(m_socket, into, room, 0);
                if (got < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                // the peer closed (or the connection broke): nothing more will come
                if (got <= 0)
                    return Closed;
                if (m_into)
                    m_into->Add(into, got);
                else
                    m_buf.append(chunk, got);
                return Ok;
            }
        }
    }

    int m_socket;
    XConnWatch* m_watch;
    QByteArray m_buf;
    XMappedBody* m_into = nullptr; // while a body is read into its own memory
    Clock::time_point m_requestStart = Clock::now();
};

QString PeerAddress(int socket)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// Percent-encoding of the redirect address for the WeChat authorisation page.
QString EncodeForQuery(const QString& text)
{
    QString out;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
            c == u'.' || c == u'_' || c == u'~')
            out += ch;
        else if (c == u' ')
            out += u'+';
        else
            out += QStringLiteral("%%1").arg(c & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Finds or makes the request's session and puts its current identity into the request. The
// session stays pinned while the request is answered.
XSessionPin AttachSession(CHttpRequest& request)
{
    QString id = QString::fromUtf8(GetHeaderValue(request.m_strHead, "SESSIONID="));
    // Only ids of our own forms: anything else would reach the log's SQL and the pages.
    if (!id.isEmpty() && !IsGeneratedSessionId(id) && !(IsWeChatSessionIdForm(id) && WxSessionVerifier()(id)))
        id.clear();
    const QString address = request.m_user.LoginAddress();
    std::lock_guard lock(SessionLock());
    auto& map = SessionMap();
    if (!id.isEmpty()) {
        auto it = map.find(id);
        if (it != map.end()) {
            request.m_user.LoginSession() = id;
            it->second->Touch();
            if (CXItem* current = it->second->GetCurrent()) {
                current->CopyTo(&request.m_user);
                // the request keeps the session it named, whatever the stored identity carries
                request.m_user.LoginSession() = id;
                if (request.m_user.LoginAddress().isEmpty())
                    request.m_user.LoginAddress() = address;
            }
            return XSessionPin(it->second.get());
        }
        // a WeChat id (verified above) names its user's session even before it exists
        if (!IsGeneratedSessionId(id)) {
            request.m_user.LoginSession() = id;
            MakeRoomForSession();
            return XSessionPin(map.emplace(id, std::make_unique<CHttpSession>()).first->second.get());
        }
    }
    id = GenerateSessionId();
    if (id.isEmpty())
        return XSessionPin();
    request.m_user.LoginSession() = id;
    MakeRoomForSession();
    return XSessionPin(map.emplace(id, std::make_unique<CHttpSession>()).first->second.get());
}

// The WeChat part of a request from the Internet; true when it answered the request.
bool HandleWeChat(CHttpRequest& request)
{
    if (IsPrivateAddress(request.m_user.LoginAddress()) || GetWxAccessToken().isEmpty())
        return false;
    if (request.m_strPath.compare(QLatin1String("wxauth"), Qt::CaseInsensitive) == 0) {
        if (!WxAuthRoute())
            return false;
        WxAuthRoute()(request);
        return true;
    }
    const bool weChatBrowser = GetHeaderValue(request.m_strHead, "User-Agent:").toLower().contains("micromessenger");
    const QString& cookie = request.m_user.LoginSession();
    if (!weChatBrowser || (IsWeChatSessionIdForm(cookie) && WxSessionVerifier()(cookie)))
        return false;
    // The authorisation's state is bound to the browser's session id, which the redirect
    // gives it when it has none of ours yet.
    if (!IsGeneratedSessionId(cookie))
        request.m_user.LoginSession() = GenerateSessionId();
    QString appId;
    {
        std::lock_guard lock(AppServices().Mutex());
        appId = AppServices().SetupValue(QStringLiteral("WxAppID")).toString();
    }
    const QString target = QStringLiteral("https://open.weixin.qq.com/connect/oauth2/authorize?appid=%1&redirect_uri=%2"
                                          "/wxauth&response_type=code&scope=snsapi_base&state=%3#wechat_redirect")
                               .arg(EncodeForQuery(appId), EncodeForQuery(GetInternetUrl()),
                                    MakeWxAuthState(request.m_user.LoginSession()));
    request.WriteHttpResponse(302, 0, QByteArray(), CACHE_NONE, target);
    return true;
}

// Whether the request builds its answer in a page turn: every route does, except those that
// wait on other servers and would hold a turn for seconds. Files of the web folder go out in
// pieces as they are read, without one.
bool TakesATurn(const QString& path)
{
    const XRoute* route = FindRoute(path);
    return route && !route->waitsOnPeer;
}

// The current identity of the session the head's cookie names, copied into `user`; false
// when the cookie names no session or nobody is signed in to it.
bool SignedInUser(const QByteArray& head, CXItem& user)
{
    const QString id = QString::fromUtf8(GetHeaderValue(head, "SESSIONID="));
    if (id.isEmpty())
        return false;
    return WithSession(id,
                       [&user](CHttpSession& web) {
                           const CXItem* current = web.GetCurrent();
                           if (current)
                               current->CopyTo(&user);
                           return current != nullptr;
                       })
        .value_or(false);
}

void WebServiceThread()
{
    LoadHttpSessions();
    // the free memory goes back on a thread of its own: the listener never waits for it
    std::thread giveBack(GiveBackThread);

    int listener = -1;
    int port = 0;
    for (int p = g_firstPort; p <= g_lastPort && !StopRequested(); ++p) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0)
            break;
        const int one = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(static_cast<uint16_t>(p));
        if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listener, SOMAXCONN) == 0) {
            // the port it got: port 0 is the system's pick
            socklen_t length = sizeof addr;
            if (getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
                port = ntohs(addr.sin_port);
            break;
        }
        close(listener);
        listener = -1;
    }
    std::thread listenThread;
    if (port) {
        UpdateWebServiceState([port](WebServiceState& s) { s.port = port; });
        const QString ip = GetLocalIpv4();
        SetWebUrls(ip.isEmpty() ? QString() : QStringLiteral("http://%1:%2").arg(ip).arg(port), GetInternetUrl());
        listenThread = std::thread(HttpListenThread, listener);
    } else if (!StopRequested()) {
        LogProxy(QStringLiteral("启动本地 HTTP 服务失败！"));
    }

    if (RelayPoolLoop()) {
        RelayPoolLoop()();
    } else {
        while (!StopRequested())
            WaitForStop(1000);
    }

    if (listenThread.joinable()) {
        shutdown(listener, SHUT_RDWR);
        listenThread.join();
    }
    if (listener >= 0)
        close(listener);
    giveBack.join();
    std::lock_guard lock(SessionLock());
    SessionMap().clear();
}

} // namespace

std::chrono::milliseconds HeadDeadline() { return std::chrono::milliseconds(g_headDeadlineMs.load()); }

long long SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

bool StopRequested() { return WebStopEvent().IsSet(); }

int StopSignal() { return g_stopFd; }

void WaitForStop(int ms)
{
    pollfd stop{g_stopFd, POLLIN, 0};
    poll(&stop, 1, ms);
}

void Refuse(int socket, int status)
{
    CHttpRequest answer(socket);
    answer.m_bLastAnswer = true;
    answer.AnswerStatus(status);
}

void EndAnswered(int socket)
{
    shutdown(socket, SHUT_WR);
    char drained[16384];
    for (int i = 0; i < 16 && recv(socket, drained, sizeof drained, MSG_DONTWAIT) > 0; ++i) {}
}

void TurnAway(int socket, int status)
{
    Refuse(socket, status);
    EndAnswered(socket);
    close(socket);
}

bool BytesWaiting(int socket)
{
    char byte;
    return recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void TurnAwayIfAsked(int socket)
{
    if (BytesWaiting(socket))
        TurnAway(socket);
    else
        close(socket);
}

void WakeUploadWaiters() { UploadBudget().Wake(); }

XEvent& MoreRelayEvent()
{
    static XEvent event(false, true);
    return event;
}

XHook<bool(const QString&)>& WxSessionVerifier()
{
    static XHook<bool(const QString&)> hook;
    return hook;
}

XHook<void(CHttpRequest&)>& WxAuthRoute()
{
    static XHook<void(CHttpRequest&)> hook;
    return hook;
}

XHook<void()>& RelayPoolLoop()
{
    static XHook<void()> hook;
    return hook;
}

void SetWebPortRange(int first, int last)
{
    g_firstPort = first;
    g_lastPort = last;
}

QString GetLocalIpv4()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return QString();
    QString found;
    for (ifaddrs* a = list; a && found.isEmpty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) ||
            (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        if (IsUsableIpv4(QString::fromLatin1(text)))
            found = QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return found;
}

const std::vector<XRoute>& AllRoutes()
{
    static const std::vector<XRoute> routes = [] {
        std::vector<XRoute> all;
        for (const auto* area : {&AccountRoutes(), &ResourceRoutes(), &QueryRoutes(), &EditRoutes(), &MessageRoutes()})
            all.insert(all.end(), area->begin(), area->end());
        return all;
    }();
    return routes;
}

const XRoute* FindRoute(const QString& path)
{
    for (const XRoute& route : AllRoutes())
        if (path.compare(QLatin1String(route.path), Qt::CaseInsensitive) == 0)
            return &route;
    return nullptr;
}

qint64 MaxBodyBytes(const XRequestHead& head, const CXItem* user)
{
    const XRoute* route = FindRoute(head.path);
    if (!route || !route->mayUpload || !user || head.method.compare("POST", Qt::CaseInsensitive) != 0)
        return kMaxFormBodyBytes;
    XParamMap query;
    ParseQueryParams(head.rawQuery, query);
    return route->mayUpload(*user, query) ? route->maxBody : kMaxFormBodyBytes;
}

qint64 UploadBytesHeld() { return UploadBudget().Held(); }

void DispatchRequest(CHttpRequest& request)
{
    const XRoute* route = FindRoute(request.m_strPath);
    if (!route) {
        request.OnStaticFile();
        return;
    }
    switch (route->kind) {
    case XRouteKind::Read:
        break;
    case XRouteKind::Change:
        if (!request.AcceptStateChange())
            return;
        break;
    case XRouteKind::Form:
        // the form's own checks ask a POST that stores for its origin
        if (request.m_strMethod.compare("POST", Qt::CaseInsensitive) != 0 &&
            (HasFormFields(request.m_params) || request.GetParamInt(QStringLiteral("save")) != 0 ||
             request.GetParamInt(QStringLiteral("bind")) != 0)) {
            request.AnswerStatus(405);
            return;
        }
        break;
    }
    (request.*route->handler)();
}

int LiveWebConnections() { return g_liveConnections; }

void SetWebHeadDeadline(int ms) { g_headDeadlineMs = ms; }

void SetWebMinBodyRate(int bytesPerSecond) { g_minBodyRate = bytesPerSecond; }

void SetUploadBodyBudget(qint64 bytes) { UploadBudget().SetLimit(bytes > 0 ? bytes : kUploadBodyBudget); }

int UploadsWaiting() { return UploadBudget().Waiting(); }

namespace {

// What a connection does after a step of a request: go on with it, read the next request, or
// end (ToldToClose: the relay's close line ended it).
enum class XConnStep { Proceed, NextRequest, Close, ToldToClose };

// Offers the connection to the listener while it waits for its next request: the listener
// may close it to make room for a new one. Idle from now, when its answer has gone out: an
// answer that took a while leaves the client as little time for its next request as any.
bool OfferAsIdle(XConnWatch& watch)
{
    watch.since = SteadyMs();
    int answering = XConnWatch::Answering;
    return watch.stage.compare_exchange_strong(answering, XConnWatch::Idle);
}

// The request is in whole: from now on the listener leaves the connection alone until its
// answer is out. False when the listener closed it meanwhile.
bool StartAnswering(XConnWatch* watch)
{
    int unanswered = XConnWatch::Unanswered;
    return !watch || watch->stage.compare_exchange_strong(unanswered, XConnWatch::Answering);
}

// The browser's address on a relayed request: the relay adds its header after the browser's
// own lines, so a browser that writes one itself is still known by the relay's.
QString RelayedClientAddress(const QByteArray& head)
{
    return QString::fromUtf8(GetLastHeaderValue(head, "REMOTE_ADDR:"));
}

// Who sends an upload, each party of it held to its part of the room: the session its cookie
// names, the identity signed in to it, and the address it comes from (the relay's header for
// a browser it carries; this computer's own programs are not told apart).
QStringList UploadParties(int socket, XConnKind kind, const QByteArray& head, const CXItem* user)
{
    QStringList parties;
    const QByteArray session = GetHeaderValue(head, "SESSIONID=");
    if (!session.isEmpty())
        parties << QStringLiteral("session ") + QString::fromUtf8(session);
    if (user)
        parties << QStringLiteral("identity %1 %2").arg(user->m_nMduID).arg(user->m_nID);
    const QString address = kind == XConnKind::Relay ? RelayedClientAddress(head) : PeerAddress(socket);
    if (!address.isEmpty() && address != QLatin1String("127.0.0.1"))
        parties << QStringLiteral("address ") + address;
    return parties;
}

// The next request's head; false when the connection ends (a head too large or a request line
// too long is refused first).
bool ReadNextHead(XConnReader& reader, int socket, QByteArray& head, Clock::time_point idleSince,
                  std::chrono::milliseconds idleLimit)
{
    switch (reader.ReadHead(head, idleSince, idleLimit)) {
    case XConnReader::Ok:
        return true;
    case XConnReader::TooLarge:
        Refuse(socket, 431);
        return false;
    case XConnReader::LineTooLong:
        Refuse(socket, 414);
        return false;
    default:
        return false;
    }
}

// What the relay says on its pooled connections besides requests: a ping is answered with
// itself, the end of a proxied connection ends it, and a request may ask for more connections.
XConnStep TakeRelayControl(int socket, const QByteArray& head)
{
    if (head.compare("xPiNgPoNg\r\n\r\n", Qt::CaseInsensitive) == 0) {
        CHttpRequest(socket).SendBytes(head);
        return XConnStep::NextRequest;
    }
    if (head.compare("xPrOxYeEd\r\n\r\n", Qt::CaseInsensitive) == 0)
        return XConnStep::ToldToClose;
    if (GetHeaderInt(head, "NEEDMORECONNECTS:", 0) != 0)
        MoreRelayEvent().Set();
    return XConnStep::Proceed;
}

// Parses the head and reads the body. Close when the request is refused (answered), the
// connection fails or the service stops; NextRequest for a request dropped unanswered.
XConnStep ReadRequest(XConnReader& reader, int socket, XConnKind kind, XConnWatch* watch, const QByteArray& head,
                      XRequestHead& parsed, XUploadRoom& room, QByteArray& body, Clock::time_point& lastActivity)
{
    int status = 0;
    const XHeadVerdict verdict = ParseRequestHead(head, parsed, status);
    if (verdict == XHeadVerdict::RejectClose) {
        Refuse(socket, status);
        return XConnStep::Close;
    }
    // The relay waits for an answer to every request it forwards: one left unanswered would
    // hold its pooled connection until the relay gave up on it.
    if (verdict == XHeadVerdict::Drop && kind == XConnKind::Relay) {
        Refuse(socket, 400);
        return XConnStep::Close;
    }
    // Refused before a byte of it is read: the body is held whole until the request ends,
    // so only an upload its sender may make goes beyond a form's size.
    if (parsed.contentLength > kMaxFormBodyBytes) {
        CXItem user;
        const bool signedIn = SignedInUser(head, user);
        if (parsed.contentLength > MaxBodyBytes(parsed, signedIn ? &user : nullptr)) {
            Refuse(socket, 413);
            return XConnStep::Close;
        }
        room.parties = UploadParties(socket, kind, head, signedIn ? &user : nullptr);
        // while it waits for the room its client is not to blame for the quiet; and once it
        // has room, its body's pace is judged against those who wait for the room
        if (watch)
            watch->progress = XConnWatch::kPacedElsewhere;
        const XUploadBudget::Answer given =
            UploadBudget().Take(parsed.contentLength, room.parties, reader.BodyDeadline(parsed.contentLength), watch);
        switch (given) {
        case XUploadBudget::Taken:
            break;
        case XUploadBudget::Refused:
            Refuse(socket, 503);
            return XConnStep::Close;
        case XUploadBudget::Gone:
            return XConnStep::Close;
        }
        room.bytes = parsed.contentLength;
    }
    if (parsed.contentLength > 0) {
        // a form keeps its pace while others wait for a place: a signed-in user's a quarter of
        // the least rate; one nobody signed in sends (a sign-in, a registration: a few bytes)
        // all of it within a body window, and until it begins it shows only its head's end
        using Pace = XConnReader::Pace;
        Pace pace = Pace::ForTheRoom;
        if (room.bytes == 0) {
            CXItem user;
            pace = SignedInUser(head, user) ? Pace::ForPlaces : Pace::WholeForPlaces;
            if (watch && pace == Pace::ForPlaces)
                watch->progress = XConnWatch::kPacedElsewhere;
        }
        const XConnReader::Result read =
            reader.ReadBody(parsed.contentLength, body, pace, room.bytes > 0 ? &room.memory : nullptr);
        if (read == XConnReader::TimedOut)
            Refuse(socket, 408); // it stopped coming: the client learns why before the close
        if (read != XConnReader::Ok)
            return XConnStep::Close;
        lastActivity = Clock::now();
    }
    if (watch)
        watch->progress = SteadyMs();
    if (StopRequested())
        return XConnStep::Close;
    return verdict == XHeadVerdict::Drop ? XConnStep::NextRequest : XConnStep::Proceed;
}

// The form bodies being parsed at once, by their bytes (kFormParseBudget). A request whose
// body does not fit waits until parses end: each takes milliseconds, with no client to wait
// for.
class XFormParseBudget
{
public:
    void Take(qint64 bytes)
    {
        std::unique_lock lock(m_lock);
        ++m_waiting;
        m_cv.wait(lock, [&] { return m_held + bytes <= m_limit || m_held == 0; });
        --m_waiting;
        m_held += bytes;
    }
    void Give(qint64 bytes)
    {
        {
            std::lock_guard lock(m_lock);
            m_held -= bytes;
        }
        m_cv.notify_all();
    }
    qint64 Held() const
    {
        std::lock_guard lock(m_lock);
        return m_held;
    }
    int Waiting() const
    {
        std::lock_guard lock(m_lock);
        return m_waiting;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    const qint64 m_limit = kFormParseBudget;
    qint64 m_held = 0;
    int m_waiting = 0;
};

XFormParseBudget& FormParseBudget()
{
    static XFormParseBudget budget;
    return budget;
}

// Parses a form's body within the budget.
void ParseFormBody(const QByteArray& body, XParamMap& params)
{
    const qint64 bytes = body.size();
    FormParseBudget().Take(bytes);
    struct Given
    {
        qint64 bytes;
        ~Given() { FormParseBudget().Give(bytes); }
    } const given{bytes};
    FormParseProbe()();
    ParseBodyParams(body, params);
}

// Fills the request from its head and body: its parameters (a form's body, then the
// query's), the browser's address and the session id its cookie names. The body is let go
// once it is taken. False, having answered 405, for a method other than GET and POST.
bool FillRequest(CHttpRequest& request, XConnKind kind, const QByteArray& head, const XRequestHead& parsed,
                 QByteArray& body)
{
    request.m_strMethod = parsed.method;
    request.m_strPath = parsed.path;
    request.m_strQuery = parsed.query;
    request.m_strHead = head;
    const bool get = parsed.method.compare("GET", Qt::CaseInsensitive) == 0;
    const bool post = parsed.method.compare("POST", Qt::CaseInsensitive) == 0;
    if (!get && !post) {
        request.AnswerStatus(405);
        return false;
    }
    if (post) {
        request.m_body = body;
        // an upload's body is its bytes: an image or a template, never a form
        const XRoute* route = FindRoute(parsed.path);
        if (!route || !route->mayUpload)
            ParseFormBody(body, request.m_params);
    }
    body = QByteArray();
    ParseQueryParams(parsed.rawQuery, request.m_params);
    if (kind == XConnKind::Relay) {
        request.m_user.LoginAddress() = RelayedClientAddress(head);
        // the browser reached the relay over HTTPS: its session cookie may be Secure
        request.m_bHttps = GetWebServiceState().relayHttps != 0;
    }
    if (request.m_user.LoginAddress().isEmpty())
        request.m_user.LoginAddress() = PeerAddress(request.m_socket);
    request.m_user.LoginSession() = QString::fromUtf8(GetHeaderValue(head, "SESSIONID="));
    return true;
}

// Answers the request by its route with its session attached: in a page turn, whose answer
// is held and sent once the turn is over, unless the route waits on another server. False
// when the connection ends (the service stopped before the turn came, or the answer could
// not be sent).
bool AnswerRequest(CHttpRequest& request)
{
    const std::shared_ptr<XPageTurns> turns = TakesATurn(request.m_strPath) ? PageTurns() : nullptr;
    auto answer = [&request] {
        const XSessionPin pin = AttachSession(request);
        DispatchRequest(request);
    };
    if (!turns) {
        answer();
        return true;
    }
    QByteArray held;
    request.m_pHeldOutput = &held;
    const bool ran = turns->Run(answer);
    request.m_pHeldOutput = nullptr;
    return ran && (held.isEmpty() || request.SendBytes(held));
}

} // namespace

qint64 FormBytesParsing() { return FormParseBudget().Held(); }

int FormParsesWaiting() { return FormParseBudget().Waiting(); }

XHook<void()>& FormParseProbe()
{
    static XHook<void()> probe;
    return probe;
}

XHook<void()>& HeapGiveBackProbe()
{
    static XHook<void()> probe;
    return probe;
}

XConnEnd HttpConnThread(int socket, XConnKind kind, XConnWatch* watch)
{
    const XLiveCount live;
    if (StopRequested())
        return XConnEnd::Ended;
    XConnReader reader(socket, watch);
    Clock::time_point lastActivity = Clock::now();
    // A connection from the network that has sent nothing yet gets no longer than a half-sent
    // head: silent connections would otherwise fill the table for the whole idle limit. The
    // relay keeps its pooled connections open between requests on purpose.
    auto idleLimit = kind == XConnKind::Relay ? std::chrono::milliseconds(kIdleLimitMs) : HeadDeadline();
    for (bool answered = false;; answered = true) {
        if (watch && answered) {
            if (!reader.HasBuffered()) {
                if (!OfferAsIdle(*watch))
                    return XConnEnd::Ended;
                PlaceMayBeFree();
            } else {
                // the next request has begun already, unless the listener took the connection
                // while its client was too slow to take the answer
                watch->since = SteadyMs();
                watch->progress = watch->since.load();
                int answering = XConnWatch::Answering;
                if (!watch->stage.compare_exchange_strong(answering, XConnWatch::Unanswered))
                    return XConnEnd::Ended;
            }
        }
        QByteArray head;
        if (!ReadNextHead(reader, socket, head, lastActivity, idleLimit))
            return XConnEnd::Ended;
        idleLimit = std::chrono::milliseconds(kIdleLimitMs);
        lastActivity = Clock::now();
        XRequestInHand inHand;

        XConnStep step = kind == XConnKind::Relay ? TakeRelayControl(socket, head) : XConnStep::Proceed;
        XRequestHead parsed;
        XUploadRoom room; // an upload's room, held until its request is answered
        QByteArray body;
        if (step == XConnStep::Proceed)
            step = ReadRequest(reader, socket, kind, watch, head, parsed, room, body, lastActivity);
        if (body.size() >= kLargeBodyBytes)
            inHand.CarriesLargeBody();
        if (step == XConnStep::ToldToClose)
            return XConnEnd::ToldToClose;
        if (step == XConnStep::Close || !StartAnswering(watch))
            return XConnEnd::Ended;
        if (step == XConnStep::NextRequest)
            continue;

        // HTTP/1.0 without keep-alive and "Connection: close" end with their answer; a relay
        // connection carries many browsers' requests and stays.
        const bool lastRequest = kind == XConnKind::Local && !parsed.keepAlive;
        CHttpRequest request(socket);
        // a method refused and the WeChat part of a request from the Internet are answered here
        if (!FillRequest(request, kind, head, parsed, body) || HandleWeChat(request)) {
            if (lastRequest)
                return XConnEnd::Ended;
            continue;
        }
        if (!AnswerRequest(request) || StopRequested() || lastRequest)
            return XConnEnd::Ended;
    }
}

void StartWebService()
{
    SetHeapSettings();
    StopWebService();
    std::lock_guard lock(g_controlLock);
    LogProxy(QStringLiteral("代理连接服务启动。"));
    WxRefreshEvent().Set();
    MoreRelayEvent().Set();
    WebStopEvent().Reset();
    {
        std::lock_guard turnsLock(g_turnsLock);
        g_turns = std::make_shared<XPageTurns>(std::max(2, static_cast<int>(std::thread::hardware_concurrency())));
    }
    g_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    g_serviceThread = std::thread(WebServiceThread);
    UpdateWebServiceState([](WebServiceState& s) { s.startTime = XDateTime::Now(); });
}

void StopWebService()
{
    std::lock_guard lock(g_controlLock);
    WebStopEvent().Set();
    if (g_stopFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(g_stopFd, &one, sizeof one);
    }
    UploadBudget().Wake();
    if (!g_serviceThread.joinable())
        return; // nothing runs: the published state is not ours to clear
    g_serviceThread.join();
    {
        // every connection thread has ended: the page turns end, and their connections close
        std::lock_guard turnsLock(g_turnsLock);
        g_turns.reset();
    }
    LogProxy(QStringLiteral("代理连接服务退出。"));
    if (g_stopFd >= 0) {
        close(g_stopFd);
        g_stopFd = -1;
    }
    MoreRelayEvent().Reset();
    int relays = 0;
    {
        std::lock_guard guard(WebStateLock());
        relays = RelayConnections();
    }
    // the relay forgets this installation's connections at once rather than timing them out
    if (relays > 0)
        SendRelayLeave();
    {
        std::lock_guard guard(WebStateLock());
        RelayConnections() = 0;
        WebServiceState& s = WebServiceStateUnlocked();
        s.startTime = XDateTime();
        s.port = 0;
    }
    SetWebUrls(QString(), GetInternetUrl());
}

bool IsWebServiceRunning()
{
    std::lock_guard lock(g_controlLock);
    return g_serviceThread.joinable();
}

} // namespace xInternet
