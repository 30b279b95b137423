#include "WebListener.h"

#include "HttpParse.h"
#include "XConnectionTable.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

namespace xInternet {

namespace {

std::atomic<bool> g_placesWanted{false};
std::atomic<int> g_placeFd{-1};
std::atomic<int> g_slowReaders{0};

} // namespace

bool PlacesWanted() { return g_placesWanted.load(std::memory_order_relaxed); }

void SetPlacesWanted(bool wanted) { g_placesWanted.store(wanted, std::memory_order_relaxed); }

int SlowAnswerReaders() { return g_slowReaders.load(std::memory_order_relaxed); }

void SetSlowAnswerReaders(int count) { g_slowReaders.store(count, std::memory_order_relaxed); }

void PlaceMayBeFree()
{
    const int fd = g_placeFd.load();
    if (fd < 0 || !PlacesWanted())
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

void HttpListenThread(int listener)
{
    // (no file free for it: try again until one is, or the service stops)
    int events = epoll_create1(EPOLL_CLOEXEC);
    for (; events < 0 && !StopRequested(); events = epoll_create1(EPOLL_CLOEXEC))
        WaitForStop(100);
    if (events < 0)
        return;
    const int stopFd = StopSignal();
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.fd = stopFd;
    epoll_ctl(events, EPOLL_CTL_ADD, stopFd, &watch);
    watch.data.fd = listener;
    epoll_ctl(events, EPOLL_CTL_ADD, listener, &watch);
    // a connection that goes idle or ends while requests wait for a place wakes the listener
    const int placeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (placeFd >= 0) {
        epoll_event place{};
        place.events = EPOLLIN;
        place.data.fd = placeFd;
        epoll_ctl(events, EPOLL_CTL_ADD, placeFd, &place);
        g_placeFd = placeFd;
    }
    // kept for a connection that comes when no file is free: it is let go to accept the
    // connection and turn it away (503 only when its request has come: one that has sent
    // nothing is closed without a word), rather than find the same connection waiting again at
    // once
    int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // no spare either, or a full waiting room: the listener stops listening for a moment, and
    // the system keeps the newcomers meanwhile
    long long deafUntil = 0;
    bool deafForRoom = false; // (listening again as soon as the waiting room has room)
    // Deaf while no newcomer could have a place nor wait: once that wait is over the first
    // newcomer in the system's queue is heard whatever it finds, so that when no place freed
    // after all the service still answers that it is busy rather than leave everyone there;
    // with none there the listener stays deaf, and accepts nobody the moment it comes, before
    // its request (turned away then, it would be closed as one that sent nothing).
    bool hearOne = false;
    auto deafen = [&](long long ms) {
        epoll_event deaf{};
        deaf.data.fd = listener;
        epoll_ctl(events, EPOLL_CTL_MOD, listener, &deaf);
        deafUntil = SteadyMs() + ms;
    };
    {
        XConnectionTable table(events);
        while (!StopRequested()) {
            long long timeout = table.Tend();
            if (deafUntil && (SteadyMs() >= deafUntil || (deafForRoom && table.RoomToWait()))) {
                watch.data.fd = listener;
                epoll_ctl(events, EPOLL_CTL_MOD, listener, &watch);
                pollfd queued{listener, POLLIN, 0};
                hearOne = SteadyMs() >= deafUntil && poll(&queued, 1, 0) > 0;
                deafUntil = 0;
                deafForRoom = false;
            }
            if (!deafUntil && !hearOne) {
                if (const long long until = table.UntilAPlaceMayFree()) {
                    deafen(until);
                    deafForRoom = true;
                }
            }
            if (deafUntil)
                timeout = std::min(timeout, std::max(0LL, deafUntil - SteadyMs()));
            epoll_event got[64];
            const int n = epoll_wait(events, got, 64, static_cast<int>(timeout));
            if (StopRequested())
                break;
            bool pending = false;
            bool broken = false;
            for (int i = 0; i < n; ++i) {
                const int fd = got[i].data.fd;
                if (fd == listener) {
                    pending = (got[i].events & EPOLLIN) != 0;
                    broken = (got[i].events & (EPOLLERR | EPOLLHUP)) != 0;
                } else if (fd == placeFd) {
                    uint64_t count = 0;
                    [[maybe_unused]] const ssize_t r = read(placeFd, &count, sizeof count);
                } else if (fd != stopFd) {
                    table.Look(fd);
                }
            }
            if (broken)
                break;
            if (!pending)
                continue;
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            const int socket = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
            hearOne = false;
            if (socket < 0) {
                if (errno == EMFILE || errno == ENFILE) {
                    if (spare < 0)
                        spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
                    if (spare >= 0) {
                        close(spare);
                        const int turned = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                        if (turned >= 0)
                            TurnAwayIfAsked(turned);
                        spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
                    }
                    if (spare >= 0)
                        continue;
                } else if (errno != ENOBUFS && errno != ENOMEM) {
                    continue; // that connection's own trouble
                }
                // nothing to accept with until something is let go
                deafen(100);
                continue;
            }
            const int one = 1;
            setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // A client that stops reading its answers would otherwise hold its thread for good.
            const timeval sendLimit{kHeadDeadlineMs / 1000, 0};
            setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
            const long long untilRoom = table.Admit(socket, peer.sin_family == AF_INET ? peer.sin_addr.s_addr : 0);
            if (untilRoom > 0) {
                deafen(untilRoom);
                deafForRoom = true;
            }
        }
    }
    // every connection thread has ended with the table
    g_placeFd = -1;
    if (placeFd >= 0)
        close(placeFd);
    if (spare >= 0)
        close(spare);
    close(events);
}

} // namespace xInternet
