#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct XWorkState;

namespace xInternet {

// The turns to build pages in: a fixed number of requests (the web service asks for one per
// processor, and never fewer than two) read the database and build their answers at once, the
// others waiting in the order they came. Two hundred phones at once then cost a queue, not two
// hundred pages half built side by side. Each turn keeps its database connections (their
// statements prepared, their pages cached) and its statement texts, whichever thread builds its
// page:
// - a request that comes while no page is being built builds its own on its connection thread
//   (a phone alone then pays no hand-over: waking another thread and being woken again cost a
//   quarter of its page);
// - while pages are being built, each turn's own thread takes the requests that wait, one
//   after another without sleeping between them, until none is left.
class XPageTurns
{
public:
    explicit XPageTurns(int turns);
    XPageTurns(const XPageTurns&) = delete;
    XPageTurns& operator=(const XPageTurns&) = delete;
    // Ends the turns' threads (no job may be running: the callers hold the turns meanwhile).
    ~XPageTurns();

    // Runs the job when its turn comes and waits for it to end; false, with the job not run,
    // when the web service stops before its turn came.
    bool Run(const std::function<void()>& job);
    // Jobs waiting for their turn.
    int Waiting() const;

private:
    struct XJob
    {
        const std::function<void()>* job = nullptr;
        bool started = false;
        bool done = false;
        std::condition_variable finished;
    };
    struct XTurn
    {
        std::unique_ptr<XWorkState> state;
        bool busy = false;
        bool serving = false; // (its thread is asked to take the waiting jobs)
        std::condition_variable serve;
        std::thread thread;
    };

    void RunIn(XTurn& turn, const std::function<void()>& job);
    void Serve(XTurn& turn);
    // A turn whose job ended: its thread takes the waiting jobs, or it is free.
    void Release(XTurn& turn);

    mutable std::mutex m_lock;
    std::deque<XJob*> m_queue;
    std::vector<std::unique_ptr<XTurn>> m_turns;
    bool m_ending = false;
};

} // namespace xInternet
