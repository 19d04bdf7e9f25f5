// Calls through the proxies, to stand-in services over loopback: the request each operation
// sends (element, parameters, namespaces, SOAP action, values) and the result it returns.
#include <string>
#include <vector>

#include <QDateTime>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "platform/soap/Registry.h"
#include "services/Auth.h"
#include "services/Vorlanex.h"
#include "settings/ModuleSettings.h"
#include "tests/support/SoapEnvelope.h"
#include "tests/support/StandinService.h"

namespace {

using NS_Auth::AuthNamespace;
using NS_Auth::AuthSoap;
using NS_Vorlanex::SourceFileType;
using NS_Vorlanex::VorlanexNamespace;
using NS_Vorlanex::VorlanexSoap;

UnicodeString URL(const StandinService& service, const char* path) {
    return QString::fromStdString(service.Url(path));
}

// Gives an empty record when nothing arrived, so that a lost call shows as a failed comparison;
// back() on an empty vector would be undefined.
RecordedRequest Last(const StandinService& service) {
    const std::vector<RecordedRequest> requests = service.Requests();
    return requests.empty() ? RecordedRequest{} : requests.back();
}

// Every operation of both interfaces answers "result of <operation>".
void AnswerEveryOperation(StandinService& service) {
    // Goes through the type descriptions, so an operation added to either interface is answered
    // without a change here. The name in each answer lets a test see which operation the service
    // recognised.
    for (const TIntfTypeInfo* intf :
         {&NS_Auth::AuthSoapTypeInfo(), &NS_Vorlanex::VorlanexSoapTypeInfo()}) {
        for (const TMethodInfo& method : intf->Methods) {
            service.Answer(method.Name, std::string("result of ") + method.Name);
        }
    }
}

// The action is the namespace followed directly by the operation name, so the namespace has to end
// in its own slash.
std::string ContentTypeFor(const UnicodeString& ns, const char* operation) {
    return "application/soap+xml; charset=utf-8; action=\"" + ns.toStdString() + operation + "\"";
}

class ProxyCalls : public ::testing::Test {
  protected:
    // Each test gets a fixture of its own, so the recorded requests and their count start from
    // nothing.
    void SetUp() override { AnswerEveryOperation(FService); }
    StandinService FService;
};

TEST_F(ProxyCalls, SendTheAuthenticationCallOfTheModuleExactly) {
    const NS_Auth::_di_AuthSoap auth = NS_Auth::GetAuthSoap(false, URL(FService, "/Auth.asmx"));
    ASSERT_NE(auth, nullptr);
    const int clientId = 4;
    // The token holds "+", "/" and "=", which must arrive unchanged: they need no escaping in XML
    // and must not be percent-encoded as in a query.
    EXPECT_EQ(auth->connectAutoWithAuthToken(QStringLiteral("Qk+x/9=="), clientId),
              QStringLiteral("result of connectAutoWithAuthToken"));

    const RecordedRequest request = Last(FService);
    EXPECT_EQ(request.Path, "/Auth.asmx");
    EXPECT_EQ(request.Header("Content-Type"),
              "application/soap+xml; charset=utf-8; "
              "action=\"http://auth.tovin-services.example/connectAutoWithAuthToken\"");
    // Compared as text, not as parsed XML: the order of the parameters, the spelling of their
    // names and the default namespace on the operation element all count.
    EXPECT_EQ(request.Body,
              SoapEnvelope("<connectAutoWithAuthToken "
                           "xmlns=\"http://auth.tovin-services.example/\">"
                           "<authToken>Qk+x/9==</authToken><authClientID>4</authClientID>"
                           "</connectAutoWithAuthToken>")
                  .toStdString());
}

TEST_F(ProxyCalls, SendTheQuoteCallOfTheModuleExactly) {
    const NS_Vorlanex::_di_VorlanexSoap store =
        NS_Vorlanex::GetVorlanexSoap(false, URL(FService, "/Vorlanex.asmx"));
    ASSERT_NE(store, nullptr);
    // The three values differ from one another, so two swapped arguments would show in the body.
    // The braces are sent literally, and AttachmentManagement keeps its capital beside the two
    // names that start in lower case.
    EXPECT_EQ(store->documentPrintDocumentByExternalCode(
                  QStringLiteral("S-1"), QStringLiteral("{0A1B}"), QStringLiteral("1")),
              QStringLiteral("result of documentPrintDocumentByExternalCode"));

    const RecordedRequest request = Last(FService);
    EXPECT_EQ(request.Path, "/Vorlanex.asmx");
    EXPECT_EQ(request.Header("Content-Type"),
              "application/soap+xml; charset=utf-8; "
              "action=\"http://store.vorlanex-services.example/"
              "documentPrintDocumentByExternalCode\"");
    EXPECT_EQ(request.Body,
              SoapEnvelope("<documentPrintDocumentByExternalCode "
                           "xmlns=\"http://store.vorlanex-services.example/\">"
                           "<sessionID>S-1</sessionID><externalCode>{0A1B}</externalCode>"
                           "<AttachmentManagement>1</AttachmentManagement>"
                           "</documentPrintDocumentByExternalCode>")
                  .toStdString());
}

TEST_F(ProxyCalls, SendAnOperationWithoutParametersAsAnEmptyElement) {
    const NS_Vorlanex::_di_VorlanexSoap store =
        NS_Vorlanex::GetVorlanexSoap(false, URL(FService, "/Vorlanex.asmx"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->CheckVorlanexWs(), QStringLiteral("result of CheckVorlanexWs"));
    // The element is written with a start and an end tag; the short form with one self-closing tag
    // means the same in XML but would fail this comparison.
    EXPECT_EQ(Last(FService).Body,
              SoapEnvelope("<CheckVorlanexWs xmlns=\"http://store.vorlanex-services.example/\">"
                           "</CheckVorlanexWs>")
                  .toStdString());
}

TEST_F(ProxyCalls, NarrowDoubleCoefficientsAndKeepOperationNamesInTheAction) {
    const NS_Vorlanex::_di_VorlanexSoap store =
        NS_Vorlanex::GetVorlanexSoap(false, URL(FService, "/Vorlanex.asmx"));
    ASSERT_NE(store, nullptr);
    // The nearest float is the one that 0.1 also gives, and its shortest text is "0.1". Sent as a
    // double, the value would read 0.100000001. The second coefficient, 2.5, is exact in both
    // types and must not change.
    const double sales = 0.100000001;  // 0.1 once narrowed to single precision
    store->weNQGetPrices(1, 2, sales, 2.5, QStringLiteral("s"));
    const RecordedRequest prices = Last(FService);
    EXPECT_EQ(prices.Header("Content-Type"),
              "application/soap+xml; charset=utf-8; "
              "action=\"http://store.vorlanex-services.example/weNQGetPrices\"");
    EXPECT_NE(prices.Body.find("<salesCoefficient>0.1</salesCoefficient>"
                               "<purchaseCoefficient>2.5</purchaseCoefficient>"),
              std::string::npos)
        << prices.Body;

    // The underscore belongs to the operation's name and must survive in the action.
    store->Config_GetProducts(QStringLiteral("S-1"), QStringLiteral("<q/>"));
    EXPECT_EQ(Last(FService).Header("Content-Type"),
              "application/soap+xml; charset=utf-8; "
              "action=\"http://store.vorlanex-services.example/Config_GetProducts\"");
}

// -- Every operation of both interfaces, called with one sample value per type -----------------

template <class T>
T Sample();
// The general template has no body, so a parameter type without a specialisation fails to build
// instead of being sent with some arbitrary value. This text holds "<" and "&", which must be
// escaped on the way out to be read back whole.
template <>
UnicodeString Sample<UnicodeString>() {
    return QStringLiteral("a < b & c");
}
// This is 2^53 + 1: a detour through double would turn the final 3 into a 2 and fail the
// comparison.
template <>
int64_t Sample<int64_t>() {
    return 9007199254740993;  // not representable as a double
}
// The lowest int, written as a subtraction because 2147483648 does not fit in an int and the minus
// sign is applied after the literal is read.
template <>
int Sample<int>() {
    return -2147483647 - 1;
}
template <>
float Sample<float>() {
    return 0.1f;
}
template <>
bool Sample<bool>() {
    return true;
}
// Static, so the returned pointer stays valid after the call, and SampleText takes its expected
// text from the same object.
template <>
TXSDateTime* Sample<TXSDateTime*>() {
    static TXSDateTime moment(
        QDateTime(QDate(2026, 12, 21), QTime(10, 30), Qt::OffsetFromUTC, 3600));
    return &moment;
}
template <>
SourceFileType Sample<SourceFileType>() {
    return NS_Vorlanex::ifsSurveyor;
}

// Gives the text that a peer should read for each kind, after XML escapes are undone. Numbers are
// spelled out by hand, so the conversion under test is not used to check itself; the date relies
// on NativeToXS, so its format is not tested here.
UnicodeString SampleText(TTypeKind kind) {
    switch (kind) {
        case TTypeKind::String:
            return Sample<UnicodeString>();
        case TTypeKind::Int64:
            return QStringLiteral("9007199254740993");
        case TTypeKind::Int32:
            return QStringLiteral("-2147483648");
        case TTypeKind::Float:
            return QStringLiteral("0.1");
        case TTypeKind::Bool:
            return QStringLiteral("true");
        case TTypeKind::DateTime:
            return Sample<TXSDateTime*>()->NativeToXS();
        case TTypeKind::Enumeration:
            return QStringLiteral("ifsSurveyor");
        // No sample exists for this kind; it gives an empty text.
        case TTypeKind::Interface:
            break;
    }
    return QString();
}

#define SAMPLE_ARGUMENT(type, index, name) Sample<type>()

struct TAuthCall {
    const char* Name;
    UnicodeString (*Call)(AuthSoap&);
};
// The operation list is expanded into one row per operation: its name and a captureless lambda
// that calls it with a sample for each parameter. Rows keep the order of the list, which the test
// below pairs with the slots of the type description.
const TAuthCall kAuthCalls[] = {
#define SOAP_OPERATION(name, params)                                            \
    {#name, [](AuthSoap& intf) {                                                \
         return intf.name(SOAP_FOR_EACH(SAMPLE_ARGUMENT, SOAP_UNPAREN params)); \
     }},
#include "services/AuthOperations.def"
};

struct TVorlanexCall {
    const char* Name;
    UnicodeString (*Call)(VorlanexSoap&);
};
const TVorlanexCall kVorlanexCalls[] = {
#define SOAP_OPERATION(name, params)                                            \
    {#name, [](VorlanexSoap& intf) {                                            \
         return intf.name(SOAP_FOR_EACH(SAMPLE_ARGUMENT, SOAP_UNPAREN params)); \
     }},
#include "services/VorlanexOperations.def"
};

struct TSentParam {
    QString Name, Namespace, Text;
};

// The operation element of a request and its parameters, read back as a peer reads them.
bool ReadRequest(const std::string& body, QString& operation, QString& ns,
                 std::vector<TSentParam>& params) {
    QXmlStreamReader xml(QByteArray::fromStdString(body));
    // Counts open elements: 1 is the envelope, 2 the body, 3 the operation and 4 its parameters.
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 3) {
                operation = xml.name().toString();
                ns = xml.namespaceUri().toString();
            } else if (depth == 4) {
                TSentParam param{xml.name().toString(), xml.namespaceUri().toString(), {}};
                // Reads up to and including the parameter's end tag, so the loop never meets that
                // tag and the depth is lowered here. Without this the next parameter would count
                // as depth 5 and be missed. A child element inside a parameter is a reading error.
                param.Text = xml.readElementText();
                --depth;
                params.push_back(param);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // The loop also ends on malformed XML, so the error has to be asked for separately.
    return !xml.hasError();
}

void ExpectSentAsDescribed(const RecordedRequest& request, const TMethodInfo& method,
                           const UnicodeString& ns) {
    SCOPED_TRACE(method.Name);
    EXPECT_EQ(request.Header("Content-Type"), ContentTypeFor(ns, method.Name));
    QString operation, operationNs;
    std::vector<TSentParam> sent;
    // A failed ASSERT leaves this helper alone; the caller goes on with its next operation.
    ASSERT_TRUE(ReadRequest(request.Body, operation, operationNs, sent)) << request.Body;
    EXPECT_EQ(operation, QLatin1String(method.Name));
    EXPECT_EQ(operationNs, ns);
    ASSERT_EQ(sent.size(), method.Params.size());
    // In these two operations projectUID belongs to the namespace of the WSDL's types; their other
    // parameters stay in the service's namespace.
    const bool archive = operation == QLatin1String("qe5vTransformAndImportArchive") ||
                         operation == QLatin1String("documentImportProjectArchive");
    for (size_t i = 0; i < sent.size(); ++i) {
        const TParamInfo& param = method.Params[i];
        const bool ownNamespace = archive && sent[i].Name == QLatin1String("projectUID");
        EXPECT_EQ(sent[i].Name, QLatin1String(param.Name));
        EXPECT_EQ(sent[i].Namespace, ownNamespace ? NS_Vorlanex::WsdlTypesNamespace : ns)
            << param.Name;
        EXPECT_EQ(sent[i].Text, SampleText(param.Kind)) << param.Name;
    }
}

TEST_F(ProxyCalls, SendEveryOperationAsItsTypeDescriptionSays) {
    const NS_Auth::_di_AuthSoap auth = NS_Auth::GetAuthSoap(false, URL(FService, "/Auth.asmx"));
    const NS_Vorlanex::_di_VorlanexSoap store =
        NS_Vorlanex::GetVorlanexSoap(false, URL(FService, "/Vorlanex.asmx"));
    ASSERT_NE(auth, nullptr);
    ASSERT_NE(store, nullptr);
    const TIntfTypeInfo& authInfo = NS_Auth::AuthSoapTypeInfo();
    const TIntfTypeInfo& storeInfo = NS_Vorlanex::VorlanexSoapTypeInfo();
    // The loops index table and description with the same slot, so unequal lengths would pair the
    // wrong rows or read past the end.
    ASSERT_EQ(std::size(kAuthCalls), authInfo.Methods.size());
    ASSERT_EQ(std::size(kVorlanexCalls), storeInfo.Methods.size());

    for (size_t slot = 0; slot < authInfo.Methods.size(); ++slot) {
        // The result is checked against the table's name and the request against the description
        // in the same slot, so a difference in order between the two shows up.
        EXPECT_EQ(kAuthCalls[slot].Call(*auth),
                  QStringLiteral("result of ") + QLatin1String(kAuthCalls[slot].Name));
        ExpectSentAsDescribed(Last(FService), authInfo.Methods[slot], AuthNamespace);
    }
    for (size_t slot = 0; slot < storeInfo.Methods.size(); ++slot) {
        EXPECT_EQ(kVorlanexCalls[slot].Call(*store),
                  QStringLiteral("result of ") + QLatin1String(kVorlanexCalls[slot].Name));
        ExpectSentAsDescribed(Last(FService), storeInfo.Methods[slot], VorlanexNamespace);
    }
    // One request per call: nothing was repeated and no extra request was sent.
    EXPECT_EQ(FService.RequestCount(), authInfo.Methods.size() + storeInfo.Methods.size());
}

// The default endpoints, reached on the configured host with nothing but the factories' defaults.
TEST(DefaultEndpoints, CarryCallsToTheConfiguredHostsTwoServices) {
    const std::string host = "127.0.0.87";
    // Ports 9080 and 9082 are those of the default addresses, so they cannot be picked freely;
    // they must be available on this loopback address.
    StandinService authService(host, 9080);
    StandinService storeService(host, 9082);
    AnswerEveryOperation(authService);
    AnswerEveryOperation(storeService);
    ModuleSettings settings;
    settings.ServiceHost = QString::fromStdString(host);
    InstallSettings(settings);

    const NS_Auth::_di_AuthSoap auth = NS_Auth::GetAuthSoap();
    const NS_Vorlanex::_di_VorlanexSoap store = NS_Vorlanex::GetVorlanexSoap();
    ASSERT_NE(auth, nullptr);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(auth->connectAutoWithAuthToken(QStringLiteral("t"), 4),
              QStringLiteral("result of connectAutoWithAuthToken"));
    EXPECT_EQ(store->qe5vGetPriceTEST(), QStringLiteral("result of qe5vGetPriceTEST"));
    EXPECT_EQ(Last(authService).Path, "/Auth.asmx");
    EXPECT_EQ(Last(storeService).Path, "/Vorlanex.asmx");
    // One request at each service shows that neither call went to the other's port.
    EXPECT_EQ(authService.RequestCount(), 1u);
    EXPECT_EQ(storeService.RequestCount(), 1u);
}

}  // namespace
