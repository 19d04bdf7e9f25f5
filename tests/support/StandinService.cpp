#include "tests/support/StandinService.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <httplib.h>
#include <QByteArray>
#include <QXmlStreamReader>

namespace {

const char* const kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>";
const char* const kEnvelopeClose = "</soap:Body></soap:Envelope>";
// Body elements are recognised only in this SOAP 1.2 namespace, whatever prefix the client uses
// for it.
const char* const kSoapEnvelopeNs = "http://www.w3.org/2003/05/soap-envelope";

// HTTP header names ignore case. The sizes are compared first because std::equal is given no end
// for b, and the casts are needed because tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct BodyOperation {
    std::string Name;
    std::string Namespace;
};

// The first element inside the SOAP Body, which names the operation of a wrapped request.
BodyOperation FirstBodyElement(const std::string& body) {
    // fromRawData does not copy the text, so body must outlive the reader.
    QXmlStreamReader xml(QByteArray::fromRawData(body.data(), qsizetype(body.size())));
    bool inBody = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (inBody)
            return {xml.name().toString().toStdString(),
                    xml.namespaceUri().toString().toStdString()};
        // Once this is true, the next start element returns above, so it is never reset by a later
        // element. Text that is not well-formed ends the loop and gives empty names.
        inBody = xml.name() == QLatin1String("Body") &&
                 xml.namespaceUri() == QLatin1String(kSoapEnvelopeNs);
    }
    return {};
}

// Keeps what follows the last slash, hash or colon: urn:shop/Load and urn:shop#Load both give
// Load, and a plain Load stays as it is. An action ending in a separator gives an empty name,
// which makes Record look in the body.
std::string ActionOperation(const std::string& action) {
    const size_t cut = action.find_last_of("/#:");
    return cut == std::string::npos ? action : action.substr(cut + 1);
}

}  // namespace

// Tells a missing header from one with an empty value; Header returns an empty string for both.
bool RecordedRequest::HasHeader(const std::string& name) const {
    return std::any_of(Headers.begin(), Headers.end(),
                       [&](const auto& header) { return SameName(header.first, name); });
}

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& header : Headers)
        if (SameName(header.first, name)) return header.second;
    return {};
}

// SOAP 1.2 carries the action as a parameter of Content-Type rather than in a header of its own.
// From application/soap+xml; action="urn:shop/Load"; charset=utf-8 this returns urn:shop/Load.
std::string RecordedRequest::Action() const {
    const std::string type = Header("Content-Type");
    const size_t key = type.find("action=");
    if (key == std::string::npos) return {};
    // 7 is the length of "action=".
    size_t begin = key + 7;
    if (begin < type.size() && type[begin] == '"') {
        const size_t end = type.find('"', begin + 1);
        // Without a closing quote the count is npos, so the rest of the header is taken.
        return type.substr(begin + 1, end == std::string::npos ? end : end - begin - 1);
    }
    // An unquoted value ends at the next semicolon. When there is none, npos - begin is still
    // larger than what remains, and substr stops at the end.
    return type.substr(begin, type.find(';', begin) - begin);
}

// Finds a direct child of the operation element by its local name, whatever its namespace. With
// Envelope at depth 1 and Body at 2, the operation is at 3 and its parameters at 4, that is
// bodyDepth + 2; elements of the same name nested deeper are passed over.
std::string RecordedRequest::Parameter(const std::string& name) const {
    QXmlStreamReader xml(QByteArray::fromRawData(Body.data(), qsizetype(Body.size())));
    const QString wanted = QString::fromStdString(name);
    int depth = 0;
    int bodyDepth = -1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) --depth;
        if (token != QXmlStreamReader::StartElement) continue;
        ++depth;
        if (bodyDepth < 0) {
            if (xml.name() == QLatin1String("Body") &&
                xml.namespaceUri() == QLatin1String(kSoapEnvelopeNs))
                bodyDepth = depth;
        } else if (depth == bodyDepth + 2 && xml.name() == wanted) {
            // Text inside child elements is included instead of being an error. A parameter cut
            // off by malformed XML gives an empty string, the same as a missing one.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            return xml.hasError() ? std::string() : text.toStdString();
        }
    }
    return {};
}

SoapOutcome SoapOutcome::Success(std::string result) {
    SoapOutcome outcome;
    outcome.Result = std::move(result);
    return outcome;
}

// The code must not be empty: OnPost tells a failure from a success by FaultCode alone.
SoapOutcome SoapOutcome::Failure(std::string code, std::string reason, int status) {
    SoapOutcome outcome;
    outcome.FaultCode = std::move(code);
    outcome.FaultReason = std::move(reason);
    outcome.Status = status;
    return outcome;
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 16);
    for (const char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

// The result must already be escaped; escaping it again here would turn &lt; into &amp;lt;. For
// the operation Load the elements are LoadResponse and, inside it, LoadResult.
std::string ResponseEnvelope(const std::string& operation, const std::string& ns,
                             std::string_view escapedResult) {
    std::string xml;
    xml.reserve(escapedResult.size() + 512);
    xml += kEnvelopeOpen;
    xml += "<" + operation + "Response";
    if (!ns.empty()) xml += " xmlns=\"" + XmlEscape(ns) + "\"";
    xml += "><" + operation + "Result>";
    xml += escapedResult;
    xml += "</" + operation + "Result></" + operation + "Response>";
    xml += kEnvelopeClose;
    return xml;
}

// Takes plain text and escapes both values itself, unlike ResponseEnvelope with its result.
std::string FaultEnvelope(const std::string& code, const std::string& reason) {
    return std::string(kEnvelopeOpen) + "<soap:Fault><soap:Code><soap:Value>" + XmlEscape(code) +
           "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"en\">" + XmlEscape(reason) +
           "</soap:Text></soap:Reason><soap:Detail/></soap:Fault>" + kEnvelopeClose;
}

StandinService::StandinService(std::string host, int port)
    : FHost(std::move(host)), FServer(std::make_unique<httplib::Server>()) {
    // Header and body go out in separate writes; without this, every loopback call waits on
    // delayed acknowledgement.
    FServer->set_tcp_nodelay(true);
    // One listener per address and port: httplib's default adds SO_REUSEPORT, with which a
    // second service on a port already taken would share its connections instead of failing.
    FServer->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Short keep-alive and read limits let the server stop soon after a test, even while a
    // client still holds a connection open.
    FServer->set_keep_alive_timeout(1);
    FServer->set_read_timeout(2, 0);
    // One handler takes POSTs to all paths, since replies are chosen by operation and not by
    // address.
    FServer->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        OnPost(request, response);
    });
    FServer->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        OnGet(request, response);
    });
    if (port == 0)
        FPort = FServer->bind_to_any_port(FHost);
    else
        FPort = FServer->bind_to_port(FHost, port) ? port : -1;
    // Both ways of binding report failure as a number below 1. Throwing here is still simple,
    // because the thread has not been started.
    if (FPort <= 0)
        throw std::runtime_error("stand-in service: cannot bind " + FHost + ":" +
                                 std::to_string(port));
    FThread = std::thread([this] {
        FServer->listen_after_bind();
        // Ends the wait below if listening stops before the server was ever seen running.
        FListenEnded = true;
    });
    // stop() is ignored until the server runs: wait for it, so that the destructor can stop it.
    while (!FServer->is_running() && !FListenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StandinService::~StandinService() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Set under the mutex and announced before stop(), so that a request sleeping in
        // WaitUnlessStopping wakes at once; otherwise the join would last as long as its delay.
        FStopRequested = true;
    }
    FStopping.notify_all();
    FServer->stop();
    FThread.join();
}

std::string StandinService::Url(const std::string& path) const {
    return "http://" + FHost + ":" + std::to_string(FPort) + path;
}

// The last reply given for an operation replaces the earlier one, also while the server is
// running.
void StandinService::Configure(const std::string& op, Reply reply) {
    std::lock_guard<std::mutex> lock(FMutex);
    FReplies[op] = std::move(reply);
}

void StandinService::Answer(const std::string& op, std::string_view result) {
    Reply reply;
    // Escaped once here rather than on each request.
    reply.Body = std::make_shared<const std::string>(XmlEscape(result));
    Configure(op, std::move(reply));
}

void StandinService::Fault(const std::string& op, const std::string& code,
                           const std::string& reason, int status) {
    Reply reply;
    reply.What = Kind::Fault;
    reply.Status = status;
    reply.FaultCode = code;
    // Kept unescaped, because FaultEnvelope escapes it when the reply is sent.
    reply.Body = std::make_shared<const std::string>(reason);
    Configure(op, std::move(reply));
}

// The body goes out exactly as given, with no SOAP envelope around it.
void StandinService::HttpError(const std::string& op, int status, std::string body,
                               std::string contentType) {
    Reply reply;
    reply.What = Kind::HttpError;
    reply.Status = status;
    reply.ContentType = std::move(contentType);
    reply.Body = std::make_shared<const std::string>(std::move(body));
    Configure(op, std::move(reply));
}

void StandinService::Delay(const std::string& op, int ms, std::string_view result) {
    Reply reply;
    reply.DelayMs = ms;
    reply.Body = std::make_shared<const std::string>(XmlEscape(result));
    Configure(op, std::move(reply));
}

void StandinService::Broken(const std::string& op, std::string_view result) {
    Reply reply;
    reply.What = Kind::Broken;
    reply.Body = std::make_shared<const std::string>(XmlEscape(result));
    Configure(op, std::move(reply));
}

void StandinService::Stalled(const std::string& op, std::string_view result) {
    Reply reply;
    reply.What = Kind::Stalled;
    reply.Body = std::make_shared<const std::string>(XmlEscape(result));
    Configure(op, std::move(reply));
}

void StandinService::Raw(const std::string& op, int status, std::string contentType,
                         std::string body,
                         std::vector<std::pair<std::string, std::string>> headers) {
    Reply reply;
    reply.What = Kind::Raw;
    reply.Status = status;
    reply.ContentType = std::move(contentType);
    reply.Body = std::make_shared<const std::string>(std::move(body));
    reply.Headers = std::move(headers);
    Configure(op, std::move(reply));
}

// The handler runs on a server thread for each matching request. It returns plain text, which
// OnPost escapes.
void StandinService::Handle(const std::string& op, SoapHandler handler) {
    Reply reply;
    reply.What = Kind::Handler;
    reply.Handler = std::move(handler);
    Configure(op, std::move(reply));
}

void StandinService::Page(const std::string& path, std::string body, std::string contentType) {
    std::lock_guard<std::mutex> lock(FMutex);
    FPages[path] = {std::move(body), std::move(contentType)};
}

// A handler takes precedence over a fixed page on the same path, because OnGet looks here first.
void StandinService::Page(const std::string& path, PageHandler handler, std::string contentType) {
    std::lock_guard<std::mutex> lock(FMutex);
    FPageHandlers[path] = {std::move(handler), std::move(contentType)};
}

void StandinService::Observe(RequestObserver observer) {
    std::lock_guard<std::mutex> lock(FMutex);
    FObserver = std::move(observer);
}

// Returns a copy, so the caller can go through it while further requests arrive.
std::vector<RecordedRequest> StandinService::Requests() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FRequests;
}

size_t StandinService::RequestCount() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FRequests.size();
}

// Runs before a reply is chosen, so a request that is delayed or not configured is in the log as
// well.
RecordedRequest StandinService::Record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.Method = request.method;
    recorded.Path = request.path;
    recorded.Target = request.target;
    recorded.Version = request.version;
    for (const auto& header : request.headers) recorded.Headers.push_back(header);
    recorded.Body = request.body;
    if (request.method == "POST") {
        recorded.Operation = ActionOperation(recorded.Action());
        if (recorded.Operation.empty()) recorded.Operation = FirstBodyElement(request.body).Name;
    }
    RequestObserver observer;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FRequests.push_back(recorded);
        // The observer is copied under the lock and called after it is released. It may therefore
        // call RequestCount() or configure replies, which would deadlock if the mutex were still
        // held. It finishes before the reply is sent.
        observer = FObserver;
    }
    if (observer) observer(recorded);
    return recorded;
}

// Returns a copy that shares the body text, so a reply in progress is not affected when the test
// configures the operation anew.
StandinService::Reply StandinService::ReplyFor(const std::string& op) const {
    std::lock_guard<std::mutex> lock(FMutex);
    const auto found = FReplies.find(op);
    if (found != FReplies.end()) return found->second;
    Reply reply;
    reply.What = Kind::Fault;
    reply.Status = 500;
    reply.FaultCode = "soap:Receiver";
    // Naming the operation in the fault lets a test that forgot to configure it fail with a
    // readable reason.
    reply.Body = std::make_shared<const std::string>("operation not configured: " + op);
    return reply;
}

// Returns true when the full time has passed and false when the destructor asked to stop. The
// mutex is released during the wait, so other requests are still served.
bool StandinService::WaitUnlessStopping(int ms) {
    std::unique_lock<std::mutex> lock(FMutex);
    return !FStopping.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return FStopRequested; });
}

void StandinService::OnPost(const httplib::Request& request, httplib::Response& response) {
    const RecordedRequest recorded = Record(request);
    const Reply reply = ReplyFor(recorded.Operation);
    if (reply.DelayMs > 0 && !WaitUnlessStopping(reply.DelayMs)) {
        response.status = 503;
        return;
    }
    response.status = reply.Status;
    switch (reply.What) {
        case Kind::Answer: {
            const std::string ns = FirstBodyElement(request.body).Namespace;
            response.set_content(ResponseEnvelope(recorded.Operation, ns, *reply.Body),
                                 kSoap12ContentType);
            break;
        }
        case Kind::Fault:
            response.set_content(FaultEnvelope(reply.FaultCode, *reply.Body), kSoap12ContentType);
            break;
        case Kind::HttpError:
            response.set_content(*reply.Body, reply.ContentType);
            break;
        case Kind::Broken: {
            const std::string ns = FirstBodyElement(request.body).Namespace;
            auto whole = std::make_shared<const std::string>(
                ResponseEnvelope(recorded.Operation, ns, *reply.Body));
            response.set_content_provider(
                whole->size(), kSoap12ContentType,
                [whole](size_t offset, size_t, httplib::DataSink& sink) {
                    const size_t half = whole->size() / 2;
                    if (offset < half) sink.write(whole->data() + offset, half - offset);
                    return false;  // ends the connection short of the announced length
                });
            break;
        }
        case Kind::Stalled: {
            const std::string ns = FirstBodyElement(request.body).Namespace;
            auto whole = std::make_shared<const std::string>(
                ResponseEnvelope(recorded.Operation, ns, *reply.Body));
            response.set_content_provider(
                whole->size(), kSoap12ContentType,
                [this, whole](size_t offset, size_t, httplib::DataSink& sink) {
                    const size_t half = whole->size() / 2;
                    if (offset < half) return sink.write(whole->data() + offset, half - offset);
                    while (WaitUnlessStopping(60000)) {
                    }
                    return false;
                });
            break;
        }
        case Kind::Raw:
            for (const auto& header : reply.Headers)
                response.set_header(header.first, header.second);
            response.set_content(*reply.Body, reply.ContentType);
            break;
        case Kind::Handler: {
            const SoapOutcome outcome = reply.Handler(recorded);
            response.status = outcome.Status;
            if (!outcome.FaultCode.empty()) {
                response.set_content(FaultEnvelope(outcome.FaultCode, outcome.FaultReason),
                                     kSoap12ContentType);
                break;
            }
            const std::string ns = FirstBodyElement(request.body).Namespace;
            response.set_content(
                ResponseEnvelope(recorded.Operation, ns, XmlEscape(outcome.Result)),
                kSoap12ContentType);
            break;
        }
    }
}

void StandinService::OnGet(const httplib::Request& request, httplib::Response& response) {
    const RecordedRequest recorded = Record(request);
    std::unique_lock<std::mutex> lock(FMutex);
    // Pages are found by path without the query: /page?id=1 uses the entry for /page, while the
    // recorded Target keeps the whole text.
    const auto handled = FPageHandlers.find(request.path);
    if (handled != FPageHandlers.end()) {
        // Copied before unlocking, so the handler can use the service itself and the test can
        // replace the entry in the meantime.
        const auto [handler, contentType] = handled->second;
        lock.unlock();
        response.set_content(handler(recorded), contentType);
        return;
    }
    const auto found = FPages.find(request.path);
    if (found == FPages.end()) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    // Still under the lock, because found points into the table that Page can change.
    response.set_content(found->second.first, found->second.second);
}
