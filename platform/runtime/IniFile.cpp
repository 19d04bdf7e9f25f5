#include "platform/runtime/IniFile.h"

#include <ini.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <climits>
#include <mutex>
#include <optional>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Exception.h"

namespace {

constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// inih splits a line at ":" as well as "="; the Windows reader splits at "=" only. UTF-8 never
// holds the byte 0xFF, so ":" travels through inih as that byte and is put back afterwards.
constexpr char kColonStandIn = '\xFF';

Exception Unreadable(const UnicodeString& fileName, const UnicodeString& reason) {
    return Exception(
        QStringLiteral("Le fichier « %1 » ne peut pas être lu : %2.").arg(fileName, reason));
}

// nullopt when there is no file at the name.
std::optional<QByteArray> ReadFileBytes(const UnicodeString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists()) return std::nullopt;
    if (info.isDir()) throw Unreadable(fileName, QStringLiteral("c'est un dossier"));
    // A pipe or a device could block the read for ever or never end.
    if (!info.isFile())
        throw Unreadable(fileName, QStringLiteral("ce n'est pas un fichier ordinaire"));
    if (info.size() > kMaxFileSize)
        throw Unreadable(fileName, QStringLiteral("il dépasse 16 Mo, la taille permise"));
    if (!info.isReadable()) throw Unreadable(fileName, QStringLiteral("accès refusé"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Unreadable(fileName, QStringLiteral("il ne peut pas être ouvert"));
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
        throw Unreadable(fileName, QStringLiteral("erreur de lecture"));
    if (bytes.size() > kMaxFileSize)
        throw Unreadable(fileName, QStringLiteral("il dépasse 16 Mo, la taille permise"));
    return bytes;
}

// The UTF-16 decoder lets a surrogate without its pair through; UTF-8 could not carry it.
UnicodeString WithoutLoneSurrogates(UnicodeString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

UnicodeString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    // Stateless: a character cut at the end of the file becomes U+FFFD instead of vanishing.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return WithoutLoneSurrogates(decoder.decode(bytes));
}

UnicodeString DecodeText(const QByteArray& bytes) {
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) return Decode(QStringConverter::Utf8, view.sliced(3));
    if (view.startsWith("\xFF\xFE")) return Decode(QStringConverter::Utf16LE, view.sliced(2));
    if (view.startsWith("\xFE\xFF")) return Decode(QStringConverter::Utf16BE, view.sliced(2));
    return FromAnsi(bytes);
}

// The text as inih reads it: UTF-8, one LF per line end, ":" hidden.
QByteArray InihText(UnicodeString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray utf8 = text.toUtf8();
    utf8.replace(':', kColonStandIn);
    return utf8;
}

bool IsBlank(QChar ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\v' || ch == u'\f' || ch == u'\r' || ch == u'\n';
}

UnicodeString TrimBlanks(const UnicodeString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin))) ++begin;
    while (end > begin && IsBlank(text.at(end - 1))) --end;
    return text.sliced(begin, end - begin);
}

UnicodeString FromInih(const char* text) {
    QByteArray bytes(text);
    bytes.replace(kColonStandIn, ':');
    return TrimBlanks(QString::fromUtf8(bytes));
}

UnicodeString Unquoted(const UnicodeString& value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == u'"' || value.front() == u'\''))
        return value.sliced(1, value.size() - 2);
    return value;
}

struct Lookup {
    const UnicodeString& section;
    const UnicodeString& ident;
    std::optional<UnicodeString> value;
};

int OnPair(void* user, const char* section, const char* name, const char* value) {
    auto& lookup = *static_cast<Lookup*>(user);
    if (lookup.value || *name == '\0') return 1;
    if (FromInih(section).compare(lookup.section, Qt::CaseInsensitive) != 0) return 1;
    if (FromInih(name).compare(lookup.ident, Qt::CaseInsensitive) != 0) return 1;
    lookup.value = Unquoted(FromInih(value));
    return 1;
}

// inih's switches are process-wide; they are set for one parse and put back, one parse at a
// time. The defaults of the library would cut lines at 200 bytes, end a value at " ;" and
// join an indented line to the previous value.
class InihSwitches {
  public:
    explicit InihSwitches(qsizetype longestLine)
        : FLock(Mutex()),
          FMultiline(ini_allow_multiline),
          FInlineComments(ini_allow_inline_comments),
          FUseStack(ini_use_stack),
          FRealloc(ini_allow_realloc),
          FStopOnFirstError(ini_stop_on_first_error),
          FMaxLine(ini_max_line) {
        ini_allow_multiline = false;
        ini_allow_inline_comments = false;
        ini_use_stack = false;
        ini_allow_realloc = true;
        ini_stop_on_first_error = false;
        // Room for the line, its line end and the terminating zero.
        ini_max_line = int(qMin<qsizetype>(longestLine + 3, INT_MAX));
    }
    ~InihSwitches() {
        ini_allow_multiline = FMultiline;
        ini_allow_inline_comments = FInlineComments;
        ini_use_stack = FUseStack;
        ini_allow_realloc = FRealloc;
        ini_stop_on_first_error = FStopOnFirstError;
        ini_max_line = FMaxLine;
    }
    InihSwitches(const InihSwitches&) = delete;
    InihSwitches& operator=(const InihSwitches&) = delete;

  private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }

    std::lock_guard<std::mutex> FLock;
    bool FMultiline, FInlineComments, FUseStack, FRealloc, FStopOnFirstError;
    int FMaxLine;
};

}  // namespace

TIniFile::TIniFile(const UnicodeString& fileName) : FFileName(fileName) {}

UnicodeString TIniFile::ReadString(const UnicodeString& section, const UnicodeString& ident,
                                   const UnicodeString& def) const {
    const std::optional<QByteArray> bytes = ReadFileBytes(FFileName);
    if (!bytes) return def;
    const UnicodeString text = DecodeText(*bytes);
    if (text.contains(QChar(u'\0')))
        throw Unreadable(FFileName, QStringLiteral("ce n'est pas un fichier texte"));

    const QByteArray inihText = InihText(text);
    Lookup lookup{section, ident, std::nullopt};
    int result;
    {
        const InihSwitches switches(inihText.size());
        result = ini_parse_string(inihText.constData(), &OnPair, &lookup);
    }
    // A positive result is the first malformed line: such lines are skipped by rule.
    if (result < 0) throw Unreadable(FFileName, QStringLiteral("mémoire insuffisante"));
    return lookup.value.value_or(def);
}
