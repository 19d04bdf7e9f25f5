#pragma once
// The binding of the store-management service: its interface VorlanexSoap, the enumeration
// SourceFileType that two of its operations take, their registration with the SOAP runtime and
// the factory of its proxies.
#include <memory>

#include <QUuid>

#include "platform/runtime/Strings.h"
#include "platform/soap/THTTPRIO.h"
#include "platform/soap/TypeInfo.h"
#include "services/SoapBinding.h"

namespace NS_Vorlanex {

// Fixed in the module. Inline so that they are initialised before anything that includes this
// header, the start-up registration among them.
// The service's target namespace.
inline const UnicodeString VorlanexNamespace =
    QStringLiteral("http://store.vorlanex-services.example/");
// Where .NET services declare their additional simple types, such as the GUID type.
inline const UnicodeString WsdlTypesNamespace = QStringLiteral("http://microsoft.com/wsdl/types/");

// {8B22FAAE-B0F3-EC4D-BFF6-5083A4DC78F8}, as the service's binding has always declared it
// (not a random identifier's layout, and used as it stands).
// clang-format off
constexpr QUuid IID_VorlanexSoap{0x8B22FAAE, 0xB0F3, 0xEC4D,
                                 0xBF, 0xF6, 0x50, 0x83, 0xA4, 0xDC, 0x78, 0xF8};
// clang-format on

// The design program that produced a project archive; value names are sent as they stand.
// clang-format off
#define VORLANEX_SOURCE_FILE_TYPES(X) \
    X(ifsUnknown)                     \
    X(ifsPlanner)                     \
    X(ifsSketcher)                    \
    X(ifsDrafter)                     \
    X(ifsModeler)                     \
    X(ifsLayouter)                    \
    X(ifsRenderer)                    \
    X(ifsFitter)                      \
    X(ifsArranger)                    \
    X(ifsMeasurer)                    \
    X(ifsSurveyor)
// clang-format on
#define VORLANEX_ENUMERATOR(name) name,
enum SourceFileType : int { VORLANEX_SOURCE_FILE_TYPES(VORLANEX_ENUMERATOR) };
#undef VORLANEX_ENUMERATOR

// The enumeration's name and value names by ordinal.
const TEnumTypeInfo& TypeInfoOf(SourceFileType);

class VorlanexSoap : public IInvokable {
  public:
#define SOAP_OPERATION SOAP_INTERFACE_METHOD
#include "services/VorlanexOperations.def"
};

using _di_VorlanexSoap = std::shared_ptr<VorlanexSoap>;

// Name, identifier, operations in slot order and the maker of proxies.
const TIntfTypeInfo& VorlanexSoapTypeInfo();

// Run once before main (StartupRegistration.h); nothing else calls it.
void RegisterVorlanexTypes();

// A proxy served by HTTPRIO, or by a new object when null; an empty addr selects the default
// endpoint. Empty when the object has no proxy of VorlanexSoap.
_di_VorlanexSoap GetVorlanexSoap(bool useWSDL = false, UnicodeString addr = UnicodeString(),
                                 THTTPRIO* HTTPRIO = nullptr);

}  // namespace NS_Vorlanex
