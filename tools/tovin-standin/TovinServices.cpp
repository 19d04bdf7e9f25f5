#include "tools/tovin-standin/TovinServices.h"

#include "tools/tovin-standin/ConfiguratorPage.h"
#include "tools/tovin-standin/QuoteDocument.h"
#include "tools/tovin-standin/TokenCheck.h"

namespace {

constexpr int kAuthPort = 9080;
constexpr int kStorePort = 9082;
constexpr int kPagePort = 9030;
const char* const kAuthPath = "/Auth.asmx";
const char* const kStorePath = "/Vorlanex.asmx";
const char* const kPagePath = "/Lumora/Lumora.html";

// ASMX services answer every fault with status 500, the client's own faults included.
SoapOutcome Refusal(const std::string& reason) {
    return SoapOutcome::Failure("soap:Sender", reason, 500);
}

}  // namespace

TovinServices::TovinServices(const std::string& host, ServiceAccount account,
                             std::optional<std::string> quote)
    : FAccount(std::move(account)),
      FQuote(std::move(quote)),
      FAuth(host, kAuthPort),
      FStore(host, kStorePort),
      FPage(host, kPagePort) {
    FAuth.Handle("connectAutoWithAuthToken",
                 [this](const RecordedRequest& request) { return Authenticate(request); });
    FStore.Handle("documentPrintDocumentByExternalCode",
                  [this](const RecordedRequest& request) { return PrintDocument(request); });
    FPage.Page(kPagePath,
               [](const RecordedRequest& request) { return ConfiguratorPage(request.Target); });
}

// One observer serves all three services, so it may be called from several threads at once.
void TovinServices::Observe(const StandinService::RequestObserver& observer) {
    FAuth.Observe(observer);
    FStore.Observe(observer);
    FPage.Observe(observer);
}

std::string TovinServices::Addresses() const {
    return FAuth.Url(kAuthPath) + " " + FStore.Url(kStorePath) + " " + FPage.Url(kPagePath);
}

SoapOutcome TovinServices::Authenticate(const RecordedRequest& request) {
    const std::string refusal = TokenRefusal(request.Parameter("authToken"), FAccount);
    if (!refusal.empty()) return Refusal(refusal);
    const std::string clientId = request.Parameter("authClientID");
    if (clientId != std::to_string(FAccount.AuthClientId))
        return Refusal("Client d'authentification inconnu : « " + clientId + " ».");
    // The session identifier comes amid the rest of the service's answer, as the real one's.
    return SoapOutcome::Success("<AuthResult><Status>OK</Status><Login>" +
                                XmlEscape(FAccount.Login) + "</Login><Token>" + FSessions.Open() +
                                "</Token><Message>Connexion établie</Message></AuthResult>");
}

SoapOutcome TovinServices::PrintDocument(const RecordedRequest& request) const {
    if (!FSessions.IsOpen(request.Parameter("sessionID")))
        return Refusal(
            "Session inconnue : ouvrez d'abord une session auprès du service "
            "d'authentification.");
    const std::string externalCode = request.Parameter("externalCode");
    // The code is required even when a fixed quote is set, though only the sample quote uses it.
    if (externalCode.empty()) return Refusal("Aucun code externe de projet n'est donné.");
    return SoapOutcome::Success(FQuote ? *FQuote : SampleQuote(externalCode));
}
