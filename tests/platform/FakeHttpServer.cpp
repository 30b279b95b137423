#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <QtCore/QDeadlineTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

FakeHttpServer::FakeHttpServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_listen, 16);
    // bind was given port 0 by the zeroed addr, so the kernel chose a free port; getsockname reads
    // back which one it chose, for clients to connect to.
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // The thread starts last, so Serve only ever sees m_listen and m_port already set.
    m_thread = std::thread([this] { Serve(); });
}

FakeHttpServer::~FakeHttpServer()
{
    // Serve checks this between 20 ms polls, both while waiting for a connection and while waiting
    // for request bytes, so the join below waits at most about one poll plus any send in progress.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

// Setting an answer lifts a Hang on the same path, because Serve checks m_hang before m_answers
// and a hung path would otherwise never get the answer.
void FakeHttpServer::Answer(const std::string& path, const QByteArray& raw)
{
    std::lock_guard lock(m_mutex);
    m_answers[path] = raw;
    m_hang.erase(path);
}

// A negative length sends the body's real size. Any other value lets a test declare a
// Content-Length that disagrees with the body: with length 1000 and a 10-byte body, the header
// says 1000 and only 10 bytes follow. Any status but 200 gets the reason text " Error".
void FakeHttpServer::Answer(const std::string& path, int status, const QByteArray& body, long long length)
{
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                     "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     QByteArray::number(length < 0 ? body.size() : length) + "\r\nConnection: close\r\n\r\n" + body;
    Answer(path, raw);
}

// Hang does not remove an answer; the path stays hung until Answer is called for it again.
void FakeHttpServer::Hang(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_hang[path] = true;
}

void FakeHttpServer::Serve()
{
    // Hung connections are closed only when Serve returns, so a client waiting on one gets neither
    // an answer nor an end of stream until the server is destroyed.
    std::vector<int> hanging;
    while (!m_stop) {
        pollfd p = {m_listen, POLLIN, 0};
        // The short timeout lets the loop notice m_stop even when no connection ever arrives.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::string request;
        char buf[4096];
        // Only the request line and headers are read; any body is left unread. Reading stops at
        // the blank line, when the peer closes, on error, or after kPatience passes without new
        // data.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd r = {fd, POLLIN, 0};
            // a client slowed by a busy machine still gets its answer; a stop ends the wait
            int polled = 0;
            // polled stays 0 when patience runs out or a stop comes, so the check below then
            // serves whatever part of the request has arrived.
            for (QDeadlineTimer patience(kPatience); !m_stop && !patience.hasExpired();)
                if ((polled = ::poll(&r, 1, 20)) != 0)
                    break;
            if (polled <= 0)
                break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, static_cast<size_t>(n));
        }
        // Counted even when the request was cut off before its headers ended.
        ++m_requests;
        // The path is the second word of the request line: for "GET /a HTTP/1.1", start is 4 and
        // the path is "/a". With an empty request, find gives npos, start wraps to 0, and the path
        // is empty.
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        QByteArray answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        bool hang = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_hang.count(path))
                hang = true;
            else if (auto it = m_answers.find(path); it != m_answers.end())
                answer = it->second;
        }
        if (hang) {
            hanging.push_back(fd);
            continue;
        }
        // send may write less than asked, so it repeats until everything is sent or the peer goes.
        // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE. The shutdown and close that
        // follow give the client the end of stream promised by Connection: close.
        for (qsizetype sent = 0; sent < answer.size();) {
            const ssize_t n =
                ::send(fd, answer.constData() + sent, static_cast<size_t>(answer.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    for (int fd : hanging)
        ::close(fd);
}
