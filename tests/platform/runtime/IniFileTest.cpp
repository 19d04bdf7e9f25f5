/*
 * Checks how TIniFile turns the bytes of an INI file into values. The fixture writes each sample
 * into a temporary directory, reads it through a fresh TIniFile and compares the value, or the
 * message of the exception raised. Under the Ansi rule unmarked bytes are Windows-1252 and damaged
 * UTF-16 is still read; under the Utf8 rule unmarked bytes are UTF-8 and an invalid file is
 * refused whole. A missing file or key yields the caller's default, whereas a file that exists but
 * cannot serve raises a French message naming it.
 */
#include "platform/runtime/IniFile.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/runtime/Exception.h"

namespace {

// Differs from every value the samples expect to find, so getting it back means the key was not
// found, while an empty string means the key is there with an empty value.
const QString kDefault = QStringLiteral("<défaut>");

// The encoder puts the byte-order mark before its first output. Its encode() returns a lazy object
// that refers to the encoder, so converting to QByteArray on return is what makes the bytes
// outlive it.
QByteArray Utf16(QStringConverter::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Each test gets its own temporary directory, deleted with the fixture, so files never leak from
// one test into another.
class IniFileTest : public ::testing::Test {
  protected:
    // Replaces a file of the same name, so successive cases can reuse config.ini. The bytes are
    // flushed when the local QFile is destroyed on return; by the time a caller has the path, the
    // content is on disk.
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("config.ini")) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QString Read(const QByteArray& bytes, const QString& section, const QString& ident,
                 TIniEncoding encoding = TIniEncoding::Ansi) {
        return TIniFile(Write(bytes), encoding).ReadString(section, ident, kDefault);
    }

    // The message of the exception that reading the file raises; empty when none is raised.
    static QString ReadError(const QString& path, TIniEncoding encoding = TIniEncoding::Ansi) {
        // Both the construction and the read stand inside the try, so the message is caught
        // whichever of them raises it.
        try {
            TIniFile(path, encoding)
                .ReadString(QStringLiteral("Devis"), QStringLiteral("ProjectUID"), kDefault);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }

    QTemporaryDir dir;
};

// One file content and one lookup in it. The text is raw file bytes, the names and the expected
// value are decoded text, and an expected kDefault states that the lookup must find nothing.
struct LexCase {
    const char* rule;
    QByteArray text;
    QString section;
    QString ident;
    QString expected;
};

TEST_F(IniFileTest, LexicalRules) {
    const QString longValue(5000, u'x');
    // Names are compared after decoding, which is why byte C9 in the file matches a lower-case é
    // in the lookup. The limit on section names counts UTF-8 bytes instead: 25 bytes E9 in the
    // file become 25 é, or 50 bytes in UTF-8, one over the 49 that can still be read. A line that
    // is not understood is skipped without ending the current section.
    const LexCase cases[] = {
        {"names ignore letter case", "[GENERAL]\nVERSION=1\n", "General", "version", "1"},
        {"non-ASCII names ignore letter case", "[D\xC9VIS]\nPROJ\xC9T=1\n", "dévis", "projét", "1"},
        {"blanks around names and values dropped", "  [ \tGeneral  ]  \n\t Version \t=\t 1 2 \t\n",
         "General", "Version", "1 2"},
        {"first occurrence of a key wins", "[General]\nVersion=1\nVersion=2\n", "General",
         "Version", "1"},
        {"a repeated section adds its keys",
         "[General]\nA=1\n[Other]\nVersion=9\n[General]\nVersion=2\n", "General", "Version", "2"},
        {"first occurrence wins across repeated sections",
         "[General]\nVersion=1\n[General]\nVersion=2\n", "General", "Version", "1"},
        {"; and # start comments", "[General]\n;Version=1\n#Version=2\n  ; Version=3\nVersion=4\n",
         "General", "Version", "4"},
        {"no comment after a value", "[Devis]\nProjectUID=a ; b\n", "Devis", "ProjectUID", "a ; b"},
        {"no # comment after a value", "[Devis]\nProjectUID=a # b\n", "Devis", "ProjectUID",
         "a # b"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Devis]\nProjectUID=é€\n", "Devis", "ProjectUID",
         "é€"},
        {"UTF-16LE byte-order mark",
         Utf16(QStringConverter::Utf16LE, QStringLiteral("[Devis]\r\nProjectUID=é€\r\n")), "Devis",
         "ProjectUID", "é€"},
        {"UTF-16BE byte-order mark",
         Utf16(QStringConverter::Utf16BE, QStringLiteral("[Devis]\nProjectUID=é€\n")), "Devis",
         "ProjectUID", "é€"},
        {"Windows-1252 without a mark", "[Devis]\nProjectUID=caf\xE9 \x80\n", "Devis", "ProjectUID",
         "café €"},
        {"UTF-8 without a mark reads as Windows-1252", "[Devis]\nProjectUID=caf\xC3\xA9\n", "Devis",
         "ProjectUID", "cafÃ©"},
        {"value ending in a multi-byte character", "[Devis]\nProjectUID=voil\xE0\n", "Devis",
         "ProjectUID", "voilà"},
        {"CR LF ends lines", "[General]\r\nVersion=1\r\nOther=2\r\n", "General", "Version", "1"},
        {"a lone CR ends lines", "[General]\rVersion=1\rOther=2\r", "General", "Other", "2"},
        {"an indented line does not continue the value", "[Devis]\nProjectUID=abc\n  suite\n",
         "Devis", "ProjectUID", "abc"},
        {"an indented key is a key", "[Devis]\nOther=1\n    ProjectUID=abc\n", "Devis",
         "ProjectUID", "abc"},
        {"a long line is read whole", "[Devis]\nProjectUID=" + longValue.toLatin1() + "\n", "Devis",
         "ProjectUID", longValue},
        {"the line after a long line is read",
         "[Devis]\nOther=" + longValue.toLatin1() + "\nProjectUID=after\n", "Devis", "ProjectUID",
         "after"},
        {"a value keeps its \":\"", "[Devis]\nProjectUID=C:\\x:y\n", "Devis", "ProjectUID",
         "C:\\x:y"},
        {"\":\" does not split a key", "[Devis]\nProject:UID=1\n", "Devis", "Project:UID", "1"},
        {"a line split by \":\" alone is no key", "[Devis]\nProjectUID: 5\n", "Devis", "ProjectUID",
         kDefault},
        {"the value splits at the first \"=\"", "[Devis]\nProjectUID=a=b\n", "Devis", "ProjectUID",
         "a=b"},
        {"double quotes around a value dropped", "[Devis]\nProjectUID=\" a b \"\n", "Devis",
         "ProjectUID", " a b "},
        {"single quotes around a value dropped", "[Devis]\nProjectUID='x'\n", "Devis", "ProjectUID",
         "x"},
        {"an unmatched quote kept", "[Devis]\nProjectUID=\"x\n", "Devis", "ProjectUID", "\"x"},
        {"an empty value is a value", "[Devis]\nProjectUID=\n", "Devis", "ProjectUID", ""},
        {"absent section", "[General]\nVersion=1\n", "Devis", "Version", kDefault},
        {"absent key", "[General]\nVersion=1\n", "General", "ProjectUID", kDefault},
        {"empty file", "", "General", "Version", kDefault},
        {"keys before any section belong to none", "Version=1\n[General]\n", "General", "Version",
         kDefault},
        {"a line without \"=\" is skipped", "[General]\nnonsense\nVersion=1\n", "General",
         "Version", "1"},
        {"a \"[\" line without \"]\" keeps the section", "[General]\n[Broken\nVersion=1\n",
         "General", "Version", "1"},
        {"text after \"]\" ignored", "[General] trailing\nVersion=1\n", "General", "Version", "1"},
        {"a section name over 49 bytes cannot be read",
         "[" + QByteArray(60, 's') + "]\nVersion=1\n", QString(60, u's'), "Version", kDefault},
        {"a section name of 49 bytes is read", "[" + QByteArray(49, 's') + "]\nVersion=1\n",
         QString(49, u's'), "Version", "1"},
        {"a section name's bytes are those of UTF-8",
         "[" + QByteArray(25, '\xE9') + "]\nVersion=1\n", QString(25, u'é'), "Version", kDefault},
        {"a line with an empty key is ignored", "[Devis]\n = a\n", "Devis", "", kDefault},
        {"a lone CR then CR LF end two lines", "[General]\rVersion=1\r\r\nOther=2\r\n", "General",
         "Other", "2"},
    };
    for (const LexCase& c : cases) {
        // Compared as std::string because the test framework prints that as readable text when a
        // case fails.
        EXPECT_EQ(Read(c.text, c.section, c.ident).toStdString(), c.expected.toStdString())
            << c.rule;
    }
}

// Absence is not an error: the default comes back without an exception, unlike for a file that
// exists but cannot be read.
TEST_F(IniFileTest, MissingFileGivesTheDefault) {
    EXPECT_EQ(TIniFile(dir.filePath("absent.ini")).ReadString("General", "Version", "0"), "0");
}

// Byte 41 alone is half a UTF-16 unit, and 3D D8 is the unit D83D, a high surrogate lacking its
// second half. The damaged end becomes one U+FFFD after "ab", and the keys before it are
// unaffected. This leniency belongs to the Ansi rule; the Utf8 rule refuses such a file.
TEST_F(IniFileTest, Utf16CutInsideACharacterReadsTheRest) {
    const QByteArray start =
        Utf16(QStringConverter::Utf16LE, QStringLiteral("[Devis]\nOther=1\nProjectUID=ab"));
    for (const QByteArray& cut :
         {QByteArray("\x41"), QByteArray("\x3D\xD8"), QByteArray("\x3D\xD8\x00")}) {
        EXPECT_EQ(Read(start + cut, "Devis", "ProjectUID"), QStringLiteral("ab\uFFFD"))
            << cut.toHex().data();
        EXPECT_EQ(Read(start + cut, "Devis", "Other"), "1") << cut.toHex().data();
    }
}

TEST_F(IniFileTest, BinaryGarbageWithoutNulGivesDefaults) {
    QByteArray garbage;
    quint32 state = 12345;
    for (int i = 0; i < 65536; ++i) {
        // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same bytes on every
        // run, so a failure can be repeated.
        state = state * 1103515245u + 12345u;
        // The remainder lies in 0 to 254, so the byte lies in 1 to 255. A zero byte would have the
        // file rejected as not being text, and the parser would never see the garbage.
        garbage.append(char(1 + (state >> 16) % 255));
    }
    EXPECT_EQ(Read(garbage, "Devis", "ProjectUID"), kDefault);
}

TEST_F(IniFileTest, ReadingLeavesTheFileUnchanged) {
    const QByteArray bytes = "[General]\r\nVersion=1\r\n";
    const QString path = Write(bytes);
    const QDateTime modified = QFileInfo(path).lastModified();
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("General", "Version", "0"), "1");
    // Asking for an absent key must not write it, or its section, into the file.
    EXPECT_EQ(ini.ReadString("Devis", "ProjectUID", ""), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    // The directory still holds a single entry, so reading leaves no lock, backup or temporary
    // file beside the INI file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);
}

// A correctly encoded U+FFFD must be accepted, so a decoder cannot detect invalid input merely by
// looking for that character in its result. The last case combines the lexical rules to show that
// the encoding choice leaves them alone: leading blank line, indented comment, text after the
// bracket, letter case, quotes and a second equals sign.
TEST_F(IniFileTest, Utf8RuleReadsUnmarkedUtf8) {
    const struct {
        const char* rule;
        QByteArray text;
        QString expected;
    } cases[] = {
        {"UTF-8 without a mark", "[Devis]\nProjectUID=été €\n", "été €"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF[Devis]\nProjectUID=été\n", "été"},
        {"UTF-16LE with a mark",
         Utf16(QStringConverter::Utf16LE, QStringLiteral("[Devis]\r\nProjectUID=été 密码\r\n")),
         "été 密码"},
        {"UTF-16BE with a mark",
         Utf16(QStringConverter::Utf16BE, QStringLiteral("[Devis]\nProjectUID=été\n")), "été"},
        {"a character beyond the 16-bit range", "[Devis]\nProjectUID=\xF0\x9F\x98\x80\n",
         QStringLiteral("\U0001F600")},
        {"a replacement character written as such", "[Devis]\nProjectUID=\xEF\xBF\xBD\n",
         QStringLiteral("\uFFFD")},
        {"the other rules hold", "\r\n ; note\r\n[DEVIS] x\r\n  projectuid = 'a=b' \r\n", "a=b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.text, "Devis", "ProjectUID", TIniEncoding::Utf8), c.expected) << c.rule;
    }
}

// Validity is judged over the whole file, so a bad byte in a key nobody asks for is enough to
// refuse it. The UTF-8 samples include C0 AF, a two-byte form of the slash, ED A0 80, which would
// be the surrogate D800, and F4 90 80 80, which would be 110000 hex, just past the last code
// point. The encoding named in the message is the one the byte-order mark announces, or UTF-8
// without a mark.
TEST_F(IniFileTest, Utf8RuleRefusesAFileNotValidInItsEncoding) {
    const QByteArray utf16 =
        Utf16(QStringConverter::Utf16LE, QStringLiteral("[Devis]\nProjectUID=ab"));
    const struct {
        const char* fault;
        QByteArray text;
        const char* encoding;
    } cases[] = {
        {"a Windows-1252 byte", "[Devis]\nProjectUID=caf\xE9\n", "UTF-8"},
        {"in a key that is not read", "[Devis]\nOther=caf\xE9\nProjectUID=a\n", "UTF-8"},
        {"a character cut at the end", "[Devis]\nProjectUID=caf\xC3", "UTF-8"},
        {"an overlong form", "[Devis]\nProjectUID=\xC0\xAF\n", "UTF-8"},
        {"an encoded surrogate", "[Devis]\nProjectUID=\xED\xA0\x80\n", "UTF-8"},
        {"beyond U+10FFFF", "[Devis]\nProjectUID=\xF4\x90\x80\x80\n", "UTF-8"},
        {"after the mark", "\xEF\xBB\xBF[Devis]\nProjectUID=\xFF\n", "UTF-8"},
        {"UTF-16 cut inside a character", utf16 + "\x41", "UTF-16"},
        {"UTF-16 surrogate without its pair", utf16 + QByteArray("\x3D\xD8\x41\x00", 4), "UTF-16"},
    };
    for (const auto& c : cases) {
        const QString path = Write(c.text);
        EXPECT_EQ(ReadError(path, TIniEncoding::Utf8),
                  QStringLiteral("Le fichier « %1 » ne peut pas être lu : ce n'est pas un texte "
                                 "%2 valide. Il doit être enregistré en UTF-8 : signalez-le à "
                                 "votre administrateur.")
                      .arg(path, QLatin1String(c.encoding)))
            << c.fault;
    }
}

TEST_F(IniFileTest, FilesThatCannotServeRaiseAFrenchMessageNamingThem) {
    // The explicit length of 23 carries the array past the embedded zero byte; measured as a C
    // string it would end after 20 bytes.
    const QString withNul = Write(QByteArray("[Devis]\nProjectUID=a\0b\n", 23), "nul.ini");
    QByteArray utf16le;
    // A zero after each ASCII byte makes UTF-16LE. Lacking a byte-order mark, it is recognised
    // only by its zero bytes, and is refused under both rules.
    for (char ch : QByteArray("[Devis]\nProjectUID=a\n")) utf16le.append(ch).append('\0');
    const QString utf16NoMark = Write(utf16le, "utf16.ini");

    const QString huge = dir.filePath("huge.ini");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(100LL * 1024 * 1024));  // sparse: no time spent writing
    }
    const QString folder = dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifo = dir.filePath("fifo.ini");
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // The reader therefore has to notice the file's type without such an open, or this test would
    // hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QString rewrite =
        QStringLiteral("Faites-le réécrire par l'application ou l'administrateur qui l'a fourni.");
    const QString tell = QStringLiteral("Signalez-le à votre administrateur.");
    // The advice depends on the reason: content that is wrong or too large is to be rewritten,
    // while a path that is no regular file is to be reported to the administrator.
    const struct {
        QString path;
        TIniEncoding encoding;
        QString reason;
        QString whatToDo;
    } cases[] = {
        {withNul, TIniEncoding::Ansi, "ce n'est pas un fichier texte", rewrite},
        {withNul, TIniEncoding::Utf8, "ce n'est pas un fichier texte", rewrite},
        {utf16NoMark, TIniEncoding::Ansi, "ce n'est pas un fichier texte", rewrite},
        {utf16NoMark, TIniEncoding::Utf8, "ce n'est pas un fichier texte", rewrite},
        {huge, TIniEncoding::Ansi, "il dépasse 16 Mo, la taille permise", rewrite},
        {folder, TIniEncoding::Ansi, "c'est un dossier, pas un fichier", tell},
        {fifo, TIniEncoding::Ansi,
         "ce n'est pas un fichier ordinaire (c'est un tube ou un périphérique)", tell},
    };
    for (const auto& c : cases) {
        // Passing all the arguments to one arg() call substitutes them in a single pass, so a
        // percent sign inside a path is not taken for a placeholder.
        EXPECT_EQ(ReadError(c.path, c.encoding),
                  QStringLiteral("Le fichier « %1 » ne peut pas être lu : %2. %3")
                      .arg(c.path, c.reason, c.whatToDo));
    }
}

// Permissions bind the superuser only without the capabilities that override them.
void DropFileAccessOverrides() {
    // Process id 0 means the calling thread. Version 3 of the interface spreads the capability
    // sets over two 32-bit words, hence the array.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // The current sets are read first because capset replaces them entirely; the other
    // capabilities must stay as they were.
    if (::syscall(SYS_capget, &header, data) != 0) std::exit(2);
    // Clearing the permitted set as well keeps the process from raising the capability again, so
    // this is to be called only in a process about to exit. The division picks the word and the
    // remainder the bit: capability 2 is bit 2 of word 0, mask 4.
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const quint32 bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    if (::syscall(SYS_capset, &header, data) != 0) std::exit(2);
}

TEST_F(IniFileTest, UnreadableFileRaisesAccessDenied) {
    // In this style the child process runs the test binary afresh up to the statement below. It
    // therefore builds its own fixture and directory, and the dropped capabilities do not affect
    // the parent or later tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells what went wrong: 1 for a wrong message, 2 for a failed capability call,
    // 3 for a failed chmod.
    EXPECT_EXIT(
        {
            DropFileAccessOverrides();
            const QString path = Write("[Devis]\nProjectUID=a\n");
            if (::chmod(QFile::encodeName(path).constData(), 0) != 0) std::exit(3);
            const QString expected =
                QStringLiteral(
                    "Le fichier « %1 » ne peut pas être lu : accès refusé. Demandez à "
                    "votre administrateur le droit de lire ce fichier.")
                    .arg(path);
            const bool passed = ReadError(path) == expected;
            dir.remove();  // exit skips the fixture's clean-up
            std::exit(passed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
