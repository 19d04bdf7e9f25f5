#include "platform/CodePage.h"

#include "platform/Exception.h"

namespace {

// Bytes 0x80 to 0x9F; 0 marks the five bytes that Windows-1252 leaves undefined.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t ByteToChar(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        char16_t mapped = kHighControls[byte - 0x80];
        // An undefined byte maps to the C1 control of the same value, as Windows does.
        return mapped != 0 ? mapped : char16_t(byte);
    }
    return char16_t(byte);
}

// The byte for a character, or -1 when the code page has none.
int CharToByte(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
    for (int i = 0; i < 32; ++i) {
        if (ByteToChar(static_cast<unsigned char>(0x80 + i)) == ch) return 0x80 + i;
    }
    return -1;
}

}  // namespace

AnsiString ToAnsi(const UnicodeString& text) {
    AnsiString bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A surrogate pair is one character: one "?" for it.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        const int byte = CharToByte(ch.unicode());
        bytes.append(byte < 0 ? '?' : char(byte));
    }
    return bytes;
}

UnicodeString FromAnsi(const AnsiString& bytes) {
    UnicodeString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(ByteToChar(static_cast<unsigned char>(bytes.at(i))));
    return text;
}

bool IsAnsiRepresentable(const UnicodeString& text) {
    for (const QChar ch : text) {
        if (CharToByte(ch.unicode()) < 0) return false;
    }
    return true;
}

AnsiString PathToAnsi(const UnicodeString& path) {
    if (!IsAnsiRepresentable(path))
        throw Exception(QStringLiteral("Le chemin « %1 » contient des caractères que le module "
                                       "ne sait pas représenter ; renommez le fichier ou le "
                                       "dossier.")
                            .arg(path));
    return ToAnsi(path);
}
