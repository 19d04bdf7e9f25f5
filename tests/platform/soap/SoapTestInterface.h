/*
 * Describes two interfaces as constant tables and registers both around each test that uses the
 * fixture. SetUp enters them in the registry that InvRegistry() returns and TearDown takes them
 * out, so no registration reaches the next test. The registry is given the addresses of the
 * tables, which exist for the whole run of the program. Tests that need only a method description
 * can read kTestSoap without the fixture.
 */
#pragma once
// A small invokable interface, registered for the length of one test, whose operations take one
// parameter of each kind the runtime writes.
#include <gtest/gtest.h>

#include "platform/soap/Registry.h"
#include "platform/soap/TypeInfo.h"

namespace soaptest {

inline const char* const kNamespace = "http://soap.tests.example/";
// Differs from kNamespace so that one operation can have parameters from two namespaces.
inline const char* const kTypesNamespace = "http://types.tests.example/wsdl/types/";

inline const TEnumTypeInfo kColour{{TTypeKind::Enumeration, "Colour"},
                                   {"cUnknown", "cRed", "cGreen"}};

// The values index kTestSoap.Methods, so both lists must keep the same order: mConnect is 0 for
// connectWithToken and mImport is 9 for importArchive. A method inserted in only one of them
// shifts the lookups after it.
enum MethodId { mConnect, mPing, mString, mLong, mInt, mFloat, mBool, mDate, mColour, mImport };

// The third member of a parameter points to its enumeration's table and is null for the other
// kinds.
inline const TIntfTypeInfo kTestSoap{
    {TTypeKind::Interface, "TestSoap"},
    QUuid("{6A0E0C52-7D4B-4E39-9F1C-2B8E51A0C001}"),
    {
        {"connectWithToken",
         {{"authToken", TTypeKind::String, nullptr}, {"authClientID", TTypeKind::Int64, nullptr}}},
        {"ping", {}},
        {"echoString", {{"value", TTypeKind::String, nullptr}}},
        {"echoLong", {{"value", TTypeKind::Int64, nullptr}}},
        {"echoInt", {{"value", TTypeKind::Int32, nullptr}}},
        {"echoFloat", {{"value", TTypeKind::Float, nullptr}}},
        {"echoBool", {{"value", TTypeKind::Bool, nullptr}}},
        {"echoDate", {{"value", TTypeKind::DateTime, nullptr}}},
        {"echoColour", {{"value", TTypeKind::Enumeration, &kColour}}},
        {"importArchive",
         {{"sessionID", TTypeKind::String, nullptr},
          {"projectUID", TTypeKind::String, nullptr},
          {"sourceType", TTypeKind::Enumeration, &kColour}}},
    },
    nullptr,
};

// The same interface registered without the options of document/literal SOAP 1.2 messages.
inline const TIntfTypeInfo kRpcSoap{
    {TTypeKind::Interface, "RpcSoap"},
    QUuid("{6A0E0C52-7D4B-4E39-9F1C-2B8E51A0C002}"),
    {{"ping", {}}},
    nullptr,
};

class SoapInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TInvokableClassRegistry* registry = InvRegistry();
        registry->RegisterInterface(&kTestSoap, QString::fromLatin1(kNamespace), "utf-8");
        registry->RegisterDefaultSOAPAction(&kTestSoap,
                                            QString::fromLatin1(kNamespace) + "%operationName%");
        registry->RegisterInvokeOptions(&kTestSoap, ioDocumentLiteral);
        registry->RegisterInvokeOptions(&kTestSoap, ioSOAP12);
        registry->RegisterParamInfo(&kTestSoap, "importArchive", "projectUID", {},
                                    QStringLiteral("[Namespace='%1']").arg(kTypesNamespace));
        registry->RegisterParamInfo(&kTestSoap, "importArchive", "sourceType", {},
                                    QStringLiteral("[Namespace='%1']").arg(kNamespace));
        registry->RegisterInterface(&kRpcSoap, QString::fromLatin1(kNamespace), "utf-8");
        registry->RegisterDefaultSOAPAction(&kRpcSoap,
                                            QString::fromLatin1(kNamespace) + "%operationName%");
        // This is the only option given to the second interface, which sets it apart from
        // kTestSoap above.
        registry->RegisterInvokeOptions(&kRpcSoap, ioDocument);
    }
    void TearDown() override {
        InvRegistry()->UnRegisterInterface(&kTestSoap);
        InvRegistry()->UnRegisterInterface(&kRpcSoap);
    }

    // Dereferences what the registry finds, so it may be called only between SetUp and TearDown.
    // Method, in contrast, reads the constant table and doesn't depend on registration.
    static const TInterfaceEntry& Intf() { return *InvRegistry()->GetInterface(&kTestSoap); }
    static const TMethodInfo& Method(MethodId m) { return kTestSoap.Methods[m]; }
};

}  // namespace soaptest
