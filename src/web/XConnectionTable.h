#pragma once

#include "WebService.h"

#include <netinet/in.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace xInternet {

// The listener's connections: those served, each on a thread of its own, and those accepted
// while no place could be had, which wait for one without a thread. The listener thread alone
// uses it; a connection's thread tells it of its stage through the connection's XConnWatch.
//
// A request on its way keeps its place: its head coming, its body coming at its pace, its
// answer being written and taken at its client's pace. Only these give a place to another, the
// oldest first as the table fills (the tests that guard each rule, in
// tests/web/TestWebService.cpp, after the dash):
// - first of all, one whose client took what it was owed of its answers (the bytes the system
//   holds for it, unsent or unacknowledged) below kMinAnswerBytesPerSecond over the last
//   window, its answer being written or not, the slowest first, to whoever wants the place,
//   a newcomer of its own address at its bound too: a client that reads a trickle or nothing
//   holds a place for no one. An answer's first window is a tenth of the head deadline, as long
//   as a connection may stay silent, and the next ones a third (a body window): a table held by
//   such clients is found out within seconds, and a phone on weak Wi-Fi, which takes a few
//   kilobytes a second, keeps its place through a longer pause once it has shown it reads
//   (SlowReadersGiveWay/*, AnAddressThatReadsNothingHoldsNoMoreThanHalfTheTable);
// - an idle connection, kept alive between requests, once it has been idle kJustAnsweredMs (one
//   just answered is the likeliest to carry its client's next request), or kNextRequestMs for a
//   request in whole that has waited kNewcomerGraceMs (so clients that ask again and again cannot
//   hold the table), idle from when its answer went out: the longest idle goes first, whatever
//   its address holds, and to a request in whole whatever its own address holds
//   (AFullTableClosesTheLongestIdleConnectionForANewOne,
//   AFullTableMakesRoomForAnAddressBelowItsShare,
//   ARouterAtItsCapTakesAnotherAddresssIdlePlaceInAFullTable, CrowdsAndNewcomers/*);
// - a connection silent since its accept for kNewcomerGraceMs, of an address holding more than
//   one: a phone's own connection on a slow link is not cut for a newcomer that has sent
//   nothing either (APhonesSecondConnectionIsNotCutTheMomentItOpens,
//   ACrowdOfSingleConnectionsCannotCutAPhoneWhoseRequestComesLater);
// - to a waiting request in whole of an address below its cap, also anybody's silent since its
//   accept for a tenth of the head deadline; and, only while no connection is idle or silent,
//   anybody's head whose bytes stopped for that long or that is not whole a third of the head
//   deadline after its first byte (one dribbled a byte at a time), and the head of a form nobody
//   signed in sends whose body has not begun that long after it
//   (AWaitingRequestTakesAStalledPlaceNeverOneStillComing,
//   CrowdsAndNewcomers/HeadsWhoseBodyNeverBeginsGiveWay). A weak link's pause therefore costs a
//   request its place only while the table is full of requests on their way.
// A connection with bytes waiting to be read is never taken, a slow reader's excepted: its
// request is on its way; nor an idle one whose answer the client is still taking at
// the least rate (ASlowReaderKeepsItsConnectionWhileItsAnswerGoesOut,
// APhoneAskingAgainAtOnceKeepsItsConnectionForItsNextRequest, SlowReadersGiveWay/*).
// Once a body has begun the listener never takes it: XConnReader::ReadBody paces it, and a body
// that stops or falls behind while others wait for a place or for the upload room (a form
// nobody signed in sends, a sign-in's few bytes: not whole within a body window) is answered
// 408 (CrowdsAndNewcomers/FormsBelowThePaceGiveWayAnswered, .../SignedInFormsBelowThePace-
// GiveWayAnswered, .../LargeFormsNobodySignedInSendsGiveWayAnswered).
// What an address holds is counted as its requests on their way: its connections in the table
// that are not idle (silent, a head coming, a body, an answer being written) or whose answer its
// client has not taken all of, and those waiting; a kept-alive connection between requests
// counts for nothing (AClassroomsKeptAliveConnectionsDoNotCountAgainstItsRouter), and one that
// asks and never reads counts as long as it holds its place
// (AnAddressThatReadsNothingHoldsNoMoreThanHalfTheTable). Beyond the rules above:
// - a newcomer whose address has its cap of requests on their way (kMaxConnectionsPerAddress;
//   the whole table for 127.0.0.1) waits without a thread, whatever it sends and however late
//   it begins. At its address's bound (half the table, or twice its cap if that is more; the
//   whole table for 127.0.0.1) it takes the place of its address's connection silent longest,
//   in the table or waiting, of those silent since their accept for kNewcomerGraceMs, closed
//   without a word: a connection that has sent nothing is no request, and a browser keeps one
//   as a spare, while one accepted a moment ago may be a phone's whose request is on its way;
//   else of its address's slowest reader, as above. Only when neither is there does it wait to
//   be answered 503 once it sends something (and closed without a word if it never does, or
//   when another of its address comes); while its address is owed answers, which may finish or
//   be found too slowly taken, or has a connection silent for less than that grace, its request
//   waits on for them, up to the head deadline (SlowReadersGiveWay/*,
//   APhoneBehindARouterAtItsBoundIsNotTakenForASpareBeforeItsRequestComes). So one address holds
//   no more than its cap of threads with silent connections, nor leaves the others less than
//   half the table, and its silent connections gain it nothing
//   (OneAddressCannotTakeEveryConnection, ConnectionsBeyondTheCapAreTurnedAway,
//   PhonesComingBackTakeThePlacesOfTheirRoutersSilentSpares,
//   AClassroomAtItsAddresssCapIsServedWhileTheTableHasRoom).
//   While its address has its cap on their way in the table, a waiting request takes, in whole,
//   a free place no request of an address below its cap waits for, or, while none is free, an
//   idle place as above, never one with a request on its way: a classroom behind one router is
//   served while there is room, whoever else waits is served first, and a full school's idle
//   connections give way to it (AFullTableClosesTheLongestIdleConnectionForANewOne,
//   ARouterAtItsCapTakesAnotherAddresssIdlePlaceInAFullTable);
// - any other newcomer that finds no place waits for one without a thread, however busy its
//   address (ABrowsersNextConnectionWaitsForAPlaceRatherThanBeTurnedAway, CrowdsAndNewcomers/*);
//   the listener peeks at what it sends, up to the head limit
//   (AWaitingHeadBeyondTheHeadLimitIsRefused), and a head in whole takes the first place that
//   frees or gives way: places that free go to requests in whole, then to those begun, then in
//   the order they came;
// - when as many wait as may, a newcomer whose address had no place taken for another within the
//   head deadline, nor has its cap on their way, takes the place of the waiting one silent
//   longest (nothing more of its request seen since), if that is kNewcomerGraceMs; else, when
//   its own request is there already, of the waiting one that has sent nothing, waiting
//   longest, however new but for a tenth of a second after its accept (its request may be a
//   packet behind) (AFullWaitingRoomMakesRoomForAPhoneButNotForTheOneItCut); else
//   of the first request in whole of an address cut lately or holding more than the newcomer's
//   would, answered 503 (AWaitingRoomFullOfACrowdsRequestsMakesRoomForAPhone): a crowd whose cut
//   connections come back at once cannot cut the rest in turn, nor keep the room to itself.
//   A newcomer that finds no place there either is turned away, and the listener leaves the
//   next ones in the system's queue, accepting none, until the room has room or a waiting one
//   has been silent kNewcomerGraceMs: they cost nothing there, and a phone on a weak link whose
//   request follows its connection by a moment is accepted with its request there, and takes
//   the place of a silent one rather than be turned away at once. While the waiting room is
//   full of requests none of these may displace (a crowd's, answered 503, not while a place may
//   soon free: that would trade one refusal for another), it accepts none either until a place
//   may free (an answer's window ends, when its client may be found too slow; else a tenth of a
//   second), rather than turn each away the moment it comes: a table held by slow readers
//   refuses no phone while they are being judged, and when no place freed after all the first
//   one in the system's queue, its request with it, is heard and turned away
//   (PhonesBeyondAFullWaitingRoomWaitWhileSlowReadersAreJudged,
//   APhoneTurnedAwayFromAFullWaitingRoomIsAnsweredThoughItsRequestFollowsItsConnection);
// - one that waits the head deadline is closed, answered 503 only when its request had begun;
// - an answer from the listener is followed by reading what the client sent, so the close
//   sends no reset that could overtake the answer;
// - the table and the waiting room shrink to the files the process may open, and a connection
//   that comes when none is free is turned away (ANewConnectionWithNoFileFreeIsTurnedAway).
// Whatever turns a connection away, 503 goes only to one that has sent something (bytes seen,
// or waiting to be read when it is turned away); one that has sent nothing is no request and
// is closed without an answer: a browser keeps a silent connection as a spare and would show a
// 503 found on it at a later page, whose request never reached the service. A newcomer turned
// away the moment it was accepted is given a moment first (a thirtieth of the head deadline):
// its request that comes then is judged again as a newcomer's, so a phone's request a packet
// behind its connection is served or answered, never met by a close
// (AFullWaitingRoomMakesRoomForAPhoneButNotForTheOneItCut).
class XConnectionTable
{
public:
    // `events`: the listener's epoll set, which watches the waiting connections.
    explicit XConnectionTable(int events);
    ~XConnectionTable();
    XConnectionTable(const XConnectionTable&) = delete;
    XConnectionTable& operator=(const XConnectionTable&) = delete;

    // A connection just accepted: served, made to wait, or turned away (answered 503 when it
    // has sent something, else closed without a word). How long the listener should leave the
    // next newcomers in the system's queue, when it found the waiting room full and none there
    // to give way to it: they cost nothing there, their requests come meanwhile, and one whose
    // request has come takes the place of a waiting one that has sent nothing. 0: accept on.
    long long Admit(int socket, in_addr_t address);
    // Whether a newcomer would find room among the waiting: the listener accepts again at once.
    bool RoomToWait() const;
    // How long no newcomer could be served or wait, whatever it sends: the waiting room is full
    // of requests in whole none may displace, and no place frees before an answer's window ends
    // and its client may be found too slow. The listener accepts nobody meanwhile, rather than
    // turn each away: the system keeps them at no cost, and a place that frees (or room among
    // the waiting) ends the wait at once. 0: one may.
    long long UntilAPlaceMayFree() const;
    // Looks at what a waiting connection has sent since, without taking it; closes it when it
    // went away.
    void Look(int socket);
    // Closes the connections whose threads have ended, closes waiting ones past the head
    // deadline and gives the others the places there are. How long the listener may wait for
    // anything else before it tends again.
    long long Tend();

private:
    struct XConnection
    {
        int socket = -1;
        in_addr_t address = 0; // the peer's, in network order; 0 when it is no IPv4 one
        std::thread thread;
        std::atomic<bool> done{false};
        bool busy = true; // on a request at the last census: counted against its address
        XConnWatch watch;
        // How its client takes its answers: the bytes the system still holds for it (unsent or
        // unacknowledged) at the last census; over the window under way, when it began (-1:
        // nothing owed), what the client had taken in all by then and what it was owed; whether
        // a window was judged since it was last owed nothing (the first is shorter); whether
        // the last whole window brought less than the least rate, and what it brought a second.
        // drained is the idle period (its watch's since) whose answer was found all taken.
        int owed = 0;
        long long windowStart = -1;
        bool judged = false;
        unsigned long long takenAtStart = 0;
        int owedAtStart = 0;
        bool slow = false;
        long long rate = 0;
        long long drained = -1;
    };
    struct XWaitingConnection
    {
        int socket = -1;
        in_addr_t address = 0;
        long long since = 0;    // steady milliseconds: when it was accepted
        long long progress = 0; // and when it last showed its request on its way
        bool heard = false;     // its request has begun
        bool ready = false;     // its head is in whole
        bool beyondCap = false; // it came while its address had its cap on their way
        // it came at its address's bound, none of its address's silent nor slow: refused once
        // it speaks, unless its address is owed answers that may finish or be found slow
        bool beyondBound = false;
        size_t seen = 0;         // bytes of its request seen so far
        long long lookAgain = 0; // when the listener looks at it again (0: when more comes)
        long long lookEvery = 0; // and how long it waits to look once more after that
    };
    // Who asks for a place, and so which places may go to it.
    struct XClaim
    {
        enum Kind {
            AtCap,    // a request in whole of an address at its cap: idle ones only
            Newcomer, // one that has sent nothing yet
            InWhole,  // a waiting request in whole
            AtBound,  // one of an address at its bound: that address's slow readers only
        };
        Kind kind;
        in_addr_t address;
        long long waited = 0; // how long it has waited for a place
    };
    using XConnections = std::list<std::unique_ptr<XConnection>>;
    using XWaiting = std::list<XWaitingConnection>;

    bool TableFull() const { return static_cast<int>(m_connections.size()) >= m_tableRoom; }
    int Holding(in_addr_t address) const;
    // Its requests on their way: its connections in the table not idle or owed an answer, and
    // those waiting.
    int Active(in_addr_t address) const;
    void Census();
    // Whether the connection's client has not taken all of what it was answered; measures how
    // fast it takes it, window by window.
    static bool Owes(XConnection& c, int stage, long long now);
    // Whether the connection's client took what it was owed below the least rate over the last
    // window, and is still owed: it gives its place first, its answer being written or not.
    static bool SlowReader(const XConnection& c, int stage)
    {
        return (stage == XConnWatch::Idle || stage == XConnWatch::Answering) && c.slow && c.owed > 0;
    }
    // Closes the address's connection silent longest, in the table or waiting, without a word,
    // of those silent since their accept for kNewcomerGraceMs; false when it has none. `soon`
    // is set when it has one silent for less.
    bool CloseSilentLongest(in_addr_t address, bool* soon = nullptr);
    // Makes room for a newcomer of an address at its bound: its connection silent longest
    // goes, else the one whose client takes its answer slowest below the least rate.
    bool MakeRoomWithin(in_addr_t address, bool* soon = nullptr);
    // Settles a waiting request of an address at its bound; false when it was answered 503.
    bool SettleAtBound(XWaiting::iterator it);
    int Cap(in_addr_t address) const;
    int Bound(in_addr_t address) const;
    bool BeyondCap(in_addr_t address) const;
    void Forget(in_addr_t address);
    void Reap();
    // Takes the connection out of the table. Its thread is awaited unless `leaving`: one that
    // was answering may still be finishing its route once its socket failed, and the listener
    // does not wait for that (Reap does, once it ends).
    XConnections::iterator Remove(XConnections::iterator it, bool leaving = false);
    // How soon the connection's place would go to the claim, lower first; none when it may not.
    std::optional<std::tuple<int, long long>> Precedence(const XConnection& c, int stage, const XClaim& claim,
                                                         long long now) const;
    bool TakePlace(const XClaim& claim);
    bool Start(int socket, in_addr_t address);
    bool Wait(int socket, in_addr_t address, bool beyondCap, bool beyondBound = false);
    long long UntilRoomToWait() const;
    bool Watch(int socket, int how);
    // A newcomer to turn away: at once when its request is there, else judged again once it
    // comes, or closed without a word when a moment is over.
    void Part(int socket, in_addr_t address);
    long long Parted(int socket);
    // A waiting connection leaves: served, or closed, answered `status` first when not 0.
    XWaiting::iterator Leave(XWaiting::iterator it, bool serve, int status);
    void NoteCut(in_addr_t address);
    bool CutLately(in_addr_t address) const;

    const int m_events;
    int m_tableRoom = kMaxConnections;
    int m_queueRoom = kMaxConnections;
    XConnections m_connections;
    // taken while answering: their threads end on their own
    XConnections m_leaving;
    XWaiting m_waiting;                                     // in the order they came
    std::unordered_map<int, XWaiting::iterator> m_waiterOf; // by socket
    std::map<in_addr_t, int> m_perAddress;                  // served and waiting
    std::unordered_map<in_addr_t, int> m_served;            // served, by address
    std::unordered_map<in_addr_t, int> m_busy;              // served and not idle, by address
    std::unordered_map<in_addr_t, long long> m_cutAt;       // addresses cut for others, and when
    std::vector<char> m_seen;                               // what Look peeks into
    struct XParting
    {
        int socket;
        in_addr_t address;
        long long since;
    };
    std::vector<XParting> m_parting; // turned away before their requests came (Part)
};

} // namespace xInternet
