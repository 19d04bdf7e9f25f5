// Calls through the proxies, to stand-in services over loopback: the request each operation
// sends (element, parameters, namespaces, SOAP action, values) and the result it returns.
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "platform/soap/Registry.h"
#include "services/Auth.h"
#include "services/Vorlanex.h"
#include "settings/ModuleSettings.h"

namespace {

using NS_Auth::AuthNamespace;
using NS_Auth::AuthSoap;
using NS_Vorlanex::SourceFileType;
using NS_Vorlanex::VorlanexNamespace;
using NS_Vorlanex::VorlanexSoap;

const char kEnvelopeStart[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
    "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>";
const char kEnvelopeEnd[] = "</soap:Body></soap:Envelope>";

struct TCapturedRequest {
    std::string Path;
    std::string ContentType;
    std::string Body;
};

// Answers every POST with the result "result of <operation>", the operation being the last
// segment of the request's SOAP action.
class TStandInService {
  public:
    TStandInService(const std::string& host, int port) : FHost(host) {
        FServer.Post(R"(/.*)", [this](const httplib::Request& request,
                                      httplib::Response& response) { Answer(request, response); });
        FPort = port == 0                          ? FServer.bind_to_any_port(host)
                : FServer.bind_to_port(host, port) ? port
                                                   : -1;
        if (FPort > 0) FThread = std::thread([this] { FServer.listen_after_bind(); });
    }
    ~TStandInService() {
        if (!FThread.joinable()) return;
        while (!FServer.is_running()) std::this_thread::yield();
        FServer.stop();
        FThread.join();
    }
    bool Listening() const { return FPort > 0; }
    UnicodeString URL(const char* path) const {
        return QStringLiteral("http://%1:%2%3")
            .arg(QString::fromStdString(FHost))
            .arg(FPort)
            .arg(QLatin1String(path));
    }
    std::vector<TCapturedRequest> Requests() const {
        std::lock_guard<std::mutex> lock(FMutex);
        return FRequests;
    }
    TCapturedRequest Last() const {
        const std::vector<TCapturedRequest> requests = Requests();
        return requests.empty() ? TCapturedRequest{} : requests.back();
    }

  private:
    void Answer(const httplib::Request& request, httplib::Response& response) {
        const std::string contentType = request.get_header_value("Content-Type");
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FRequests.push_back({request.path, contentType, request.body});
        }
        const std::string action = contentType.substr(contentType.find("action=\"") + 8);
        const std::string ns = action.substr(0, action.rfind('/') + 1);
        const std::string operation = action.substr(ns.size(), action.size() - ns.size() - 1);
        response.set_content(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><" +
                operation + "Response xmlns=\"" + ns + "\"><" + operation + "Result>result of " +
                operation + "</" + operation + "Result></" + operation +
                "Response></soap:Body></soap:Envelope>",
            "application/soap+xml; charset=utf-8");
    }

    std::string FHost;
    int FPort = -1;
    httplib::Server FServer;
    std::thread FThread;
    mutable std::mutex FMutex;
    std::vector<TCapturedRequest> FRequests;
};

std::string ContentTypeFor(const UnicodeString& ns, const char* operation) {
    return "application/soap+xml; charset=utf-8; action=\"" + ns.toStdString() + operation + "\"";
}

class ProxyCalls : public ::testing::Test {
  protected:
    TStandInService FService{"127.0.0.1", 0};
    void SetUp() override { ASSERT_TRUE(FService.Listening()); }
};

TEST_F(ProxyCalls, SendTheAuthenticationCallOfTheModuleExactly) {
    const NS_Auth::_di_AuthSoap auth = NS_Auth::GetAuthSoap(false, FService.URL("/Auth.asmx"));
    ASSERT_NE(auth, nullptr);
    const int clientId = 4;
    EXPECT_EQ(auth->connectAutoWithAuthToken(QStringLiteral("Qk+x/9=="), clientId),
              QStringLiteral("result of connectAutoWithAuthToken"));

    const TCapturedRequest request = FService.Last();
    EXPECT_EQ(request.Path, "/Auth.asmx");
    EXPECT_EQ(request.ContentType,
              "application/soap+xml; charset=utf-8; "
              "action=\"http://auth.tovin-services.example/connectAutoWithAuthToken\"");
    EXPECT_EQ(request.Body, std::string(kEnvelopeStart) +
                                "<connectAutoWithAuthToken "
                                "xmlns=\"http://auth.tovin-services.example/\">"
                                "<authToken>Qk+x/9==</authToken><authClientID>4</authClientID>"
                                "</connectAutoWithAuthToken>" +
                                kEnvelopeEnd);
}

TEST_F(ProxyCalls, SendTheQuoteCallOfTheModuleExactly) {
    const NS_Vorlanex::_di_VorlanexSoap store =
        NS_Vorlanex::GetVorlanexSoap(false, FService.URL("/Vorlanex.asmx"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->documentPrintDocumentByExternalCode(
                  QStringLiteral("S-1"), QStringLiteral("{0A1B}"), QStringLiteral("1")),
              QStringLiteral("result of documentPrintDocumentByExternalCode"));

    const TCapturedRequest request = FService.Last();
    EXPECT_EQ(request.Path, "/Vorlanex.asmx");
    EXPECT_EQ(request.ContentType,
              "application/soap+xml; charset=utf-8; "
              "action=\"http://store.vorlanex-services.example/"
              "documentPrintDocumentByExternalCode\"");
    EXPECT_EQ(request.Body, std::string(kEnvelopeStart) +
                                "<documentPrintDocumentByExternalCode "
                                "xmlns=\"http://store.vorlanex-services.example/\">"
                                "<sessionID>S-1</sessionID><externalCode>{0A1B}</externalCode>"
                                "<AttachmentManagement>1</AttachmentManagement>"
                                "</documentPrintDocumentByExternalCode>" +
                                kEnvelopeEnd);
}

TEST_F(ProxyCalls, SendAnOperationWithoutParametersAsAnEmptyElement) {
    const NS_Vorlanex::_di_VorlanexSoap store =
        NS_Vorlanex::GetVorlanexSoap(false, FService.URL("/Vorlanex.asmx"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->CheckVorlanexWs(), QStringLiteral("result of CheckVorlanexWs"));
    EXPECT_EQ(FService.Last().Body,
              std::string(kEnvelopeStart) +
                  "<CheckVorlanexWs xmlns=\"http://store.vorlanex-services.example/\">"
                  "</CheckVorlanexWs>" +
                  kEnvelopeEnd);
}

TEST_F(ProxyCalls, NarrowDoubleCoefficientsAndKeepOperationNamesInTheAction) {
    const NS_Vorlanex::_di_VorlanexSoap store =
        NS_Vorlanex::GetVorlanexSoap(false, FService.URL("/Vorlanex.asmx"));
    ASSERT_NE(store, nullptr);
    const double sales = 0.100000001;  // 0.1 once narrowed to single precision
    store->weNQGetPrices(1, 2, sales, 2.5, QStringLiteral("s"));
    const TCapturedRequest prices = FService.Last();
    EXPECT_EQ(prices.ContentType,
              "application/soap+xml; charset=utf-8; "
              "action=\"http://store.vorlanex-services.example/weNQGetPrices\"");
    EXPECT_NE(prices.Body.find("<salesCoefficient>0.1</salesCoefficient>"
                               "<purchaseCoefficient>2.5</purchaseCoefficient>"),
              std::string::npos)
        << prices.Body;

    store->Config_GetProducts(QStringLiteral("S-1"), QStringLiteral("<q/>"));
    EXPECT_EQ(FService.Last().ContentType,
              "application/soap+xml; charset=utf-8; "
              "action=\"http://store.vorlanex-services.example/Config_GetProducts\"");
}

// -- Every operation of both interfaces, called with one sample value per type -----------------

template <class T>
T Sample();
template <>
UnicodeString Sample<UnicodeString>() {
    return QStringLiteral("a < b & c");
}
template <>
int64_t Sample<int64_t>() {
    return 9007199254740993;  // not representable as a double
}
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
                param.Text = xml.readElementText();
                --depth;
                params.push_back(param);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return !xml.hasError();
}

void ExpectSentAsDescribed(const TCapturedRequest& request, const TMethodInfo& method,
                           const UnicodeString& ns) {
    SCOPED_TRACE(method.Name);
    EXPECT_EQ(request.ContentType, ContentTypeFor(ns, method.Name));
    QString operation, operationNs;
    std::vector<TSentParam> sent;
    ASSERT_TRUE(ReadRequest(request.Body, operation, operationNs, sent)) << request.Body;
    EXPECT_EQ(operation, QLatin1String(method.Name));
    EXPECT_EQ(operationNs, ns);
    ASSERT_EQ(sent.size(), method.Params.size());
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
    const NS_Auth::_di_AuthSoap auth = NS_Auth::GetAuthSoap(false, FService.URL("/Auth.asmx"));
    const NS_Vorlanex::_di_VorlanexSoap store =
        NS_Vorlanex::GetVorlanexSoap(false, FService.URL("/Vorlanex.asmx"));
    ASSERT_NE(auth, nullptr);
    ASSERT_NE(store, nullptr);
    const TIntfTypeInfo& authInfo = NS_Auth::AuthSoapTypeInfo();
    const TIntfTypeInfo& storeInfo = NS_Vorlanex::VorlanexSoapTypeInfo();
    ASSERT_EQ(std::size(kAuthCalls), authInfo.Methods.size());
    ASSERT_EQ(std::size(kVorlanexCalls), storeInfo.Methods.size());

    for (size_t slot = 0; slot < authInfo.Methods.size(); ++slot) {
        EXPECT_EQ(kAuthCalls[slot].Call(*auth),
                  QStringLiteral("result of ") + QLatin1String(kAuthCalls[slot].Name));
        ExpectSentAsDescribed(FService.Last(), authInfo.Methods[slot], AuthNamespace);
    }
    for (size_t slot = 0; slot < storeInfo.Methods.size(); ++slot) {
        EXPECT_EQ(kVorlanexCalls[slot].Call(*store),
                  QStringLiteral("result of ") + QLatin1String(kVorlanexCalls[slot].Name));
        ExpectSentAsDescribed(FService.Last(), storeInfo.Methods[slot], VorlanexNamespace);
    }
    EXPECT_EQ(FService.Requests().size(), authInfo.Methods.size() + storeInfo.Methods.size());
}

// The default endpoints, reached on the configured host with nothing but the factories' defaults.
TEST(DefaultEndpoints, CarryCallsToTheConfiguredHostsTwoServices) {
    const char* host = "127.0.0.87";
    TStandInService authService(host, 9080);
    TStandInService storeService(host, 9082);
    ASSERT_TRUE(authService.Listening());
    ASSERT_TRUE(storeService.Listening());
    ModuleSettings settings;
    settings.ServiceHost = QLatin1String(host);
    InstallSettings(settings);

    const NS_Auth::_di_AuthSoap auth = NS_Auth::GetAuthSoap();
    const NS_Vorlanex::_di_VorlanexSoap store = NS_Vorlanex::GetVorlanexSoap();
    ASSERT_NE(auth, nullptr);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(auth->connectAutoWithAuthToken(QStringLiteral("t"), 4),
              QStringLiteral("result of connectAutoWithAuthToken"));
    EXPECT_EQ(store->qe5vGetPriceTEST(), QStringLiteral("result of qe5vGetPriceTEST"));
    EXPECT_EQ(authService.Last().Path, "/Auth.asmx");
    EXPECT_EQ(storeService.Last().Path, "/Vorlanex.asmx");
    EXPECT_EQ(authService.Requests().size(), 1u);
    EXPECT_EQ(storeService.Requests().size(), 1u);
}

}  // namespace
