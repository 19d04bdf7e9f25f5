/*
 * Makes a store reply of a chosen size and takes it to a file. QuoteReply puts numbered quote
 * lines between a fixed head and tail. ReadQuoteReply turns such a body into text, which SaveQuote
 * then writes out.
 */
#include "bench/QuoteReply.h"

#include "platform/runtime/StringList.h"
#include "platform/soap/Envelope.h"

const TMethodInfo kPrintByExternalCode{"documentPrintDocumentByExternalCode",
                                       {{"sessionID", TTypeKind::String, nullptr},
                                        {"externalCode", TTypeKind::String, nullptr},
                                        {"AttachmentManagement", TTypeKind::String, nullptr}}};
const UnicodeString kStoreEndpoint = QStringLiteral("http://127.0.0.1:9082/Vorlanex.asmx");

namespace {

// Leaves the envelope, the result element and the escaped Devis root open; kTail closes them, so
// the two must change together.
const QByteArray kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
    "<documentPrintDocumentByExternalCodeResponse xmlns=\"http://tempuri.org/\">"
    "<documentPrintDocumentByExternalCodeResult>&lt;?xml version=\"1.0\"?&gt;&#13;\n&lt;Devis&gt;";
const QByteArray kTail =
    "&lt;/Devis&gt;</documentPrintDocumentByExternalCodeResult>"
    "</documentPrintDocumentByExternalCodeResponse></soap:Body></soap:Envelope>";

// One line of the document, escaped: what a quote line looks like once its markup is text.
void AppendLine(QByteArray& out, int number) {
    const QByteArray n = QByteArray::number(number);
    // The literals are split after some \x escapes because such an escape takes in every hex digit
    // that follows: \x97 joined to 215 would be one escape. The é comes both as a character
    // reference and as raw UTF-8 bytes.
    out += "&lt;Ligne n=\"" + n + "\" ref=\"PRT-" + n +
           "\"&gt;&lt;D&#xE9;signation&gt;Porte d'entr\xC3\xA9"
           "e \xC2\xAB \xC3\x89vasion \xC2\xBB "
           "90\xC3\x97"
           "215 \xE2\x80\x93 ch\xC3\xAA"
           "ne &amp; alu, vitrage 4/16/4&lt;/"
           "D\xC3\xA9signation&gt;&lt;Qt\xC3\xA9&gt;2&lt;/Qt\xC3\xA9&gt;&lt;PrixHT&gt;1 249,90 "
           "\xE2\x82\xAC&lt;/PrixHT&gt;&lt;Remise&gt;&amp;lt;10 %&lt;/Remise&gt;&lt;/Ligne&gt;"
           "&#13;\n";
}

}  // namespace

QByteArray QuoteReply(qsizetype bytes) {
    QByteArray out;
    // Lines stop at the first one that reaches the target, so the extra 1024 bytes hold the
    // overshoot without a second allocation.
    out.reserve(bytes + 1024);
    out += kHead;
    // The tail is counted before it is appended; with bytes at 0 no line is added and the result
    // is head and tail alone.
    for (int number = 1; out.size() + kTail.size() < bytes; ++number) AppendLine(out, number);
    out += kTail;
    return out;
}

UnicodeString ReadQuoteReply(const QByteArray& body) {
    return ReadReply(body, kPrintByExternalCode, kStoreEndpoint);
}

void SaveQuote(const UnicodeString& reply, const UnicodeString& path) {
    TStringList list;
    list.Add(reply);
    list.SaveToFile(path);
}
