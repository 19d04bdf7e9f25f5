/*
 * Keeps what the program declares about its SOAP interfaces, their parameters and its XML types,
 * and finds it again by type information. Interface data arrives through several separate calls;
 * EntryFor finds or creates the entry, so these calls may come in any order. Entries sit in plain
 * vectors searched from the front, without a lock, so registration has to be over before several
 * threads read. Look-ups return pointers into those vectors, which a later registration or removal
 * can leave dangling.
 */
#include "platform/soap/Registry.h"

#include <algorithm>

#include <QRegularExpression>

bool TInterfaceEntry::HasOption(TIntfInvokeOption option) const {
    return std::find(Options.begin(), Options.end(), int(option)) != Options.end();
}

UnicodeString TInterfaceEntry::ActionFor(const char* operation) const {
    // Works on a copy, so the stored pattern stays whole: "urn:svc/%operationName%" gives
    // "urn:svc/Ping" for Ping. A pattern without the placeholder is returned as it is.
    UnicodeString action = SOAPAction;
    return action.replace(QStringLiteral("%operationName%"), QString::fromLatin1(operation));
}

UnicodeString TParamEntry::Namespace() const {
    // The pattern is compiled once and may match anywhere in the attribute: "[Namespace='urn:a']"
    // gives "urn:a".
    static const QRegularExpression kNamespace(QStringLiteral("\\[Namespace='([^']*)'\\]"));
    const QRegularExpressionMatch match = kNamespace.match(Attribute);
    return match.hasMatch() ? match.captured(1) : UnicodeString();
}

// Entries are told apart by the address of their type information, not by its content. The
// reference holds only until the next interface is added, since the vector may then move.
TInterfaceEntry& TInvokableClassRegistry::EntryFor(const TIntfTypeInfo* info) {
    for (TInterfaceEntry& entry : FInterfaces) {
        if (entry.Info == info) return entry;
    }
    FInterfaces.push_back(TInterfaceEntry{});
    FInterfaces.back().Info = info;
    return FInterfaces.back();
}

void TInvokableClassRegistry::RegisterInterface(const TIntfTypeInfo* info,
                                                const UnicodeString& namespaceURI,
                                                const UnicodeString& WSDLEncoding,
                                                const UnicodeString& doc,
                                                const UnicodeString& extName) {
    // Registering again overwrites these four fields; the action and options set by other calls
    // stay.
    TInterfaceEntry& entry = EntryFor(info);
    entry.Namespace = namespaceURI;
    entry.WSDLEncoding = WSDLEncoding;
    entry.Doc = doc;
    entry.ExtName = extName;
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const TIntfTypeInfo* info,
                                                        const UnicodeString& action) {
    EntryFor(info).SOAPAction = action;
}

void TInvokableClassRegistry::RegisterInvokeOptions(const TIntfTypeInfo* info,
                                                    TIntfInvokeOption option) {
    TInterfaceEntry& entry = EntryFor(info);
    // Keeps the list free of repeats when the same option is registered twice.
    if (!entry.HasOption(option)) entry.Options.push_back(int(option));
}

void TInvokableClassRegistry::RegisterParamInfo(const TIntfTypeInfo* info,
                                                const UnicodeString& methodName,
                                                const UnicodeString& paramName,
                                                const UnicodeString& extName,
                                                const UnicodeString& attribute, int flags) {
    // Repeats are not looked for here: GetParamInfo returns the first match, so a later entry for
    // the same parameter has no effect on it.
    FParams.push_back(TParamEntry{info, methodName, paramName, extName, attribute, flags});
}

void TInvokableClassRegistry::UnRegisterInterface(const TIntfTypeInfo* info) {
    FInterfaces.erase(std::remove_if(FInterfaces.begin(), FInterfaces.end(),
                                     [info](const TInterfaceEntry& e) { return e.Info == info; }),
                      FInterfaces.end());
    FParams.erase(std::remove_if(FParams.begin(), FParams.end(),
                                 [info](const TParamEntry& e) { return e.Info == info; }),
                  FParams.end());
}

const TInterfaceEntry* TInvokableClassRegistry::GetInterface(const QUuid& iid) const {
    for (const TInterfaceEntry& entry : FInterfaces) {
        // Reads through Info, so registered type information must be non-null and live as long as
        // its entry.
        if (entry.Info->Guid == iid) return &entry;
    }
    return nullptr;
}

const TInterfaceEntry* TInvokableClassRegistry::GetInterface(const TIntfTypeInfo* info) const {
    for (const TInterfaceEntry& entry : FInterfaces) {
        if (entry.Info == info) return &entry;
    }
    return nullptr;
}

// The names must match exactly, letter case included.
const TParamEntry* TInvokableClassRegistry::GetParamInfo(const TIntfTypeInfo* info,
                                                         const char* methodName,
                                                         const char* paramName) const {
    for (const TParamEntry& entry : FParams) {
        if (entry.Info == info && entry.MethodName == QLatin1String(methodName) &&
            entry.ParamName == QLatin1String(paramName))
            return &entry;
    }
    return nullptr;
}

void TRemotableTypeRegistry::RegisterXSInfo(const TTypeInfo* info, const UnicodeString& URI,
                                            const UnicodeString& name,
                                            const UnicodeString& extName) {
    for (TRemotableTypeEntry& entry : FEntries) {
        if (entry.Info == info) {
            // The whole entry is replaced, so arguments left at their defaults clear what an
            // earlier call had set.
            entry = TRemotableTypeEntry{info, URI, name, extName};
            return;
        }
    }
    FEntries.push_back(TRemotableTypeEntry{info, URI, name, extName});
}

const TRemotableTypeEntry* TRemotableTypeRegistry::GetXSInfo(const TTypeInfo* info) const {
    for (const TRemotableTypeEntry& entry : FEntries) {
        if (entry.Info == info) return &entry;
    }
    return nullptr;
}

// Built at the first call, which lets static initialisers elsewhere register whatever order they
// run in.
TInvokableClassRegistry* InvRegistry() {
    static TInvokableClassRegistry registry;
    return &registry;
}

TRemotableTypeRegistry* RemClassRegistry() {
    static TRemotableTypeRegistry registry;
    return &registry;
}
