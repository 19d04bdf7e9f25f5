/*
 * Takes the text of one named element out of an XML reply by scanning its bytes, without building
 * a document tree. CutElementText checks the encoding, finds the start tag, lets TTextDecoder
 * write the content as UTF-16 and checks that the matching end tag follows. It returns the text
 * along with the parts of the document before and after it. Content other than plain text,
 * references and CDATA, such as a child element or a comment, gives std::nullopt, as do bad bytes.
 * The surrounding parts are not checked as XML here.
 */
#include "platform/soap/ResultText.h"

#include <array>
#include <cstring>

namespace {

// What a byte of character data asks of the decoder.
enum TByteClass : unsigned char {
    bcPlain,    // stands for itself
    bcReturn,   // CR: a line end, folded to LF
    bcSpecial,  // '<', '&', ']': markup may begin here
    bcRefused,  // a control character XML 1.0 does not allow
    // A byte from 0x80 up; Multibyte() decides whether it begins a valid character.
    bcMultibyte
};

// Built at compile time. CR is tested before the control characters because it lies below 0x20
// itself; tab and LF fall through to plain.
constexpr std::array<unsigned char, 256> MakeClasses() {
    std::array<unsigned char, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        if (byte >= 0x80)
            classes[byte] = bcMultibyte;
        else if (byte == '\r')
            classes[byte] = bcReturn;
        else if (byte < 0x20 && byte != '\t' && byte != '\n')
            classes[byte] = bcRefused;
        else if (byte == '<' || byte == '&' || byte == ']')
            classes[byte] = bcSpecial;
        else
            classes[byte] = bcPlain;
    }
    return classes;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

// The characters XML 1.0 allows. Zero is not among them, so "&#0;" is refused like a raw zero
// byte.
bool IsXmlChar(char32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Reads between FAt and FEnd and writes at FOut without checking for room. The caller must supply
// as many UTF-16 units as there are bytes; this is enough because no step writes more units than
// it reads bytes. After a failure the output is partial and must be dropped.
class TTextDecoder {
  public:
    TTextDecoder(QByteArrayView content, char16_t* out)
        : FAt(reinterpret_cast<const unsigned char*>(content.data())),
          FBegin(FAt),
          FEnd(FAt + content.size()),
          FOut(out) {}

    // True when the content is plain and closed by "</"; Offset() is then where "</" starts.
    bool Decode();
    qsizetype Offset() const { return FAt - FBegin; }
    char16_t* Out() const { return FOut; }

  private:
    bool Left(qsizetype count) const { return FEnd - FAt >= count; }
    // The length is checked first, so the comparison never reads past the end of the content.
    bool At(const char* text, qsizetype length) const {
        return Left(length) && std::memcmp(FAt, text, size_t(length)) == 0;
    }
    void Put(char32_t code);
    void PutReturn();
    bool Multibyte();
    bool Reference();
    bool CharacterReference();
    bool CData();

    const unsigned char* FAt;
    const unsigned char* const FBegin;
    const unsigned char* const FEnd;
    char16_t* FOut;
};

// From U+10000 up a character takes two units: U+1F600 less 0x10000 is 0xF600, whose upper bits
// give 0xD83D and lower ten bits 0xDE00.
void TTextDecoder::Put(char32_t code) {
    if (code < 0x10000) {
        *FOut++ = char16_t(code);
        return;
    }
    code -= 0x10000;
    *FOut++ = char16_t(0xD800 + (code >> 10));
    *FOut++ = char16_t(0xDC00 + (code & 0x3FF));
}

// CR LF and a lone CR are both one LF, as XML reads line ends.
void TTextDecoder::PutReturn() {
    // CR CR LF therefore gives two LFs. A CR written as "&#13;" does not come through here and
    // stays a CR.
    ++FAt;
    if (FAt < FEnd && *FAt == '\n') ++FAt;
    *FOut++ = u'\n';
}

// One character of two to four bytes; overlong forms, surrogates and non-characters U+FFFE
// and U+FFFF are refused.
bool TTextDecoder::Multibyte() {
    const unsigned char lead = *FAt;
    int length;
    char32_t code;
    // Most lead bytes take the full range of second bytes; the four exceptions below narrow it.
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        // A lower second byte would encode a character below U+0800, which fits in two bytes.
        if (lead == 0xE0) low = 0xA0;
        // From 0xA0 on, the second byte would lead into the surrogates, which start at U+D800.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        // The same two limits for four bytes: nothing below U+10000 here, nothing above U+10FFFF
        // on the next line.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return false;
    }
    if (!Left(length) || FAt[1] < low || FAt[1] > high) return false;
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(FAt[i])) return false;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 and then to 0x20AC, the
        // euro sign.
        code = (code << 6) | (FAt[i] & 0x3F);
    }
    // The byte ranges have already kept out the rest, so this can refuse only U+FFFE and U+FFFF.
    if (!IsXmlChar(code)) return false;
    FAt += length;
    Put(code);
    return true;
}

// Knows the five entities that XML predefines. Any other name would need a DTD, so it ends the
// decoding; so does a missing semicolon, which is part of each text compared.
bool TTextDecoder::Reference() {
    static const struct {
        const char* Text;
        qsizetype Length;
        char16_t Char;
    } kEntities[] = {{"&lt;", 4, u'<'},
                     {"&gt;", 4, u'>'},
                     {"&amp;", 5, u'&'},
                     {"&quot;", 6, u'"'},
                     {"&apos;", 6, u'\''}};
    if (At("&#", 2)) return CharacterReference();
    for (const auto& entity : kEntities) {
        if (At(entity.Text, entity.Length)) {
            FAt += entity.Length;
            *FOut++ = entity.Char;
            return true;
        }
    }
    return false;
}

// Reads "&#65;" or "&#x41;", both of which give "A". FAt moves only on success.
bool TTextDecoder::CharacterReference() {
    const unsigned char* at = FAt + 2;
    const bool hex = at < FEnd && *at == 'x';
    if (hex) ++at;
    char32_t code = 0;
    const unsigned char* digits = at;
    for (; at < FEnd && *at != ';'; ++at) {
        int digit;
        if (*at >= '0' && *at <= '9')
            digit = *at - '0';
        else if (hex && *at >= 'a' && *at <= 'f')
            digit = *at - 'a' + 10;
        else if (hex && *at >= 'A' && *at <= 'F')
            digit = *at - 'A' + 10;
        else
            return false;
        code = code * (hex ? 16 : 10) + char32_t(digit);
        // Checked after each digit, so the value stays small enough for the next multiplication
        // and a long row of digits cannot overflow it.
        if (code > 0x10FFFF) return false;
    }
    // Refuses a reference without digits, one cut off by the end of the content, and a number that
    // is no XML character.
    if (at == digits || at == FEnd || !IsXmlChar(code)) return false;
    FAt = at + 1;
    Put(code);
    return true;
}

bool TTextDecoder::CData() {
    // Decode has already matched these nine characters.
    FAt += 9;  // <![CDATA[
    while (FAt < FEnd) {
        const unsigned char byte = *FAt;
        switch (kClasses[byte]) {
            case bcPlain:
                *FOut++ = byte;
                ++FAt;
                break;
            case bcReturn:
                PutReturn();
                break;
            case bcSpecial:
                // Only the full "]]>" closes the section; "<", "&" and a single "]" stand for
                // themselves. In "]]]>" the first bracket is text and the other three characters
                // close.
                if (At("]]>", 3)) {
                    FAt += 3;
                    return true;
                }
                *FOut++ = byte;
                ++FAt;
                break;
            case bcMultibyte:
                if (!Multibyte()) return false;
                break;
            default:
                return false;
        }
    }
    // The content ended inside the section.
    return false;
}

bool TTextDecoder::Decode() {
    while (FAt < FEnd) {
        // Runs of plain bytes are the bulk of a document; they are copied first.
        const unsigned char* run = FAt;
        while (run < FEnd && kClasses[*run] == bcPlain) *FOut++ = *run++;
        FAt = run;
        // The end of the content without a "</" before it counts as a failure, reported after the
        // loop.
        if (FAt == FEnd) break;
        switch (kClasses[*FAt]) {
            case bcReturn:
                PutReturn();
                break;
            case bcMultibyte:
                if (!Multibyte()) return false;
                break;
            case bcSpecial:
                if (*FAt == '&') {
                    if (!Reference()) return false;
                } else if (*FAt == ']') {
                    if (At("]]>", 3)) return false;  // not allowed in character data
                    *FOut++ = u']';
                    ++FAt;
                } else if (At("</", 2)) {
                    // FAt stays on the "<", which is what Offset() promises.
                    return true;
                } else if (At("<![CDATA[", 9)) {
                    // The loop goes on after the section, so text and neighbouring CDATA sections
                    // join into one result.
                    if (!CData()) return false;
                } else {
                    // A child element, a comment or a processing instruction: the content is not
                    // plain text.
                    return false;
                }
                break;
            default:
                return false;
        }
    }
    return false;
}

bool IsNameByte(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '_' || byte == '-' || byte == '.';
}

bool IsBlank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Only a declaration that names UTF-8, or none, lets the bytes be read as UTF-8 here.
bool IsUtf8Document(QByteArrayView body) {
    // The byte order mark is dropped from this local view only; the caller's offsets still count
    // from the start of the body.
    if (body.startsWith("\xEF\xBB\xBF")) body = body.sliced(3);
    if (body.isEmpty() || body.front() != '<') return false;
    // Without a declaration, XML takes the document as UTF-8.
    if (!body.startsWith("<?xml")) return true;
    const qsizetype close = body.indexOf("?>");
    if (close < 0) return false;
    const QByteArrayView declaration = body.first(close);
    const qsizetype key = declaration.indexOf("encoding");
    if (key < 0) return true;
    qsizetype at = key + 8;
    while (at < close && IsBlank(declaration[at])) ++at;
    if (at >= close || declaration[at] != '=') return false;
    ++at;
    while (at < close && IsBlank(declaration[at])) ++at;
    if (at >= close || (declaration[at] != '"' && declaration[at] != '\'')) return false;
    const char quote = declaration[at];
    // The value ends at the same kind of quote that opened it.
    const qsizetype valueEnd = declaration.indexOf(quote, at + 1);
    if (valueEnd < 0) return false;
    const QByteArrayView value = declaration.sliced(at + 1, valueEnd - at - 1);
    // "UTF-8" and "utf-8" both pass; other spellings, such as "utf8", do not.
    return value.compare("utf-8", Qt::CaseInsensitive) == 0;
}

struct TStartTag {
    qsizetype Begin = -1;  // the "<"
    qsizetype End = -1;    // just after the ">"
    QByteArrayView QualifiedName;
};

// The ">" that ends a start tag whose name ends at `at`; an attribute value may hold a ">".
// -1 when the tag closes itself or cannot be followed.
qsizetype StartTagEnd(QByteArrayView body, qsizetype at) {
    while (at < body.size()) {
        const char byte = body[at];
        if (byte == '>') return at + 1;
        if (byte == '"' || byte == '\'') {
            // Jumps over a quoted value, so that in <a b="x>y"> the first ">" is not taken for the
            // end of the tag.
            const qsizetype close = body.indexOf(byte, at + 1);
            if (close < 0) return -1;
            at = close + 1;
            continue;
        }
        // Outside quotes, "/" means an empty element, which has no content to cut.
        if (byte == '/' || byte == '<') return -1;
        ++at;
    }
    return -1;
}

// The first start tag of an element named localName, with or without a prefix.
TStartTag FindStartTag(QByteArrayView body, QByteArrayView localName) {
    for (qsizetype hit = body.indexOf(localName); hit >= 0;
         hit = body.indexOf(localName, hit + 1)) {
        const qsizetype nameEnd = hit + localName.size();
        // A tag needs at least the "<" before its name.
        if (hit == 0) continue;
        if (nameEnd >= body.size()) break;
        const char after = body[nameEnd];
        // The name must end here: a search for PingResult passes over PingResultCode.
        if (!IsBlank(after) && after != '>' && after != '/') continue;
        qsizetype begin = hit - 1;
        // Steps back over a prefix: in "<s:PingResult>" the name is found at 3, the colon at 2 and
        // the "<" at 0. In an end tag a "/" stands where the "<" must be, so it is passed over.
        if (body[begin] == ':') {
            qsizetype prefix = begin;
            while (prefix > 0 && IsNameByte(body[prefix - 1])) --prefix;
            if (prefix == begin || prefix == 0 || body[prefix - 1] != '<') continue;
            begin = prefix - 1;
        }
        if (body[begin] != '<') continue;
        TStartTag tag;
        tag.Begin = begin;
        // May be -1; the search still stops at this tag and does not go on to a later one.
        tag.End = StartTagEnd(body, nameEnd);
        tag.QualifiedName = body.sliced(begin + 1, nameEnd - begin - 1);
        return tag;
    }
    return {};
}

// The offset just after the end tag "</name>" that starts at `at`, or -1.
qsizetype EndTagEnd(QByteArrayView body, qsizetype at, QByteArrayView qualifiedName) {
    // Skips the "</", which the caller must already have found at this place.
    at += 2;
    if (!body.sliced(at).startsWith(qualifiedName)) return -1;
    at += qualifiedName.size();
    while (at < body.size() && IsBlank(body[at])) ++at;
    // After the name only blanks may stand before the ">", so a longer name that merely begins the
    // same way is refused.
    return at < body.size() && body[at] == '>' ? at + 1 : -1;
}

}  // namespace

std::optional<UnicodeString> DecodeElementText(QByteArrayView content, qsizetype* end) {
    // A byte of UTF-8 gives at most one UTF-16 unit.
    UnicodeString text(content.size(), Qt::Uninitialized);
    TTextDecoder decoder(content, reinterpret_cast<char16_t*>(text.data()));
    if (!decoder.Decode()) return std::nullopt;
    // The units really written, which are fewer than the bytes read when there were escapes or
    // multibyte characters.
    const qsizetype length = decoder.Out() - reinterpret_cast<const char16_t*>(text.constData());
    text.resize(length);
    // Escapes leave room unused; a large text gives it back.
    if (text.capacity() - length > 1024 * 1024) text.squeeze();
    if (end) *end = decoder.Offset();
    return text;
}

std::optional<TResultCut> CutElementText(const QByteArray& body, QLatin1StringView localName) {
    const QByteArrayView view(body);
    if (!IsUtf8Document(view)) return std::nullopt;
    const TStartTag tag = FindStartTag(view, QByteArrayView(localName.data(), localName.size()));
    // Covers both a missing element and a start tag that closes itself or never ends.
    if (tag.End < 0) return std::nullopt;
    qsizetype contentEnd = 0;
    std::optional<UnicodeString> text = DecodeElementText(view.sliced(tag.End), &contentEnd);
    if (!text) return std::nullopt;
    // The decoder counts from the end of the start tag. In "<r>ab</r>" that is 3 and the text
    // takes 2, so the tail begins at 5.
    const qsizetype tailBegin = tag.End + contentEnd;
    if (EndTagEnd(view, tailBegin, tag.QualifiedName) < 0) return std::nullopt;
    // The head keeps the start tag and the tail begins with the end tag, so the two joined give
    // the same document with this element empty.
    return TResultCut{body.first(tag.End), body.sliced(tailBegin), std::move(*text)};
}
