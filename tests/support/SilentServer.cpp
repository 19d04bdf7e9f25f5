/*
 * Keeps TCP clients waiting by accepting their connections, reading and discarding what they send,
 * and writing nothing back. The constructor binds and listens before it starts the thread, so
 * clients can connect as soon as it returns. One thread polls the listener, the clients and a
 * pipe; the destructor writes to that pipe to end the loop, joins the thread and then closes the
 * descriptors.
 */
#include "tests/support/SilentServer.h"

#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Address(const std::string& host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + host);
    return address;
}

// A TCP socket bound to host:port (0: any free port); returns the socket and sets port.
int BoundSocket(const std::string& host, int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket() failed");
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = Address(host, port);
    socklen_t length = sizeof address;
    // getsockname overwrites address with the real one, so a requested port 0 comes back as the
    // number the system chose.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("cannot bind " + host + ":" + std::to_string(port));
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

SilentServer::SilentServer(std::string host, int port) : FHost(std::move(host)), FPort(port) {
    FListener = BoundSocket(FHost, FPort);
    if (listen(FListener, 16) != 0 || pipe(FWake) != 0) {
        close(FListener);
        throw std::runtime_error("cannot listen on " + FHost);
    }
    FThread = std::thread([this] { Serve(); });
}

SilentServer::~SilentServer() {
    const char stop = 0;
    (void)!write(FWake[1], &stop, 1);
    // Joined before the descriptors are closed, because Serve polls them until it leaves its loop.
    FThread.join();
    close(FWake[0]);
    close(FWake[1]);
    close(FListener);
}

std::string SilentServer::Url(const std::string& path) const {
    return "http://" + FHost + ":" + std::to_string(FPort) + path;
}

void SilentServer::Serve() {
    std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListener, POLLIN, 0}};
    for (;;) {
        // A failed poll, for instance one interrupted by a signal, leaves no results to look at,
        // so it is simply repeated.
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents != 0) break;
        if (fds[1].revents & POLLIN) {
            const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) fds.push_back({client, POLLIN, 0});
        }
        // Clients start at index 2, after the pipe and the listener. One added just above has
        // revents 0 and waits for the next round.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            char buffer[4096];
            if (read(fds[i].fd, buffer, sizeof buffer) <= 0) {
                close(fds[i].fd);
                fds.erase(fds.begin() + long(i));
                // Erasing moves the next client into this slot; stepping back makes the loop visit
                // it.
                --i;
            }
        }
    }
    for (size_t i = 2; i < fds.size(); ++i) close(fds[i].fd);
}

int UnusedPort(const std::string& host) {
    int port = 0;
    close(BoundSocket(host, port));
    return port;
}
