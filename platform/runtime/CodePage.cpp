#include "platform/runtime/CodePage.h"

#include "platform/runtime/Exception.h"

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

// ASCII and the Latin-1 letters keep their code as their byte.
bool IsOwnByte(char16_t ch) {
    return ch < 0x80 || char16_t(ch - 0xA0) < 0x60;
}

// The byte for a character, or -1 when the code page has none.
int CharToByte(char16_t ch) {
    if (IsOwnByte(ch)) return ch;
    for (int i = 0; i < 32; ++i) {
        const char16_t mapped = kHighControls[i];
        if (mapped == ch || (mapped == 0 && ch == 0x80 + i)) return 0x80 + i;
    }
    return -1;
}

}  // namespace

AnsiString ToAnsi(QStringView text) {
    // Written in place: a quote document of a hundred megabytes passes through here.
    AnsiString bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    while (at != end) {
        const char16_t ch = *at++;
        if (IsOwnByte(ch)) {
            *out++ = char(ch);
            continue;
        }
        // A surrogate pair is one character: one "?" for it.
        if (QChar::isHighSurrogate(ch) && at != end && QChar::isLowSurrogate(*at)) ++at;
        const int byte = CharToByte(ch);
        *out++ = byte < 0 ? '?' : char(byte);
    }
    bytes.truncate(out - bytes.constData());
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
                                       "ne sait pas représenter. Renommez le fichier ou le "
                                       "dossier sans ces caractères, puis recommencez ; si vous "
                                       "ne le pouvez pas, signalez-le à votre administrateur.")
                            .arg(path));
    return ToAnsi(path);
}
