#pragma once
// The vocabulary of the operation lists (AuthOperations.def, VorlanexOperations.def) and the
// forms each list is expanded into: the interface's methods, the proxy's methods, the type
// description and the slot numbers. An operation is written once, in its list, as
//   SOAP_OPERATION(name, (SOAP_STRING(a), SOAP_INT64(b), ...))
// and every other form is derived from that line by defining SOAP_OPERATION before including
// the list, so no signature can drift from the message the runtime writes for it.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/runtime/Strings.h"
#include "platform/soap/SoapValue.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TypeInfo.h"

// A parameter is a tuple (C++ type, TSoapValue alternative, name); the alternative's index is
// also its TTypeKind.
#define SOAP_STRING(name) (UnicodeString, 0, name)
#define SOAP_INT64(name) (int64_t, 1, name)
#define SOAP_INT32(name) (int, 2, name)
#define SOAP_FLOAT(name) (float, 3, name)
#define SOAP_BOOL(name) (bool, 4, name)
#define SOAP_DATETIME(name) (TXSDateTime*, 5, name)
#define SOAP_ENUM(type, name) (type, 6, name)

// Forms of one parameter.
#define SOAP_PARAM_DECL(type, index, name) const type name
#define SOAP_PARAM_VALUE(type, index, name) SoapArgument<index>(name)
// clang-format off
#define SOAP_PARAM_INFO(type, index, name) \
    TParamInfo{#name, TTypeKind(index), SoapEnumTypeOf<type>()}
// clang-format on

// Forms of one operation. A proxy method calls TRIOProxy::Invoke with its slot, an enumerator of
// the list's SOAP_SLOT form.
#define SOAP_INTERFACE_METHOD(name, params) \
    virtual UnicodeString name(SOAP_FOR_EACH(SOAP_PARAM_DECL, SOAP_UNPAREN params)) = 0;
#define SOAP_PROXY_METHOD(slots, name, params)                                                   \
    UnicodeString name(SOAP_FOR_EACH(SOAP_PARAM_DECL, SOAP_UNPAREN params)) override {           \
        return Invoke(int(slots::name), {SOAP_FOR_EACH(SOAP_PARAM_VALUE, SOAP_UNPAREN params)}); \
    }
#define SOAP_METHOD_INFO(name, params) \
    TMethodInfo{#name, {SOAP_FOR_EACH(SOAP_PARAM_INFO, SOAP_UNPAREN params)}},
#define SOAP_SLOT(name, params) name,

// Applies a parameter form to every tuple of a list, comma-separated. The lists are short (12
// parameters at most); an operation without parameters gives one empty element, which
// SOAP_PP_APPLY_IF_TUPLE drops.
#define SOAP_UNPAREN(...) __VA_ARGS__
#define SOAP_PP_CAT(a, b) SOAP_PP_CAT_I(a, b)
#define SOAP_PP_CAT_I(a, b) a##b
#define SOAP_PP_CAT2(a, b) SOAP_PP_CAT2_I(a, b)
#define SOAP_PP_CAT2_I(a, b) a##b
#define SOAP_PP_SECOND(a, b, ...) b
#define SOAP_PP_SECOND_I(...) SOAP_PP_SECOND(__VA_ARGS__)
#define SOAP_PP_TUPLE_PROBE(...) ~, 1
#define SOAP_PP_IS_TUPLE(x) SOAP_PP_SECOND_I(SOAP_PP_TUPLE_PROBE x, 0, ~)
#define SOAP_PP_APPLY_0(form, x)
#define SOAP_PP_APPLY_1(form, x) form x
#define SOAP_PP_APPLY_IF_TUPLE(form, x) SOAP_PP_CAT2(SOAP_PP_APPLY_, SOAP_PP_IS_TUPLE(x))(form, x)
#define SOAP_PP_COUNT(...) \
    SOAP_PP_COUNT_I(__VA_ARGS__, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, ~)
#define SOAP_PP_COUNT_I(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, n, \
                        ...)                                                                      \
    n
#define SOAP_FOR_EACH(form, ...) \
    SOAP_PP_CAT(SOAP_FOR_EACH_, SOAP_PP_COUNT(__VA_ARGS__))(form, __VA_ARGS__)
#define SOAP_FOR_EACH_1(form, x) SOAP_PP_APPLY_IF_TUPLE(form, x)
#define SOAP_FOR_EACH_2(form, x, ...) form x, SOAP_FOR_EACH_1(form, __VA_ARGS__)
#define SOAP_FOR_EACH_3(form, x, ...) form x, SOAP_FOR_EACH_2(form, __VA_ARGS__)
#define SOAP_FOR_EACH_4(form, x, ...) form x, SOAP_FOR_EACH_3(form, __VA_ARGS__)
#define SOAP_FOR_EACH_5(form, x, ...) form x, SOAP_FOR_EACH_4(form, __VA_ARGS__)
#define SOAP_FOR_EACH_6(form, x, ...) form x, SOAP_FOR_EACH_5(form, __VA_ARGS__)
#define SOAP_FOR_EACH_7(form, x, ...) form x, SOAP_FOR_EACH_6(form, __VA_ARGS__)
#define SOAP_FOR_EACH_8(form, x, ...) form x, SOAP_FOR_EACH_7(form, __VA_ARGS__)
#define SOAP_FOR_EACH_9(form, x, ...) form x, SOAP_FOR_EACH_8(form, __VA_ARGS__)
#define SOAP_FOR_EACH_10(form, x, ...) form x, SOAP_FOR_EACH_9(form, __VA_ARGS__)
#define SOAP_FOR_EACH_11(form, x, ...) form x, SOAP_FOR_EACH_10(form, __VA_ARGS__)
#define SOAP_FOR_EACH_12(form, x, ...) form x, SOAP_FOR_EACH_11(form, __VA_ARGS__)
#define SOAP_FOR_EACH_13(form, x, ...) form x, SOAP_FOR_EACH_12(form, __VA_ARGS__)
#define SOAP_FOR_EACH_14(form, x, ...) form x, SOAP_FOR_EACH_13(form, __VA_ARGS__)
#define SOAP_FOR_EACH_15(form, x, ...) form x, SOAP_FOR_EACH_14(form, __VA_ARGS__)
#define SOAP_FOR_EACH_16(form, x, ...) form x, SOAP_FOR_EACH_15(form, __VA_ARGS__)

// The description of an enumeration parameter's type, found through TypeInfoOf(value) beside
// the enumeration; null for every other parameter.
template <class T>
const TEnumTypeInfo* SoapEnumTypeOf() {
    if constexpr (std::is_enum_v<T>) {
        return &TypeInfoOf(T());
    } else {
        return nullptr;
    }
}

// One argument as the runtime carries it. The alternative is chosen by index, never by
// conversion, so an int64 stays an int64 and a float a float whatever the caller passed.
template <std::size_t Index, class T>
TSoapValue SoapArgument(const T& value) {
    using Alternative = std::variant_alternative_t<Index, TSoapValue>;
    if constexpr (std::is_enum_v<T>) {
        static_assert(std::is_same_v<Alternative, TEnumValue>, "enumeration parameter mis-tagged");
        return TSoapValue(std::in_place_index<Index>, TEnumValue{&TypeInfoOf(value), int(value)});
    } else {
        static_assert(std::is_same_v<Alternative, T>, "parameter tagged with another type");
        return TSoapValue(std::in_place_index<Index>, value);
    }
}
