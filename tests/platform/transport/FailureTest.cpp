// Calls that cannot deliver a result: each fails once, with a message naming the endpoint, and
// nothing is sent again.
#include <gtest/gtest.h>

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

TEST_F(FailureTest, ServerThatNeverAnswersRunsOutOfTime) {
    SilentServer silent("127.0.0.45");
    THTTPRIO* rio = nullptr;
    auto echo = Echo(silent.Url("/Echo.asmx"), &rio);
    rio->ConnectTimeoutMs = 500;
    rio->CallTimeoutMs = 500;
    const QString message = MessageOf<ESOAPHTTPException>([&] { echo->ping(); });
    EXPECT_TRUE(message.contains(QStringLiteral("n'a pas répondu dans le délai imparti")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(silent.Url("/Echo.asmx"))));
}

TEST_F(FailureTest, AnswerLaterThanTheCallLimitIsATimeOut) {
    FService.Delay("ping", 60000, "too late");
    THTTPRIO* rio = nullptr;
    auto echo = Echo(FUrl, &rio);
    rio->CallTimeoutMs = 300;
    const QString message = MessageOf<ESOAPHTTPException>([&] { echo->ping(); });
    EXPECT_TRUE(message.contains(QStringLiteral("n'a pas répondu dans le délai imparti")))
        << message.toStdString();
    EXPECT_EQ(FService.RequestCount(), 1u);
}

// A peer that stops sending is given up on long before the whole-call limit.
TEST_F(FailureTest, StalledReplyIsGivenUp) {
    SilentServer silent("127.0.0.45");
    THttpTransport transport;
    transport.CallTimeoutMs = 600000;
    transport.StallTimeoutMs = 1000;
    const QString message = MessageOf<ESOAPHTTPException>(
        [&] { transport.Post(QString::fromStdString(silent.Url()), kSoap12ContentType, "<a/>"); });
    EXPECT_TRUE(message.contains(QStringLiteral("délai"))) << message.toStdString();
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
