#pragma once
// A peer that accepts connections and reads what comes, but never answers: what a hung
// service looks like to a client waiting for its reply.
#include <string>
#include <thread>

class SilentServer {
  public:
    // Port 0 takes any free port. Throws std::runtime_error when the address cannot be bound.
    explicit SilentServer(std::string host = "127.0.0.1", int port = 0);
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const { return FPort; }
    std::string Url(const std::string& path = "/") const;

  private:
    void Serve();

    std::string FHost;
    int FPort = 0;
    int FListener = -1;
    int FWake[2] = {-1, -1};
    std::thread FThread;
};

// A port on host where nothing listens, so that a connection to it is refused.
int UnusedPort(const std::string& host = "127.0.0.1");
