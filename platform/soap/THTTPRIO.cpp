#include "platform/soap/THTTPRIO.h"

#include "platform/soap/Envelope.h"
#include "platform/soap/HttpTransport.h"
#include "platform/soap/Registry.h"

namespace {

constexpr int kExcerptLength = 200;
// Only the start of an error page is looked at: an excerpt never needs more.
constexpr qsizetype kExcerptScanBytes = 64 * 1024;

bool IsSuccess(long status) {
    return status >= 200 && status < 300;
}

// A short, one-line, printable extract of an error body; markup is dropped so that the text of
// an HTML error page shows rather than its tags.
UnicodeString BodyExcerpt(const QByteArray& body) {
    // The cut may fall inside a UTF-8 sequence; the replacement character that this decodes to is
    // skipped below.
    const UnicodeString text = QString::fromUtf8(body.left(kExcerptScanBytes));
    UnicodeString plain;
    bool inTag = false;
    bool pendingSpace = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('<')) inTag = true;
        const bool skip = inTag || ch == QChar::ReplacementCharacter;
        if (ch == QLatin1Char('>') && inTag) {
            inTag = false;
            pendingSpace = true;
            continue;
        }
        if (skip) continue;
        if (ch.isSpace() || !ch.isPrint()) {
            pendingSpace = true;
            continue;
        }
        // A gap is written only before a following character, so runs shrink to one space and none
        // leads or trails: a heading tag, "Not", two line ends, "Found" and a closing tag give
        // "Not Found".
        if (pendingSpace && !plain.isEmpty()) plain += QLatin1Char(' ');
        pendingSpace = false;
        plain += ch;
        if (plain.size() > kExcerptLength) break;
    }
    // A text of exactly 200 characters passes unchanged; a longer one keeps at most 200 and gains
    // the ellipsis, so the result never exceeds 201.
    if (plain.size() > kExcerptLength) {
        plain.truncate(kExcerptLength);
        if (plain.back().isHighSurrogate()) plain.chop(1);
        plain += QChar(0x2026);
    }
    return plain;
}

[[noreturn]] void FailHttpStatus(const THttpReply& reply, const UnicodeString& endpoint) {
    const UnicodeString excerpt = BodyExcerpt(reply.Body);
    if (excerpt.isEmpty())
        throw ESOAPHTTPException(
            QStringLiteral("Le service « %1 » a répondu par l'erreur HTTP %2, sans autre détail. "
                           "Réessayez dans un moment ; si cela se reproduit, signalez-le à "
                           "l'administrateur.")
                .arg(endpoint, QString::number(reply.Status)));
    throw ESOAPHTTPException(
        QStringLiteral("Le service « %1 » a répondu par l'erreur HTTP %2. Réessayez dans un "
                       "moment ; si cela se reproduit, signalez-le à l'administrateur. (« %3 »)")
            .arg(endpoint, QString::number(reply.Status), excerpt));
}

// A peer reports a SOAP fault with status 500 (or 400 for a fault of the sender); any other
// error reply is reported by its status.
[[noreturn]] void FailErrorReply(const THttpReply& reply, const TMethodInfo& method,
                                 const UnicodeString& endpoint) {
    // Reading the body is only a search for a fault: a normal return is discarded and any other
    // Exception is swallowed, so both end in the status report below.
    try {
        ReadReply(reply.Body, method, endpoint);
    } catch (const ERemotableException&) {
        throw;
    } catch (const Exception&) {
    }
    FailHttpStatus(reply, endpoint);
}

}  // namespace

THTTPRIO::THTTPRIO(QObject* owner) : QObject(owner) {}

// Defined here because the header only declares THttpTransport, and unique_ptr needs the complete
// type to delete it.
THTTPRIO::~THTTPRIO() = default;

std::shared_ptr<IInvokable> THTTPRIO::QueryInterface(const QUuid& iid) {
    const TInterfaceEntry* entry = InvRegistry()->GetInterface(iid);
    if (entry == nullptr || entry->Info == nullptr || entry->Info->MakeProxy == nullptr) return {};
    return entry->Info->MakeProxy(this);
}

UnicodeString THTTPRIO::Invoke(const TIntfTypeInfo& intf, int slot,
                               const std::vector<TSoapValue>& args) {
    const TInterfaceEntry* entry = InvRegistry()->GetInterface(&intf);
    if (entry == nullptr)
        throw Exception(QStringLiteral("L'interface « %1 » n'est pas enregistrée auprès du client "
                                       "SOAP ; elle ne peut pas être appelée. Signalez-le à "
                                       "l'administrateur.")
                            .arg(QString::fromLatin1(intf.Name)));
    if (slot < 0 || size_t(slot) >= intf.Methods.size())
        throw Exception(QStringLiteral("L'interface « %1 » n'a pas d'opération numéro %2 ; "
                                       "signalez-le à l'administrateur.")
                            .arg(QString::fromLatin1(intf.Name))
                            .arg(slot));
    const TMethodInfo& method = intf.Methods[size_t(slot)];
    const TSoapRequest request = WriteRequest(*entry, method, args);
    if (FURL.isEmpty())
        throw Exception(
            QStringLiteral("Aucune adresse n'est définie pour le service de l'interface "
                           "« %1 » ; l'opération « %2 » ne peut pas être appelée. Signalez-le "
                           "à l'administrateur.")
                .arg(QString::fromLatin1(intf.Name), QString::fromLatin1(method.Name)));

    THttpTransport& transport = Transport();
    transport.ConnectTimeoutMs = ConnectTimeoutMs;
    transport.CallTimeoutMs = CallTimeoutMs;
    transport.StallTimeoutMs = StallTimeoutMs;
    const THttpReply reply = transport.Post(FURL, request.ContentType, request.Body);
    const UnicodeString endpoint = DisplayURL(FURL);
    if (!IsSuccess(reply.Status)) FailErrorReply(reply, method, endpoint);
    return ReadReply(reply.Body, method, endpoint);
}

THttpTransport& THTTPRIO::Transport() {
    if (!FTransport) FTransport = std::make_unique<THttpTransport>();
    return *FTransport;
}

void THTTPRIO::AddRef() {
    ++FRefCount;
}

// Freed at once, not later from the event loop: the module counts on its objects being gone, in
// order, when it releases its proxies.
void THTTPRIO::Release() {
    if (FRefCount == 0) return;
    // An object with a parent survives a count of 0 and can hand out proxies again. Nothing may
    // touch a member after the delete.
    if (--FRefCount == 0 && parent() == nullptr) delete this;
}

UnicodeString TRIOProxy::Invoke(int slot, const std::vector<TSoapValue>& args) {
    if (!FRIO)
        throw Exception(QStringLiteral("L'interface « %1 » ne peut plus être appelée : l'objet "
                                       "d'appel distant qui la servait a été libéré. Signalez-le à "
                                       "l'administrateur.")
                            .arg(QString::fromLatin1(FIntf.Name)));
    return FRIO->Invoke(FIntf, slot, args);
}
