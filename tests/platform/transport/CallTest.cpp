// A call of an operation over loopback: what goes on the wire and what comes back.
#include <gtest/gtest.h>

#include "tests/platform/transport/EchoService.h"
#include "tests/support/SilentServer.h"
#include "tests/support/StandinService.h"

using namespace transporttest;

namespace {

class CallTest : public EchoServiceTest {
  protected:
    StandinService FService{"127.0.0.41"};
    const std::string FUrl = FService.Url("/Echo.asmx");
};

TEST_F(CallTest, SendsOnePlainHttp11PostPerCall) {
    FService.Answer("echo", "first");
    FService.Answer("ping", "second");
    // Over a megabyte: past that, libcurl would otherwise wait for a 100-continue.
    const UnicodeString text = QString(600000, QChar(0x00E9)) + QStringLiteral(" & <fin>");
    auto echo = Echo(FUrl);

    EXPECT_EQ(echo->echo(text, 4), QStringLiteral("first"));
    EXPECT_EQ(echo->ping(), QStringLiteral("second"));

    const std::vector<RecordedRequest> requests = FService.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const TSoapRequest expected = WriteRequest(*InvRegistry()->GetInterface(&kEchoSoap),
                                               kEchoSoap.Methods[sEcho], {text, int64_t(4)});
    const RecordedRequest& call = requests[0];
    EXPECT_EQ(call.Method, "POST");
    EXPECT_EQ(call.Path, "/Echo.asmx");
    EXPECT_EQ(call.Version, "HTTP/1.1");
    EXPECT_EQ(call.Header("Content-Type"), expected.ContentType.toStdString());
    EXPECT_EQ(call.Action(), "http://echo.tests.example/echo");
    EXPECT_EQ(call.Body, expected.Body.toStdString());
    for (const char* absent : {"SOAPAction", "Expect", "Upgrade", "HTTP2-Settings"})
        EXPECT_FALSE(call.HasHeader(absent)) << absent;
    EXPECT_EQ(requests[1].Action(), "http://echo.tests.example/ping");
}

TEST_F(CallTest, ReturnsTheResultTextExactly) {
    const std::string result = "a & b < c > d \"e\" 'f'\r\nligne\tsuivante é € 𝄞 ]]>";
    FService.Answer("ping", result);
    EXPECT_EQ(Echo(FUrl)->ping(), QString::fromStdString(result));
}

TEST_F(CallTest, WaitsForASlowAnswer) {
    FService.Delay("ping", 300, "late");
    EXPECT_EQ(Echo(FUrl)->ping(), QStringLiteral("late"));
}

TEST_F(CallTest, ReturnsAnEmptyResult) {
    FService.Answer("ping", "");
    EXPECT_EQ(Echo(FUrl)->ping(), QString());
}

TEST_F(CallTest, CarriesAReplyOfAHundredMegabytes) {
    std::string result(100 * 1024 * 1024, 'q');
    result.front() = '<';
    result.back() = '&';
    FService.Answer("ping", result);
    result.clear();

    const UnicodeString received = Echo(FUrl)->ping();

    ASSERT_EQ(received.size(), 100 * 1024 * 1024);
    EXPECT_EQ(received.front(), QLatin1Char('<'));
    EXPECT_EQ(received.back(), QLatin1Char('&'));
    EXPECT_EQ(received.count(QLatin1Char('q')), received.size() - 2);
}

// ASMX answers SOAP 1.2 as application/soap+xml, but a proxy or another stack may label the
// same envelope text/xml: the envelope, not the label, decides.
TEST_F(CallTest, AcceptsASoap12EnvelopeWhateverItsContentType) {
    FService.Raw("ping", 200, "text/xml; charset=utf-8",
                 ResponseEnvelope("ping", kNamespace, "labelled text/xml"));
    EXPECT_EQ(Echo(FUrl)->ping(), QStringLiteral("labelled text/xml"));
}

TEST_F(CallTest, ProxyFromTheEnvironmentCarriesTheCall) {
    StandinService proxy("127.0.0.42");
    proxy.Answer("ping", "via proxy");
    const ScopedEnv httpProxy("http_proxy",
                              ("http://127.0.0.42:" + std::to_string(proxy.Port())).c_str());
    const ScopedEnv noProxy("no_proxy", nullptr);
    const ScopedEnv noProxyUpper("NO_PROXY", nullptr);

    EXPECT_EQ(Echo("http://tovin-service.invalid:9080/Auth.asmx")->ping(),
              QStringLiteral("via proxy"));

    const std::vector<RecordedRequest> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path, "http://tovin-service.invalid:9080/Auth.asmx");
    EXPECT_EQ(requests[0].Header("Host"), "tovin-service.invalid:9080");
}

TEST_F(CallTest, NoProxyFromTheEnvironmentIsHonoured) {
    FService.Answer("ping", "direct");
    const ScopedEnv httpProxy(
        "http_proxy", ("http://127.0.0.42:" + std::to_string(UnusedPort("127.0.0.42"))).c_str());
    const ScopedEnv noProxy("no_proxy", "127.0.0.41");

    EXPECT_EQ(Echo(FUrl)->ping(), QStringLiteral("direct"));
    EXPECT_EQ(FService.RequestCount(), 1u);
}

}  // namespace
