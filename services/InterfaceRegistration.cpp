#include "services/InterfaceRegistration.h"

#include "platform/soap/Registry.h"

// The registry is fetched for every call: it is the runtime's to hand out, and nothing here
// should outlive a call holding it.
void RegisterSoap12Interface(const TIntfTypeInfo* info, const UnicodeString& namespaceURI) {
    InvRegistry()->RegisterInterface(info, namespaceURI, QStringLiteral("utf-8"), UnicodeString(),
                                     UnicodeString());
    InvRegistry()->RegisterDefaultSOAPAction(info,
                                             namespaceURI + QStringLiteral("%operationName%"));
    InvRegistry()->RegisterInvokeOptions(info, ioDocumentLiteral);
    InvRegistry()->RegisterInvokeOptions(info, ioSOAP12);
}

UnicodeString NamespaceAttribute(const UnicodeString& namespaceURI) {
    return QStringLiteral("[Namespace='") + namespaceURI + QStringLiteral("']");
}
