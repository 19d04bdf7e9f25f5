#include "tools/tovin-standin/QuoteDocument.h"

#include <stdexcept>

#include <QFile>
#include <QStringDecoder>

#include "tests/support/StandinService.h"

namespace {

// XML 1.0 carries tab, line feed, carriage return and every character from U+0020 on, but
// not U+FFFE and U+FFFF (a decoder never yields surrogates on their own).
bool XmlCanCarry(const QString& text) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    return true;
}

}  // namespace

std::string SampleQuote(const std::string& externalCode) {
    // CR LF line ends, as the documents of a Windows back office come.
    const char* const crlf = "\r\n";
    std::string quote;
    quote += std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + crlf;
    quote += std::string("<Devis devise=\"EUR\">") + crlf;
    quote += "  <Reference>" + XmlEscape(externalCode) + "</Reference>" + crlf;
    quote += std::string("  <Client>Menuiserie Dupré et Fils</Client>") + crlf;
    quote += std::string(
                 "  <Ligne quantite=\"2\" prixUnitaireHT=\"412.50\">Fenêtre PVC deux "
                 "vantaux 1200 x 1350, double vitrage</Ligne>") +
             crlf;
    quote += std::string(
                 "  <Ligne quantite=\"1\" prixUnitaireHT=\"189.00\">Porte-fenêtre, "
                 "seuil aluminium</Ligne>") +
             crlf;
    quote += std::string(
                 "  <Ligne quantite=\"3\" prixUnitaireHT=\"64.20\">Volet roulant "
                 "manœuvre électrique</Ligne>") +
             crlf;
    quote += std::string("  <TotalHT>1206.60</TotalHT>") + crlf;
    quote += std::string("  <TVA taux=\"20\">241.32</TVA>") + crlf;
    quote += std::string("  <TotalTTC>1447.92</TotalTTC>") + crlf;
    quote += "</Devis>";
    return quote;
}

std::string QuoteFromFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the quote file " + path + ": " +
                                 file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) throw std::runtime_error("the quote file " + path + " is not UTF-8");
    if (!XmlCanCarry(text))
        throw std::runtime_error("the quote file " + path +
                                 " holds a control character that XML cannot carry");
    // The decoder has dropped a leading byte-order mark, which is no part of the document.
    return text.toStdString();
}
