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
    if (m_queue.empty()) {
        // (the turn used last is found first: its connections' pages are the warmest)
        const auto free = std::find_if(m_turns.rbegin(), m_turns.rend(), [](const auto& t) { return !t->busy; });
        if (free != m_turns.rend()) {
            XTurn& turn = **free;
            turn.busy = true;
            // the used turn goes to the end, where the next one is looked for first
            std::rotate(free.base() - 1, free.base(), m_turns.end());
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
    }
    XJob mine;
    mine.job = &job;
    m_queue.push_back(&mine);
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
