/*
 * Builds the SOAP 1.2 request for one method call and takes the result text, or the error, out of
 * the reply. WriteRequest checks the message form and the arguments before it writes anything.
 * ReadReply refuses a blank body, then tries to cut the result text straight out of the bytes, and
 * falls back on reading the whole reply as XML. That reader moves forward once, notes what it
 * finds in its fields, and chooses between result and exception only when the document has been
 * read to its end. A SOAP fault leaves as ERemotableException, an unusable reply as
 * ESOAPHTTPException.
 */
#include "platform/soap/Envelope.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include <QXmlStreamReader>

#include "platform/soap/ResultText.h"

namespace {

const QString kSoapEnvelopeNs = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
// Known only so that a SOAP 1.1 reply gets a message of its own; nothing inside such an envelope
// is read.
const QString kSoap11EnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXmlNs = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// Past this a fault's reason is cut: a service's stack trace must not make a box taller than
// the screen.
constexpr qsizetype kMaxReasonLength = 500;

// Each byte becomes the character of the same code, so the names of the interface tables are taken
// as Latin-1, not as UTF-8.
UnicodeString Latin1(const char* text) {
    return QString::fromLatin1(text);
}

// ---------------------------------------------------------------------------------------------
// Request

// The first character of text that XML 1.0 has no room for, as its code, or -1.
int FirstUncarriable(const UnicodeString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        // A proper pair is skipped whole, so a surrogate that reaches the tests below stands
        // alone, which XML does not allow.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        const bool control = ch < 0x20 && ch != 0x09 && ch != 0x0A && ch != 0x0D;
        // The code can be 0, for a NUL character, so callers must test for a result of at least 0,
        // not for a non-zero one.
        if (control || QChar::isSurrogate(ch) || ch == 0xFFFE || ch == 0xFFFF) return ch;
    }
    return -1;
}

// Escapes text already known to be carriable. A carriage return goes as a reference because a
// reader turns a raw CR LF into LF; in an attribute, tabs and line feeds too, which a reader
// would turn into spaces.
void AppendEscaped(UnicodeString& out, const UnicodeString& text, bool attribute) {
    for (const QChar ch : text) {
        switch (ch.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            // XML forbids the sequence "]]>" in element text; escaping every ">" means it can
            // never appear.
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '\r':
                out += QLatin1String("&#13;");
                break;
            case '"':
                if (attribute)
                    out += QLatin1String("&quot;");
                else
                    out += ch;
                break;
            case '\t':
                if (attribute)
                    out += QLatin1String("&#9;");
                else
                    out += ch;
                break;
            case '\n':
                if (attribute)
                    out += QLatin1String("&#10;");
                else
                    out += ch;
                break;
            // The two halves of a surrogate pair both pass here unchanged, one after the other,
            // and so stay a pair.
            default:
                out += ch;
        }
    }
}

// At least four hexadecimal digits: the escape character, 0x1B, gives "U+001B".
UnicodeString CodeText(int code) {
    return QStringLiteral("U+%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

// Writes one call of one method. It keeps references to the interface and method entries, so both
// must outlive it, and its methods change no state.
class TRequestWriter {
  public:
    TRequestWriter(const TInterfaceEntry& intf, const TMethodInfo& method)
        : FIntf(intf), FMethod(method) {}

    void CheckMessageForm() const;
    void CheckArguments(const std::vector<TSoapValue>& args) const;
    QByteArray ContentType() const;
    QByteArray Body(const std::vector<TSoapValue>& args) const;

  private:
    // An entry without Info gives an empty name, so that building an error message cannot itself
    // fail.
    UnicodeString InterfaceName() const {
        return FIntf.Info ? Latin1(FIntf.Info->Name) : UnicodeString();
    }
    UnicodeString ParamNamespace(const TParamInfo& param) const;
    UnicodeString ValueText(const TParamInfo& param, const TSoapValue& value) const;
    UnicodeString EnumText(const TParamInfo& param, const TEnumValue& value) const;
    void AppendText(UnicodeString& out, const TParamInfo& param, const UnicodeString& text) const;
    void AppendNamespace(UnicodeString& out, const UnicodeString& uri) const;
    // The text in why is the end of a French sentence whose subject is the parameter: it starts
    // with a verb and has no full stop.
    [[noreturn]] void FailParam(const TParamInfo& param, const UnicodeString& why) const;

    const TInterfaceEntry& FIntf;
    const TMethodInfo& FMethod;
};

void TRequestWriter::CheckMessageForm() const {
    // Both options are needed, because Body and ContentType write this one form whatever the entry
    // asks for.
    if (FIntf.HasOption(ioDocumentLiteral) && FIntf.HasOption(ioSOAP12)) return;
    throw Exception(QStringLiteral("L'interface « %1 » demande une forme de message que le client "
                                   "SOAP ne sait pas écrire ; signalez-le à l'administrateur. "
                                   "(seuls les messages document/literal en SOAP 1.2 sont pris "
                                   "en charge)")
                        .arg(InterfaceName()));
}

void TRequestWriter::CheckArguments(const std::vector<TSoapValue>& args) const {
    // Body walks the arguments and the parameters with one index, so the two counts must be equal.
    if (args.size() != FMethod.Params.size())
        throw Exception(QStringLiteral("L'opération « %1 » attend %2 argument(s) et en a reçu %3 ; "
                                       "signalez-le à l'administrateur.")
                            .arg(Latin1(FMethod.Name))
                            .arg(FMethod.Params.size())
                            .arg(args.size()));
    for (size_t i = 0; i < args.size(); ++i) {
        const TParamInfo& param = FMethod.Params[i];
        if (param.Kind == TTypeKind::Interface)
            FailParam(param, QStringLiteral("est d'un type que le client SOAP ne sait pas écrire"));
        // This relies on the alternatives of TSoapValue standing in the same order as the values
        // of TTypeKind. Reordering one without the other would refuse good arguments, or let
        // through a value that std::get in ValueText then throws on.
        if (args[i].index() != size_t(param.Kind))
            FailParam(param, QStringLiteral("a reçu une valeur d'un autre type que le sien"));
    }
}

QByteArray TRequestWriter::ContentType() const {
    const UnicodeString action = FIntf.ActionFor(FMethod.Name);
    // The action goes inside a quoted header parameter: nothing there may end the quotes or
    // the header line.
    for (const QChar ch : action) {
        // Only printable ASCII is left after this test, so toLatin1 below loses nothing. The
        // backslash is refused because it starts an escape inside a quoted header string. An empty
        // action passes and is sent as an empty quoted value.
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E || ch == QLatin1Char('"') ||
            ch == QLatin1Char('\\'))
            throw Exception(QStringLiteral("L'action SOAP « %1 » de l'opération « %2 » contient un "
                                           "caractère qu'un en-tête HTTP ne peut pas porter ; "
                                           "signalez-le à l'administrateur.")
                                .arg(action, Latin1(FMethod.Name)));
    }
    return "application/soap+xml; charset=utf-8; action=\"" + action.toLatin1() + '"';
}

QByteArray TRequestWriter::Body(const std::vector<TSoapValue>& args) const {
    // The envelope elements use the soap prefix, so no default namespace is in force until the
    // operation element declares one.
    UnicodeString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>");
    const UnicodeString operation = Latin1(FMethod.Name);
    xml += QLatin1Char('<') + operation;
    // The parameter elements inherit this default namespace. An empty one is not declared, and the
    // operation element is then in no namespace.
    AppendNamespace(xml, FIntf.Namespace);
    xml += QLatin1Char('>');
    for (size_t i = 0; i < args.size(); ++i) {
        const TParamInfo& param = FMethod.Params[i];
        const UnicodeString name = Latin1(param.Name);
        xml += QLatin1Char('<') + name;
        const UnicodeString ns = ParamNamespace(param);
        // Only a parameter with a namespace of its own declares one. When the two differ, ns is
        // never empty, since ParamNamespace falls back on the interface's, so AppendNamespace does
        // write it.
        if (ns != FIntf.Namespace) AppendNamespace(xml, ns);
        const auto* dateTime = std::get_if<const TXSDateTime*>(&args[i]);
        // A null date is sent as an empty element marked nil. This must come before ValueText,
        // which follows the pointer. For the other types get_if gives null and the test is false.
        if (dateTime && *dateTime == nullptr) {
            xml += QLatin1String(" xsi:nil=\"true\"/>");
            continue;
        }
        xml += QLatin1Char('>');
        AppendText(xml, param, ValueText(param, args[i]));
        xml += QLatin1String("</") + name + QLatin1Char('>');
    }
    xml += QLatin1String("</") + operation + QLatin1String("></soap:Body></soap:Envelope>");
    // The encoding must agree with the one named in the XML declaration above and in the charset
    // of ContentType.
    return xml.toUtf8();
}

UnicodeString TRequestWriter::ParamNamespace(const TParamInfo& param) const {
    // There may be no registry entry for the parameter; that counts the same as an entry with an
    // empty namespace.
    const TParamEntry* entry = InvRegistry()->GetParamInfo(FIntf.Info, FMethod.Name, param.Name);
    const UnicodeString own = entry ? entry->Namespace() : UnicodeString();
    return own.isEmpty() ? FIntf.Namespace : own;
}

UnicodeString TRequestWriter::ValueText(const TParamInfo& param, const TSoapValue& value) const {
    // Each std::get below throws when the value holds another type; the index test in
    // CheckArguments is what rules that out.
    switch (param.Kind) {
        case TTypeKind::String:
            return std::get<UnicodeString>(value);
        case TTypeKind::Int64:
            return QString::number(qlonglong(std::get<int64_t>(value)));
        case TTypeKind::Int32:
            return QString::number(std::get<int>(value));
        case TTypeKind::Float: {
            const float number = std::get<float>(value);
            // XML Schema spells these values NaN, INF and -INF, while to_chars would write them in
            // lower case.
            if (std::isnan(number)) return QStringLiteral("NaN");
            if (std::isinf(number))
                return number < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
            // The shortest digits that read back to the same single-precision value.
            char digits[32];
            // For 0.1f this writes 0.1, where going through double would give 0.10000000149011612.
            // The digits do not depend on the locale. No terminating zero is written, so the
            // length comes from end.ptr.
            const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
            return QString::fromLatin1(digits, end.ptr - digits);
        }
        case TTypeKind::Bool:
            return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
        case TTypeKind::DateTime: {
            // The pointer is not null here, as Body has already written a null date as nil. An
            // empty text is taken to mean that the date is not valid.
            const UnicodeString text = std::get<const TXSDateTime*>(value)->NativeToXS();
            if (text.isEmpty()) FailParam(param, QStringLiteral("a reçu une date non valide"));
            return text;
        }
        case TTypeKind::Enumeration:
            return EnumText(param, std::get<TEnumValue>(value));
        // CheckArguments already refuses this kind. The failure after the switch also serves as
        // the way out for the compiler, as FailParam never returns.
        case TTypeKind::Interface:
            break;
    }
    FailParam(param, QStringLiteral("est d'un type que le client SOAP ne sait pas écrire"));
}

UnicodeString TRequestWriter::EnumText(const TParamInfo& param, const TEnumValue& value) const {
    // Enumeration types are compared by address, so two descriptions with the same content still
    // count as different. A parameter without an EnumType accepts a value of any enumeration.
    if (value.Type == nullptr || (param.EnumType != nullptr && value.Type != param.EnumType))
        FailParam(param, QStringLiteral("a reçu une valeur d'une autre énumération que la sienne"));
    // With three values, ordinals 0 to 2 pass and 3 is refused.
    if (value.Ordinal < 0 || size_t(value.Ordinal) >= value.Type->Values.size())
        FailParam(param, QStringLiteral("a reçu la valeur %1, qui n'appartient pas à l'énumération "
                                        "« %2 »")
                             .arg(value.Ordinal)
                             .arg(Latin1(value.Type->Name)));
    // The ordinal is used as a position, so the order of Values decides which text is sent.
    return Latin1(value.Type->Values[size_t(value.Ordinal)]);
}

void TRequestWriter::AppendText(UnicodeString& out, const TParamInfo& param,
                                const UnicodeString& text) const {
    // Checked before anything is appended, and here rather than in ValueText, so that the text of
    // every kind goes through the same test.
    const int bad = FirstUncarriable(text);
    if (bad >= 0)
        FailParam(param, QStringLiteral("contient un caractère (%1) qu'un message XML ne peut pas "
                                        "transporter")
                             .arg(CodeText(bad)));
    AppendEscaped(out, text, false);
}

// The caller must have a start tag still open: this adds an attribute, with its leading space, and
// does not close the tag.
void TRequestWriter::AppendNamespace(UnicodeString& out, const UnicodeString& uri) const {
    if (uri.isEmpty()) return;
    const int bad = FirstUncarriable(uri);
    if (bad >= 0)
        throw Exception(QStringLiteral("L'espace de noms « %1 » de l'interface « %2 » contient un "
                                       "caractère (%3) qu'un message XML ne peut pas transporter ; "
                                       "signalez-le à l'administrateur.")
                            .arg(uri, InterfaceName(), CodeText(bad)));
    out += QLatin1String(" xmlns=\"");
    AppendEscaped(out, uri, true);
    out += QLatin1Char('"');
}

void TRequestWriter::FailParam(const TParamInfo& param, const UnicodeString& why) const {
    // The three-string form of arg replaces all the places in one pass, so a "%1" inside a name or
    // inside why is not taken for a place to fill.
    throw Exception(QStringLiteral("Le paramètre « %1 » de l'opération « %2 » %3 ; signalez-le à "
                                   "l'administrateur.")
                        .arg(Latin1(param.Name), Latin1(FMethod.Name), why));
}

// ---------------------------------------------------------------------------------------------
// Reply

class TReplyReader {
  public:
    // Keeps references to method and endpoint, which must outlive the reader. One reader serves
    // one call of Read: FXml only moves forward and the flags are never reset.
    TReplyReader(const QByteArray& body, const TMethodInfo& method, const UnicodeString& endpoint)
        : FXml(body), FMethod(method), FEndpoint(endpoint) {}
    UnicodeString Read();

  private:
    void ReadProlog();
    void CheckRoot();
    void ReadEnvelope();
    void ReadBody();
    void ReadFault();
    void ReadFaultCode();
    void ReadFaultReason();
    void ReadResponse();
    void ReadResult();
    void ReadToEnd();
    // Compares the namespace and the local name, so any prefix the service chose will match, and a
    // Body or Fault of another namespace will not.
    bool IsSoap(const char* localName) const {
        return FXml.namespaceUri() == kSoapEnvelopeNs && FXml.name() == QLatin1String(localName);
    }
    void CheckWellFormed();
    [[noreturn]] void Fail(const UnicodeString& message) const {
        throw ESOAPHTTPException(message);
    }

    QXmlStreamReader FXml;
    const TMethodInfo& FMethod;
    const UnicodeString& FEndpoint;
    bool FHasBody = false;
    // Records that the element was there, whatever it held: an empty result is an answer, a
    // missing response is an error.
    bool FHasResponse = false;
    bool FHasFault = false;
    // Stays empty when the response holds no result element or a nil one.
    UnicodeString FResult;
    UnicodeString FFaultCode;
    UnicodeString FFaultReason;
    // Set by the first Reason that gave a text; later ones are then ignored.
    bool FHasFaultReason = false;
};

// French is "fr" alone or with a region or script ("fr-FR", "fr-CA"), in any case; "fry" is
// another language.
bool IsFrench(QStringView language) {
    return language.compare(QLatin1String("fr"), Qt::CaseInsensitive) == 0 ||
           language.startsWith(QLatin1String("fr-"), Qt::CaseInsensitive);
}

// Cut on a character, never between the two halves of a surrogate pair.
UnicodeString Shortened(UnicodeString text) {
    // Lengths count UTF-16 units: 500 pass unchanged, while 501 become 500 and an ellipsis, or 499
    // and an ellipsis when the cut would split a pair.
    if (text.size() <= kMaxReasonLength) return text;
    text.truncate(kMaxReasonLength);
    if (text.back().isHighSurrogate()) text.chop(1);
    return text + QChar(0x2026);
}

UnicodeString TReplyReader::Read() {
    ReadProlog();
    CheckRoot();
    ReadEnvelope();
    // The rest of the document is read before anything is decided, so a reply that breaks off or
    // goes wrong after its result raises an error instead of giving that result.
    ReadToEnd();
    if (!FHasBody)
        Fail(QStringLiteral("La réponse du service « %1 » est une enveloppe SOAP sans corps ; "
                            "signalez-le à l'administrateur. (élément Body absent)")
                 .arg(FEndpoint));
    // A fault and a response are never both noted, since ReadBody stops looking after the first of
    // them.
    if (FHasFault) {
        if (FFaultReason.isEmpty())
            FFaultReason = QStringLiteral(
                               "Le service « %1 » a signalé une erreur SOAP (code « %2 ») "
                               "sans en donner le motif. Réessayez dans un moment ; si cela se "
                               "reproduit, signalez-le à l'administrateur.")
                               .arg(FEndpoint, FFaultCode);
        // Only the message is shortened; the code is passed on whole.
        throw ERemotableException(Shortened(FFaultReason), FFaultCode);
    }
    if (!FHasResponse)
        Fail(QStringLiteral("La réponse du service « %1 » ne contient pas le résultat de "
                            "l'opération « %2 » ; signalez-le à l'administrateur.")
                 .arg(FEndpoint, Latin1(FMethod.Name)));
    // A response without its result element also ends here, with an empty text and no error.
    return FResult;
}

// A document type declaration is refused as soon as it is seen, before any entity it declares
// can be used: this is what keeps an entity bomb from costing time or memory.
void TReplyReader::ReadProlog() {
    while (!FXml.atEnd()) {
        switch (FXml.readNext()) {
            case QXmlStreamReader::DTD:
                // A web page usually opens with a document type named html; telling it apart
                // points the user to a wrong address rather than to a DTD.
                if (FXml.dtdName().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
                    Fail(QStringLiteral("Le service « %1 » a répondu par une page HTML et non par "
                                        "une enveloppe SOAP 1.2 ; signalez à l'administrateur "
                                        "que l'adresse du service est peut-être erronée.")
                             .arg(FEndpoint));
                Fail(QStringLiteral("La réponse du service « %1 » contient une déclaration de type "
                                    "de document (DTD), que le client SOAP refuse ; signalez-le à "
                                    "l'administrateur.")
                         .arg(FEndpoint));
            case QXmlStreamReader::StartElement:
                // The reader is left on the root's start tag, which CheckRoot examines without
                // moving it.
                return;
            default:
                break;
        }
    }
    // The loop also ends on a syntax error, because atEnd is then true. That error goes first, as
    // it says more than the absence of elements.
    CheckWellFormed();
    Fail(QStringLiteral("La réponse du service « %1 » ne contient aucun élément XML ; "
                        "signalez-le à l'administrateur.")
             .arg(FEndpoint));
}

void TReplyReader::CheckRoot() {
    if (IsSoap("Envelope")) return;
    if (FXml.name() == QLatin1String("Envelope") && FXml.namespaceUri() == kSoap11EnvelopeNs)
        Fail(QStringLiteral("Le service « %1 » a répondu par une enveloppe SOAP 1.1 alors que le "
                            "client attend une enveloppe SOAP 1.2 ; signalez-le à "
                            "l'administrateur.")
                 .arg(FEndpoint));
    // Catches a page without a document type, which ReadProlog let through.
    if (FXml.name().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        Fail(QStringLiteral("Le service « %1 » a répondu par une page HTML et non par une "
                            "enveloppe SOAP 1.2 ; signalez à l'administrateur que l'adresse "
                            "du service est peut-être erronée.")
                 .arg(FEndpoint));
    Fail(QStringLiteral("La réponse du service « %1 » n'est pas une enveloppe SOAP 1.2 ; "
                        "signalez-le à l'administrateur. (élément racine « %2 »)")
             .arg(FEndpoint, FXml.qualifiedName().toString()));
}

void TReplyReader::ReadEnvelope() {
    // readNextStartElement gives the next child and turns false at the parent's end tag. Each
    // branch must therefore consume its element up to the end tag, or this loop and the nested
    // ones like it would lose their level.
    while (FXml.readNextStartElement()) {
        // Only the first Body counts; headers and any later Body are skipped.
        if (!FHasBody && IsSoap("Body")) {
            FHasBody = true;
            ReadBody();
        } else {
            FXml.skipCurrentElement();
        }
    }
    // The loop ends in the same way at the envelope's end tag and on an error; this tells the two
    // apart.
    CheckWellFormed();
}

void TReplyReader::ReadBody() {
    // For a method named Foo the element sought is FooResponse. Its namespace is not compared.
    const QString response = Latin1(FMethod.Name) + QLatin1String("Response");
    while (FXml.readNextStartElement()) {
        // The first Fault or response in the body decides the outcome, and whatever follows is
        // skipped.
        const bool decided = FHasFault || FHasResponse;
        if (!decided && IsSoap("Fault")) {
            FHasFault = true;
            ReadFault();
        } else if (!decided && FXml.name() == response) {
            FHasResponse = true;
            ReadResponse();
        } else {
            FXml.skipCurrentElement();
        }
    }
}

void TReplyReader::ReadFault() {
    while (FXml.readNextStartElement()) {
        if (IsSoap("Code"))
            ReadFaultCode();
        else if (IsSoap("Reason"))
            ReadFaultReason();
        else
            FXml.skipCurrentElement();
    }
}

void TReplyReader::ReadFaultCode() {
    while (FXml.readNextStartElement()) {
        // Only direct children are looked at, so the Value nested in a Subcode is skipped with it
        // and cannot replace the main code.
        if (IsSoap("Value"))
            FFaultCode = FXml.readElementText().trimmed();
        else
            FXml.skipCurrentElement();
    }
}

// The French text when the service gave one, else its first; an empty text counts as none.
void TReplyReader::ReadFaultReason() {
    std::optional<UnicodeString> first, french;
    while (FXml.readNextStartElement()) {
        if (!IsSoap("Text")) {
            FXml.skipCurrentElement();
            continue;
        }
        // The language must be read first: readElementText moves the reader to the end tag, where
        // the attributes are gone.
        const bool isFrench = IsFrench(FXml.attributes().value(kXmlNs, QLatin1String("lang")));
        UnicodeString text = FXml.readElementText();
        if (text.isEmpty()) continue;
        // The copy comes before the move below, which empties text. With an English text followed
        // by a French one, first holds the English and french the French, and the French is used.
        if (isFrench && !french) french = text;
        if (!first) first = std::move(text);
    }
    // A Reason without any usable text leaves the flag unset, so a later Reason can still supply
    // one.
    if (FHasFaultReason || !first) return;
    FHasFaultReason = true;
    FFaultReason = french ? *french : *first;
}

void TReplyReader::ReadResponse() {
    const QString result = Latin1(FMethod.Name) + QLatin1String("Result");
    bool seen = false;
    while (FXml.readNextStartElement()) {
        // Only the first matching direct child is the result, even when it turns out to be nil.
        if (!seen && FXml.name() == result) {
            seen = true;
            ReadResult();
        } else {
            FXml.skipCurrentElement();
        }
    }
}

void TReplyReader::ReadResult() {
    const QStringView nil = FXml.attributes().value(kXsiNs, QLatin1String("nil"));
    // These are the two spellings of true in an XML Schema boolean.
    const bool isNil = nil == QLatin1String("true") || nil == QLatin1String("1");
    // One pass over the element's text, however large: a quote document is one string.
    UnicodeString text = FXml.readElementText();
    // The text of a nil element is read all the same, to bring the reader to its end tag, and then
    // dropped. The caller cannot tell nil from an empty result.
    if (!isNil) FResult = std::move(text);
}

void TReplyReader::ReadToEnd() {
    while (!FXml.atEnd()) FXml.readNext();
    // This also reports errors met earlier by loops that merely stopped on them, such as a child
    // element inside a text that readElementText was reading.
    CheckWellFormed();
}

void TReplyReader::CheckWellFormed() {
    if (!FXml.hasError()) return;
    // A reply cut short gets a message inviting another try; other errors are reported with their
    // position for the administrator.
    if (FXml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        Fail(
            QStringLiteral("La réponse du service « %1 » est incomplète : le document XML s'arrête "
                           "avant sa fin. Réessayez dans un moment.")
                .arg(FEndpoint));
    Fail(QStringLiteral("La réponse du service « %1 » n'est pas un document XML lisible ; "
                        "signalez-le à l'administrateur. (ligne %2, colonne %3 : %4)")
             .arg(FEndpoint, QString::number(FXml.lineNumber()),
                  QString::number(FXml.columnNumber()), FXml.errorString()));
}

// The text of a result is taken from the reply's bytes in one pass (ResultText.h), which is
// much faster on a large quote document; the XML reader still judges all the rest. It reads
// the reply around the text twice, with two different stand-in texts: only when both come back
// as the result is the cut element the one the reader takes, and the reply around it sound.
// Anything else is read whole by the XML reader, which gives the answer and the message.
std::optional<UnicodeString> ReadCutReply(const QByteArray& body, const TMethodInfo& method,
                                          const UnicodeString& endpoint) {
    const QByteArray resultName = QByteArray(method.Name) + "Result";
    std::optional<TResultCut> cut = CutElementText(body, QLatin1StringView(resultName));
    if (!cut) return std::nullopt;
    try {
        // One probe would not be enough. Suppose the cut element is not the one the reader takes,
        // and the real result happens to be "0": the first pass would agree by chance, but the
        // second also gives "0" where "1" is expected, and the cut is refused.
        for (const char* standIn : {"0", "1"}) {
            // The long text is left out, so each pass costs only as much as the XML around it.
            const QByteArray document = cut->Head + standIn + cut->Tail;
            if (TReplyReader(document, method, endpoint).Read() != QLatin1String(standIn))
                return std::nullopt;
        }
    } catch (const Exception&) {
        // The exception is dropped because its positions would be those of the shortened document.
        // The full read that follows in ReadReply raises the message for the real reply, including
        // for a SOAP fault.
        return std::nullopt;
    }
    return std::move(cut->Text);
}

}  // namespace

TSoapRequest WriteRequest(const TInterfaceEntry& intf, const TMethodInfo& method,
                          const std::vector<TSoapValue>& args) {
    const TRequestWriter writer(intf, method);
    writer.CheckMessageForm();
    // Must run before Body, which indexes the parameters by argument and takes each value as its
    // parameter's type.
    writer.CheckArguments(args);
    return TSoapRequest{writer.ContentType(), writer.Body(args)};
}

UnicodeString ReadReply(const QByteArray& body, const TMethodInfo& method,
                        const UnicodeString& endpoint) {
    const auto blank = [](char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); };
    // Also true for a body of no bytes at all, since all_of accepts an empty range. The range from
    // tab to carriage return covers the codes 9 to 13.
    if (std::all_of(body.begin(), body.end(), blank))
        throw ESOAPHTTPException(
            QStringLiteral("Le service « %1 » a renvoyé une réponse vide au lieu d'une enveloppe "
                           "SOAP. Réessayez dans un moment ; si cela se reproduit, signalez-le "
                           "à l'administrateur.")
                .arg(endpoint));
    // The test is on the optional, not on the text: an empty result found by the quick path is
    // returned as it is, without a second read.
    if (std::optional<UnicodeString> text = ReadCutReply(body, method, endpoint)) return *text;
    return TReplyReader(body, method, endpoint).Read();
}
