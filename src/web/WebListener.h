#pragma once

// What the listener (WebListener.cpp, XConnectionTable.cpp) and the connection threads
// (WebService.cpp) share inside the web service.

#include <chrono>

namespace xInternet {

// How long a head may take, and a new connection may stay silent (SetWebHeadDeadline).
std::chrono::milliseconds HeadDeadline();
// The steady clock in milliseconds: the times the listener and the connections compare.
long long SteadyMs();
// Whether the service is stopping.
bool StopRequested();
// The stop signal the sockets are polled with: an eventfd that becomes readable, and stays so,
// when the service stops.
int StopSignal();
// Waits `ms`, or less when the service stops meanwhile.
void WaitForStop(int ms);

// Answers a refused request, saying that the connection ends with it; the caller closes it.
void Refuse(int socket, int status);
// Ends the sending side after the last answer and reads what the client sent meanwhile (a
// bounded amount, without waiting), so that the close that follows sends no reset that could
// overtake the answer.
void EndAnswered(int socket);
// Answers a connection the listener will not serve (503: it has no place for it) and closes
// it. What its client sent and the listener only peeked at is read first, or the close would
// answer it with a reset that can overtake the answer.
void TurnAway(int socket, int status = 503);
// Whether bytes of a request wait to be read on the socket (peeked, never waited for): its
// client has sent something.
bool BytesWaiting(int socket);
// Turns away a connection whose client has sent something; one that has sent nothing is no
// request and is closed without an answer: a browser keeps such a connection as a spare and
// would show a 503 written on it at a later page, whose request never reached the service.
void TurnAwayIfAsked(int socket);
// Lets requests that wait for an upload's room see at once that their connection was taken.
void WakeUploadWaiters();

// Accepts connections on the listening socket and serves each on a thread of its own, or
// makes it wait for a place (XConnectionTable), until the service stops.
void HttpListenThread(int listener);

// Whether a request that has begun waits for a place in the connection table. Meanwhile a
// body nobody signed in sends must keep its pace (XConnReader::ReadBody), and a connection
// that goes idle or ends tells the listener at once (PlaceMayBeFree).
bool PlacesWanted();
void SetPlacesWanted(bool wanted);
// Wakes the listener when places are wanted: a connection went idle or ended.
void PlaceMayBeFree();
// What the listener found at its last look (SlowAnswerReaders).
void SetSlowAnswerReaders(int count);

} // namespace xInternet
