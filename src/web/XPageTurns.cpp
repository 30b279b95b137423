#include "XPageTurns.h"

#include "CHttpSession.h"
#include "XThread.h"

#include <algorithm>
#include <chrono>

namespace xInternet {

XPageTurns::XPageTurns(int turns) : m_parked(static_cast<std::size_t>(turns))
{
    for (int i = turns - 1; i >= 0; --i)
        m_free.push_back(i);
}

int XPageTurns::Enter()
{
    std::unique_lock lock(m_lock);
    int turn = -1;
    if (m_waiting.empty() && !m_free.empty()) {
        turn = m_free.back();
        m_free.pop_back();
    } else {
        XWaiter self;
        m_waiting.push_back(&self);
        while (self.turn < 0 && !WebStopEvent().IsSet())
            self.wake.wait_for(lock, std::chrono::milliseconds(200));
        if (self.turn < 0) {
            m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &self));
            return -1;
        }
        turn = self.turn;
    }
    lock.unlock();
    m_parked[static_cast<std::size_t>(turn)].SwapWithThread();
    return turn;
}

void XPageTurns::Leave(int turn)
{
    m_parked[static_cast<std::size_t>(turn)].SwapWithThread();
    std::lock_guard lock(m_lock);
    if (m_waiting.empty()) {
        m_free.push_back(turn);
        return;
    }
    XWaiter* next = m_waiting.front();
    m_waiting.pop_front();
    next->turn = turn;
    next->wake.notify_one();
}

int XPageTurns::Waiting() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_waiting.size());
}

} // namespace xInternet
