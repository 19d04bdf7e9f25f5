#include "platform/soap/HttpTransport.h"

#include <algorithm>
#include <chrono>
#include <new>

#include <curl/curl.h>
#include <QUrl>

#include "platform/soap/Envelope.h"

namespace {

using TClock = std::chrono::steady_clock;

// Past this a reply is taken for a runaway peer rather than a document, before memory runs out.
constexpr curl_off_t kMaxReplyBytes = curl_off_t(1) << 30;

void InitCurlOnce() {
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK)
        throw ESOAPHTTPException(
            QStringLiteral("La bibliothèque réseau n'a pas pu démarrer ; signalez-le à "
                           "l'administrateur. (libcurl : %1)")
                .arg(QString::fromUtf8(curl_easy_strerror(init))));
}

// The header declares the handle as void* and so needs no curl header; this cast gives the type
// back.
CURL* Handle(void* curl) {
    return static_cast<CURL*>(curl);
}

// What the callbacks learn during one call. They run inside libcurl's frames, where nothing may
// be thrown: each is noexcept and leaves its failure here for the caller to report.
struct TReceived {
    CURL* Curl = nullptr;
    QByteArray* Body = nullptr;
    TClock::duration StallLimit{};
    bool Begun = false;  // a first byte of the reply has come, header or body
    TClock::time_point LastByte;
    bool Reserved = false;
    bool TooLarge = false;
    bool OutOfMemory = false;
    bool Stalled = false;
};

void NoteBytes(TReceived& received) noexcept {
    received.Begun = true;
    received.LastByte = TClock::now();
}

// Reserves once by the announced length, so that a reply of a hundred megabytes is copied once.
void ReserveByLength(TReceived& received) {
    // Set before the length is known, so that a reply without a usable length is not asked about
    // again at every piece.
    received.Reserved = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(received.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return;
    // An unknown length is reported as -1. A length above the limit is not reserved either; OnData
    // stops such a reply when the bytes really pass the limit.
    if (length > 0 && length <= kMaxReplyBytes) received.Body->reserve(qsizetype(length));
}

size_t OnData(char* data, size_t size, size_t count, void* context) noexcept {
    TReceived& received = *static_cast<TReceived*>(context);
    NoteBytes(received);
    const size_t bytes = size * count;
    if (curl_off_t(received.Body->size()) + curl_off_t(bytes) > kMaxReplyBytes) {
        received.TooLarge = true;
        return 0;
    }
    try {
        if (!received.Reserved) ReserveByLength(received);
        received.Body->append(data, qsizetype(bytes));
    } catch (const std::bad_alloc&) {
        received.OutOfMemory = true;
        return 0;
    }
    return bytes;
}

size_t OnHeader(char* /*data*/, size_t size, size_t count, void* context) noexcept {
    NoteBytes(*static_cast<TReceived*>(context));
    return size * count;
}

// The stall limit counts only once the reply has begun: a server still composing its reply has
// the whole call limit for it. libcurl calls this at least about once a second, which is the
// precision of the stall limit.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    TReceived& received = *static_cast<TReceived*>(context);
    if (!received.Begun || TClock::now() - received.LastByte < received.StallLimit) return 0;
    received.Stalled = true;
    return 1;
}

// The URL as libcurl takes it: a non-ASCII host or path is encoded, anything else passes as
// written.
QByteArray EncodedURL(const UnicodeString& url) {
    const bool ascii =
        std::all_of(url.begin(), url.end(), [](QChar ch) { return ch.unicode() < 0x80; });
    // Passing ASCII through untouched keeps escapes such as %20 from being encoded a second time.
    if (ascii) return url.toLatin1();
    const QUrl parsed(url);
    return parsed.isValid() ? parsed.toEncoded() : url.toUtf8();
}

// A limit as a French reader writes it: "15 s", "1,5 s".
UnicodeString LimitText(int ms) {
    return QString::number(ms / 1000.0, 'g', 6).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" s");
}

// The error buffer holds the more precise text but may stay empty; the general text of the code
// then takes its place.
UnicodeString CurlText(CURLcode code, const char* errorBuffer) {
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

// An option that libcurl refuses would leave the call without one of its safeguards (allowed
// protocols, time limits, the bounded write of the reply), so the call does not go.
void Require(CURLcode code, const char* option, const UnicodeString& endpoint) {
    if (code == CURLE_OK) return;
    throw ESOAPHTTPException(
        QStringLiteral("L'appel du service « %1 » n'a pas pu être préparé : la bibliothèque "
                       "réseau refuse un de ses réglages ; signalez-le à l'administrateur. "
                       "(%2 : %3)")
            .arg(endpoint, QString::fromLatin1(option),
                 QString::fromUtf8(curl_easy_strerror(code))));
}

// Which limit ran out: the connection's while none was made, the whole call's after.
[[noreturn]] void FailTimeOut(CURL* curl, const THttpTransport& limits, const UnicodeString& detail,
                              const UnicodeString& endpoint) {
    curl_off_t connected = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
    if (connected == 0 && limits.ConnectTimeoutMs <= limits.CallTimeoutMs)
        throw ESOAPHTTPException(
            QStringLiteral("Le service « %1 » n'a pas répondu dans le délai imparti : la "
                           "connexion n'a pas pu être établie en %2. Vérifiez la connexion "
                           "réseau, puis réessayez. (%3)")
                .arg(endpoint, LimitText(limits.ConnectTimeoutMs), detail));
    throw ESOAPHTTPException(
        QStringLiteral("Le service « %1 » n'a pas répondu dans le délai imparti : l'appel a "
                       "dépassé sa durée maximale de %2. Réessayez dans un moment. (%3)")
            .arg(endpoint, LimitText(limits.CallTimeoutMs), detail));
}

[[noreturn]] void FailExchange(CURL* curl, CURLcode code, const char* errorBuffer,
                               const TReceived& received, const THttpTransport& limits,
                               const UnicodeString& endpoint) {
    const UnicodeString detail = CurlText(code, errorBuffer);
    if (received.TooLarge)
        throw ESOAPHTTPException(
            QStringLiteral("La réponse du service « %1 » dépasse %2 Mo ; elle a été abandonnée. "
                           "Signalez-le à l'administrateur.")
                .arg(endpoint, QString::number(kMaxReplyBytes >> 20)));
    if (received.OutOfMemory)
        throw ESOAPHTTPException(
            QStringLiteral("La mémoire a manqué pour recevoir la réponse du service « %1 ». "
                           "Fermez d'autres programmes, puis réessayez.")
                .arg(endpoint));
    if (received.Stalled)
        throw ESOAPHTTPException(
            QStringLiteral("Le service « %1 » n'a pas répondu dans le délai imparti : sa réponse "
                           "a commencé, puis plus rien n'est arrivé pendant %2. Réessayez dans "
                           "un moment.")
                .arg(endpoint, LimitText(limits.StallTimeoutMs)));
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            throw ESOAPHTTPException(
                QStringLiteral("L'adresse du service « %1 » n'est pas valide ; signalez à "
                               "l'administrateur que ce réglage est erroné. (%2)")
                    .arg(endpoint, detail));
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            throw ESOAPHTTPException(
                QStringLiteral("Le serveur du service « %1 » est introuvable. Vérifiez la "
                               "connexion réseau, puis réessayez ; si cela se reproduit, le nom "
                               "du serveur est peut-être erroné : signalez-le à "
                               "l'administrateur. (%2)")
                    .arg(endpoint, detail));
        case CURLE_COULDNT_CONNECT:
            throw ESOAPHTTPException(
                QStringLiteral("Impossible de se connecter au service « %1 » : le serveur est "
                               "arrêté ou injoignable. Réessayez dans un moment ; si cela se "
                               "reproduit, signalez-le à l'administrateur. (%2)")
                    .arg(endpoint, detail));
        case CURLE_OPERATION_TIMEDOUT:
            FailTimeOut(curl, limits, detail, endpoint);
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            throw ESOAPHTTPException(
                QStringLiteral("La connexion avec le service « %1 » a été coupée avant la fin de "
                               "sa réponse. Réessayez dans un moment. (%2)")
                    .arg(endpoint, detail));
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            throw ESOAPHTTPException(
                QStringLiteral("La connexion sécurisée avec le service « %1 » a échoué ; "
                               "signalez-le à l'administrateur. (%2)")
                    .arg(endpoint, detail));
        default:
            throw ESOAPHTTPException(
                QStringLiteral("L'échange avec le service « %1 » a échoué. Réessayez dans un "
                               "moment ; si cela se reproduit, signalez-le à l'administrateur. "
                               "(%2)")
                    .arg(endpoint, detail));
    }
}

// A redirect is not followed: a SOAP request must reach the endpoint it was written for.
[[noreturn]] void FailRedirect(CURL* curl, long status, const UnicodeString& endpoint) {
    const char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    const UnicodeString target = location ? DisplayURL(QString::fromUtf8(location)) : QString();
    if (target.isEmpty())
        throw ESOAPHTTPException(
            QStringLiteral("Le service « %1 » a répondu par une redirection, que le client ne "
                           "suit pas ; signalez à l'administrateur que l'adresse du service est à "
                           "corriger. (HTTP %2)")
                .arg(endpoint, QString::number(status)));
    throw ESOAPHTTPException(
        QStringLiteral("Le service « %1 » a répondu par une redirection vers « %3 », que le "
                       "client ne suit pas ; signalez à l'administrateur que l'adresse du service "
                       "est à corriger. (HTTP %2)")
            .arg(endpoint, QString::number(status), target));
}

// Owns the header list, so that it is freed on every way out of Post, exceptions included.
class TCurlHeaders {
  public:
    ~TCurlHeaders() { curl_slist_free_all(FList); }
    void Add(const QByteArray& line) {
        // On failure the append returns null and leaves the old list as it was. FList therefore
        // changes only after the check, and the destructor still frees the earlier lines.
        curl_slist* list = curl_slist_append(FList, line.constData());
        if (list == nullptr) throw std::bad_alloc();
        FList = list;
    }
    curl_slist* List() const { return FList; }

  private:
    curl_slist* FList = nullptr;
};

// Nothing of one call (its buffers, headers and callbacks' data) may be reached through the
// handle once the call is over, however it ends; the handle keeps only its open connections.
class TCallScope {
  public:
    explicit TCallScope(CURL* curl) : FCurl(curl) { curl_easy_reset(FCurl); }
    ~TCallScope() { curl_easy_reset(FCurl); }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;

  private:
    CURL* FCurl;
};

}  // namespace

UnicodeString DisplayURL(const UnicodeString& url) {
    const QUrl parsed(url);
    // A URL without user information is returned exactly as written, not in the form QUrl would
    // give it.
    if (!parsed.isValid() || parsed.userInfo().isEmpty()) return url;
    return parsed.adjusted(QUrl::RemoveUserInfo).toString();
}

THttpTransport::THttpTransport() : FCurl(nullptr) {
    InitCurlOnce();
    FCurl = curl_easy_init();
    if (FCurl == nullptr)
        throw ESOAPHTTPException(
            QStringLiteral("La bibliothèque réseau n'a pas pu préparer de connexion. Fermez "
                           "d'autres programmes, puis réessayez ; si cela se reproduit, "
                           "signalez-le à l'administrateur. (curl_easy_init)"));
}

THttpTransport::~THttpTransport() {
    curl_easy_cleanup(Handle(FCurl));
}

THttpReply THttpTransport::Post(const UnicodeString& url, const QByteArray& contentType,
                                const QByteArray& body) {
    CURL* curl = Handle(FCurl);
    const UnicodeString endpoint = DisplayURL(url);

    TCurlHeaders headers;
    headers.Add("Content-Type: " + contentType);
    headers.Add("Expect:");  // no 100-continue round trip, which some servers never answer

    THttpReply reply;
    TReceived received;
    received.Curl = curl;
    received.Body = &reply.Body;
    received.StallLimit = std::chrono::milliseconds(StallTimeoutMs);
    char errorBuffer[CURL_ERROR_SIZE] = {};

    const QByteArray encodedURL = EncodedURL(url);
    const TCallScope scope(curl);
    const auto require = [&endpoint](CURLcode code, const char* option) {
        Require(code, option, endpoint);
    };
    require(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer), "CURLOPT_ERRORBUFFER");
    require(curl_easy_setopt(curl, CURLOPT_URL, encodedURL.constData()), "CURLOPT_URL");
    require(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"), "CURLOPT_PROTOCOLS_STR");
    require(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), "CURLOPT_NOSIGNAL");
    require(curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)),
            "CURLOPT_HTTP_VERSION");
    require(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L), "CURLOPT_FOLLOWLOCATION");
    require(curl_easy_setopt(curl, CURLOPT_POST, 1L), "CURLOPT_POST");
    require(curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData()), "CURLOPT_POSTFIELDS");
    require(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size())),
            "CURLOPT_POSTFIELDSIZE_LARGE");
    require(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.List()), "CURLOPT_HTTPHEADER");
    require(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(ConnectTimeoutMs, 0))),
            "CURLOPT_CONNECTTIMEOUT_MS");
    require(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(std::max(CallTimeoutMs, 0))),
            "CURLOPT_TIMEOUT_MS");
    require(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader), "CURLOPT_HEADERFUNCTION");
    require(curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received), "CURLOPT_HEADERDATA");
    require(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData), "CURLOPT_WRITEFUNCTION");
    require(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received), "CURLOPT_WRITEDATA");
    require(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress),
            "CURLOPT_XFERINFOFUNCTION");
    require(curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &received), "CURLOPT_XFERINFODATA");
    require(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L), "CURLOPT_NOPROGRESS");

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) FailExchange(curl, code, errorBuffer, received, *this, endpoint);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.Status);
    if (reply.Status >= 300 && reply.Status < 400) FailRedirect(curl, reply.Status, endpoint);
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type != nullptr) reply.ContentType = type;
    return reply;
}
