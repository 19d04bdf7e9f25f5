/*
 * Binds the VorlanexSoap interface to the SOAP runtime, with slots, proxy methods and type
 * description all expanded from one operation list. Beyond the common registration it gives four
 * parameters a namespace of their own and registers the enumeration SourceFileType. A call on a
 * proxy from GetVorlanexSoap passes its slot and tagged arguments through TRIOProxy to the
 * THTTPRIO, which finds the operation in the description built here.
 */
#include "services/Vorlanex.h"

#include "platform/soap/Registry.h"
#include "services/InterfaceRegistration.h"
#include "services/ServiceProxyFactory.h"
#include "services/StartupRegistration.h"

// Brings the start-up registration into every program that links this unit.
extern const bool* const VorlanexRequiresStartupRegistration = &ServiceTypesRegistered;

namespace NS_Vorlanex {
namespace {

// The enumerators count from 0 in list order, the same order as Methods, which the runtime indexes
// with them.
enum class VorlanexSoapSlot {
#define SOAP_OPERATION SOAP_SLOT
#include "services/VorlanexOperations.def"
};

class TVorlanexSoapProxy final : public VorlanexSoap, private TRIOProxy {
  public:
    explicit TVorlanexSoapProxy(THTTPRIO* rio) : TRIOProxy(rio, VorlanexSoapTypeInfo()) {}
#define SOAP_OPERATION(name, params) SOAP_PROXY_METHOD(VorlanexSoapSlot, name, params)
#include "services/VorlanexOperations.def"
};

// When the last copy of this pointer goes, the proxy's base drops its reference on rio, which may
// free it.
std::shared_ptr<IInvokable> MakeVorlanexSoapProxy(THTTPRIO* rio) {
    return std::make_shared<TVorlanexSoapProxy>(rio);
}

// Holds the description's function rather than its result, so defining this constant does not
// build the description.
const TServiceEndpoint kVorlanexEndpoint{&VorlanexSoapTypeInfo, ":9082/Vorlanex.asmx", "Vorlanex",
                                         "VorlanexSoap12"};

// The only parameters that travel in a namespace other than their operation's.
struct TParamNamespace {
    const char* Method;
    const char* Param;
    // Refers to the namespace string without copying it, so that string must outlive the entry.
    const UnicodeString& Namespace;
};

}  // namespace

// The argument's value is ignored; its type alone selects this overload. An argument travels with
// int(value) as its ordinal, so the names here must stand in the order of the enumeration's
// values, counted from 0.
const TEnumTypeInfo& TypeInfoOf(SourceFileType) {
#define VORLANEX_VALUE_NAME(name) #name,
    static const TEnumTypeInfo info{{TTypeKind::Enumeration, "SourceFileType"},
                                    {VORLANEX_SOURCE_FILE_TYPES(VORLANEX_VALUE_NAME)}};
#undef VORLANEX_VALUE_NAME
    return info;
}

const TIntfTypeInfo& VorlanexSoapTypeInfo() {
    static const TIntfTypeInfo info{{TTypeKind::Interface, "VorlanexSoap"},
                                    IID_VorlanexSoap,
                                    {
#define SOAP_OPERATION SOAP_METHOD_INFO
#include "services/VorlanexOperations.def"
                                    },
                                    &MakeVorlanexSoapProxy};
    return info;
}

void RegisterVorlanexTypes() {
    const TIntfTypeInfo* info = &VorlanexSoapTypeInfo();
    RegisterSoap12Interface(info, VorlanexNamespace);
    // Method and parameter names are plain strings that the compiler does not check against the
    // operation list: a renaming there must be repeated here.
    const TParamNamespace paramNamespaces[] = {
        {"qe5vTransformAndImportArchive", "projectUID", WsdlTypesNamespace},
        {"qe5vTransformAndImportArchive", "sourceType", VorlanexNamespace},
        {"documentImportProjectArchive", "projectUID", WsdlTypesNamespace},
        {"documentImportProjectArchive", "sourceType", VorlanexNamespace},
    };
    for (const TParamNamespace& entry : paramNamespaces) {
        InvRegistry()->RegisterParamInfo(info, QLatin1String(entry.Method),
                                         QLatin1String(entry.Param), UnicodeString(),
                                         NamespaceAttribute(entry.Namespace), 0);
    }
    // ifsUnknown serves only to pick the overload; another value of the enumeration would give the
    // same description.
    RemClassRegistry()->RegisterXSInfo(&TypeInfoOf(ifsUnknown), VorlanexNamespace,
                                       QStringLiteral("SourceFileType"), UnicodeString());
}

_di_VorlanexSoap GetVorlanexSoap(bool useWSDL, UnicodeString addr, THTTPRIO* HTTPRIO) {
    return GetServiceProxy<VorlanexSoap>(kVorlanexEndpoint, useWSDL, std::move(addr), HTTPRIO);
}

}  // namespace NS_Vorlanex
