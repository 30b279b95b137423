#include "XPageTurns.h"

#include "CHttpSession.h"
#include "XThread.h"
#include "XWorkState.h"

#include <algorithm>
#include <chrono>

namespace xInternet {

XPageTurns::XPageTurns(int turns)
{
    for (int i = 0; i < turns; ++i) {
        auto turn = std::make_unique<XTurn>();
        turn->state = std::make_unique<XWorkState>();
        XTurn* raw = turn.get();
        m_turns.push_back(std::move(turn));
        raw->thread = std::thread([this, raw] { Serve(*raw); });
    }
}

XPageTurns::~XPageTurns()
{
    {
        std::lock_guard lock(m_lock);
        m_ending = true;
        for (auto& turn : m_turns)
            turn->serve.notify_one();
    }
    for (auto& turn : m_turns)
        turn->thread.join();
}

void XPageTurns::RunIn(XTurn& turn, const std::function<void()>& job)
{
    XBorrowWorkState borrow(*turn.state);
    job();
}

bool XPageTurns::Run(const std::function<void()>& job)
{
    std::unique_lock lock(m_lock);
    const auto idle = [](const std::unique_ptr<XTurn>& t) { return !t->busy; };
    // A request that comes while no page is being built builds its own, in the first turn
    // (whose connections are the warmest: it builds every page of a quiet service). While
    // others are built, the turns' threads take it: the pages of a crowd are then built by
    // those few threads, and held in their heap arenas only, rather than in the arenas of every
    // connection thread that ever built one.
    if (m_queue.empty() && std::all_of(m_turns.begin(), m_turns.end(), idle)) {
        XTurn& turn = *m_turns.front();
        turn.busy = true;
        lock.unlock();
        struct XRelease
        {
            XPageTurns* turns;
            XTurn* turn;
            ~XRelease()
            {
                std::lock_guard relock(turns->m_lock);
                turns->Release(*turn);
            }
        } release{this, &turn};
        RunIn(turn, job);
        return true;
    }
    XJob mine;
    mine.job = &job;
    m_queue.push_back(&mine);
    // (a turn that is free takes the queue; the others take it when their page is built)
    if (const auto free = std::find_if(m_turns.begin(), m_turns.end(), idle); free != m_turns.end()) {
        (*free)->busy = (*free)->serving = true;
        (*free)->serve.notify_one();
    }
    while (!mine.done) {
        if (!mine.started && WebStopEvent().IsSet()) {
            m_queue.erase(std::find(m_queue.begin(), m_queue.end(), &mine));
            return false;
        }
        mine.finished.wait_for(lock, std::chrono::milliseconds(200));
    }
    return true;
}

void XPageTurns::Release(XTurn& turn)
{
    if (m_queue.empty()) {
        turn.busy = false;
        return;
    }
    turn.serving = true;
    turn.serve.notify_one();
}

void XPageTurns::Serve(XTurn& turn)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        turn.serve.wait(lock, [&] { return m_ending || turn.serving; });
        if (m_ending)
            return;
        while (!m_queue.empty()) {
            XJob* job = m_queue.front();
            m_queue.pop_front();
            job->started = true;
            lock.unlock();
            RunIn(turn, *job->job);
            lock.lock();
            job->done = true;
            // (under the lock: a waiter woken by its timeout may see it done and be gone)
            job->finished.notify_one();
        }
        turn.serving = false;
        turn.busy = false;
    }
}

int XPageTurns::Waiting() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_queue.size());
}

} // namespace xInternet
