#pragma once
// The module's three peers on one host, at the ports and paths of its default endpoints.
#include <functional>
#include <optional>
#include <string>

#include "tests/support/StandinService.h"
#include "tools/tovin-standin/ServiceAccount.h"
#include "tools/tovin-standin/Sessions.h"

class TovinServices {
  public:
    // quote: the document to hand out; without one, the sample quote of the project asked for.
    // Throws std::runtime_error when a port cannot be bound.
    TovinServices(const std::string& host, ServiceAccount account,
                  std::optional<std::string> quote);

    // Called on a server thread with each request, before it is answered.
    void Observe(const StandinService::RequestObserver& observer);
    std::string Addresses() const;

  private:
    SoapOutcome Authenticate(const RecordedRequest& request);
    SoapOutcome PrintDocument(const RecordedRequest& request) const;

    const ServiceAccount FAccount;
    const std::optional<std::string> FQuote;
    Sessions FSessions;
    StandinService FAuth;
    StandinService FStore;
    StandinService FPage;
};
