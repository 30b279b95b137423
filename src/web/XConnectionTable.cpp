#include "XConnectionTable.h"

#include "HttpParse.h"
#include "WebListener.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <optional>
#include <system_error>
#include <tuple>

namespace xInternet {

namespace {

// Files the rest of the program may keep open beside the service's connections: the database,
// the logs, printing, the relay's connections, the desktop's own.
constexpr int kFilesForTheProgram = 64;
// How soon the listener looks again at a waiting connection whose request has begun but is not
// in whole, however often its bytes come: then twice as long each time, up to sixteen times
// that. A head's second piece is seen within a tenth of a second; a trickle of single bytes,
// each look going over all it sent, does not keep the listener busy.
constexpr long long kLookAgainMs = 100;
// The least time the listener leaves newcomers in the system's queue while the waiting room
// is full: the queue keeps them at no cost, and whatever they send meanwhile is there to peek
// at when they are accepted.
constexpr long long kLeastDeafMs = 10;
// How long a connection just answered keeps its place for its client's next request (a page's
// files follow it within moments) before it gives way to another.
constexpr long long kJustAnsweredMs = 500;
// Within this of its answer a connection is never taken: its client's next request may be on
// its way already, and would cross the close.
constexpr long long kNextRequestMs = 100;
// A connection that has shown nothing of a request for this long may give its place among
// the waiting to a newcomer, or its place in the table to a newcomer when its address holds
// more than one or is at its bound: a phone on a slow link has sent its request by then, and
// one silent longer is a browser's spare. A request in whole that has waited this long may
// have an idle connection just answered.
constexpr long long kNewcomerGraceMs = 2000;
// A waiting connection accepted less than this ago is not taken for one that has sent nothing,
// however its displacer's request is there already: a phone's request follows its connection,
// a packet or its browser's turn late.
constexpr long long kRequestFollowsMs = 100;
// Addresses the listener remembers having cut for others at once, for the head deadline.
constexpr size_t kRememberedCuts = 65536;

// How many connections may be served, and how many may wait for a place, within the files the
// process may open: a connection accepted with no file free fails, and the same connection
// is found waiting again at once.
std::pair<int, int> ConnectionRoom()
{
    long long files = 1 << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        files = static_cast<long long>(limit.rlim_cur);
    // under a low limit the waiting keep a third: they cost a file but no thread
    const long long forUs = std::max(2LL, files - kFilesForTheProgram);
    const long long waiting = std::min<long long>(kMaxConnections, std::max(forUs - kMaxConnections, forUs / 3));
    return {static_cast<int>(std::min<long long>(kMaxConnections, forUs - waiting)), static_cast<int>(waiting)};
}

// Whether the address is told apart from others: this computer's own programs (the desktop's
// browser, a proxy in front of the service) all come from 127.0.0.1, and a connection of no
// IPv4 address has none.
bool CountedAddress(in_addr_t address) { return address != 0 && address != htonl(INADDR_LOOPBACK); }

// Whether an answer is still on its way to the client: the system holds bytes of it the client
// has not taken yet (a phone on a slow link reads a photo for seconds after it was written).
bool AnswerGoingOut(int socket)
{
    int unsent = 0;
    return ioctl(socket, SIOCOUTQ, &unsent) == 0 && unsent > 0;
}

// All the bytes of its answers the connection's client has taken (acknowledged), since its
// accept; none when the system does not tell.
std::optional<unsigned long long> BytesTaken(int socket)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return std::nullopt;
    return info.tcpi_bytes_acked;
}

// How long a connection may show nothing of its request before it stalls: a tenth of the head
// deadline, by which a phone on a slow link has begun its request.
long long StallGraceMs() { return HeadDeadline().count() / 10; }
// How long a newcomer turned away the moment it was accepted may take to send its request and be
// answered 503 rather than closed as one that sent nothing: a second at the head deadline, time
// for a phone's request a packet or two late on a weak link.
long long PartingMs() { return HeadDeadline().count() / 30; }
// How long a head may take from its first byte before it stalls, however its bytes come: a
// third of the head deadline (the body window).
long long BodyWindowMs() { return HeadDeadline().count() * kBodyWindowMs / kHeadDeadlineMs; }
// How long an answer is watched before its client's pace is first judged: as long as a
// connection may show nothing of its request (a client that reads at all has begun taking its
// answer at the least rate by then), so a table held by clients that read a trickle is found
// out within seconds. Later windows are body windows: a weak link that has shown it reads may
// pause longer without losing its place.
long long AnswerWindowMs(bool judged) { return judged ? BodyWindowMs() : StallGraceMs(); }

} // namespace

XConnectionTable::XConnectionTable(int events) : m_events(events), m_seen(kMaxHeadBytes)
{
    std::tie(m_tableRoom, m_queueRoom) = ConnectionRoom();
}

XConnectionTable::~XConnectionTable()
{
    // blocked receives return once their sockets are shut down; the stop event ends the rest
    for (auto& conn : m_connections)
        shutdown(conn->socket, SHUT_RDWR);
    for (auto& conn : m_connections) {
        conn->thread.join();
        close(conn->socket);
    }
    for (auto& conn : m_leaving) {
        conn->thread.join();
        close(conn->socket);
    }
    for (const XWaitingConnection& w : m_waiting)
        close(w.socket);
    for (const XParting& p : m_parting)
        close(p.socket);
    SetPlacesWanted(false);
    SetSlowAnswerReaders(0);
}

long long XConnectionTable::Tend()
{
    Reap();
    Census();
    const long long parting = Parted(-1);
    const long long now = SteadyMs();
    const long long deadline = HeadDeadline().count();
    // one that waited the head deadline is closed as a silent connection is, answered 503 when
    // its request had begun: one that sent nothing is no request, and a browser keeping it as a
    // spare would show the 503 at a later page
    while (!m_waiting.empty() && now - m_waiting.front().since >= deadline)
        Leave(m_waiting.begin(), false, m_waiting.front().heard ? 503 : 0);
    // requests that came at their address's bound, while one of its answers may yet finish or
    // be found too slowly taken
    std::vector<int> atBound;
    for (const XWaitingConnection& w : m_waiting)
        if (w.beyondBound && w.heard)
            atBound.push_back(w.socket);
    for (int socket : atBound)
        if (const auto found = m_waiterOf.find(socket); found != m_waiterOf.end())
            SettleAtBound(found->second);
    // free places: to a request in whole first, then to one begun, then in the order they came,
    // of addresses below their cap; then to requests in whole beyond it, which nobody else wants
    auto rank = [](const XWaitingConnection& w) { return w.ready ? 0 : w.heard ? 1 : 2; };
    for (int r = 0; r < 3 && !TableFull(); ++r)
        for (auto it = m_waiting.begin(); it != m_waiting.end() && !TableFull();)
            it = rank(*it) == r && !it->beyondBound && !BeyondCap(it->address) ? Leave(it, true, 0) : std::next(it);
    for (auto it = m_waiting.begin(); it != m_waiting.end() && !TableFull();)
        it = it->ready && !it->beyondBound ? Leave(it, true, 0) : std::next(it);
    // a request in whole takes a place that gives way to it, in the order they came, whatever
    // its address holds; what gives way to one gives way to any, so once none does the rest wait
    // too. One of an address at its cap takes only an idle place: no request of its address's
    // is cut for it, nor of another's; so when it finds none, those behind it may still.
    bool unplaced = false; // a request in whole that found no place
    bool noneFree = false; // and one that any could have had
    for (auto it = m_waiting.begin(); it != m_waiting.end() && !noneFree;) {
        if (it->beyondBound) {
            unplaced = unplaced || it->heard;
            ++it;
            continue;
        }
        const bool atCap = BeyondCap(it->address);
        if (it->ready &&
            (!TableFull() || TakePlace({atCap ? XClaim::AtCap : XClaim::InWhole, it->address, now - it->since}))) {
            it = Leave(it, true, 0);
            continue;
        }
        unplaced = unplaced || it->ready;
        noneFree = it->ready && !atCap;
        ++it;
    }
    long long wait = std::min(1000LL, parting);
    bool wanted = false;
    if (!m_waiting.empty())
        wait = std::min(wait, std::max(0LL, m_waiting.front().since + deadline - now));
    for (XWaitingConnection& w : m_waiting) {
        wanted = wanted || w.heard;
        if (!w.lookAgain)
            continue;
        if (w.lookAgain <= now) {
            w.lookAgain = 0;
            Watch(w.socket, EPOLL_CTL_MOD);
        } else {
            wait = std::min(wait, w.lookAgain - now);
        }
    }
    SetPlacesWanted(wanted);
    // a request in whole waits: a place may stall soon (one that goes idle or frees wakes the
    // listener at once; an answer its client finishes taking does not)
    return unplaced ? std::min(wait, 50LL) : wait;
}

void XConnectionTable::Look(int socket)
{
    const auto found = m_waiterOf.find(socket);
    if (found == m_waiterOf.end()) {
        Parted(socket);
        return;
    }
    XWaitingConnection& w = *found->second;
    const ssize_t got = recv(socket, m_seen.data(), m_seen.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        Leave(found->second, false, 0);
        return;
    }
    if (got < 0) {
        Watch(w.socket, EPOLL_CTL_MOD);
        return;
    }
    const long long now = SteadyMs();
    // more of its request came: it is not silent
    if (static_cast<size_t>(got) > w.seen) {
        w.heard = true;
        w.seen = static_cast<size_t>(got);
        w.progress = now;
    }
    if (w.beyondBound) {
        Census();
        if (!SettleAtBound(found->second))
            return;
    }
    if (!w.ready && memmem(m_seen.data(), static_cast<size_t>(got), "\r\n\r\n", 4)) {
        w.ready = true;
        w.progress = now;
    }
    if (w.ready)
        return;
    // as much as a head may be and no end of one: it is refused as its thread would refuse it
    if (got >= static_cast<ssize_t>(m_seen.size())) {
        Leave(found->second, false, 431);
        return;
    }
    w.lookEvery = w.lookEvery ? std::min(2 * w.lookEvery, 16 * kLookAgainMs) : kLookAgainMs;
    w.lookAgain = now + w.lookEvery;
}

long long XConnectionTable::Admit(int socket, in_addr_t address)
{
    Reap();
    Census();
    // An address is judged by the requests it has on their way: its connections in the table
    // that are not idle or whose answer its client has not taken, and those waiting. One at its
    // cap waits without a thread for a free place nobody below the cap wants, or for an idle one
    // once its request is whole. One at its bound takes the place of its address's connection
    // silent longest, closed without a word (a browser's spare: a connection that has sent
    // nothing is no request), else of its address's slowest reader below the least rate; when
    // neither is there it waits to be answered 503 once it sends something, and is closed
    // without a word if it never does. Kept-alive connections between
    // requests count for nothing: a classroom whose browsers keep two or three open each is
    // served while the table has room. One that may not wait either is turned away, 503 only
    // when it has sent something.
    int active = Active(address);
    if (active >= Bound(address) && MakeRoomWithin(address))
        active = Active(address);
    const bool beyondBound = active >= Bound(address);
    const bool atCap = active >= Cap(address);
    if (atCap || (TableFull() && !TakePlace({XClaim::Newcomer, address}))) {
        if (Wait(socket, address, atCap, beyondBound))
            return 0;
        Part(socket, address);
        return atCap || CutLately(address) ? 0 : UntilRoomToWait();
    }
    if (!Start(socket, address)) {
        Part(socket, address);
        return 0;
    }
    ++m_perAddress[address];
    return 0;
}

// A newcomer accepted a moment before its request came is no connection that sent nothing: once
// its request is there within PartingMs it is judged again as a newcomer with its request (it may
// take a silent one's place, wait, or be answered 503); closed without a word when none came. A
// few wait so at a time, within the files the waiting room leaves; beyond, one is turned away
// at once.
void XConnectionTable::Part(int socket, in_addr_t address)
{
    const size_t most = static_cast<size_t>(std::max(1, m_queueRoom / 8));
    if (BytesWaiting(socket) || m_parting.size() >= most || !Watch(socket, EPOLL_CTL_ADD)) {
        TurnAwayIfAsked(socket);
        return;
    }
    m_parting.push_back({socket, address, SteadyMs()});
}

// Judges again the parting connections whose request came, and closes those that waited
// PartingMs (or went away); how long until the next one has waited that long.
long long XConnectionTable::Parted(int socket)
{
    const long long now = SteadyMs();
    long long next = LLONG_MAX;
    std::vector<XParting> due;
    std::erase_if(m_parting, [&](const XParting& p) {
        if (p.socket != socket && now - p.since < PartingMs() && !BytesWaiting(p.socket)) {
            next = std::min(next, p.since + PartingMs() - now);
            return false;
        }
        epoll_ctl(m_events, EPOLL_CTL_DEL, p.socket, nullptr);
        due.push_back(p);
        return true;
    });
    for (const XParting& p : due) {
        if (BytesWaiting(p.socket))
            Admit(p.socket, p.address); // (with its request there it is not parted again)
        else
            close(p.socket);
    }
    return next;
}

bool XConnectionTable::RoomToWait() const { return static_cast<int>(m_waiting.size()) < m_queueRoom; }

// The waiting room is full and none in it gives way to a newcomer: until one has shown nothing
// for kNewcomerGraceMs, or a moment while they are all requests in whole (places free soon).
long long XConnectionTable::UntilRoomToWait() const
{
    if (RoomToWait())
        return 0;
    long long quiet = LLONG_MAX; // since when the one quiet longest has shown nothing more
    for (const XWaitingConnection& w : m_waiting)
        if (!w.ready)
            quiet = std::min(quiet, w.progress);
    const long long until = quiet == LLONG_MAX ? kLookAgainMs : quiet + kNewcomerGraceMs - SteadyMs();
    return std::clamp(until, kLeastDeafMs, kNewcomerGraceMs);
}

// A newcomer may displace a waiting one that has sent nothing since a moment, one whose request
// stopped coming for kNewcomerGraceMs, or a crowd's request (of an address cut lately or holding
// more than one) unless a place may soon free; while none of these is there, none accepted could
// wait. The listener then
// leaves the newcomers in the system's queue until one of them may be, or until a place may
// free without a word to it: one whose client is found taking its answer too slowly, at the end
// of its window; with no window under way, for a moment, as after turning one away. Whoever it
// hears then has been in the queue that moment, its request with it: turned away, it is
// answered, not closed as one that sent nothing.
long long XConnectionTable::UntilAPlaceMayFree() const
{
    if (RoomToWait())
        return 0;
    const long long now = SteadyMs();
    long long judged = LLONG_MAX;
    for (const auto& c : m_connections)
        if (c->windowStart >= 0)
            judged = std::min(judged, c->windowStart + AnswerWindowMs(c->judged));
    long long until = LLONG_MAX; // when one of the waiting may be displaced
    for (const XWaitingConnection& w : m_waiting) {
        // (a crowd's request displaced is answered 503: while places may soon free, that would
        // only trade one refusal for another)
        if (judged == LLONG_MAX && (CutLately(w.address) || Holding(w.address) > 1))
            return 0;
        if (!w.heard && !BytesWaiting(w.socket)) {
            if (now - w.since >= kRequestFollowsMs)
                return 0;
            until = std::min(until, w.since + kRequestFollowsMs);
        } else if (!w.ready) {
            if (now - w.progress >= kNewcomerGraceMs)
                return 0;
            until = std::min(until, w.progress + kNewcomerGraceMs);
        }
    }
    until = std::min(until, judged == LLONG_MAX ? now + kLookAgainMs : judged);
    return std::clamp(until - now, kLeastDeafMs, static_cast<long long>(HeadDeadline().count()));
}

int XConnectionTable::Holding(in_addr_t address) const
{
    const auto count = m_perAddress.find(address);
    return count == m_perAddress.end() ? 0 : count->second;
}

int XConnectionTable::Active(in_addr_t address) const
{
    const auto served = m_served.find(address);
    const auto busy = m_busy.find(address);
    return Holding(address) - (served == m_served.end() ? 0 : served->second) +
           (busy == m_busy.end() ? 0 : busy->second);
}

// 127.0.0.1 and those of no IPv4 address are one address of the table's size: a proxy in front
// of the service brings every phone from there.
int XConnectionTable::Cap(in_addr_t address) const
{
    return CountedAddress(address) ? kMaxConnectionsPerAddress : m_tableRoom;
}

// How many requests an address may have on their way in all, in the table and waiting: a
// classroom behind one router whose phones all ask at once is served, and whatever one address
// sends, half the table is left to the others. The proxy's address holds the whole table, and
// no more.
int XConnectionTable::Bound(in_addr_t address) const
{
    return CountedAddress(address) ? std::max(2 * Cap(address), m_tableRoom / 2) : Cap(address);
}

// Whether the address has its cap of requests on their way in the table: its waiting requests
// then have only places nobody below the cap wants, or idle ones.
bool XConnectionTable::BeyondCap(in_addr_t address) const
{
    const auto count = m_busy.find(address);
    return count != m_busy.end() && count->second >= Cap(address);
}

// Which connections in the table are on a request, by address, as their stages stand now; one
// that goes idle meanwhile counts until the next look. An idle one whose answer its client has
// not taken counts too: a client that asks and never reads would otherwise hold the table with
// connections that count for nothing. Each look also measures how fast each client takes what
// it is owed.
void XConnectionTable::Census()
{
    m_busy.clear();
    const long long now = SteadyMs();
    int slow = 0;
    for (const auto& conn : m_connections) {
        const int stage = conn->watch.stage.load();
        conn->busy = Owes(*conn, stage, now) || stage != XConnWatch::Idle;
        if (conn->busy)
            ++m_busy[conn->address];
        slow += SlowReader(*conn, stage) ? 1 : 0;
    }
    SetSlowAnswerReaders(slow);
}

bool XConnectionTable::Owes(XConnection& c, int stage, long long now)
{
    // (a request on its way is judged by its own bytes; the answer before it, if any, once it
    // is answered)
    if (stage != XConnWatch::Idle && stage != XConnWatch::Answering)
        return false;
    // an idle one's answer all taken stays taken until it answers again (and its since moves)
    const long long since = c.watch.since.load();
    if (stage == XConnWatch::Idle && since == c.drained)
        return false;
    int owed = 0;
    if (ioctl(c.socket, SIOCOUTQ, &owed) != 0 || owed <= 0) {
        if (stage == XConnWatch::Idle)
            c.drained = since;
        c.owed = 0;
        c.windowStart = -1;
        c.judged = false;
        c.slow = false;
        return false;
    }
    c.owed = owed;
    const std::optional<unsigned long long> taken = BytesTaken(c.socket);
    if (!taken)
        return true; // (never judged slow)
    const long long span = now - c.windowStart;
    if (c.windowStart >= 0 && span < AnswerWindowMs(c.judged))
        return true;
    // a window is over: what it brought against what it was owed, at the least rate
    if (c.windowStart >= 0) {
        const long long brought = static_cast<long long>(*taken - c.takenAtStart);
        const long long due = std::min<long long>(c.owedAtStart, kMinAnswerBytesPerSecond * span / 1000);
        c.slow = brought < due;
        c.rate = brought * 1000 / span;
        c.judged = true;
    }
    c.windowStart = now;
    c.takenAtStart = *taken;
    c.owedAtStart = owed;
    return true;
}

bool XConnectionTable::MakeRoomWithin(in_addr_t address, bool* soon)
{
    return CloseSilentLongest(address, soon) || TakePlace({XClaim::AtBound, address});
}

// One that came at its address's bound is a request once it speaks: it waits as any other while
// its address is below the bound, or once its silent connections or slow readers gave way to it
// until it is;
// while its address is owed answers it waits on, as one of them may finish or be found too
// slowly taken, and while it has a connection silent since a moment, which may be a spare or a
// request on its way; else it is answered 503.
bool XConnectionTable::SettleAtBound(XWaiting::iterator it)
{
    const in_addr_t address = it->address;
    bool soon = false;
    // (the one whose place it takes may have been beyond the bound itself)
    while (Active(address) - 1 >= Bound(address) && MakeRoomWithin(address, &soon)) {
    }
    if (Active(address) - 1 < Bound(address)) {
        it->beyondBound = false;
        return true;
    }
    const bool owed = std::any_of(m_connections.begin(), m_connections.end(),
                                  [address](const auto& c) { return c->address == address && c->owed > 0; });
    if (owed || soon)
        return true;
    Leave(it, false, 503);
    return false;
}

bool XConnectionTable::CloseSilentLongest(in_addr_t address, bool* soon)
{
    std::vector<const void*> spoke; // bytes came meanwhile: passed over
    auto passed = [&spoke](const void* p) { return std::find(spoke.begin(), spoke.end(), p) != spoke.end(); };
    // one accepted a moment ago is a phone's whose request is still on its way as likely as a
    // spare: it is silent only once that moment is over
    const long long now = SteadyMs();
    auto silent = [now, soon](long long since) {
        const bool over = now - since >= kNewcomerGraceMs;
        if (!over && soon)
            *soon = true;
        return over;
    };
    for (;;) {
        auto waiter = m_waiting.end();
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
            if (it->address == address && !it->heard && !passed(&*it) && silent(it->since) &&
                (waiter == m_waiting.end() || it->since < waiter->since))
                waiter = it;
        auto served = m_connections.end();
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
            if ((*it)->address == address && (*it)->watch.stage.load() == XConnWatch::Fresh && !passed(it->get()) &&
                silent((*it)->watch.progress.load()) &&
                (served == m_connections.end() || (*it)->watch.progress.load() < (*served)->watch.progress.load()))
                served = it;
        if (served != m_connections.end() &&
            (waiter == m_waiting.end() || (*served)->watch.progress.load() < waiter->since)) {
            int fresh = XConnWatch::Fresh;
            if (BytesWaiting((*served)->socket) || !(*served)->watch.stage.compare_exchange_strong(fresh, XConnWatch::Taken)) {
                spoke.push_back(served->get());
                continue;
            }
            shutdown((*served)->socket, SHUT_RDWR);
            Remove(served);
            return true;
        }
        if (waiter == m_waiting.end())
            return false;
        if (BytesWaiting(waiter->socket)) {
            spoke.push_back(&*waiter);
            continue;
        }
        Leave(waiter, false, 0);
        return true;
    }
}

void XConnectionTable::Forget(in_addr_t address)
{
    const auto count = m_perAddress.find(address);
    if (count != m_perAddress.end() && --count->second <= 0)
        m_perAddress.erase(count);
}

void XConnectionTable::Reap()
{
    for (auto it = m_connections.begin(); it != m_connections.end();)
        it = (*it)->done ? Remove(it) : std::next(it);
    std::erase_if(m_leaving, [](const std::unique_ptr<XConnection>& c) {
        if (!c->done)
            return false;
        c->thread.join();
        close(c->socket);
        return true;
    });
}

XConnectionTable::XConnections::iterator XConnectionTable::Remove(XConnections::iterator it, bool leaving)
{
    const in_addr_t address = (*it)->address;
    const bool wasBusy = (*it)->busy;
    if (leaving && !(*it)->done) {
        m_leaving.push_back(std::move(*it));
    } else {
        (*it)->thread.join();
        close((*it)->socket);
    }
    Forget(address);
    const auto served = m_served.find(address);
    if (served != m_served.end() && --served->second <= 0)
        m_served.erase(served);
    const auto busy = m_busy.find(address);
    if (wasBusy && busy != m_busy.end() && --busy->second <= 0)
        m_busy.erase(busy);
    return m_connections.erase(it);
}

// Those whose clients take their answers below the least rate first, the slowest first: such a
// client holds a place others want for nothing. Then idle ones, the longest idle first, whatever
// their address holds: a phone's kept-alive connection costs it a new one at most, and the one
// idle longest is the least likely to carry its next request; then those silent since their
// accept, the longest first; then heads stalled, the longest first. None while its request
// comes on or is answered at the pace its client takes it.
std::optional<std::tuple<int, long long>> XConnectionTable::Precedence(const XConnection& c, int stage,
                                                                       const XClaim& claim, long long now) const
{
    if (SlowReader(c, stage))
        return std::tuple{-1, c.rate};
    if (claim.kind == XClaim::AtBound)
        return std::nullopt;
    if (stage == XConnWatch::Idle) {
        // one just answered is the likeliest to carry its client's next request at once: it
        // gives way to another only once it has been idle a while
        const long long since = c.watch.since.load();
        const long long idle = now - since;
        if (idle < kNextRequestMs || (idle < kJustAnsweredMs && claim.waited < kNewcomerGraceMs))
            return std::nullopt;
        return std::tuple{0, since};
    }
    if (claim.kind == XClaim::AtCap || (stage != XConnWatch::Fresh && stage != XConnWatch::Unanswered))
        return std::nullopt;
    const long long shown = c.watch.progress.load();
    if (shown == XConnWatch::kPacedElsewhere)
        return std::nullopt;
    const bool inWhole = claim.kind == XClaim::InWhole;
    if (stage == XConnWatch::Fresh) {
        // a newcomer that has sent nothing itself takes the place only of a spare one: of an
        // address holding more than one, so a phone's own connection on a slow link stays
        const bool spare = Holding(c.address) > 1 && now - shown >= kNewcomerGraceMs;
        if (!spare && !(inWhole && now - shown >= StallGraceMs()))
            return std::nullopt;
        return std::tuple{1, shown};
    }
    // a head whose bytes stopped for the grace, or that is not whole a third of the head deadline
    // after its first byte, however its bytes come (one dribbled a byte at a time); a form nobody
    // signed in sends whose body has not begun the grace after its head's end
    if (!inWhole || (now - shown < StallGraceMs() && now - c.watch.since.load() < BodyWindowMs()))
        return std::nullopt;
    return std::tuple{2, shown};
}

// Closes the connection whose place goes to the claim first; false when none may go.
bool XConnectionTable::TakePlace(const XClaim& claim)
{
    std::vector<const XConnection*> onTheirWay; // bytes came meanwhile: passed over
    for (;;) {
        const long long now = SteadyMs();
        auto chosen = m_connections.end();
        int chosenStage = XConnWatch::Taken;
        std::tuple<int, long long> best{};
        bool idleOrSilent = false; // given way to or not yet
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            const int stage = (*it)->watch.stage.load();
            idleOrSilent = idleOrSilent || stage == XConnWatch::Idle || stage == XConnWatch::Fresh;
            const auto precedence = Precedence(**it, stage, claim, now);
            if (!precedence || (chosen != m_connections.end() && !(*precedence < best)) ||
                std::find(onTheirWay.begin(), onTheirWay.end(), it->get()) != onTheirWay.end())
                continue;
            chosen = it;
            chosenStage = stage;
            best = *precedence;
        }
        // a head's pause costs its place only when nothing idle or silent is left, nor soon will be
        if (chosen == m_connections.end() || (std::get<0>(best) == 2 && idleOrSilent))
            return false;
        // (a slow reader's next request, sent ahead, is no request on its way: it could not be
        // answered faster than the client takes the answers before it)
        const bool slow = std::get<0>(best) < 0;
        if (chosenStage == XConnWatch::Idle && !slow && AnswerGoingOut((*chosen)->socket)) {
            // not idle yet: its answer ends now at the earliest, and what the client holds of it
            // unread, up to its buffer's worth, takes a moment more: it counts as answered then
            long long since = (*chosen)->watch.since.load();
            (*chosen)->watch.since.compare_exchange_strong(since, now + kJustAnsweredMs);
            onTheirWay.push_back(chosen->get());
            continue;
        }
        if (!slow && BytesWaiting((*chosen)->socket)) {
            onTheirWay.push_back(chosen->get());
            continue;
        }
        // lost when it moved on meanwhile: then look again
        int stage = chosenStage;
        if (!(*chosen)->watch.stage.compare_exchange_strong(stage, XConnWatch::Taken))
            continue;
        // (an answer being written fails at once)
        shutdown((*chosen)->socket, SHUT_RDWR);
        WakeUploadWaiters(); // when it waits for an upload's room
        // one whose place went to another address cannot take another's in turn when it comes
        // back to a full waiting room
        if ((*chosen)->address != claim.address)
            NoteCut((*chosen)->address);
        Remove(chosen, chosenStage == XConnWatch::Answering);
        return true;
    }
}

// Serves the socket on a thread of its own; false when no thread could be had.
bool XConnectionTable::Start(int socket, in_addr_t address)
{
    auto conn = std::make_unique<XConnection>();
    conn->socket = socket;
    conn->address = address;
    conn->watch.since = SteadyMs();
    conn->watch.progress = conn->watch.since.load();
    XConnection* raw = conn.get();
    try {
        conn->thread = std::thread([raw] {
            HttpConnThread(raw->socket, XConnKind::Local, &raw->watch);
            // the peer learns at once; the listener closes the socket when it next reaps
            shutdown(raw->socket, SHUT_RDWR);
            raw->done = true;
            PlaceMayBeFree();
        });
    } catch (const std::system_error&) {
        return false;
    }
    m_connections.push_back(std::move(conn));
    ++m_served[address];
    ++m_busy[address];
    return true;
}

// Puts the socket among the waiting ones. When they are as many as may wait, it takes the place
// of the one that has been silent longest, if that is kNewcomerGraceMs (so that a phone's
// request on its way is not cut for a newcomer), else of a crowd's request in whole; never when
// its address holds its cap. An address cut for another lately comes back with its request or
// not at all: then it takes only a place of one that has sent nothing (so a crowd whose cut
// connections come back at once cannot cut the rest in turn, and a phone whose silent spare gave
// way is still served). False when it may not wait.
bool XConnectionTable::Wait(int socket, in_addr_t address, bool beyondCap, bool beyondBound)
{
    const long long now = SteadyMs();
    if (static_cast<int>(m_waiting.size()) >= m_queueRoom) {
        const bool cutLately = CutLately(address);
        if (beyondCap || (cutLately && !BytesWaiting(socket)))
            return false;
        auto chosen = m_waiting.end();
        for (auto it = m_waiting.begin(); it != m_waiting.end() && !cutLately; ++it)
            if (!it->ready && (chosen == m_waiting.end() || it->progress < chosen->progress))
                chosen = it;
        if (chosen != m_waiting.end() && now - chosen->progress < kNewcomerGraceMs)
            chosen = m_waiting.end();
        // a newcomer that has sent something is a request: it takes the place of the one that
        // has sent nothing, waiting longest, however new (a connection silent since its accept
        // is no request, and one on a weak link sends its request in a moment anyway)
        if (chosen == m_waiting.end() && BytesWaiting(socket))
            for (auto it = m_waiting.begin(); it != m_waiting.end() && chosen == m_waiting.end(); ++it)
                if (!it->heard && now - it->since >= kRequestFollowsMs && !BytesWaiting(it->socket))
                    chosen = it;
        // a room full of requests in whole: the first of a crowd's, one of an address cut for
        // another lately (come back at once) or of an address holding more than the newcomer's
        // would, answered 503
        const int holding = Holding(address);
        for (auto it = m_waiting.begin(); it != m_waiting.end() && chosen == m_waiting.end() && !cutLately; ++it)
            if (it->ready && (CutLately(it->address) || Holding(it->address) > holding + 1))
                chosen = it;
        if (chosen == m_waiting.end())
            return false;
        NoteCut(chosen->address);
        Leave(chosen, false, chosen->heard ? 503 : 0);
    }
    XWaitingConnection waiting{socket, address, now, now};
    waiting.beyondCap = beyondCap;
    waiting.beyondBound = beyondBound;
    const auto it = m_waiting.insert(m_waiting.end(), waiting);
    if (!Watch(socket, EPOLL_CTL_ADD)) {
        m_waiting.erase(it);
        return false;
    }
    m_waiterOf[socket] = it;
    ++m_perAddress[address];
    return true;
}

// Tells the listener once when bytes are there (they stay for the thread that will read
// them); it is told again only once it asks again.
bool XConnectionTable::Watch(int socket, int how)
{
    epoll_event watch{};
    watch.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    watch.data.fd = socket;
    return epoll_ctl(m_events, how, socket, &watch) == 0;
}

XConnectionTable::XWaiting::iterator XConnectionTable::Leave(XWaiting::iterator it, bool serve, int status)
{
    epoll_ctl(m_events, EPOLL_CTL_DEL, it->socket, nullptr);
    m_waiterOf.erase(it->socket);
    if (serve && Start(it->socket, it->address))
        return m_waiting.erase(it);
    if (serve)
        TurnAwayIfAsked(it->socket); // no thread: 503 only when it has sent something
    else if (status)
        TurnAway(it->socket, status);
    else
        close(it->socket);
    Forget(it->address);
    return m_waiting.erase(it);
}

void XConnectionTable::NoteCut(in_addr_t address)
{
    if (!CountedAddress(address))
        return;
    const long long now = SteadyMs();
    if (m_cutAt.size() >= kRememberedCuts)
        std::erase_if(m_cutAt, [&](const auto& cut) { return now - cut.second >= HeadDeadline().count(); });
    if (m_cutAt.size() < kRememberedCuts)
        m_cutAt[address] = now;
}

bool XConnectionTable::CutLately(in_addr_t address) const
{
    const auto cut = m_cutAt.find(address);
    return cut != m_cutAt.end() && SteadyMs() - cut->second < HeadDeadline().count();
}

} // namespace xInternet
