#pragma once

#include "HttpParse.h"
#include "XService.h"

#include <QtCore/QString>

#include <atomic>
#include <limits>
#include <vector>

class CXItem;
class XEvent;

namespace xInternet {

class CHttpRequest;

// (Re)starts the web service: stops a running one completely first, then starts the
// service thread, which reloads the stored sessions, listens on the first free port from
// 8080 to 9001 and serves until StopWebService.
void StartWebService();
// Stops the service and joins every one of its threads; the connections are shut down, so
// this returns within moments. Safe when nothing runs.
void StopWebService();
// Whether the service thread runs.
bool IsWebServiceRunning();

// Where a connection comes from. Only relay connections carry the relay's control lines
// and its client-address header; on a connection from the network they are ordinary text.
enum class XConnKind { Local, Relay };

// What the listener sees of one of its connections, so that it can make room for a new one.
// A connection is Fresh from its accept until the first byte of its first request, Unanswered
// while a request is not yet in whole (a head on its way, a body waiting for room or coming
// in), Answering while its request is answered, and Idle while it waits for its next request
// after an answer. The listener closes only a Fresh, an Unanswered or an Idle one, or an
// Answering one whose client takes its answer below the least rate, by turning it Taken (and
// shutting its socket down, so a send under way fails); every move, the connection's own and
// the listener's, is a compare-and-swap from the stage its mover saw, so neither side misses
// the other's.
struct XConnWatch
{
    enum Stage : int { Fresh, Unanswered, Answering, Idle, Taken };
    std::atomic<int> stage{Fresh};
    // steady milliseconds: since when it is idle (its answer went out), fresh (it was accepted)
    // or unanswered (its request's first byte came)
    std::atomic<long long> since{0};
    // steady milliseconds: the last sign of a request on its way while it is Fresh or
    // Unanswered: its accept, the last bytes of a head, a head's end; kPacedElsewhere while a
    // body comes (XConnReader::ReadBody paces it): a signed-in user's from its head's end, an
    // upload's while it waits for or holds the upload room, one nobody signed in sends from its
    // first bytes.
    std::atomic<long long> progress{0};
    static constexpr long long kPacedElsewhere = std::numeric_limits<long long>::max() / 4;
};

// Serves the requests of one connected socket until the peer closes it, it stays silent too
// long, it breaks the protocol, asks to close after an answer, or the service stops. The
// socket stays open; its owner closes it. The relay pool runs relay sockets through this
// too. `watch`, when given, is kept current for the listener. ToldToClose when the relay's
// close line ended it (the relay wants one connection fewer), else Ended.
enum class XConnEnd { Ended, ToldToClose };
XConnEnd HttpConnThread(int socket, XConnKind kind, XConnWatch* watch = nullptr);

// Connection threads serving at the moment (relay ones included).
int LiveWebConnections();
// Connections of the listener whose clients took what they were owed below the least rate
// (kMinAnswerBytesPerSecond) over the last window, at its last look: the first to give their
// places while places are wanted.
int SlowAnswerReaders();

// Answers a parsed request: the route of its path (compared without regard to case), else
// the web resources.
void DispatchRequest(CHttpRequest& request);

// What a route does with a request, which decides the methods it takes.
enum class XRouteKind {
    Read,   // shows or sends something and changes nothing: any GET or POST
    Change, // changes something: a same-origin POST only (CHttpRequest::AcceptStateChange)
    Form,   // a GET shows a form and a same-origin POST stores it; a GET carrying what a store
            // takes (the form's fields, save, bind) is refused with 405, so a link cannot fill it in
};

// Whether the user a request's session has signed in may send this upload a body larger
// than a form, judged from the parameters of the request line before the body is read.
using XMayUpload = bool (*)(const CXItem& user, const XParamMap& query);

// A route of the web service: a member of the request that answers it, and what the
// service needs to know of it before the handler runs.
struct XRoute
{
    const char* path;
    void (CHttpRequest::*handler)();
    XRouteKind kind = XRouteKind::Read;
    // It answers only after another server answered (an SMS, a WeChat message, the updater's
    // download): it takes no page turn, which it would hold for seconds.
    bool waitsOnPeer = false;
    // An upload: its body is its bytes, never read as a form, and it may be up to maxBody for
    // those mayUpload lets; everybody else, and every other route, gets kMaxFormBodyBytes.
    XMayUpload mayUpload = nullptr;
    qint64 maxBody = kMaxFormBodyBytes;
};

// Every route of the web client, the areas' tables one after another (WebRoutes.h).
const std::vector<XRoute>& AllRoutes();
// The route of a path (compared without regard to case); null for the web files.
const XRoute* FindRoute(const QString& path);

// The largest body a request may send: the route's upload cap for a POST whose signed-in
// `user` (null: nobody) its route lets upload, else kMaxFormBodyBytes.
qint64 MaxBodyBytes(const XRequestHead& head, const CXItem* user);

// What all requests together may hold of upload bodies at once (bodies above the form cap;
// forms are bounded by the connections themselves). A request whose body does not fit waits
// for room while its client sends, and is answered 503 when none comes by its read deadline.
constexpr qint64 kUploadBodyBudget = 64 * 1024 * 1024;
// Each party of an upload (its session, its signed-in identity, its address) may hold this
// part of the room, beyond its first body, which it may always have; and have this many
// bodies waiting for room, a further one being answered 503 at once. So one phone that
// announces many uploads and sends nothing holds one body and a few places in the queue, and
// everybody else's uploads pass those it has waiting.
constexpr int kUploadRoomShares = 4;
constexpr int kUploadsWaitingPerParty = 4;
// Upload bytes held at the moment.
qint64 UploadBytesHeld();

// What form bodies may be parsed at once, by their bytes: a parse takes about ten times its
// body while it runs, so 256 bodies of the form cap at once took over half a gigabyte. Four
// bodies of the form cap; a body that does not fit waits until parses end.
constexpr qint64 kFormParseBudget = 4 * kMaxFormBodyBytes;
// Form body bytes being parsed, and requests waiting to parse theirs.
qint64 FormBytesParsing();
int FormParsesWaiting();
// Runs in each form body's parse, its room taken: tests hold parses there.
XHook<void()>& FormParseProbe();
// Runs in each give-back of the heap's free memory to the system: tests watch or hold it there.
XHook<void()>& HeapGiveBackProbe();

// Concurrent connections the listener serves, each on a thread of its own. Beyond them a new
// connection takes a place that gives way (an idle one, or one that has shown nothing of a
// request for a while), or waits for one without a thread; a request on its way keeps its
// place. XConnectionTable.h has the rules.
constexpr int kMaxConnections = 256;
// Of those, with the ones waiting for a place, from one address of the network (127.0.0.1,
// this computer, holds the whole table), so that one client cannot take the room every other
// phone needs. A new connection from a full address takes the place of that address's longest
// idle one, or is answered 503.
constexpr int kMaxConnectionsPerAddress = 32;

// The more-relay event: a relay head asking for another connection sets it, the relay pool
// waits on it.
XEvent& MoreRelayEvent();

// Seams of the WeChat side. The verifier tells whether a "wx_" session id carries a valid
// MAC; without one no "wx_" id is trusted, so none creates or reaches a session. The OAuth
// route answers "wxauth" for requests from the Internet while a token exists.
XHook<bool(const QString& sessionId)>& WxSessionVerifier();
XHook<void(CHttpRequest& request)>& WxAuthRoute();

// The relay side of the service thread: runs the relay pool (RunRelayPool, Relay.h, which
// the program installs) until the stop event is set. Without it the service thread only
// waits for the stop.
XHook<void()>& RelayPoolLoop();

// The first usable IPv4 address of this computer: an interface that is up, not loopback and
// not 0.x; empty when there is none. (The host name maps to 127.0.1.1 on Debian, so the
// interfaces are asked, not the name.)
QString GetLocalIpv4();
// The first IPv4 address of a host name whose dotted form begins neither with "127" nor with
// "0."; empty when there is none or the name does not resolve.
QString GetHostIpv4(const QString& host);
// Whether a dotted IPv4 address may name this computer to others (not 127.x or 0.x).
bool IsUsableIpv4(const QString& dotted);

// Ports the listener tries (8080-9001); tests move them. 0 to 0: whichever free port the system
// picks, which the service's state reports once it listens.
void SetWebPortRange(int first, int last);
// How long a head may take, and a new connection may stay silent (kHeadDeadlineMs); tests
// shorten it, and the times of a body's read that follow from it with it (HttpParse.h). And
// the least rate of a body (kMinBodyBytesPerSecond), the room of upload bodies
// (kUploadBodyBudget; 0: that again), and how many requests wait for that room.
void SetWebHeadDeadline(int ms);
void SetWebMinBodyRate(int bytesPerSecond);
void SetUploadBodyBudget(qint64 bytes);
int UploadsWaiting();

} // namespace xInternet
