#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace xInternet {

// The threads that build pages: a fixed number (one per processor) read the database and build
// the answers, taking the requests in the order they came; a connection thread hands its
// request over and waits. Two hundred phones at once then cost a queue, not two hundred pages
// half built side by side, each in a heap arena of its own thread that keeps the memory
// afterwards. Each of these threads keeps its database connection with its statements prepared.
class XPageTurns
{
public:
    explicit XPageTurns(int threads);
    XPageTurns(const XPageTurns&) = delete;
    XPageTurns& operator=(const XPageTurns&) = delete;
    // Ends the threads once the jobs they have run out.
    ~XPageTurns();

    // Runs the job on one of the threads when its turn comes and waits for it to end; false,
    // with the job not run, when the web service stops before its turn came.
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

    void Work();

    mutable std::mutex m_lock;
    std::condition_variable m_more;
    std::deque<XJob*> m_queue;
    bool m_ending = false;
    std::vector<std::thread> m_threads;
};

} // namespace xInternet
