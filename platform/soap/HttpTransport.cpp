/*
 * Carries one SOAP request over HTTP with libcurl and ends in either a THttpReply or an
 * ESOAPHTTPException whose French text names the service. Post sets its options on the transport's
 * one handle, then libcurl hands the reply to OnData in pieces, which appends them straight to the
 * reply's body. OnData cannot throw through libcurl, so it leaves its reason for stopping in
 * TReceived, where FailExchange reads it before the libcurl code. Redirects are refused, while
 * other statuses go back to the caller with their body. The handle is reset and used again by each
 * call, so a transport can serve only one call at a time.
 */
#include "platform/soap/HttpTransport.h"

#include <algorithm>
#include <new>

#include <curl/curl.h>
#include <QUrl>

#include "platform/soap/Envelope.h"

namespace {

// Past this a reply is taken for a runaway peer rather than a document, before memory runs out.
constexpr curl_off_t kMaxReplyBytes = curl_off_t(1) << 30;

// The static is initialised once, even when several threads build their first transport together.
// A failed result is kept too, so each later transport raises the same error instead of trying
// again.
void InitCurlOnce() {
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK)
        throw ESOAPHTTPException(
            QStringLiteral("La bibliothèque réseau (libcurl) n'a pas pu être initialisée : %1.")
                .arg(QString::fromUtf8(curl_easy_strerror(init))));
}

// The header declares the handle as void* and so needs no curl header; this cast gives the type
// back.
CURL* Handle(void* curl) {
    return static_cast<CURL*>(curl);
}

// What OnData needs from Post, and what it reports back. The body belongs to Post's reply, which
// must outlive the transfer.
struct TReceived {
    CURL* Curl = nullptr;
    QByteArray* Body = nullptr;
    bool Reserved = false;
    bool TooLarge = false;
    bool OutOfMemory = false;
};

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

// Called by libcurl for each piece of the body. Returning a count other than the one received
// makes libcurl end the transfer with a write error, which is how both failures below stop it.
size_t OnData(char* data, size_t size, size_t count, void* context) {
    TReceived& received = *static_cast<TReceived*>(context);
    const size_t bytes = size * count;
    // Checked before the append, so the body never grows beyond the limit; a reply of exactly that
    // size is still accepted.
    if (curl_off_t(received.Body->size()) + curl_off_t(bytes) > kMaxReplyBytes) {
        received.TooLarge = true;
        return 0;
    }
    // libcurl is C code, so an exception must not cross it: running out of memory becomes a flag
    // that FailExchange turns back into an exception.
    try {
        if (!received.Reserved) ReserveByLength(received);
        received.Body->append(data, qsizetype(bytes));
    } catch (const std::bad_alloc&) {
        received.OutOfMemory = true;
        return 0;
    }
    return bytes;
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

// Rounds up to whole seconds, since the stall limit has no millisecond form: 1500 gives 2, and 0
// or a negative value gives 1.
long Seconds(int ms) {
    return std::max(1L, long((std::max(ms, 0) + 999) / 1000));
}

// The error buffer holds the more precise text but may stay empty; the general text of the code
// then takes its place.
UnicodeString CurlText(CURLcode code, const char* errorBuffer) {
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

// Turns a failed transfer into the message that fits its cause; it does not return.
[[noreturn]] void FailExchange(CURLcode code, const char* errorBuffer, const TReceived& received,
                               const UnicodeString& endpoint) {
    const UnicodeString detail = CurlText(code, errorBuffer);
    // The two flags come before the code: in both cases libcurl reports only a write error, which
    // would otherwise end in the general message. The shift turns bytes into megabytes, here 1024.
    if (received.TooLarge)
        throw ESOAPHTTPException(
            QStringLiteral("La réponse du service « %1 » dépasse %2 Mo ; elle a été abandonnée.")
                .arg(endpoint)
                .arg(kMaxReplyBytes >> 20));
    if (received.OutOfMemory)
        throw ESOAPHTTPException(
            QStringLiteral("La mémoire a manqué pour recevoir la réponse du service « %1 ».")
                .arg(endpoint));
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            throw ESOAPHTTPException(
                QStringLiteral("L'adresse du service « %1 » n'est pas valide (%2).")
                    .arg(endpoint, detail));
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            throw ESOAPHTTPException(
                QStringLiteral("Le serveur du service « %1 » est introuvable : vérifiez le nom "
                               "d'hôte (%2).")
                    .arg(endpoint, detail));
        case CURLE_COULDNT_CONNECT:
            throw ESOAPHTTPException(
                QStringLiteral("Impossible de se connecter au service « %1 » : le serveur est "
                               "arrêté ou injoignable (%2).")
                    .arg(endpoint, detail));
        case CURLE_OPERATION_TIMEDOUT:
            throw ESOAPHTTPException(
                QStringLiteral("Le service « %1 » n'a pas répondu dans le délai imparti (%2).")
                    .arg(endpoint, detail));
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            throw ESOAPHTTPException(
                QStringLiteral("La connexion avec le service « %1 » a été coupée avant la fin de "
                               "sa réponse (%2).")
                    .arg(endpoint, detail));
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            throw ESOAPHTTPException(
                QStringLiteral("La connexion sécurisée avec le service « %1 » a échoué (%2).")
                    .arg(endpoint, detail));
        default:
            throw ESOAPHTTPException(
                QStringLiteral("L'échange avec le service « %1 » a échoué (%2).")
                    .arg(endpoint, detail));
    }
}

// A redirect is not followed: a SOAP request must reach the endpoint it was written for.
[[noreturn]] void FailRedirect(CURL* curl, long status, const UnicodeString& endpoint) {
    // Stays null when the reply names no target; the message then goes without one.
    const char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    // The target passes through DisplayURL as well, since a redirect can carry a user name and
    // password of its own.
    const UnicodeString target = location ? DisplayURL(QString::fromUtf8(location)) : QString();
    if (target.isEmpty())
        throw ESOAPHTTPException(
            QStringLiteral(
                "Le service « %1 » a répondu par une redirection (HTTP %2) que le client "
                "ne suit pas ; vérifiez l'adresse du service.")
                .arg(endpoint)
                .arg(status));
    throw ESOAPHTTPException(
        QStringLiteral("Le service « %1 » a répondu par une redirection (HTTP %2) vers « %3 », que "
                       "le client ne suit pas ; vérifiez l'adresse du service.")
            .arg(endpoint)
            .arg(status)
            .arg(target));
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

}  // namespace

UnicodeString DisplayURL(const UnicodeString& url) {
    const QUrl parsed(url);
    // A URL without user information is returned exactly as written, not in the form QUrl would
    // give it.
    if (!parsed.isValid() || parsed.userInfo().isEmpty()) return url;
    return parsed.adjusted(QUrl::RemoveUserInfo).toString();
}

THttpTransport::THttpTransport() : FCurl(nullptr) {
    // Must come before curl_easy_init, which relies on the library's global set-up.
    InitCurlOnce();
    FCurl = curl_easy_init();
    if (FCurl == nullptr)
        throw ESOAPHTTPException(
            QStringLiteral("La bibliothèque réseau (libcurl) n'a pas pu ouvrir de connexion."));
}

THttpTransport::~THttpTransport() {
    curl_easy_cleanup(Handle(FCurl));
}

THttpReply THttpTransport::Post(const UnicodeString& url, const QByteArray& contentType,
                                const QByteArray& body) {
    CURL* curl = Handle(FCurl);
    const UnicodeString endpoint = DisplayURL(url);
    // Options are laid anew for every call; the handle keeps only its open connections.
    curl_easy_reset(curl);

    // libcurl keeps a pointer to this list and does not copy it, so it has to live until the
    // transfer is over.
    TCurlHeaders headers;
    headers.Add("Content-Type: " + contentType);
    headers.Add("Expect:");  // no 100-continue round trip, which some servers never answer

    THttpReply reply;
    TReceived received;
    received.Curl = curl;
    received.Body = &reply.Body;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    const QByteArray encodedURL = EncodedURL(url);
    curl_easy_setopt(curl, CURLOPT_URL, encodedURL.constData());
    // Another scheme, such as file, fails with CURLE_UNSUPPORTED_PROTOCOL, which FailExchange
    // reports as an invalid address.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The body is not copied either. Its size is given apart, so libcurl does not look for a
    // terminating zero.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.List());
    // Zero does not mean "at once": libcurl then applies its own default to the connection, and
    // for the whole call below it sets no limit.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(ConnectTimeoutMs, 0)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(std::max(CallTimeoutMs, 0)));
    // Together with the next option: below one byte per second for the whole stall time, the
    // transfer ends as a time-out.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, Seconds(StallTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode code = curl_easy_perform(curl);
    // Nothing of this call may be reached through the handle once it returns.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    // These pointers lead to locals of this call or to the caller's body, and the handle outlives
    // both.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);

    // The buffer is still readable here: only the handle's pointer to it was cleared.
    if (code != CURLE_OK) FailExchange(code, errorBuffer, received, endpoint);
    // An HTTP error is no transfer error for libcurl, so a status such as 500 arrives here with
    // its body, which may hold a SOAP fault.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.Status);
    if (reply.Status >= 300 && reply.Status < 400) FailRedirect(curl, reply.Status, endpoint);
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    // The text belongs to the handle, so it is copied into the reply; without the header,
    // ContentType stays empty.
    if (type != nullptr) reply.ContentType = type;
    return reply;
}
