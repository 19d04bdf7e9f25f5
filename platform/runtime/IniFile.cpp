#include "platform/runtime/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <optional>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Exception.h"

namespace {

constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
// The limit of the reader the module first shipped with, kept so that no file reads otherwise.
constexpr qsizetype kMaxSectionNameBytes = 49;

// What happened, then what the user can do about it.
Exception Unusable(const UnicodeString& fileName, const UnicodeString& whatHappened,
                   const UnicodeString& whatToDo) {
    return Exception(QStringLiteral("Le fichier « %1 » ne peut pas être lu : %2. %3")
                         .arg(fileName, whatHappened, whatToDo));
}

UnicodeString TellTheAdministrator() {
    return QStringLiteral("Signalez-le à votre administrateur.");
}

UnicodeString HaveItRewritten() {
    return QStringLiteral(
        "Faites-le réécrire par l'application ou l'administrateur qui l'a "
        "fourni.");
}

UnicodeString TryAgain() {
    return QStringLiteral("Réessayez ; si l'erreur revient, signalez-la à votre administrateur.");
}

// nullopt when there is no file at the name.
std::optional<QByteArray> ReadFileBytes(const UnicodeString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists()) return std::nullopt;
    if (info.isDir())
        throw Unusable(fileName, QStringLiteral("c'est un dossier, pas un fichier"),
                       TellTheAdministrator());
    // A pipe or a device could block the read for ever or never end.
    if (!info.isFile())
        throw Unusable(fileName,
                       QStringLiteral("ce n'est pas un fichier ordinaire (c'est un tube ou un "
                                      "périphérique)"),
                       TellTheAdministrator());
    if (info.size() > kMaxFileSize)
        throw Unusable(fileName, QStringLiteral("il dépasse 16 Mo, la taille permise"),
                       HaveItRewritten());
    if (!info.isReadable())
        throw Unusable(fileName, QStringLiteral("accès refusé"),
                       QStringLiteral("Demandez à votre administrateur le droit de lire ce "
                                      "fichier."));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Unusable(fileName,
                       QStringLiteral("il ne peut pas être ouvert (%1)").arg(file.errorString()),
                       TryAgain());
    // By pieces, not into one buffer of the largest size allowed: a file of a few lines would
    // otherwise cost a 16 MiB allocation at every read.
    QByteArray bytes;
    bytes.reserve(qMin(info.size(), kMaxFileSize) + 1);
    while (bytes.size() <= kMaxFileSize) {
        const QByteArray piece =
            file.read(qMin<qint64>(64 * 1024, kMaxFileSize + 1 - bytes.size()));
        if (piece.isEmpty()) break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError)
        throw Unusable(
            fileName,
            QStringLiteral("une erreur de lecture s'est produite (%1)").arg(file.errorString()),
            TryAgain());
    // The file grew between the size test and the read.
    if (bytes.size() > kMaxFileSize)
        throw Unusable(fileName, QStringLiteral("il dépasse 16 Mo, la taille permise"),
                       HaveItRewritten());
    return bytes;
}

// The UTF-16 decoder lets a surrogate without its pair through; no other encoding could carry
// it. False when there was one.
bool ReplaceLoneSurrogates(UnicodeString& text) {
    bool none = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (ch.isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
            none = false;
        }
    }
    return none;
}

struct DecodedText {
    UnicodeString Text;
    bool Valid;            // every byte was valid in the encoding
    const char* Encoding;  // its name, for a message
};

DecodedText Decode(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    // Stateless: a character cut at the end of the file becomes U+FFFD instead of vanishing.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const bool utf8 = encoding == QStringConverter::Utf8;
    DecodedText decoded{decoder.decode(bytes), !decoder.hasError(), utf8 ? "UTF-8" : "UTF-16"};
    // The UTF-16 decoder flags neither an odd byte at the end nor a lone surrogate.
    if (!utf8 && bytes.size() % 2 != 0) decoded.Valid = false;
    if (!ReplaceLoneSurrogates(decoded.Text)) decoded.Valid = false;
    return decoded;
}

DecodedText DecodeText(const QByteArray& bytes, TIniEncoding encoding) {
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) return Decode(QStringConverter::Utf8, view.sliced(3));
    if (view.startsWith("\xFF\xFE")) return Decode(QStringConverter::Utf16LE, view.sliced(2));
    if (view.startsWith("\xFE\xFF")) return Decode(QStringConverter::Utf16BE, view.sliced(2));
    if (encoding == TIniEncoding::Utf8) return Decode(QStringConverter::Utf8, view);
    return {FromAnsi(bytes), true, "Windows-1252"};
}

// The text of the file; raises when the file holds none that can serve.
UnicodeString ReadText(const QByteArray& bytes, const UnicodeString& fileName,
                       TIniEncoding encoding) {
    const DecodedText decoded = DecodeText(bytes, encoding);
    if (encoding == TIniEncoding::Utf8 && !decoded.Valid)
        throw Unusable(
            fileName,
            QStringLiteral("ce n'est pas un texte %1 valide").arg(QLatin1String(decoded.Encoding)),
            QStringLiteral("Il doit être enregistré en UTF-8 : signalez-le à votre "
                           "administrateur."));
    if (decoded.Text.contains(QChar(u'\0')))
        throw Unusable(fileName, QStringLiteral("ce n'est pas un fichier texte"),
                       HaveItRewritten());
    return decoded.Text;
}

// Line ends never reach here: CR and LF end the line.
bool IsBlank(QChar ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\v' || ch == u'\f';
}

QStringView Trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin))) ++begin;
    while (end > begin && IsBlank(text.at(end - 1))) --end;
    return text.sliced(begin, end - begin);
}

QStringView Unquoted(QStringView value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == u'"' || value.front() == u'\''))
        return value.sliced(1, value.size() - 2);
    return value;
}

qsizetype Utf8Size(QStringView text) {
    qsizetype size = 0;
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        // A surrogate pair is four bytes, two for each half.
        size += code < 0x80 ? 1 : (code < 0x800 || ch.isSurrogate()) ? 2 : 3;
    }
    return size;
}

bool NamesMatch(QStringView name, QStringView wanted) {
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

// The line that starts at `at`, without its line end; `at` moves past the line end.
QStringView NextLine(QStringView text, qsizetype& at) {
    const qsizetype begin = at;
    while (at < text.size() && text.at(at) != u'\n' && text.at(at) != u'\r') ++at;
    const QStringView line = text.sliced(begin, at - begin);
    if (at < text.size() && text.at(at++) == u'\r' && at < text.size() && text.at(at) == u'\n')
        ++at;
    return line;
}

// The value of ident in section, walking the lines once.
std::optional<UnicodeString> Lookup(QStringView text, QStringView section, QStringView ident) {
    bool inSection = false;
    qsizetype at = 0;
    while (at < text.size()) {
        const QStringView line = Trimmed(NextLine(text, at));
        if (line.isEmpty() || line.front() == u';' || line.front() == u'#') continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            if (close < 0) continue;
            const QStringView name = Trimmed(line.sliced(1, close - 1));
            inSection = NamesMatch(name, section) && Utf8Size(name) <= kMaxSectionNameBytes;
            continue;
        }
        if (!inSection) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        const QStringView key = Trimmed(line.first(equals));
        if (key.isEmpty() || !NamesMatch(key, ident)) continue;
        return Unquoted(Trimmed(line.sliced(equals + 1))).toString();
    }
    return std::nullopt;
}

}  // namespace

TIniFile::TIniFile(const UnicodeString& fileName, TIniEncoding encoding)
    : FFileName(fileName), FEncoding(encoding) {}

UnicodeString TIniFile::ReadString(const UnicodeString& section, const UnicodeString& ident,
                                   const UnicodeString& def) const {
    const std::optional<QByteArray> bytes = ReadFileBytes(FFileName);
    if (!bytes) return def;
    const UnicodeString text = ReadText(*bytes, FFileName, FEncoding);
    return Lookup(text, section, ident).value_or(def);
}
