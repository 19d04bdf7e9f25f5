/*
 * Binds the authentication interface to the SOAP runtime by expanding one operation list into slot
 * numbers, proxy methods and the type description. Registration hands that description to the
 * registry; GetAuthSoap then has a THTTPRIO find it by identifier and make the proxy, whose
 * methods call back with their slot.
 */
#include "services/Auth.h"

#include "services/InterfaceRegistration.h"
#include "services/ServiceProxyFactory.h"
#include "services/StartupRegistration.h"

// Brings the start-up registration into every program that links this unit.
extern const bool* const AuthRequiresStartupRegistration = &ServiceTypesRegistered;

namespace NS_Auth {
namespace {

// Numbered from 0 in list order; Methods is expanded from the same list, so a slot is its index
// there.
enum class AuthSoapSlot {
#define SOAP_OPERATION SOAP_SLOT
#include "services/AuthOperations.def"
};

class TAuthSoapProxy final : public AuthSoap, private TRIOProxy {
  public:
    explicit TAuthSoapProxy(THTTPRIO* rio) : TRIOProxy(rio, AuthSoapTypeInfo()) {}
#define SOAP_OPERATION(name, params) SOAP_PROXY_METHOD(AuthSoapSlot, name, params)
#include "services/AuthOperations.def"
};

std::shared_ptr<IInvokable> MakeAuthSoapProxy(THTTPRIO* rio) {
    return std::make_shared<TAuthSoapProxy>(rio);
}

const TServiceEndpoint kAuthEndpoint{&AuthSoapTypeInfo, ":9080/Auth.asmx", "Auth", "AuthSoap12"};

}  // namespace

// Built on first use, so registration before main can rely on it. Invoke looks the interface up by
// this object's address.
const TIntfTypeInfo& AuthSoapTypeInfo() {
    static const TIntfTypeInfo info{{TTypeKind::Interface, "AuthSoap"},
                                    IID_AuthSoap,
                                    {
#define SOAP_OPERATION SOAP_METHOD_INFO
#include "services/AuthOperations.def"
                                    },
                                    &MakeAuthSoapProxy};
    return info;
}

void RegisterAuthTypes() {
    RegisterSoap12Interface(&AuthSoapTypeInfo(), AuthNamespace);
}

_di_AuthSoap GetAuthSoap(bool useWSDL, UnicodeString addr, THTTPRIO* HTTPRIO) {
    return GetServiceProxy<AuthSoap>(kAuthEndpoint, useWSDL, std::move(addr), HTTPRIO);
}

}  // namespace NS_Auth
