// Calls that cannot deliver a result: each fails once, with a message naming the endpoint, and
// nothing is sent again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include <curl/curl.h>

#include "platform/soap/HttpTransport.h"
#include "tests/platform/transport/EchoService.h"
#include "tests/support/SilentServer.h"
#include "tests/support/StandinService.h"

using namespace transporttest;

namespace {

class FailureTest : public EchoServiceTest {
  protected:
    QString PingError() {
        return MessageOf<ESOAPHTTPException>([&] { Echo(FUrl)->ping(); });
    }

    StandinService FService{"127.0.0.43"};
    const std::string FUrl = FService.Url("/Echo.asmx");
    const QString FEndpoint = QString::fromStdString(FUrl);
};

struct FaultCase {
    int Status;
    const char* Code;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.Status << ' ' << fault.Code;
}

class FaultTest : public FailureTest, public ::testing::WithParamInterface<FaultCase> {};

// A fault is the service's own word, whatever status came with it.
TEST_P(FaultTest, RaisesTheFaultsReason) {
    const FaultCase fault = GetParam();
    FService.Fault("ping", fault.Code, "Session inconnue : « 42 » & <rien>", fault.Status);
    try {
        Echo(FUrl)->ping();
        ADD_FAILURE() << "no exception";
    } catch (const ERemotableException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Session inconnue : « 42 » & <rien>"));
        EXPECT_EQ(error.FaultCode(), QString::fromLatin1(fault.Code));
    }
    EXPECT_EQ(FService.RequestCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Statuses, FaultTest,
                         ::testing::Values(FaultCase{500, "soap:Receiver"},
                                           FaultCase{400, "soap:Sender"},
                                           FaultCase{200, "soap:Receiver"}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return "Http" + std::to_string(info.param.Status);
                         });

TEST_F(FailureTest, UnconfiguredOperationIsAFault) {
    const QString message = MessageOf<ERemotableException>([&] { Echo(FUrl)->ping(); });
    EXPECT_EQ(message, QStringLiteral("operation not configured: ping"));
}

TEST_F(FailureTest, HttpErrorWithoutBodyKeepsItsStatus) {
    FService.HttpError("ping", 500, "");
    const QString message = PingError();
    EXPECT_TRUE(message.contains(FEndpoint)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("HTTP 500"))) << message.toStdString();
    EXPECT_EQ(FService.RequestCount(), 1u);
}

TEST_F(FailureTest, HttpErrorShowsAShortPlainExcerptOfItsBody) {
    const std::string page =
        "<!DOCTYPE html><html><head><title>Service Unavailable</title></head>"
        "<body>\n<h1>Maintenance\r\n en cours</h1>\x01" +
        std::string(5000, 'x') + "</body></html>";
    FService.HttpError("ping", 503, page);
    const QString message = PingError();
    EXPECT_TRUE(message.contains(FEndpoint)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("HTTP 503")));
    EXPECT_TRUE(message.contains(QStringLiteral("Service Unavailable Maintenance en cours")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1Char('<')));
    EXPECT_FALSE(message.contains(QLatin1Char('\n')));
    EXPECT_FALSE(message.contains(QChar(0x01)));
    EXPECT_LT(message.size(), 400);
}

// An address may hold percent escapes ("%2F"): the message names it as it is, whatever the
// numbers that follow it in the message.
TEST_F(FailureTest, EndpointWithPercentEscapesIsNamedAsItIs) {
    const std::string url = FService.Url("/Services%2F1/Echo.asmx");
    const QString endpoint = QString::fromStdString(url);
    struct Case {
        const char* What;
        std::function<void()> Serve;
        const char* Detail;
    };
    const Case cases[] = {
        {"error without body", [&] { FService.HttpError("ping", 500, ""); }, "HTTP 500"},
        {"error with body", [&] { FService.HttpError("ping", 503, "En maintenance"); }, "HTTP 503"},
        {"redirect",
         [&] {
             FService.Raw("ping", 302, "text/html", "moved", {{"Location", "/x"}});
         },
         "HTTP 302"},
        {"unreadable reply",
         [&] {
             FService.Raw("ping", 200, kSoap12ContentType,
                          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                          "<soap:Body></b></soap:Envelope>");
         },
         "ligne 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Serve();
        const QString message = MessageOf<ESOAPHTTPException>([&] { Echo(url)->ping(); });
        EXPECT_TRUE(message.contains(QStringLiteral("« %1 »").arg(endpoint)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.Detail))) << message.toStdString();
    }
}

// An envelope without a fault does not turn an error status into a success.
TEST_F(FailureTest, ResultUnderAnErrorStatusIsAnError) {
    FService.Raw("ping", 500, kSoap12ContentType, ResponseEnvelope("ping", kNamespace, "ok"));
    EXPECT_TRUE(PingError().contains(QStringLiteral("HTTP 500")));
}

TEST_F(FailureTest, SuccessThatIsNotSoapIsRefused) {
    FService.Raw("ping", 200, "text/html", "<html><body>Bienvenue</body></html>");
    const QString message = PingError();
    EXPECT_TRUE(message.contains(FEndpoint)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("HTML"))) << message.toStdString();
}

TEST_F(FailureTest, RefusedConnection) {
    const std::string url = "http://127.0.0.44:" + std::to_string(UnusedPort("127.0.0.44")) + "/";
    const QString message = MessageOf<ESOAPHTTPException>([&] { Echo(url)->ping(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Impossible de se connecter au service « ") +
                                   QString::fromStdString(url)))
        << message.toStdString();
}

const QString kTimeOut = QStringLiteral("n'a pas répondu dans le délai imparti");

TEST_F(FailureTest, ServerThatNeverAnswersRunsOutOfTime) {
    SilentServer silent("127.0.0.45");
    THTTPRIO* rio = nullptr;
    auto echo = Echo(silent.Url("/Echo.asmx"), &rio);
    rio->ConnectTimeoutMs = 500;
    rio->CallTimeoutMs = 500;
    const QString message = MessageOf<ESOAPHTTPException>([&] { echo->ping(); });
    EXPECT_TRUE(message.contains(kTimeOut)) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(silent.Url("/Echo.asmx"))));
}

// A server still composing its reply is silent longer than the stall limit: only the whole
// call's limit holds until its reply begins. The silence outlasts libcurl's speed window (the
// last five seconds), so that a low-speed check standing in for the stall limit would fire.
TEST_F(FailureTest, SilenceBeforeTheReplyHasTheWholeCallLimit) {
    FService.Delay("ping", 8000, "composé");
    THTTPRIO* rio = nullptr;
    auto echo = Echo(FUrl, &rio);
    rio->StallTimeoutMs = 1000;
    rio->CallTimeoutMs = 20000;
    EXPECT_EQ(echo->ping(), QStringLiteral("composé"));
    EXPECT_EQ(FService.RequestCount(), 1u);
}

TEST_F(FailureTest, SilencePastTheCallLimitIsATimeOutOfTheCall) {
    FService.Delay("ping", 60000, "too late");
    THTTPRIO* rio = nullptr;
    auto echo = Echo(FUrl, &rio);
    rio->StallTimeoutMs = 300;
    rio->CallTimeoutMs = 1000;
    const QString message = MessageOf<ESOAPHTTPException>([&] { echo->ping(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Le service « %1 » %2").arg(FEndpoint, kTimeOut)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("durée maximale de 1 s"))) << message.toStdString();
    EXPECT_EQ(FService.RequestCount(), 1u);
}

// A peer that stops sending in the middle of its reply is given up on long before the whole
// call's limit.
TEST_F(FailureTest, ReplyThatStopsMidwayIsGivenUpAtTheStallLimit) {
    FService.Stalled("ping", std::string(10000, 'z'));
    THTTPRIO* rio = nullptr;
    auto echo = Echo(FUrl, &rio);
    rio->StallTimeoutMs = 500;
    rio->CallTimeoutMs = 60000;
    const QString message = MessageOf<ESOAPHTTPException>([&] { echo->ping(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Le service « %1 » %2").arg(FEndpoint, kTimeOut)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("pendant 0,5 s"))) << message.toStdString();
    EXPECT_EQ(FService.RequestCount(), 1u);
}

// A listening socket whose queue of pending connections is full: the system drops any further
// connection attempt unanswered, as a firewall does.
class FullListener {
  public:
    explicit FullListener(const char* host) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, host, &address.sin_addr);
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        socklen_t length = sizeof address;
        if (FListener < 0 || bind(FListener, (sockaddr*)&address, length) != 0 ||
            listen(FListener, 0) != 0 || getsockname(FListener, (sockaddr*)&address, &length) != 0)
            throw std::runtime_error("full listener: cannot listen");
        FPort = ntohs(address.sin_port);
        // A backlog of 0 still queues one connection: fill it, with one more for good measure.
        for (int& client : FClients) {
            client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(client, (sockaddr*)&address, sizeof address);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~FullListener() {
        for (const int client : FClients) close(client);
        close(FListener);
    }
    int Port() const { return FPort; }

  private:
    int FListener = -1;
    int FClients[2] = {-1, -1};
    int FPort = 0;
};

TEST_F(FailureTest, ConnectionThatIsNeverAcceptedIsATimeOutOfTheConnection) {
    FullListener listener("127.0.0.45");
    const std::string url = "http://127.0.0.45:" + std::to_string(listener.Port()) + "/";
    THTTPRIO* rio = nullptr;
    auto echo = Echo(url, &rio);
    rio->ConnectTimeoutMs = 500;
    rio->CallTimeoutMs = 60000;
    const QString message = MessageOf<ESOAPHTTPException>([&] { echo->ping(); });
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Le service « %1 » %2").arg(QString::fromStdString(url), kTimeOut)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("connexion n'a pas pu être établie en 0,5 s")))
        << message.toStdString();
}

// An option that libcurl refuses fails the call with libcurl's reason, before anything is sent.
// The options that carry a safeguard take any value this client gives them; the address is
// the one whose length libcurl limits.
TEST_F(FailureTest, OptionThatLibcurlRefusesStopsTheCall) {
    const QString url =
        FEndpoint + QStringLiteral("?") + QString(8 * 1024 * 1024, QLatin1Char('x'));
    THttpTransport transport;
    const QString message =
        MessageOf<ESOAPHTTPException>([&] { transport.Post(url, kSoap12ContentType, "<a/>"); });
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("L'appel du service « %1 » n'a pas pu être préparé").arg(url)))
        << message.left(300).toStdString();
    EXPECT_TRUE(message.endsWith(
        QStringLiteral("(CURLOPT_URL : %1)")
            .arg(QString::fromUtf8(curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT)))))
        << message.right(300).toStdString();
    EXPECT_EQ(FService.RequestCount(), 0u);
}

TEST_F(FailureTest, ReplyCutOffMidway) {
    FService.Broken("ping", std::string(10000, 'z'));
    const QString message = PingError();
    EXPECT_TRUE(message.contains(QStringLiteral("coupée avant la fin"))) << message.toStdString();
    EXPECT_TRUE(message.contains(FEndpoint));
    EXPECT_EQ(FService.RequestCount(), 1u);
}

TEST_F(FailureTest, RedirectIsNotFollowed) {
    StandinService elsewhere("127.0.0.46");
    elsewhere.Answer("ping", "should not be reached");
    const std::string target = elsewhere.Url("/Echo.asmx");
    FService.Raw("ping", 302, "text/html", "moved", {{"Location", target}});

    const QString message = PingError();

    EXPECT_TRUE(message.contains(QStringLiteral("HTTP 302"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(target))) << message.toStdString();
    EXPECT_EQ(FService.RequestCount(), 1u);
    EXPECT_EQ(elsewhere.RequestCount(), 0u);
}

TEST_F(FailureTest, CredentialsInTheUrlStayOutOfMessages) {
    const std::string url =
        "http://agent:s3cret@127.0.0.44:" + std::to_string(UnusedPort("127.0.0.44")) + "/";
    const QString message = MessageOf<ESOAPHTTPException>([&] { Echo(url)->ping(); });
    EXPECT_FALSE(message.contains(QStringLiteral("s3cret"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.44")));
}

TEST_F(FailureTest, UrlOutsideHttpIsRefused) {
    const QString message =
        MessageOf<ESOAPHTTPException>([&] { Echo("file:///etc/hostname")->ping(); });
    EXPECT_TRUE(message.contains(QStringLiteral("file:///etc/hostname")));
}

TEST_F(FailureTest, EmptyUrlIsReportedBeforeAnythingIsSent) {
    const QString message = MessageOf<Exception>([&] { Echo("")->ping(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Aucune adresse"))) << message.toStdString();
}

}  // namespace
