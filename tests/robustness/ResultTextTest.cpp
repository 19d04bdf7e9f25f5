// The reply reader's shortcut for a result's text must read exactly what the XML reader reads,
// and leave to it everything it does not take.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "platform/soap/Envelope.h"
#include "platform/soap/ResultText.h"
#include "tests/support/SoapEnvelope.h"

namespace {

// The result element's name derives from this method name, and several replies below spell that
// element out by hand, so a change here has to be made there too.
const TMethodInfo kMethod{"documentPrintDocumentByExternalCode",
                          {{"sessionID", TTypeKind::String, nullptr},
                           {"externalCode", TTypeKind::String, nullptr},
                           {"AttachmentManagement", TTypeKind::String, nullptr}}};
const QString kEndpoint = QStringLiteral("http://127.0.0.1:9/Vorlanex.asmx");

// The text of <r> as the XML reader reads it, or null when it refuses the content.
QString XmlReaderText(const QByteArray& content) {
    // The content is pasted between the tags unescaped, so markup and references in it are parsed
    // and not read as plain text.
    QXmlStreamReader xml("<?xml version=\"1.0\" encoding=\"utf-8\"?><r>" + content + "</r>");
    if (!xml.readNextStartElement()) return {};
    // Reading stops at the closing tag of r. The loop after it runs to the end of the document, so
    // that an error further on is also seen.
    QString text = xml.readElementText();
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError()) return {};
    // Null is kept for refused content, so an element that is merely empty gives an empty string
    // that is not null.
    return text.isNull() ? QString("") : text;
}

// The declaration is put before the envelope as given. Passing an empty one makes a reply with no
// declaration at all.
QByteArray Reply(const QByteArray& result, const QByteArray& declaration = kUtf8Declaration) {
    return SoapEnvelope(SoapResponse(kMethod.Name, "http://tempuri.org/", result), declaration);
}

QByteArray Result(const QByteArray& content) {
    return SoapResult(kMethod.Name, content);
}

// Contents the shortcut takes: its text is the XML reader's, byte for byte.
TEST(ResultTextTest, TakenContentReadsAsTheXmlReaderReadsIt) {
    // Raw line ends and character references differ: XML turns a raw CR LF or lone CR into LF, but
    // a CR written as a reference stays. The fourth entry therefore reads as a, CR, LF, b, CR, A,
    // A. In the seventh, the first CDATA section is empty and the second holds a single bracket,
    // so the text is "]".
    const char* const contents[] = {
        "",
        "plain text",
        "&lt;Devis&gt; &amp; &quot;x&quot; &apos;y&apos;",
        "a&#13;&#10;b&#xD;&#x41;&#0065;",
        "cr lf\r\nlone cr\rlf\nend\r",
        "<![CDATA[<raw>&amp;\r\n]]>after",
        "<![CDATA[]]><![CDATA[]]]>",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD \xEE\x80\x80",
        "] ]] >",
        "&#x10FFFF;&#xFFFD;&#x9;",
        "\x7F tab\there",
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        // Starting at -1 makes an offset that was not set fail even for the empty content, whose
        // expected end is 0.
        qsizetype end = -1;
        const std::optional<QString> taken = DecodeElementText(QByteArray(content) + "</r>", &end);
        ASSERT_TRUE(taken.has_value());
        // The end is the offset of the closing tag, counted in bytes of the input and not in
        // decoded characters: 10 for "plain text". strlen serves because no entry holds a zero
        // byte.
        EXPECT_EQ(end, qsizetype(strlen(content)));
        EXPECT_EQ(*taken, XmlReaderText(content));
    }
}

// Contents the shortcut leaves to the XML reader, whatever the reader then makes of them.
TEST(ResultTextTest, ContentItDoesNotTakeIsLeftToTheXmlReader) {
    // Some of these are sound XML that needs a real parser, such as a child element or a comment.
    // Others are not XML at all: references to forbidden characters or beyond U+10FFFF, a bare
    // "]]>", and byte sequences that are not UTF-8, among them a truncated one, an overlong "<"
    // (C0 BC) and an encoded surrogate (ED A0 80). Only the refusal is checked.
    const char* const contents[] = {
        "<b>child</b>",
        "a<!-- comment -->b",
        "a<?pi x?>b",
        "&nbsp;",
        "&#0;",
        "&#xFFFE;",
        "&#x110000;",
        "&#;",
        "&#x;",
        "&lt",
        "a]]>b",
        "\x01",
        "\xC3",
        "\xC0\xBC",
        "\xED\xA0\x80",
        "\xEF\xBF\xBE",
        "\xF4\x90\x80\x80",
        "\xFF",
        "<![CDATA[open",
        "no end",
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        // Every entry but the last gets a closing tag, so its refusal comes from the content
        // itself. "no end" goes without one, to run the decoder out of input. In the open CDATA
        // entry the added tag is swallowed by the section, which still never closes.
        EXPECT_FALSE(DecodeElementText(
                         QByteArray(content) + (strcmp(content, "no end") ? "</r>" : ""), nullptr)
                         .has_value());
    }
}

// Whole replies: what ReadReply gives for each, through the shortcut or not, is the XML
// reader's reading of the result element.
TEST(ResultTextTest, ReplyReadsTheSameWhicheverWayItIsTaken) {
    // These replies tempt a plain search for the result's name or for the next ">". Ending the
    // start tag at the first ">" would read the attribute case as y">t instead of t, and taking
    // the first match would return the text of a comment or of the header. In the Latin-1 case the
    // lone byte E9 is é only if the declared encoding is honoured, since it is not valid UTF-8. A
    // nil result drops the text it holds.
    const struct {
        const char* name;
        QByteArray reply;
        QString result;
    } cases[] = {
        {"plain", Reply(Result("Devis &lt;1&gt;")), QStringLiteral("Devis <1>")},
        {"prefixed element",
         Reply("<p:documentPrintDocumentByExternalCodeResult xmlns:p=\"urn:x\">"
               "t</p:documentPrintDocumentByExternalCodeResult>"),
         QStringLiteral("t")},
        {"attribute holding a >",
         Reply("<documentPrintDocumentByExternalCodeResult a=\"x>y\">t"
               "</documentPrintDocumentByExternalCodeResult>"),
         QStringLiteral("t")},
        {"nil result",
         Reply("<documentPrintDocumentByExternalCodeResult xmlns:xsi="
               "\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\">t"
               "</documentPrintDocumentByExternalCodeResult>"),
         QString()},
        {"second result ignored", Reply(Result("first") + Result("second")),
         QStringLiteral("first")},
        {"name first met in a comment",
         Reply("<!-- <documentPrintDocumentByExternalCodeResult>no</documentPrintDocument"
               "ByExternalCodeResult> -->" +
               Result("yes")),
         QStringLiteral("yes")},
        {"name first met in a header",
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Header>" +
             Result("header") + "</soap:Header><soap:Body>" +
             "<documentPrintDocumentByExternalCodeResponse>" + Result("body") +
             "</documentPrintDocumentByExternalCodeResponse></soap:Body></soap:Envelope>",
         QStringLiteral("body")},
        {"latin-1 declared",
         Reply(Result("caf\xE9"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
         QStringLiteral("café")},
        {"no declaration", Reply(Result("caf\xC3\xA9"), ""), QStringLiteral("café")},
        {"byte-order mark", "\xEF\xBB\xBF" + Reply(Result("caf\xC3\xA9")), QStringLiteral("café")},
        {"comment inside", Reply(Result("a<!-- x -->b")), QStringLiteral("ab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the text is compared, so a case passes whichever way it was read.
        EXPECT_EQ(ReadReply(c.reply, kMethod, kEndpoint), c.result);
    }
}

// A fault, or a reply broken after the result, is reported as the XML reader finds it: the
// text taken early counts for nothing.
TEST(ResultTextTest, WhatFollowsTheResultStillDecides) {
    // The fault's detail holds a complete result element, which must not be returned as if the
    // call had succeeded.
    const QByteArray fault = SoapEnvelope(
        "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
        "<soap:Reason><soap:Text>Refus</soap:Text></soap:Reason><soap:Detail>" +
            Result("texte") + "</soap:Detail></soap:Fault>",
        "");
    EXPECT_THROW(ReadReply(fault, kMethod, kEndpoint), ERemotableException);

    QByteArray cut = Reply(Result("texte"));
    // The cut falls in the closing tags at the end, so the document is never properly closed.
    cut.chop(20);
    EXPECT_THROW(ReadReply(cut, kMethod, kEndpoint), ESOAPHTTPException);
    // A second root element after the envelope makes the document malformed, though the envelope
    // alone is sound.
    EXPECT_THROW(ReadReply(Reply(Result("texte")) + "<trailing/>", kMethod, kEndpoint),
                 ESOAPHTTPException);
    // The declared entity is never used. The document type declaration alone is enough for the
    // refusal.
    EXPECT_THROW(
        ReadReply(Reply(Result("texte"), "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]>"),
                  kMethod, kEndpoint),
        ESOAPHTTPException);
}

}  // namespace
