#include "XPageTurns.h"

#include "CHttpSession.h"
#include "XThread.h"

#include <algorithm>
#include <chrono>

namespace xInternet {

XPageTurns::XPageTurns(int threads)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

XPageTurns::~XPageTurns()
{
    {
        std::lock_guard lock(m_lock);
        m_ending = true;
    }
    m_more.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

bool XPageTurns::Run(const std::function<void()>& job)
{
    XJob mine;
    mine.job = &job;
    std::unique_lock lock(m_lock);
    m_queue.push_back(&mine);
    m_more.notify_one();
    while (!mine.done) {
        if (!mine.started && WebStopEvent().IsSet()) {
            m_queue.erase(std::find(m_queue.begin(), m_queue.end(), &mine));
            return false;
        }
        mine.finished.wait_for(lock, std::chrono::milliseconds(200));
    }
    return true;
}

int XPageTurns::Waiting() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_queue.size());
}

void XPageTurns::Work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_more.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        XJob* job = m_queue.front();
        m_queue.pop_front();
        job->started = true;
        lock.unlock();
        (*job->job)();
        lock.lock();
        job->done = true;
        job->finished.notify_one();
    }
}

} // namespace xInternet
