// What the start-up registration leaves in the runtime's registries before any test runs: the
// namespace, encoding, action and options of both interfaces, the four parameters with a
// namespace of their own and the XML type of the enumeration, and nothing else.
#include <vector>

#include <QUrl>

#include <gtest/gtest.h>

#include "platform/soap/Registry.h"
#include "services/Auth.h"
#include "services/Vorlanex.h"

namespace {

using NS_Auth::AuthNamespace;
using NS_Auth::AuthSoapTypeInfo;
using NS_Vorlanex::VorlanexNamespace;
using NS_Vorlanex::VorlanexSoapTypeInfo;
using NS_Vorlanex::WsdlTypesNamespace;

// Counts entries by the address of the description, adding 1 for each match. A lookup returns a
// single entry and could not reveal a second registration.
int RegistrationsOf(const TIntfTypeInfo* info) {
    int count = 0;
    for (const TInterfaceEntry& entry : InvRegistry()->Interfaces()) count += entry.Info == info;
    return count;
}

TEST(StartupRegistration, RegistersEachInterfaceOnceForSoap12InUtf8) {
    struct TExpected {
        const TIntfTypeInfo* Info;
        UnicodeString Namespace;
    };
    for (const TExpected& expected : {TExpected{&AuthSoapTypeInfo(), AuthNamespace},
                                      TExpected{&VorlanexSoapTypeInfo(), VorlanexNamespace}}) {
        SCOPED_TRACE(expected.Info->Name);
        EXPECT_EQ(RegistrationsOf(expected.Info), 1);
        // The lookup goes by identifier, and the check on Info then confirms that it leads back to
        // the same description object, not merely to an equal one.
        const TInterfaceEntry* entry = InvRegistry()->GetInterface(expected.Info->Guid);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Info, expected.Info);
        EXPECT_EQ(entry->Namespace, expected.Namespace);
        EXPECT_EQ(entry->WSDLEncoding, QStringLiteral("utf-8"));
        EXPECT_TRUE(entry->Doc.isEmpty());
        EXPECT_TRUE(entry->ExtName.isEmpty());
        // The registry keeps the placeholder as literal text; the operation's name takes its place
        // when an action is asked for.
        EXPECT_EQ(entry->SOAPAction, expected.Namespace + QStringLiteral("%operationName%"));
        EXPECT_EQ(entry->Options, (std::vector<int>{ioDocumentLiteral, ioSOAP12}));
        // The same options again as numbers, which pins the values of the two constants. Vector
        // comparison makes their order count too.
        EXPECT_EQ(entry->Options, (std::vector<int>{2, 9}));
    }
    // With one entry found for each interface above, a total of 2 leaves no room for another.
    EXPECT_EQ(InvRegistry()->Interfaces().size(), 2u);
}

TEST(StartupRegistration, GivesOperationNamesUnchangedToTheAction) {
    const TInterfaceEntry* auth = InvRegistry()->GetInterface(&AuthSoapTypeInfo());
    const TInterfaceEntry* vx = InvRegistry()->GetInterface(&VorlanexSoapTypeInfo());
    ASSERT_NE(auth, nullptr);
    ASSERT_NE(vx, nullptr);
    // For the first interface the result is its namespace followed directly by the name. The names
    // below mix capitals, underscores and prefixes, so any change of case or spelling would show.
    EXPECT_EQ(auth->ActionFor("connectAutoWithAuthToken"),
              AuthNamespace + QStringLiteral("connectAutoWithAuthToken"));
    EXPECT_EQ(vx->ActionFor("documentPrintDocumentByExternalCode"),
              VorlanexNamespace + QStringLiteral("documentPrintDocumentByExternalCode"));
    EXPECT_EQ(vx->ActionFor("Config_GetProducts"),
              VorlanexNamespace + QStringLiteral("Config_GetProducts"));
    EXPECT_EQ(vx->ActionFor("weNQGetPrices"), VorlanexNamespace + QStringLiteral("weNQGetPrices"));
}

TEST(StartupRegistration, GivesANamespaceToTheFourArchiveParametersOnly) {
    struct TExpected {
        const char* Method;
        const char* Param;
        UnicodeString Attribute;
    };
    // The order matters: entries are compared by position with the order of registration.
    const TExpected expected[] = {
        {"qe5vTransformAndImportArchive", "projectUID",
         QStringLiteral("[Namespace='http://microsoft.com/wsdl/types/']")},
        {"qe5vTransformAndImportArchive", "sourceType",
         QStringLiteral("[Namespace='") + VorlanexNamespace + QStringLiteral("']")},
        {"documentImportProjectArchive", "projectUID",
         QStringLiteral("[Namespace='http://microsoft.com/wsdl/types/']")},
        {"documentImportProjectArchive", "sourceType",
         QStringLiteral("[Namespace='") + VorlanexNamespace + QStringLiteral("']")},
    };
    const std::vector<TParamEntry>& params = InvRegistry()->Params();
    // The expected list has four rows, so another count must stop the test before the loop indexes
    // past them.
    ASSERT_EQ(params.size(), 4u);
    for (size_t i = 0; i < params.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(params[i].Info, &VorlanexSoapTypeInfo());
        EXPECT_EQ(params[i].MethodName, QLatin1String(expected[i].Method));
        EXPECT_EQ(params[i].ParamName, QLatin1String(expected[i].Param));
        EXPECT_TRUE(params[i].ExtName.isEmpty());
        EXPECT_EQ(params[i].Attribute, expected[i].Attribute);
        EXPECT_EQ(params[i].Flags, 0);
    }
    // Namespace() returns the bare URI from between the quotes of the attribute. The first two
    // entries cover both URIs in use.
    EXPECT_EQ(params[0].Namespace(), WsdlTypesNamespace);
    EXPECT_EQ(params[1].Namespace(), VorlanexNamespace);
    // The interface is part of the lookup key, so a method and parameter registered for one
    // interface are not found under the other.
    EXPECT_EQ(InvRegistry()->GetParamInfo(&AuthSoapTypeInfo(), "qe5vTransformAndImportArchive",
                                          "projectUID"),
              nullptr);
}

TEST(StartupRegistration, RegistersTheEnumerationAsTheOnlyXmlType) {
    const std::vector<TRemotableTypeEntry>& entries = RemClassRegistry()->Entries();
    ASSERT_EQ(entries.size(), 1u);
    // Compared by address, so TypeInfoOf has to return the same object here as it did at
    // registration.
    EXPECT_EQ(entries[0].Info, &TypeInfoOf(NS_Vorlanex::ifsUnknown));
    EXPECT_EQ(entries[0].URI, VorlanexNamespace);
    EXPECT_EQ(entries[0].Name, QStringLiteral("SourceFileType"));
    EXPECT_TRUE(entries[0].ExtName.isEmpty());
}

// Both target namespaces are http URIs of a web domain with the root path, on two domains; the
// .NET one is the namespace those services declare their extra simple types in.
TEST(StartupRegistration, UsesNamespacesOfTheServicesForm) {
    for (const UnicodeString& ns : {AuthNamespace, VorlanexNamespace}) {
        // Strict mode rejects malformed text that the default mode would try to repair.
        const QUrl url(ns, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << ns.toStdString();
        EXPECT_EQ(url.scheme(), QStringLiteral("http"));
        EXPECT_TRUE(url.host().contains(QLatin1Char('.'))) << ns.toStdString();
        // The path is just the slash, which is what lets an operation name be appended to form the
        // action.
        EXPECT_EQ(url.path(), QStringLiteral("/"));
        // Writing the parsed URI back must give the same text, since XML namespaces are compared
        // character by character and a normalised form would be a different namespace.
        EXPECT_EQ(url.toString(), ns);
    }
    EXPECT_NE(QUrl(AuthNamespace).host(), QUrl(VorlanexNamespace).host());
    EXPECT_EQ(WsdlTypesNamespace, QStringLiteral("http://microsoft.com/wsdl/types/"));
}

}  // namespace
