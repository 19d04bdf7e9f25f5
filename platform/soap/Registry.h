#pragma once
// The runtime's two registries, filled once at start-up and read by every proxy:
// invokable interfaces (with their message options) and remotable XML types.
#include <vector>

#include <QUuid>

#include "platform/runtime/Strings.h"
#include "platform/soap/TypeInfo.h"

// Options of an interface's messages, by ordinal.
enum TIntfInvokeOption {
    ioDefault,
    ioDocument,
    ioDocumentLiteral,  // document style, literal use, wrapped parameters
    ioHasDefaultSOAPAction,
    ioHasReturnParamNames,
    ioHasNamespace,
    ioAppServer,
    ioHasAllSOAPActions,
    ioHasUDDIInfo,
    ioSOAP12,  // SOAP 1.2 envelopes under the SOAP 1.2 HTTP binding
};

struct TInterfaceEntry {
    const TIntfTypeInfo* Info = nullptr;
    UnicodeString Namespace;
    UnicodeString WSDLEncoding;
    UnicodeString Doc;
    UnicodeString ExtName;
    UnicodeString SOAPAction;  // pattern; "%operationName%" stands for the operation
    std::vector<int> Options;  // TIntfInvokeOption ordinals, in registration order, no repeats
    bool HasOption(TIntfInvokeOption option) const;
    // The action of one operation: the pattern with the placeholder replaced.
    UnicodeString ActionFor(const char* operation) const;
};

struct TParamEntry {
    const TIntfTypeInfo* Info = nullptr;
    UnicodeString MethodName;
    UnicodeString ParamName;
    UnicodeString ExtName;
    UnicodeString Attribute;  // e.g. "[Namespace='http://microsoft.com/wsdl/types/']"
    int Flags = 0;
    // The namespace that Attribute names, or empty.
    UnicodeString Namespace() const;
};

class TInvokableClassRegistry {
  public:
    void RegisterInterface(const TIntfTypeInfo* info, const UnicodeString& namespaceURI,
                           const UnicodeString& WSDLEncoding, const UnicodeString& doc = {},
                           const UnicodeString& extName = {});
    void RegisterDefaultSOAPAction(const TIntfTypeInfo* info, const UnicodeString& action);
    void RegisterInvokeOptions(const TIntfTypeInfo* info, TIntfInvokeOption option);
    void RegisterParamInfo(const TIntfTypeInfo* info, const UnicodeString& methodName,
                           const UnicodeString& paramName, const UnicodeString& extName,
                           const UnicodeString& attribute, int flags = 0);
    // Forgets an interface and its parameter entries.
    void UnRegisterInterface(const TIntfTypeInfo* info);

    // Look-ups; null when nothing is registered.
    const TInterfaceEntry* GetInterface(const QUuid& iid) const;
    const TInterfaceEntry* GetInterface(const TIntfTypeInfo* info) const;
    const TParamEntry* GetParamInfo(const TIntfTypeInfo* info, const char* methodName,
                                    const char* paramName) const;
    const std::vector<TInterfaceEntry>& Interfaces() const { return FInterfaces; }
    const std::vector<TParamEntry>& Params() const { return FParams; }

  private:
    TInterfaceEntry& EntryFor(const TIntfTypeInfo* info);
    std::vector<TInterfaceEntry> FInterfaces;
    std::vector<TParamEntry> FParams;
};

struct TRemotableTypeEntry {
    const TTypeInfo* Info = nullptr;
    UnicodeString URI;
    UnicodeString Name;
    UnicodeString ExtName;
};

class TRemotableTypeRegistry {
  public:
    void RegisterXSInfo(const TTypeInfo* info, const UnicodeString& URI = {},
                        const UnicodeString& name = {}, const UnicodeString& extName = {});
    const TRemotableTypeEntry* GetXSInfo(const TTypeInfo* info) const;
    const std::vector<TRemotableTypeEntry>& Entries() const { return FEntries; }

  private:
    std::vector<TRemotableTypeEntry> FEntries;
};

// One registry of each kind for the whole program.
TInvokableClassRegistry* InvRegistry();
TRemotableTypeRegistry* RemClassRegistry();
