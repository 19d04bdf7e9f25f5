#pragma once
// Run-time descriptions of invokable interfaces and of the types their operations take, from
// which the runtime writes and reads the messages of every operation.
#include <memory>
#include <vector>

#include <QUuid>

class IInvokable;
class THTTPRIO;

// The order of the kinds is the order of the alternatives of TSoapValue.
enum class TTypeKind { String, Int64, Int32, Float, Bool, DateTime, Enumeration, Interface };

struct TTypeInfo {
    TTypeKind Kind;
    const char* Name;
};

struct TEnumTypeInfo : TTypeInfo {
    std::vector<const char*> Values;  // value names by ordinal
};

struct TParamInfo {
    const char* Name;
    TTypeKind Kind;
    const TEnumTypeInfo* EnumType;  // set for Enumeration parameters only
};

struct TMethodInfo {
    const char* Name;
    std::vector<TParamInfo> Params;
};

// Makes the proxy through which the given remote-invocation object serves the interface.
using TProxyFactory = std::shared_ptr<IInvokable> (*)(THTTPRIO* rio);

struct TIntfTypeInfo : TTypeInfo {
    QUuid Guid;
    std::vector<TMethodInfo> Methods;  // in slot order
    TProxyFactory MakeProxy;
};

// The base of every interface that the runtime can call from its type description.
class IInvokable {
  public:
    virtual ~IInvokable() = default;
};
