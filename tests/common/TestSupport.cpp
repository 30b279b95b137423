/*
 * Implements the test helpers. ErrorCapture and ScopedHome each replace a process-wide setting in
 * their constructor and restore the earlier one in their destructor, so nested instances must end
 * in reverse order. WaitUntil sleeps between polls, and SendAll loops over partial sends.
 */
#include "TestSupport.h"

#include <sys/socket.h>

#include <thread>

ErrorCapture::ErrorCapture()
{
    m_previous = SetErrorSink([this](const XErrorReport& r) { reports.push_back(r); });
}

ErrorCapture::~ErrorCapture() { SetErrorSink(m_previous); }

ScopedHome::ScopedHome() : m_previous(qgetenv("LORVAN_HOME")) { qputenv("LORVAN_HOME", m_dir.path().toLocal8Bit()); }

ScopedHome::~ScopedHome() { qputenv("LORVAN_HOME", m_previous); }

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the deadline, so one that already holds returns true at
    // once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool SendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        // Zero or a negative count ends the loop. With MSG_NOSIGNAL, a closed peer yields an error
        // instead of SIGPIPE.
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}
