// Faults on the wire, as the dialog meets them: each is shown, leaves the exchange file as it
// was and the dialog open, and the next click against a sound service writes the quote.
#include <sys/resource.h>

#include <QCryptographicHash>
#include <QFile>
#include <functional>

#include "platform/runtime/CodePage.h"
#include "tests/support/DialogRun.h"
#include "tests/support/SilentServer.h"

namespace {

// The result is handed on as it is, so a case can pass mismatched tags, stray bytes or entity
// references. An empty declaration leaves the reply without one.
std::string Envelope(const std::string& declaration, const std::string& result) {
    return declaration + ResponseEnvelope(kStoreOperation, "http://tempuri.org/", result);
}

// Each entity refers ten times to the one below it, so l1 stands for 10 copies of "lol" and l9 for
// 10 to the power 9, about 3 GB of text. The document itself stays tiny, because only the
// references are written out.
std::string BillionLaughs() {
    std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE soap:Envelope [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        dtd += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) dtd += "&l" + std::to_string(level - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]>" + ResponseEnvelope(kStoreOperation, "http://tempuri.org/", "&l9;");
}

// Linux gives ru_maxrss in kilobytes, as a high-water mark that never falls. A difference between
// two readings therefore shows only growth beyond the earlier peak.
long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class WireFaultTest : public DialogRunTest {};

TEST_F(WireFaultTest, FaultyStoreRepliesAreShownAndARetryWrites) {
    const struct {
        const char* name;
        std::function<void(StandinService&)> serve;
        const char* message;  // a part of what the user reads
    } cases[] = {
        {"connection cut mid-reply",
         [](StandinService& s) { s.Broken(kStoreOperation, std::string(4096, 'x')); }, "coupée"},
        {"redirect",
         [](StandinService& s) {
             // The redirect has to be reported as such, and not followed to the address it names.
             s.Raw(kStoreOperation, 302, "text/html", "",
                   {{"Location", "http://127.0.0.1:1/ailleurs.asmx"}});
         },
         "redirection"},
        {"malformed XML",
         [](StandinService& s) {
             s.Raw(kStoreOperation, 200, kSoap12ContentType, Envelope("", "<a>texte</b>"));
         },
         "lisible"},
        {"cut-off document",
         [](StandinService& s) {
             // Half of the body is sent as a complete HTTP reply, so the transfer succeeds and
             // only the XML reader can find that the end is missing. The first case differs in
             // that the connection itself breaks.
             std::string body = Envelope("", "texte");
             s.Raw(kStoreOperation, 200, kSoap12ContentType, body.substr(0, body.size() / 2));
         },
         "incomplète"},
        {"bytes that are not UTF-8 in a reply declared UTF-8",
         [](StandinService& s) {
             // In UTF-8 the byte E9 opens a three-byte sequence and must be followed by two
             // continuation bytes. Here a plain "j" follows it.
             s.Raw(kStoreOperation, 200, kSoap12ContentType,
                   Envelope("<?xml version=\"1.0\" encoding=\"utf-8\"?>", "d\xE9j\xE0 vu"));
         },
         "lisible"},
        {"document type declaration",
         [](StandinService& s) {
             // The entity names a local file. The message expected is about the DTD, so the reply
             // is turned down for its declaration and not for what the entity would bring in.
             s.Raw(kStoreOperation, 200, kSoap12ContentType,
                   "<?xml version=\"1.0\"?><!DOCTYPE soap:Envelope [<!ENTITY x SYSTEM "
                   "\"file:///etc/passwd\">]>" +
                       ResponseEnvelope(kStoreOperation, "http://tempuri.org/", "&x;"));
         },
         "DTD"},
        {"entity bomb",
         [](StandinService& s) {
             s.Raw(kStoreOperation, 200, kSoap12ContentType, BillionLaughs());
         },
         "DTD"},
        {"web page with the wrong content type",
         [](StandinService& s) {
             // The status is 200, so the page can be told from a reply only by its content type or
             // its content.
             s.Raw(kStoreOperation, 200, "text/html; charset=utf-8",
                   "<!DOCTYPE html><html><body><h1>Portail</h1>Connectez-vous</body></html>");
         },
         "HTML"},
        {"JSON with the wrong content type",
         [](StandinService& s) {
             s.Raw(kStoreOperation, 200, "application/json", "{\"devis\": \"texte\"}");
         },
         "lisible"},
        {"server error without a fault",
         [](StandinService& s) {
             s.HttpError(kStoreOperation, 503, "<html><body>Service indisponible</body></html>");
         },
         "503"},
    };
    Start("127.0.0.200");
    // Read after Start, so that the cost of setting up is not counted in the growth checked after
    // the loop.
    const long peakBefore = PeakResidentKb();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->Answer(kStoreOperation, "Devis");
        Open();
        // The fault is put in place once the dialog is open, so it is the click that meets it.
        c.serve(*store);
        Click();
        const QString message = OnlyMessage();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("9082/Vorlanex.asmx")))
            << message.toStdString();
        EXPECT_EQ(Exchange(), kOldExchange);
        EXPECT_TRUE(DialogOpen());

        // The same dialog is used again without being reopened, which shows that the failed call
        // left it fit for another try. This time the save succeeds and closes it.
        store->Answer(kStoreOperation, "Devis");
        Click();
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
        EXPECT_EQ(Exchange(), QByteArray("Devis\r\n"));
        EXPECT_FALSE(DialogOpen());
        // The retry has replaced the exchange file. Without the old content back, the next round's
        // check that a failure leaves it alone would fail.
        WriteFile(exchangeFile, kOldExchange);
    }
    // The entity bomb was refused before any expansion: a thousand million "lol"s would take
    // gigabytes.
    EXPECT_LT(PeakResidentKb() - peakBefore, 256 * 1024);
}

// A service that takes the request and never answers: the call gives up at its limit with a
// message, and the dialog goes on.
TEST_F(WireFaultTest, SilentServiceGivesUpAtTheLimitAndTheDialogGoesOn) {
    Start("127.0.0.201");
    for (const bool silentAuth : {true, false}) {
        SCOPED_TRACE(silentAuth ? "authentication" : "store");
        // A reference to the owning pointer lets the same steps take down either service and later
        // put a new one in its place.
        std::unique_ptr<StandinService>& silenced = silentAuth ? auth : store;
        const int port = silentAuth ? 9080 : 9082;
        // The service must be gone before the silent server is made, since both use the same host
        // and port.
        silenced.reset();
        auto silent = std::make_unique<SilentServer>(host, port);
        Open();
        LimitCalls(1500);
        Click();
        const QString message = OnlyMessage();
        EXPECT_TRUE(message.contains(QStringLiteral("délai"))) << message.toStdString();
        // The port tells which of the two services kept silent: 9080 for authentication, 9082 for
        // the store.
        EXPECT_TRUE(message.contains(QString::number(port))) << message.toStdString();
        EXPECT_EQ(Exchange(), kOldExchange);
        EXPECT_TRUE(DialogOpen());

        // The order matters here as well: the silent server has to give up the port before the new
        // service takes it.
        silent.reset();
        silenced = std::make_unique<StandinService>(host, port);
        // The new service knows none of the earlier answers and needs its own again. The other
        // service was not replaced and keeps the one it has.
        if (silentAuth)
            silenced->Answer(kAuthOperation, "<Token>SESSION-7</Token>");
        else
            silenced->Answer(kStoreOperation, "Devis");
        Click();
        EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
        EXPECT_EQ(Exchange(), QByteArray("Devis\r\n"));
        EXPECT_FALSE(DialogOpen());
        WriteFile(exchangeFile, kOldExchange);
    }
}

// A quote document of a hundred megabytes, thick with escapes and accents, reaches the file
// whole, in the module code page.
TEST_F(WireFaultTest, HundredMegabyteQuoteReachesTheFileWhole) {
    Start("127.0.0.202");
    const std::string line =
        "<Ligne ref=\"A&B\">Porte d'entr\xC3\xA9"
        "e \xC2\xAB \xC3\x89vasion \xC2\xBB "
        "\xE2\x80\x93 1 249,90 \xE2\x82\xAC</Ligne>\r\n";
    // The document is sent as UTF-8 but the file is expected in the code page, where the line may
    // have another length. Sizes and hash of the file are therefore worked out from this converted
    // line, and the document's from the original.
    const QByteArray ansiLine = ToAnsi(QString::fromStdString(line));
    std::string document;
    // The division rounds down and the added line makes up for it, so the document is always a
    // little over 104,857,600 bytes.
    const size_t lines = (100u << 20) / line.size() + 1;
    document.reserve(lines * line.size());
    QCryptographicHash expected(QCryptographicHash::Sha256);
    for (size_t i = 0; i < lines; ++i) {
        document += line;
        expected.addData(ansiLine);
    }
    // The save ends the text with a line break of its own, as "Devis" becomes "Devis\r\n" above,
    // even though this document already ends with one. The size check below adds 2 for it.
    expected.addData("\r\n");
    store->Answer(kStoreOperation, document);
    // Assigning a new string gives the hundred megabytes back before the call. clear() would
    // usually keep the buffer.
    document = std::string();
    Open();
    Click();
    // The text is cut to 500 characters so that a failure cannot flood the test's output.
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString().substr(0, 500);
    EXPECT_FALSE(DialogOpen());

    QFile file(exchangeFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), qint64(lines) * ansiLine.size() + 2);
    QCryptographicHash written(QCryptographicHash::Sha256);
    // The hash reads the file from the device piece by piece, so a second copy of the document is
    // not held in memory, and a mismatch prints two short digests.
    ASSERT_TRUE(written.addData(&file));
    EXPECT_EQ(written.result().toHex(), expected.result().toHex());
}

}  // namespace
