/*
 * Checks how ReadReply turns the body of a SOAP 1.2 reply into a result string or an exception.
 * Small builders nest a text in a result element, a response element and an envelope, and Read
 * passes the bytes on for the connect method. There are three outcomes: a well-formed response
 * gives its text, a fault raises ERemotableException with reason and code, and anything else
 * raises ESOAPHTTPException naming the endpoint. ReadFailure and FaultMessage each extract the
 * message of one kind of exception and record a test failure when nothing is raised.
 */
#include <QStringEncoder>

#include <gtest/gtest.h>

#include "platform/soap/Envelope.h"
#include "tests/platform/soap/SoapTestInterface.h"
#include "tests/support/SoapEnvelope.h"

namespace soaptest {
namespace {

// Passed along as text that the error messages must quote, so that a user can tell which service
// failed.
const QString kEndpoint = QStringLiteral("http://127.0.0.1:9/Service.asmx");

QByteArray Response(const QByteArray& content) {
    return SoapResponse("connectWithToken", kNamespace, content);
}

// The text goes into the XML as it stands, so callers escape it themselves; that also lets cases
// put broken markup inside the result.
QByteArray Result(const QByteArray& text) {
    return Response(SoapResult("connectWithToken", text));
}

QString Read(const QByteArray& body) {
    return ReadReply(body, kTestSoap.Methods[mConnect], kEndpoint);
}

// The message of the transport error that reading the body raises; a fault or success fails.
QString ReadFailure(const QByteArray& body) {
    // Handlers are tried in order, so the transport error is named before the general type. A
    // recorded failure does not stop the function: it goes on to return an empty string, which
    // then fails the caller's checks as well.
    try {
        const QString result = Read(body);
        ADD_FAILURE() << "read as a result: " << result.left(80).toStdString();
    } catch (const ESOAPHTTPException& e) {
        return e.Message();
    } catch (const Exception& e) {
        ADD_FAILURE() << "not a transport error: " << e.Message().toStdString();
    }
    return {};
}

// Each of nine levels refers ten times to the one below, so expanding lol9 would yield a billion
// copies of "lol", three billion characters, from a reply of about a kilobyte. The XML declaration
// is written here because it must come before the DTD.
QByteArray BillionLaughs() {
    QByteArray dtd = "<!DOCTYPE soap:Envelope [<!ENTITY lol0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        dtd += "<!ENTITY lol" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i) dtd += "&lol" + QByteArray::number(level - 1) + ";";
        dtd += "\">";
    }
    return "<?xml version=\"1.0\"?>" + dtd + "]>" + SoapEnvelope(Result("&lol9;"), "");
}

TEST(SoapReplyTest, ResultIsTheTextOfTheResultElement) {
    // The declaration names UTF-16 without a byte order; the mark written by the encoder supplies
    // it.
    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16 = toUtf16(QString::fromUtf8(SoapEnvelope(
        Result("caf\xC3\xA9 \xE2\x82\xAC"), "<?xml version=\"1.0\" encoding=\"utf-16\"?>")));
    struct Case {
        const char* label;
        QByteArray reply;
        QString result;
    };
    // An empty, self-closed, nil or absent result element gives an empty string, not an error.
    // Carriage returns are sent as character references because an XML parser turns literal ones
    // into line feeds.
    const Case cases[] = {
        {"escaped markup", SoapEnvelope(Result("&lt;Token&gt; &amp; &quot;x&quot;")),
         QStringLiteral("<Token> & \"x\"")},
        {"carriage return kept", SoapEnvelope(Result("a&#13;&#10;b&#xD;")),
         QStringLiteral("a\r\nb\r")},
        {"cdata", SoapEnvelope(Result("<![CDATA[<raw>&]]>")), QStringLiteral("<raw>&")},
        {"non-ascii", SoapEnvelope(Result("\xC3\xA9\xF0\x9F\x98\x80")), QString::fromUtf8("é😀")},
        {"empty element", SoapEnvelope(Result("")), QString()},
        {"self-closed element", SoapEnvelope(Response("<connectWithTokenResult/>")), QString()},
        {"nil element", SoapEnvelope(Response("<connectWithTokenResult xsi:nil=\"true\"/>")),
         QString()},
        {"response without result", SoapEnvelope(Response("")), QString()},
        {"prefixed names and a header",
         "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Header>"
         "<h:Session xmlns:h=\"urn:h\">9</h:Session></env:Header><env:Body>"
         "<m:connectWithTokenResponse xmlns:m=\"http://soap.tests.example/\"><!-- c -->"
         "<m:connectWithTokenResult>ok</m:connectWithTokenResult></m:connectWithTokenResponse>"
         "</env:Body></env:Envelope>",
         QStringLiteral("ok")},
        {"iso-8859-1 declared",
         SoapEnvelope(Result("caf\xE9"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
         QString::fromUtf8("café")},
        {"utf-16 with byte-order mark", utf16, QString::fromUtf8("café €")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Catching inside the loop reports an exception under its case's label and lets the
        // remaining cases run.
        try {
            EXPECT_EQ(Read(c.reply), c.result);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
}

TEST(SoapReplyTest, LargeResultIsReadWhole) {
    const QByteArray piece = "<Ligne Ref=\"A&amp;B\">12,50 \xE2\x82\xAC</Ligne>\n";
    const int count = 400000;  // some 18 MB of text
    QByteArray text;
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i) text += piece;
    QByteArray escaped = text;
    // The ampersand has to be replaced first; done second, it would escape the one in each new
    // &lt; again. The text already contains &amp;, so the comparison also proves that exactly one
    // level of escaping is removed.
    escaped.replace("&", "&amp;").replace("<", "&lt;");

    const QString result = Read(SoapEnvelope(Result(escaped)));

    EXPECT_EQ(result.size(), QString::fromUtf8(text).size());
    // A plain truth check keeps a mismatch from printing millions of characters; the size
    // comparison above gives the useful hint.
    EXPECT_TRUE(result == QString::fromUtf8(text));
}

// The code expected is the outer one, not that of the subcode, and the entities in the reason are
// decoded.
TEST(SoapReplyTest, FaultRaisesItsReasonAndCode) {
    const QByteArray fault =
        "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value>"
        "<soap:Subcode><soap:Value>x:Busy</soap:Value></soap:Subcode></soap:Code>"
        "<soap:Reason><soap:Text xml:lang=\"fr\">Session inconnue &lt;S1&gt;</soap:Text>"
        "<soap:Text xml:lang=\"en\">Unknown session</soap:Text></soap:Reason>"
        "<soap:Detail/></soap:Fault>";
    try {
        Read(SoapEnvelope(fault));
        ADD_FAILURE() << "no fault raised";
    } catch (const ERemotableException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Session inconnue <S1>"));
        EXPECT_EQ(e.FaultCode(), QStringLiteral("soap:Receiver"));
    }
}

QByteArray FaultWithTexts(const QByteArray& texts) {
    return SoapEnvelope(
        "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
        "<soap:Reason>" +
        texts + "</soap:Reason></soap:Fault>");
}

QByteArray Text(const char* language, const QByteArray& text) {
    return QByteArray("<soap:Text xml:lang=\"") + language + "\">" + text + "</soap:Text>";
}

// Expects a fault. An exception of another type is not caught here and ends the calling test as a
// failure.
QString FaultMessage(const QByteArray& reply) {
    try {
        Read(reply);
        ADD_FAILURE() << "no fault raised";
    } catch (const ERemotableException& e) {
        return e.Message();
    }
    return {};
}

TEST(SoapReplyTest, FaultShowsItsFrenchReasonElseItsFirst) {
    struct Case {
        const char* label;
        QByteArray texts;
        const char* reason;
    };
    // The language matches when its part before the hyphen is "fr" in either letter case: fr-FR
    // and FR-ca count, but fry is another language, so comparing the first two letters would not
    // do. Among several French texts the first wins, and an empty one is passed over.
    const Case cases[] = {
        {"french after english", Text("en", "Unknown session") + Text("fr", "Session inconnue"),
         "Session inconnue"},
        {"french with a region", Text("de", "Unbekannt") + Text("fr-FR", "Session inconnue"),
         "Session inconnue"},
        {"language in capitals", Text("en", "Unknown") + Text("FR-ca", "Session inconnue"),
         "Session inconnue"},
        {"first of two french", Text("fr-CA", "Séance inconnue") + Text("fr", "Session inconnue"),
         "Séance inconnue"},
        {"no french", Text("en", "Unknown session") + Text("de", "Unbekannt"), "Unknown session"},
        {"another language beginning with fr", Text("en", "Unknown") + Text("fry", "Unbekend"),
         "Unknown"},
        {"no language", "<soap:Text>Erreur</soap:Text><soap:Text>Error</soap:Text>", "Erreur"},
        {"empty french text", Text("fr", "") + Text("en", "Unknown session"), "Unknown session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FaultMessage(FaultWithTexts(c.texts)).toStdString(), c.reason);
    }
}

// A reason past 500 characters is cut with an ellipsis, between two characters, and nothing
// else in it changes.
TEST(SoapReplyTest, LongFaultReasonIsCut) {
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString lines = QStringLiteral("at Tovin.Store.Print()\r\n\tat Tovin.Store.Run()  \n");
    QString trace;
    while (trace.size() < 2000) trace += lines;
    const QString exact(500, QLatin1Char('a'));
    struct Case {
        const char* label;
        QString reason;
        QString message;
    };
    // The limit counts UTF-16 units, and the smiley takes two. After 499 letters it occupies units
    // 500 and 501, so a cut at 500 would halve it; it is dropped whole, leaving 499 letters and
    // the ellipsis. After 498 letters it ends exactly at 500 and stays.
    const Case cases[] = {
        {"exactly the limit", exact, exact},
        {"one more", exact + QLatin1Char('b'), exact + QChar(0x2026)},
        {"pair across the limit", QString(499, QLatin1Char('a')) + smiley + QStringLiteral("z"),
         QString(499, QLatin1Char('a')) + QChar(0x2026)},
        {"pair before the limit", QString(498, QLatin1Char('a')) + smiley + QStringLiteral("z"),
         QString(498, QLatin1Char('a')) + smiley + QChar(0x2026)},
        {"stack trace", trace, trace.left(500) + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray escaped = c.reason.toUtf8();
        // A literal carriage return would reach the reader as a line feed, and the stack trace
        // would no longer match. These reasons contain no ampersand or angle bracket, so nothing
        // else needs escaping.
        escaped.replace("\r", "&#13;");
        EXPECT_EQ(FaultMessage(FaultWithTexts(Text("fr", escaped))), c.message);
    }
}

TEST(SoapReplyTest, FaultWithoutReasonStillSaysWhatHappened) {
    try {
        Read(
            SoapEnvelope("<soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code>"
                         "</soap:Fault>"));
        ADD_FAILURE() << "no fault raised";
    } catch (const ERemotableException& e) {
        // With no reason to show, the message falls back on the endpoint and the fault code.
        EXPECT_TRUE(e.Message().contains(kEndpoint)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QLatin1String("soap:Sender")));
    }
}

TEST(SoapReplyTest, ReplyThatIsNotASoap12ResultIsATransportError) {
    const QByteArray whole = SoapEnvelope(Result("abc"));
    struct Case {
        const char* label;
        QByteArray reply;
        const char* fragment;  // in the message, beside the endpoint
    };
    // A cut reply must never pass for a shorter result: the first truncated case ends after "ab",
    // and the second is refused although its result element is complete. A body without a response
    // is an error too, unlike a response without a result. Replies with a DTD are refused for
    // having one, even where its entity is a harmless three letters, so no entity is expanded and
    // no external file is needed.
    const Case cases[] = {
        {"empty", "", "vide"},
        {"blank", " \r\n\t", "vide"},
        {"plain text", "Service Unavailable", "lisible"},
        {"html page", "<html><body><h1>500</h1><br></body></html>", "HTML"},
        {"html page with doctype", "<!DOCTYPE html><html><body>Erreur</body></html>", "HTML"},
        {"soap 1.1 envelope",
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
             Result("abc") + "</soap:Body></soap:Envelope>",
         "SOAP 1.1"},
        {"other root", "<connectWithTokenResult>abc</connectWithTokenResult>", "racine"},
        {"envelope without body",
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Header/>"
         "</soap:Envelope>",
         "sans corps"},
        {"body without response", SoapEnvelope(""), "connectWithToken"},
        {"response of another operation",
         SoapEnvelope(
             "<pingResponse xmlns=\"http://soap.tests.example/\"><pingResult>x</pingResult>"
             "</pingResponse>"),
         "connectWithToken"},
        {"truncated", whole.left(whole.indexOf("abc") + 2), "incomplète"},
        {"truncated after the result", whole.left(whole.size() - 8), "incomplète"},
        {"mismatched tags", SoapEnvelope(Result("a</b>")), "lisible"},
        {"content after the envelope", whole + "<again/>", "lisible"},
        {"undeclared entity", SoapEnvelope(Result("&nbsp;")), "lisible"},
        {"element inside the result", SoapEnvelope(Result("<b>x</b>")), "lisible"},
        {"invalid utf-8", SoapEnvelope(Result("a\xFF\xFE z")), "lisible"},
        {"overlong utf-8", SoapEnvelope(Result("\xC0\xBC")), "lisible"},
        {"unsupported encoding",
         SoapEnvelope(Result("x"), "<?xml version=\"1.0\" encoding=\"x-klingon\"?>"), "lisible"},
        {"internal dtd",
         "<!DOCTYPE soap:Envelope [<!ENTITY t \"abc\">]>" + SoapEnvelope(Result("&t;"), ""), "DTD"},
        {"external dtd",
         "<!DOCTYPE soap:Envelope SYSTEM \"file:///etc/passwd\">" + SoapEnvelope(Result("x"), ""),
         "DTD"},
        {"billion laughs", BillionLaughs(), "DTD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString message = ReadFailure(c.reply);
        EXPECT_TRUE(message.contains(kEndpoint)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.fragment))) << message.toStdString();
    }
}

}  // namespace
}  // namespace soaptest
