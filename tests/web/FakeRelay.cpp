/*
 * A loopback relay server for the tests. The constructor binds and starts an accept thread, and
 * that thread starts one worker per connection. Each worker reads one message ending in a blank
 * line, keeps the listed attributes, checks the signature and builds the answer with ReplyTo. It
 * then records the message under m_lock and wakes m_changed. Connections whose join was answered
 * OK go into m_pool, which Push and PoolClosed use from the test's thread. The destructor sets
 * m_stop, joins the accept thread, shuts down every socket, joins the workers and only then
 * closes.
 */
#include "FakeRelay.h"

#include "CMD5.h"
#include "CXXmlDoc.h"
#include "HttpParse.h"
#include "Relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Receives until the bytes end with CR LF CR LF; false when the peer closed first or the
// fake is stopping.
bool ReadMessage(int fd, QByteArray& out, const std::atomic<bool>& stop)
{
    // Reading one byte at a time consumes nothing past the terminator, so bytes the program sends
    // later on a joined connection stay for Push.
    char c;
    while (!out.endsWith("\r\n\r\n")) {
        pollfd p{fd, POLLIN, 0};
        // The 100 ms timeout makes the loop notice m_stop even while the peer stays silent.
        const int n = poll(&p, 1, 100);
        if (stop)
            return false;
        if (n <= 0)
            continue;
        // Zero (peer closed) or an error, including the receive timeout set in AcceptLoop, ends
        // the read.
        if (recv(fd, &c, 1, 0) != 1)
            return false;
        out.append(c);
    }
    return true;
}

// The relay writes line ends inside a reply as character references, as the program does,
// so a body with a blank line does not end the reply early.
QString Escape(const QString& text, bool attribute)
{
    QString out = CXXmlDoc::EscapeXmlText(text, attribute);
    // Character references keep CR LF CR LF out of the escaped text, so it cannot end a reply
    // early.
    out.replace(QLatin1String("\r"), QLatin1String("&#13;"));
    out.replace(QLatin1String("\n"), QLatin1String("&#10;"));
    return out;
}

QString Attr(const QString& name, const QString& value)
{
    // Builds ` name="value"` with a leading space, ready to append after the element name.
    return u' ' + name + QStringLiteral("=\"") + Escape(value, true) + u'"';
}

} // namespace

FakeRelay::FakeRelay(int port)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    // SO_REUSEADDR lets a fixed port be bound again soon after an earlier fake closed it.
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // On failure m_port stays 0 and no thread starts; the destructor still closes the listener.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_listener, 64) != 0)
        return;
    socklen_t len = sizeof addr;
    // With port 0 the kernel picks a free port, and getsockname reads it back for Port().
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

FakeRelay::~FakeRelay()
{
    m_stop = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    {
        std::lock_guard lock(m_lock);
        for (int fd : m_sockets)
            shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : m_workers)
        t.join();
    for (int fd : m_sockets)
        close(fd);
    if (m_listener >= 0)
        close(m_listener);
}

void FakeRelay::AcceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The receive timeout bounds every blocking recv on this socket, including those in Push
        // and PoolClosed, so a silent program makes them fail instead of hang.
        timeval tv{static_cast<time_t>(kPatience.count()), 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ++m_accepted;
        std::lock_guard lock(m_lock);
        // The socket is listed before its worker starts, so the destructor shuts it down even
        // while the worker still runs.
        m_sockets.push_back(fd);
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

void FakeRelay::Serve(int socket)
{
    QByteArray bytes;
    if (!ReadMessage(socket, bytes, m_stop))
        return;
    CXXmlDoc doc;
    Message m;
    // Only the listed attribute names are kept; a missing attribute gives a null value and is
    // skipped, so Message::Attr returns an empty string for it.
    if (doc.SetDocText(QString::fromUtf8(bytes)) && doc.FindElement()) {
        for (const char* name : {"func", "ver", "ltdid", "ts", "key", "reconnect", "LtdName", "LtdSign", "LtdLocation",
                                 "LtdContact", "LtdTitle", "Md5Pwd", "url", "post", "Phone", "code"}) {
            const QString value = doc.GetAttribute(doc.m_nMainPos, QString::fromLatin1(name));
            if (!value.isNull())
                m.attrs.insert(QString::fromLatin1(name), value);
        }
    }
    // The key must equal the MD5 hex of ltdid, ts and the salt joined in that order, and ltdid
    // must be 32 characters; otherwise ReplyTo refuses the message.
    m.keyOk = m.Attr("ltdid").size() == 32 &&
              m.Attr("key") == Md5HexW(m.Attr("ltdid") + m.Attr("ts") + QLatin1String(xInternet::kRelaySalt));
    // The message is counted before the program has its answer, so a test that counts once
    // the program is answered finds it; a joined connection enters the pool only after its
    // answer, so nothing pushed down it can come before that.
    bool joined = false;
    const QByteArray reply = ReplyTo(m, joined);
    {
        std::lock_guard lock(m_lock);
        m_messages.push_back(m);
    }
    m_changed.notify_all();
    // An empty reply (a silent join or func 1) leaves the connection open with nothing sent, but
    // the message is still recorded.
    if (reply.isEmpty())
        return;
    SendAll(socket, reply);
    if (joined) {
        {
            std::lock_guard lock(m_lock);
            m_pool.push_back(socket);
        }
        m_changed.notify_all();
    }
}

QByteArray FakeRelay::ReplyTo(const Message& m, bool& joined) const
{
    // A bad key maps to -1 whatever func says; a good key with no func gives toInt() of an empty
    // string, 0, and is treated as a join.
    const int func = m.keyOk ? m.Attr("func").toInt() : -1;
    QString reply;
    joined = false;
    switch (func) {
    case -1:
        reply = QStringLiteral("<r result=\"签名错误\" />");
        break;
    case 0:
        if (joinSilent)
            return QByteArray();
        // Only the exact text "OK" joins; any other joinResult is sent back escaped as the result
        // attribute.
        joined = joinResult == QLatin1String("OK");
        reply = joined ? QStringLiteral("<r result=\"OK\" Https=\"%1\" />").arg(https)
                       : QStringLiteral("<r") + Attr(QStringLiteral("result"), joinResult) + QStringLiteral(" />");
        break;
    case 1:
        return QByteArray(); // nothing is read back
    case 2:
        if (m.Attr("Md5Pwd") != Md5HexW(password))
            reply = QStringLiteral("<r result=\"密码错误！\" />");
        else
            reply = QStringLiteral("<r result=\"OK\" SrvStart=\"%1\"><clients>%2</clients></r>")
                        .arg(srvStart)
                        .arg(statusClients);
        break;
    case 3:
        if (!httpHandler)
            reply = QStringLiteral("<r result=\"无法访问\" />");
        else
            reply = QStringLiteral("<r result=\"OK\">") +
                    Escape(QString::fromUtf8(httpHandler(m.Attr("url"), m.Attr("post"))), false) +
                    QStringLiteral("</r>");
        break;
    case 4:
        reply = QStringLiteral("<r") + Attr(QStringLiteral("result"), smsResult) + QStringLiteral(" />");
        break;
    default:
        reply = QStringLiteral("<r result=\"未知功能\" />");
    }
    // Every reply ends with the blank line the program reads up to.
    return reply.toUtf8() + "\r\n\r\n";
}

std::vector<FakeRelay::Message> FakeRelay::Messages() const
{
    std::lock_guard lock(m_lock);
    // The copy is made under the lock, because workers append concurrently.
    return m_messages;
}

int FakeRelay::Count(int func) const
{
    std::lock_guard lock(m_lock);
    int n = 0;
    for (const Message& m : m_messages)
        n += m.Attr("func").toInt() == func && m.keyOk ? 1 : 0;
    return n;
}

int FakeRelay::PoolSize() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_pool.size());
}

bool FakeRelay::WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // pred runs without the lock because it may call Messages, Count or PoolSize, which take
        // the non-recursive m_lock.
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::unique_lock lock(m_lock);
        // The 20 ms bound also covers changes that notify nobody, such as m_accepted, and a notify
        // that falls between pred and the wait.
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
    }
}

QByteArray FakeRelay::Push(int index, const QByteArray& request, int exactly)
{
    int fd = -1;
    {
        std::lock_guard lock(m_lock);
        if (index < 0 || index >= static_cast<int>(m_pool.size()))
            return QByteArray();
        // The descriptor is copied out, so the blocking I/O below runs without the lock.
        fd = m_pool[static_cast<size_t>(index)];
    }
    if (!SendAll(fd, request))
        return QByteArray();
    QByteArray in;
    char c;
    // A nonzero exactly reads that many bytes; 0 reads up to the end of the head.
    while (exactly ? in.size() < exactly : !in.endsWith("\r\n\r\n")) {
        if (recv(fd, &c, 1, 0) != 1)
            return QByteArray();
        in.append(c);
    }
    if (exactly)
        return in;
    // The body length comes from Content-length and defaults to 0. For example, a 120-byte head
    // with length 5 reads on to 125 bytes.
    const qsizetype length = xInternet::GetHeaderInt(in, "Content-length:", 0);
    const qsizetype headEnd = in.size();
    while (in.size() < headEnd + length) {
        if (recv(fd, &c, 1, 0) != 1)
            return QByteArray();
        in.append(c);
    }
    return in;
}

bool FakeRelay::PoolClosed(int index)
{
    int fd = -1;
    {
        std::lock_guard lock(m_lock);
        if (index < 0 || index >= static_cast<int>(m_pool.size()))
            return false;
        fd = m_pool[static_cast<size_t>(index)];
    }
    char c;
    // Only an orderly close makes recv return 0; pending data (which this consumes) or a timeout
    // gives false.
    return recv(fd, &c, 1, 0) == 0;
}
