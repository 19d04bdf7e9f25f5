#pragma once
// One argument of an operation call, as the runtime writes it into a request.
#include <cstdint>
#include <variant>

#include "platform/runtime/Strings.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TypeInfo.h"

struct TEnumValue {
    const TEnumTypeInfo* Type;
    int Ordinal;
};

// Alternatives in the order of TTypeKind.
using TSoapValue =
    std::variant<UnicodeString, int64_t, int, float, bool, const TXSDateTime*, TEnumValue>;
