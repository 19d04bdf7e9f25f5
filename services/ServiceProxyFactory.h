#pragma once
// Making a ready proxy of one service, for GetAuthSoap and GetVorlanexSoap alike: the address
// (given, or the service's default), the remote-invocation object (given, or made for the
// call), the endpoint in URL or WSDL mode, and the interface asked of the object by identifier.
#include <memory>

#include <QPointer>

#include "platform/runtime/Strings.h"
#include "platform/soap/THTTPRIO.h"
#include "platform/soap/TypeInfo.h"

// What one service's factory differs in.
struct TServiceEndpoint {
    const TIntfTypeInfo& (*TypeInfo)();
    const char* PortAndPath;  // follows the configured host in the default URL
    const char* Service;
    const char* Port;
};

// "http://", the configured host and the port and path; in WSDL mode followed by "?wsdl".
UnicodeString DefaultServiceAddress(const TServiceEndpoint& service, bool useWSDL);

// WSDL mode sets the document's location, then the service and port; URL mode the URL only.
void SetServiceEndpoint(THTTPRIO& rio, const TServiceEndpoint& service, bool useWSDL,
                        const UnicodeString& addr);

// An object made for one request of a proxy: freed unless a proxy took it over. A proxy that
// held it and let it go may already have freed it, hence the guarded pointer.
class TCreatedRIO {
  public:
    explicit TCreatedRIO(bool needed) : FRIO(needed ? new THTTPRIO(nullptr) : nullptr) {}
    TCreatedRIO(const TCreatedRIO&) = delete;
    TCreatedRIO& operator=(const TCreatedRIO&) = delete;
    ~TCreatedRIO() { delete FRIO.data(); }
    THTTPRIO* Get() const { return FRIO.data(); }
    void HandOver() { FRIO.clear(); }

  private:
    QPointer<THTTPRIO> FRIO;
};

// An empty result when the object has no proxy of this interface; an object given by the caller
// is never freed, whatever the outcome.
template <class Intf>
std::shared_ptr<Intf> GetServiceProxy(const TServiceEndpoint& service, bool useWSDL,
                                      UnicodeString addr, THTTPRIO* HTTPRIO) {
    if (addr.isEmpty()) addr = DefaultServiceAddress(service, useWSDL);
    TCreatedRIO created(HTTPRIO == nullptr);
    THTTPRIO* rio = HTTPRIO ? HTTPRIO : created.Get();
    SetServiceEndpoint(*rio, service, useWSDL, addr);
    std::shared_ptr<Intf> intf =
        std::dynamic_pointer_cast<Intf>(rio->QueryInterface(service.TypeInfo().Guid));
    if (intf) created.HandOver();
    return intf;
}
