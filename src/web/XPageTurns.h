#pragma once

#include "CXDBSession.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace xInternet {

// Turns to build a page: at most a fixed number of requests (one per processor) read the
// database and build their answers at a time; the others wait in the order they came. Two
// hundred phones at once then cost a queue, not two hundred pages half built side by side in
// memory. Each turn keeps its own database connection with its statements prepared, lent to
// the thread that has the turn.
class XPageTurns
{
public:
    explicit XPageTurns(int turns);
    XPageTurns(const XPageTurns&) = delete;
    XPageTurns& operator=(const XPageTurns&) = delete;

    // Waits for a turn, first come first served, and lends the turn's connection to the
    // calling thread; -1 when the web service stops meanwhile.
    int Enter();
    // Gives the turn (and its connection) to the longest waiting thread.
    void Leave(int turn);
    // Threads waiting for a turn.
    int Waiting() const;

private:
    struct XWaiter
    {
        int turn = -1;
        std::condition_variable wake;
    };

    mutable std::mutex m_lock;
    std::vector<int> m_free;
    std::deque<XWaiter*> m_waiting;
    std::vector<XParkedConnection> m_parked;
};

} // namespace xInternet
