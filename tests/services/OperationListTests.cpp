// The two interfaces as the services declare them: every operation, parameter name and type,
// in order. A wrong name or type is sent as it stands and the service rejects the call, so the
// lists are checked against the services' totals and their irregular spellings.
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "services/Auth.h"
#include "services/Vorlanex.h"

namespace {

using NS_Auth::AuthSoap;
using NS_Auth::AuthSoapTypeInfo;
using NS_Vorlanex::VorlanexSoap;
using NS_Vorlanex::VorlanexSoapTypeInfo;

// Searches in list order by exact, case-sensitive name. The result points into the interface's own
// method list, so it holds only while that list is unchanged. An unknown name gives null, which
// callers must test before use. With two equal names the first would hide the second, so these
// lookups rely on operation names being unique, which a test below checks.
const TMethodInfo* FindMethod(const TIntfTypeInfo& intf, const std::string& name) {
    for (const TMethodInfo& method : intf.Methods) {
        if (name == method.Name) return &method;
    }
    return nullptr;
}

// Gives the zero-based position of an operation, or -1 when the name is missing. The caller adds 1
// to get the services' numbering, so a missing name becomes 0 and cannot match a place, as places
// start at 1.
int SlotOf(const TIntfTypeInfo& intf, const std::string& name) {
    for (size_t i = 0; i < intf.Methods.size(); ++i) {
        if (name == intf.Methods[i].Name) return int(i);
    }
    return -1;
}

// ByKind lists just the kinds that occur in the interface. The maps are compared whole, so an
// unlisted kind that turns up fails the test as surely as a wrong count, and a kind listed with a
// count of 0 would fail too.
struct TListTotals {
    const TIntfTypeInfo* Intf;
    size_t Operations;
    size_t Params;
    std::map<TTypeKind, int> ByKind;
};

TEST(OperationLists, MatchTheServicesTotals) {
    // The counts by kind add up to the parameter total: 10 + 10 = 20 for the first interface, and
    // 294 + 212 + 27 + 26 + 7 + 2 + 2 = 570 for the second. Adding a parameter to an operation
    // means raising both the total and the count of its kind.
    const TListTotals expected[] = {
        {&AuthSoapTypeInfo(), 7, 20, {{TTypeKind::String, 10}, {TTypeKind::Int64, 10}}},
        {&VorlanexSoapTypeInfo(),
         172,
         570,
         {{TTypeKind::String, 294},
          {TTypeKind::Int64, 212},
          {TTypeKind::Int32, 27},
          {TTypeKind::Float, 26},
          {TTypeKind::Bool, 7},
          {TTypeKind::DateTime, 2},
          {TTypeKind::Enumeration, 2}}},
    };
    for (const TListTotals& list : expected) {
        SCOPED_TRACE(list.Intf->Name);
        size_t params = 0;
        std::map<TTypeKind, int> byKind;
        for (const TMethodInfo& method : list.Intf->Methods) {
            params += method.Params.size();
            // The map starts a kind at 0 when it is first seen, so kinds that don't occur get no
            // entry and the comparison with ByKind stays exact.
            for (const TParamInfo& param : method.Params) ++byKind[param.Kind];
        }
        // These checks don't stop the test, so one run shows which of the three totals differ, and
        // for which interface.
        EXPECT_EQ(list.Intf->Methods.size(), list.Operations);
        EXPECT_EQ(params, list.Params);
        EXPECT_EQ(byKind, list.ByKind);
    }
}

TEST(OperationLists, NameEveryOperationOnceSoEachNameIsOneCall) {
    for (const TIntfTypeInfo* intf : {&AuthSoapTypeInfo(), &VorlanexSoapTypeInfo()}) {
        // The set is new for each interface, so the two interfaces may share an operation name;
        // only a repeat within one of them fails.
        std::set<std::string> names;
        for (const TMethodInfo& method : intf->Methods) {
            // The second member of insert's result is false when the name was already in the set,
            // which is how a duplicate shows up.
            EXPECT_TRUE(names.insert(method.Name).second) << intf->Name << "." << method.Name;
            // Parameter names need to be unique within one operation only. A name such as
            // languageID recurs in several operations.
            std::set<std::string> paramNames;
            for (const TParamInfo& param : method.Params) {
                EXPECT_TRUE(paramNames.insert(param.Name).second)
                    << method.Name << "." << param.Name;
            }
        }
    }
}

TEST(OperationLists, DescribeTheInterfacesByNameAndFixedIdentifier) {
    EXPECT_STREQ(AuthSoapTypeInfo().Name, "AuthSoap");
    EXPECT_EQ(AuthSoapTypeInfo().Kind, TTypeKind::Interface);
    // QUuid writes its hexadecimal digits in lower case, so the text is raised to upper case to
    // match the constant. The braces are part of the compared text.
    EXPECT_EQ(AuthSoapTypeInfo().Guid.toString(QUuid::WithBraces).toUpper(),
              QStringLiteral("{31F88188-3ED9-431D-0112-D574F9278668}"));
    EXPECT_STREQ(VorlanexSoapTypeInfo().Name, "VorlanexSoap");
    EXPECT_EQ(VorlanexSoapTypeInfo().Kind, TTypeKind::Interface);
    EXPECT_EQ(VorlanexSoapTypeInfo().Guid.toString(QUuid::WithBraces).toUpper(),
              QStringLiteral("{8B22FAAE-B0F3-EC4D-BFF6-5083A4DC78F8}"));
    // This shows only that each description has a proxy maker; no proxy is created here.
    EXPECT_NE(AuthSoapTypeInfo().MakeProxy, nullptr);
    EXPECT_NE(VorlanexSoapTypeInfo().MakeProxy, nullptr);
}

// Operations by their place in the interface, counted from 1 as the services number them.
TEST(OperationLists, KeepTheServicesOrder) {
    struct TPlace {
        const TIntfTypeInfo* Intf;
        int No;
        const char* Name;
    };
    const TPlace places[] = {
        {&AuthSoapTypeInfo(), 1, "getApplicationList"},
        {&AuthSoapTypeInfo(), 7, "connectAutoWithAuthToken"},
        {&VorlanexSoapTypeInfo(), 1, "weNQGetGeneralSettings"},
        {&VorlanexSoapTypeInfo(), 58, "CheckVorlanexWs"},
        {&VorlanexSoapTypeInfo(), 90, "qe5vGetPriceTEST"},
        {&VorlanexSoapTypeInfo(), 93, "qe5vTransformAndImportArchive"},
        {&VorlanexSoapTypeInfo(), 117, "Config_GetProducts"},
        {&VorlanexSoapTypeInfo(), 149, "documentImportXQ4Project"},
        {&VorlanexSoapTypeInfo(), 150, "documentImportProjectArchive"},
        {&VorlanexSoapTypeInfo(), 153, "documentPrintDocumentByExternalCode"},
        {&VorlanexSoapTypeInfo(), 172, "matrixGetOnComponentValueChangedActionList"},
    };
    for (const TPlace& place : places) {
        // The first operation has slot 0 and so counts as 1. An operation added or removed in the
        // middle shifts all later ones, so the failing places narrow down the change: if 90 still
        // matches and 93 doesn't, the list changed between them.
        EXPECT_EQ(SlotOf(*place.Intf, place.Name) + 1, place.No) << place.Name;
    }
}

// One parameter by operation and position: names whose spelling differs from their neighbours',
// and names whose type differs between operations.
TEST(OperationLists, KeepEachParametersOwnSpellingAndType) {
    struct TParamCase {
        const TIntfTypeInfo* Intf;
        const char* Method;
        // Counted from 0, unlike the places in the order test above.
        size_t Index;
        const char* Name;
        TTypeKind Kind;
    };
    const TIntfTypeInfo* auth = &AuthSoapTypeInfo();
    const TIntfTypeInfo* vx = &VorlanexSoapTypeInfo();
    using K = TTypeKind;
    // Near-identical names stand side by side here because each belongs to its own operation:
    // idProfil, profilID and profileID are all expected, as are adressData and offSet. The type
    // can't be told from the name either: documentID is a string in ds3DVia_LockProject but an
    // Int64 in ds3DVia_documentImportProject, and lang is an Int64 in weNQGetPrices but a string
    // in globalGetLanguageID. Making them uniform would break these cases.
    const TParamCase cases[] = {
        {auth, "connectAutoWithAuthToken", 0, "authToken", K::String},
        {auth, "connectAutoWithAuthToken", 1, "authClientID", K::Int64},
        {auth, "getApplicationDetail", 2, "applicationID", K::Int64},
        {vx, "documentPrintDocumentByExternalCode", 0, "sessionID", K::String},
        {vx, "documentPrintDocumentByExternalCode", 1, "externalCode", K::String},
        {vx, "documentPrintDocumentByExternalCode", 2, "AttachmentManagement", K::String},
        {vx, "generalPrint", 2, "projectId", K::Int64},
        {vx, "generalPrint", 4, "documentId", K::Int64},
        {vx, "generalPrint", 6, "createDocument", K::Bool},
        {vx, "ihmGetArborescence", 1, "applicationID", K::Int32},
        {vx, "ihmGetArborescence", 3, "idProfil", K::Int32},
        {vx, "ihmAddObject", 2, "moduleID", K::Int32},
        {vx, "ihmAddObject", 3, "profilID", K::Int32},
        {vx, "ihmDeleteElement", 3, "profileID", K::Int32},
        {vx, "weNQListModels", 5, "profileID", K::String},
        {vx, "weNQProfileFinishes", 5, "profileID", K::String},
        {vx, "weNQGetPrices", 1, "lang", K::Int64},
        {vx, "weNQGetPrices", 2, "salesCoefficient", K::Float},
        {vx, "globalGetLanguageID", 1, "lang", K::String},
        {vx, "documentValidateAddress", 4, "adressData", K::String},
        {vx, "projectGetDetailedProjectList", 8, "offSet", K::Int64},
        {vx, "projectGetDetailedProjectList", 9, "nbRow", K::Int64},
        {vx, "projectGetFollowUpEvents", 1, "languageID", K::Int64},
        {vx, "ds3DVia_SaveProject", 2, "languageID", K::String},
        {vx, "ds3DVia_StorePDF", 2, "documentID", K::String},
        {vx, "ds3DVia_StorePDF", 3, "documentTypeID", K::String},
        {vx, "ds3DVia_StorePDF", 4, "projectID", K::String},
        {vx, "ds3DVia_StorePDF", 5, "languageID", K::String},
        {vx, "ds3DVia_LockProject", 2, "documentTypeID", K::String},
        {vx, "ds3DVia_LockProject", 3, "documentID", K::String},
        {vx, "ds3DVia_documentImportProject", 3, "documentID", K::Int64},
        {vx, "documentGetDocumentByID", 1, "documentTypeID", K::Int64},
        {vx, "documentGetDocumentByID", 2, "documentID", K::Int64},
        {vx, "projectGetProjectByID", 1, "projectID", K::Int64},
        {vx, "GetIHM", 1, "applicationID", K::Int64},
        {vx, "GetIHM", 2, "moduleID", K::Int64},
        {vx, "GetElementIHM", 2, "moduleID", K::Int64},
        {vx, "projectUpdateProjectDeliveryDate", 2, "projectDeliveryDate", K::DateTime},
        {vx, "qe5vTransformAndImportArchive", 1, "projectUID", K::String},
        {vx, "qe5vTransformAndImportArchive", 2, "sourceType", K::Enumeration},
        {vx, "documentImportProjectArchive", 2, "projectUID", K::String},
        {vx, "documentImportProjectArchive", 3, "sourceType", K::Enumeration},
        {vx, "intv_get_implantations", 0, "num_doors", K::String},
        {vx, "weNQGetOpeningTypeSettings", 4, "door_type_openingID", K::String},
    };
    for (const TParamCase& c : cases) {
        SCOPED_TRACE(std::string(c.Method) + " #" + std::to_string(c.Index));
        const TMethodInfo* method = FindMethod(*c.Intf, c.Method);
        // A missing operation ends the whole test here, since the next lines dereference the
        // pointer. The index is then checked against the parameter count before it is used.
        ASSERT_NE(method, nullptr);
        ASSERT_LT(c.Index, method->Params.size());
        const TParamInfo& param = method->Params[c.Index];
        EXPECT_STREQ(param.Name, c.Name);
        EXPECT_EQ(param.Kind, c.Kind);
        // Comparing the two conditions checks both directions: an enumeration parameter must carry
        // its type description, and a parameter of another kind must not.
        EXPECT_EQ(param.EnumType != nullptr, c.Kind == K::Enumeration);
    }
}

TEST(OperationLists, SpellOperationNamesAsTheServiceDoes) {
    const TIntfTypeInfo& vx = VorlanexSoapTypeInfo();
    // The spellings follow no single pattern: Config_GetPrices has a capital and an underscore,
    // while configGetPrice has neither.
    for (const char* name :
         {"Config_GetProducts", "Config_GetPrices", "Config_GetImages", "configGetAnswers",
          "configGetPrice", "ds3DVia_SaveProject", "ds3DVia_StorePDF", "ds3DVia_CheckVersion",
          "ds3DVia_LockProject", "ds3DVia_GetProjectStamp", "ds3DVia_documentImportProject",
          "ds3DVia_getBOMTaxList", "ds3DVia_getTaxQuestionList", "intv_get_implantations", "GetIHM",
          "GetElementIHM", "CheckVorlanexWs", "qe5vGetPriceTEST"}) {
        EXPECT_NE(FindMethod(vx, name), nullptr) << name;
    }
    // The lookup is case-sensitive, so these near misses must find nothing. A hit would mean that
    // an operation was renamed, or listed a second time under a tidier spelling.
    for (const char* name : {"config_GetProducts", "ConfigGetProducts", "ds3DVia_saveProject",
                             "ds3DVia_DocumentImportProject", "checkVorlanexWs"}) {
        EXPECT_EQ(FindMethod(vx, name), nullptr) << name;
    }
}

TEST(OperationLists, HaveTwoOperationsWithoutParametersAndTwelveAtMost) {
    std::set<std::string> without;
    size_t most = 0;
    std::string widest;
    for (const TIntfTypeInfo* intf : {&AuthSoapTypeInfo(), &VorlanexSoapTypeInfo()}) {
        for (const TMethodInfo& method : intf->Methods) {
            if (method.Params.empty()) without.insert(method.Name);
            // The strict comparison keeps the first operation that reaches the maximum. A later
            // one that also had 12 parameters would not replace it, so the expected name depends
            // on list order as well as on the count.
            if (method.Params.size() > most) {
                most = method.Params.size();
                widest = method.Name;
            }
        }
    }
    // Operations without parameters are gathered from both interfaces into one set, so this also
    // states that the first interface has none.
    EXPECT_EQ(without, (std::set<std::string>{"CheckVorlanexWs", "qe5vGetPriceTEST"}));
    EXPECT_EQ(most, 12u);
    EXPECT_EQ(widest, "documentImportXQ4Project");
}

TEST(OperationLists, NameTheEnumerationsElevenValuesFromUnknown) {
    // The description is chosen by the type of the enumerator passed in, here SourceFileType.
    const TEnumTypeInfo& info = TypeInfoOf(NS_Vorlanex::ifsUnknown);
    EXPECT_STREQ(info.Name, "SourceFileType");
    EXPECT_EQ(info.Kind, TTypeKind::Enumeration);
    // The count is checked first and stops the test on a mismatch, because the next line indexes
    // the list with an enumerator. The values run from 0 to 10, which gives 11 names.
    ASSERT_EQ(info.Values.size(), 11u);
    EXPECT_STREQ(info.Values[NS_Vorlanex::ifsUnknown], "ifsUnknown");
    EXPECT_EQ(int(NS_Vorlanex::ifsUnknown), 0);
    EXPECT_EQ(int(NS_Vorlanex::ifsSurveyor), 10);
    std::set<std::string> names;
    for (const char* value : info.Values) {
        // With a start position of 0, rfind can match only at the very beginning, so the result is
        // 0 for a name that starts with the prefix and npos for any other.
        EXPECT_EQ(std::string(value).rfind("ifs", 0), 0u) << value;
        names.insert(value);
    }
    // The set drops repeats, so 11 entries mean that no two values share a name.
    EXPECT_EQ(names.size(), 11u);
    static_assert(std::is_same_v<std::underlying_type_t<NS_Vorlanex::SourceFileType>, int>);
}

// The C++ signatures follow the tags: a float parameter narrows a double argument, an int64 one
// widens an int, a date-time is passed as a pointer to a read-only object.
static_assert(std::is_same_v<decltype(&AuthSoap::connectAutoWithAuthToken),
                             UnicodeString (AuthSoap::*)(UnicodeString, int64_t)>);
// The comparison is of exact types. An ordinary call would not reveal a wrong parameter type,
// because the argument would be converted silently.
static_assert(
    std::is_same_v<decltype(&VorlanexSoap::weNQGetPrices),
                   UnicodeString (VorlanexSoap::*)(int64_t, int64_t, float, float, UnicodeString)>);
static_assert(std::is_same_v<decltype(&VorlanexSoap::ihmGetArborescence),
                             UnicodeString (VorlanexSoap::*)(UnicodeString, int, int, int)>);
static_assert(
    std::is_same_v<decltype(&VorlanexSoap::projectUpdateProjectDeliveryDate),
                   UnicodeString (VorlanexSoap::*)(UnicodeString, int64_t, const TXSDateTime*)>);
// The enumeration is passed by value under its own type, so a plain int is not accepted in its
// place without a cast.
static_assert(
    std::is_same_v<decltype(&VorlanexSoap::documentImportProjectArchive),
                   UnicodeString (VorlanexSoap::*)(UnicodeString, int64_t, UnicodeString,
                                                   NS_Vorlanex::SourceFileType, UnicodeString)>);
static_assert(
    std::is_same_v<decltype(&VorlanexSoap::CheckVorlanexWs), UnicodeString (VorlanexSoap::*)()>);
// Both interfaces must stay abstract and derive from IInvokable; calls go through the proxies that
// implement them.
static_assert(std::is_abstract_v<AuthSoap> && std::is_base_of_v<IInvokable, AuthSoap>);
static_assert(std::is_abstract_v<VorlanexSoap> && std::is_base_of_v<IInvokable, VorlanexSoap>);

}  // namespace
