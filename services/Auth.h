#pragma once
// The binding of the authentication service: its interface AuthSoap, its registration with the
// SOAP runtime and the factory of its proxies.
#include <memory>

#include <QUuid>

#include "platform/runtime/Strings.h"
#include "platform/soap/THTTPRIO.h"
#include "platform/soap/TypeInfo.h"
#include "services/SoapBinding.h"

namespace NS_Auth {

// The service's target namespace, fixed in the module. Inline so that it is initialised before
// anything that includes this header, the start-up registration among them.
inline const UnicodeString AuthNamespace = QStringLiteral("http://auth.tovin-services.example/");

// {31F88188-3ED9-431D-0112-D574F9278668}, as the service's binding has always declared it
// (not a random identifier's layout, and used as it stands).
// clang-format off
constexpr QUuid IID_AuthSoap{0x31F88188, 0x3ED9, 0x431D,
                             0x01, 0x12, 0xD5, 0x74, 0xF9, 0x27, 0x86, 0x68};
// clang-format on

class AuthSoap : public IInvokable {
  public:
#define SOAP_OPERATION SOAP_INTERFACE_METHOD
#include "services/AuthOperations.def"
};

using _di_AuthSoap = std::shared_ptr<AuthSoap>;

// Name, identifier, operations in slot order and the maker of proxies.
const TIntfTypeInfo& AuthSoapTypeInfo();

// Run once before main (StartupRegistration.h); nothing else calls it.
void RegisterAuthTypes();

// A proxy served by HTTPRIO, or by a new object when null; an empty addr selects the default
// endpoint. Empty when the object has no proxy of AuthSoap.
_di_AuthSoap GetAuthSoap(bool useWSDL = false, UnicodeString addr = UnicodeString(),
                         THTTPRIO* HTTPRIO = nullptr);

}  // namespace NS_Auth
