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
// after an answer. The listener closes only a Fresh, an Unanswered or an Idle one, by turning
// it Taken; every move, the connection's own and the listener's, is a compare-and-swap from
// the stage its mover saw, so neither side misses the other's.
struct XConnWatch
{
    enum Stage : int { Fresh, Unanswered, Answering, Idle, Taken };
    std::atomic<int> stage{Fresh};
    // steady milliseconds: since when it is idle (its last request came in), or fresh or
    // unanswered (it was accepted, or its next request's first byte came)
    std::atomic<long long> since{0};
    // steady milliseconds: the last sign of a request on its way while it is Fresh or
    // Unanswered: its accept, a request's first byte, a head's end (a head comes whole in one
    // go). While a body comes: kPacedElsewhere when a signed-in user sends it, or it is an
    // upload that waits for or holds the upload room (ReadBody paces it within its deadline,
    // and few fit in the room); kGivesWay when nobody signed in sends it.
    std::atomic<long long> progress{0};
    static constexpr long long kPacedElsewhere = std::numeric_limits<long long>::max() / 4;
    static constexpr long long kGivesWay = 0;
};

// Serves the requests of one connected socket until the peer closes it, it stays silent too
// long, it breaks the protocol, asks to close after an answer, or the service stops. The
// socket stays open; its owner closes it. The relay pool runs relay sockets through this
// too. `watch`, when given, is kept current for the listener.
void HttpConnThread(int socket, XConnKind kind, XConnWatch* watch = nullptr);

// Connection threads serving at the moment (relay ones included).
int LiveWebConnections();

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

// Concurrent connections the listener serves. A further one takes the place of the one that
// has waited longest for its next request since its last answer (kept alive, it holds its
// thread for the idle limit). While the table is full, a new connection from an address that
// holds less than its share (the table divided among the addresses in it) takes the place of
// a connection of the address that holds the most: an idle one; else, when that address holds
// more than a browser opens (kBrowserConnections), the one not yet answered that has shown
// least of its request for longest; else, when it holds more than one, one that has sent
// nothing for two seconds; else anybody's idle one. So a phone's request on its way is never cut
// at a newcomer's accept. When none can go the newcomer waits for a place, without a
// thread, among at most kMaxConnections others: the first place that frees is given to one
// whose head is in whole, then to one whose request has begun, then to the one that came
// first; and one whose head is in whole takes the place of anybody's idle one, or of one
// whose request has stalled: a head not in whole a tenth of the head deadline after its
// first byte (or after its accept, when silent), or a body nobody signed in sends; a body a
// signed-in user sends, or an upload waiting for or holding its room, keeps its place. When as
// many wait as may, a newcomer takes the place of the waiting one that has shown least of a
// request for longest, if that is two seconds or more, unless its own address was cut for
// another lately. So addresses that each hold one silent connection, or one that sent a byte,
// cannot shut out a phone whose request comes a moment after it connects, a crowd whose cut
// connections come back at once cannot cut the rest in turn, and a phone's body that keeps
// coming keeps its place. One that waits the head deadline is closed (answered 503 when its
// request had begun). A new connection from an address holding its share or more takes the
// place of an idle one of its own or of an address holding more; when none can go, it waits
// as above if its address holds less than kBrowserConnections, else it is answered 503 and
// closed. The table and the waiting room shrink to the files the process may
// open, and a connection that comes when none is free is answered 503 and closed.
constexpr int kMaxConnections = 256;
// Of those, from one address of the network (127.0.0.1, this computer, is not counted), so
// that one client cannot take the room every other phone needs. A browser opens six at most.
// A new connection from a full address takes the place of that address's longest idle one.
constexpr int kMaxConnectionsPerAddress = 32;
// What one phone's browser opens at most: an address holding more is no single phone, and
// its requests on their way may be cut for a newcomer's.
constexpr int kBrowserConnections = 6;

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

// Ports the listener tries (8080-9001); tests move them.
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
