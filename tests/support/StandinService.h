#pragma once
// An in-process SOAP 1.2 service on a loopback address, in the place of the real services:
// it records every request and answers each operation as the test configured it.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

struct RecordedRequest {
    std::string Method;
    std::string Path;     // decoded, the query left out
    std::string Target;   // exactly as sent on the request line
    std::string Version;  // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> Headers;  // in the order received
    std::string Body;
    std::string Operation;  // from the action of the Content-Type, else the body's first element

    bool HasHeader(const std::string& name) const;
    // The first value of a header (names compared without case), or "".
    std::string Header(const std::string& name) const;
    // The action parameter of the Content-Type, unquoted, or "".
    std::string Action() const;
    // The text of the operation's parameter element of that name, or "" (also for a body that
    // is not a SOAP request).
    std::string Parameter(const std::string& name) const;
};

// What a handler makes of one request: the operation's result text, or a SOAP fault.
struct SoapOutcome {
    std::string Result;
    std::string FaultCode;  // empty for a result
    std::string FaultReason;
    int Status = 200;

    static SoapOutcome Success(std::string result);
    static SoapOutcome Failure(std::string code, std::string reason, int status);
};

// Text escaped for an XML or HTML element or attribute value: & < > " ' and a carriage return,
// which a reader would otherwise fold into the line feed after it. One pass: the text may be a
// hundred megabytes.
std::string XmlEscape(std::string_view text);

// Whole SOAP 1.2 envelopes, for replies a test sends as raw bytes.
std::string ResponseEnvelope(const std::string& operation, const std::string& ns,
                             std::string_view escapedResult);
std::string FaultEnvelope(const std::string& code, const std::string& reason);

inline const char* const kSoap12ContentType = "application/soap+xml; charset=utf-8";

class StandinService {
  public:
    // Binds at once; port 0 takes any free port (see Port()). Throws std::runtime_error when
    // the address cannot be bound.
    explicit StandinService(std::string host = "127.0.0.1", int port = 0);
    ~StandinService();
    StandinService(const StandinService&) = delete;
    StandinService& operator=(const StandinService&) = delete;

    const std::string& Host() const { return FHost; }
    int Port() const { return FPort; }
    // "http://host:port" followed by path.
    std::string Url(const std::string& path = "/") const;

    // How an operation is answered; the last setting for an operation wins. An operation not
    // configured is answered with a Receiver fault "operation not configured: <name>".
    void Answer(const std::string& op, std::string_view result);
    void Fault(const std::string& op, const std::string& code, const std::string& reason,
               int status = 500);
    void HttpError(const std::string& op, int status, std::string body,
                   std::string contentType = "text/html; charset=utf-8");
    // Waits ms (cut short when the service stops), then answers result.
    void Delay(const std::string& op, int ms, std::string_view result);
    // Announces the whole answer's length, sends half of it and closes the connection.
    void Broken(const std::string& op, std::string_view result = "cut off");
    // Announces the whole answer's length, sends half of it, then sends nothing more, holding
    // the connection open, until the service stops.
    void Stalled(const std::string& op, std::string_view result = "stalled");
    void Raw(const std::string& op, int status, std::string contentType, std::string body,
             std::vector<std::pair<std::string, std::string>> headers = {});
    // Answers from the request itself. The handler runs on a server thread, possibly on
    // several at once.
    using SoapHandler = std::function<SoapOutcome(const RecordedRequest&)>;
    void Handle(const std::string& op, SoapHandler handler);
    // A page served to GET on path.
    void Page(const std::string& path, std::string body,
              std::string contentType = "text/html; charset=utf-8");
    // A page made from the request (its target holds the query as sent).
    using PageHandler = std::function<std::string(const RecordedRequest&)>;
    void Page(const std::string& path, PageHandler handler,
              std::string contentType = "text/html; charset=utf-8");
    // Called on a server thread with each request as it is recorded, before it is answered.
    using RequestObserver = std::function<void(const RecordedRequest&)>;
    void Observe(RequestObserver observer);

    std::vector<RecordedRequest> Requests() const;
    size_t RequestCount() const;

  private:
    enum class Kind { Answer, Fault, HttpError, Broken, Stalled, Raw, Handler };
    struct Reply {
        Kind What = Kind::Answer;
        int Status = 200;
        std::string ContentType;
        std::shared_ptr<const std::string> Body;  // escaped result, reason, or raw bytes
        std::string FaultCode;
        int DelayMs = 0;
        std::vector<std::pair<std::string, std::string>> Headers;
        SoapHandler Handler;
    };

    void Configure(const std::string& op, Reply reply);
    RecordedRequest Record(const httplib::Request& request);
    void OnPost(const httplib::Request& request, httplib::Response& response);
    void OnGet(const httplib::Request& request, httplib::Response& response);
    Reply ReplyFor(const std::string& op) const;
    bool WaitUnlessStopping(int ms);

    std::string FHost;
    int FPort = 0;
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    std::atomic<bool> FListenEnded{false};

    mutable std::mutex FMutex;
    std::condition_variable FStopping;
    bool FStopRequested = false;
    std::map<std::string, Reply> FReplies;
    std::map<std::string, std::pair<std::string, std::string>> FPages;
    std::map<std::string, std::pair<PageHandler, std::string>> FPageHandlers;
    RequestObserver FObserver;
    std::vector<RecordedRequest> FRequests;
};
