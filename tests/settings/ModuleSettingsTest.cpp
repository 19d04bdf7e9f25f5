/*
 * Checks how the module's settings file is found, read and validated, and how the result is kept
 * for the whole process. Most tests write a small INI file into a temporary folder, load it, and
 * compare either the values or the full French text of the error raised. The fixture clears the
 * variables that steer the lookup, so the machine's own configuration plays no part. Tests of the
 * first use of Settings() run in a child process, because settings once installed or loaded would
 * otherwise carry over from an earlier test.
 */
#include "settings/ModuleSettings.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/runtime/Exception.h"

namespace {

const QByteArray kKey = QByteArray("0123456789abcdefghijklmnopqrstuv");  // 32 bytes
const QByteArray kIV = QByteArray("ABCDEFGHIJKLMNOP");                   // 16 bytes
const QByteArray kPassword = "Pa55-S3cr3t";
// 32 bytes give 44 base64 characters, the last one a "=". The cases with damaged padding below
// rely on that.
const QByteArray kKeyText = kKey.toBase64();
const QByteArray kIVText = kIV.toBase64();

// The variables that decide where the settings file is looked for. The order matters to the
// fixture, which pairs each name with the saved value at the same index.
const char* const kEnvironment[] = {"CONFIGURATEUR_TOVIN_SETTINGS", "XDG_CONFIG_HOME",
                                    "XDG_CONFIG_DIRS", "HOME"};

// The four settings that have no default. The section comes first and the text ends in a newline,
// so a test can append further lines and they fall into [Module].
QByteArray RequiredLines() {
    return "[Module]\nServiceHost=tovin.example\nServicePassword=" + kPassword +
           "\nTokenKey=" + kKeyText + "\nTokenIV=" + kIVText + "\n";
}

class ModuleSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Values are all saved before the first variable is cleared. HOME is then pointed into the
        // temporary folder, at a directory that does not exist until a test writes there.
        for (const char* name : kEnvironment) saved.append(qgetenv(name));
        for (const char* name : kEnvironment) qunsetenv(name);
        qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    }
    void TearDown() override {
        for (int i = 0; i < saved.size(); ++i) qputenv(kEnvironment[i], saved[i]);
    }

    // Makes the parent folders as needed and replaces an earlier file of the same name, so a loop
    // can reuse one path. The file is closed when the function returns, so the caller can load it
    // straight away.
    QString Write(const QByteArray& text,
                  const QString& relative = QStringLiteral("settings.ini")) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

    // The message that loading the file raises; empty when none is raised.
    static std::string LoadError(const QString& path) {
        // Other types of exception are not caught here and fail the test themselves.
        try {
            ModuleSettings::Load(path);
        } catch (const Exception& e) {
            return e.Message().toStdString();
        }
        return std::string();
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QList<QByteArray> saved;
};

TEST_F(ModuleSettingsTest, ReadsEverySettingOfSectionModule) {
    // A ServiceHost in [Other] comes first, so a reader that ignored sections could pick up the
    // wrong host. The client number is negative to show that the sign is kept.
    const QString path = Write(
        "[Other]\nServiceHost=elsewhere\n[Module]\nServiceHost=tovin.example\n"
        "ConfiguratorPage=https://tovin.example/page.html\nServiceLogin=LOGIN\n"
        "ServicePassword=" +
        kPassword + "\nTokenKey=" + kKeyText + "\nTokenIV=" + kIVText +
        "\nAuthClientId=-17\nApplicationCode=ABCD\n");
    const ModuleSettings s = ModuleSettings::Load(path);
    EXPECT_EQ(s.ServiceHost, "tovin.example");
    EXPECT_EQ(s.ConfiguratorPage, "https://tovin.example/page.html");
    EXPECT_EQ(s.ServiceLogin, "LOGIN");
    EXPECT_EQ(s.ServicePassword, QString::fromLatin1(kPassword));
    EXPECT_EQ(s.TokenKey, kKey);
    EXPECT_EQ(s.TokenIV, kIV);
    EXPECT_EQ(s.AuthClientId, -17);
    EXPECT_EQ(s.ApplicationCode, "ABCD");
}

TEST_F(ModuleSettingsTest, AbsentOrEmptyOptionalSettingsTakeTheirDefaults) {
    // A setting that is left out and one written with nothing after "=" must give the same result.
    for (const QByteArray& extra :
         {QByteArray(),
          QByteArray("ConfiguratorPage=\nServiceLogin=\nAuthClientId=\nApplicationCode=\n")}) {
        const ModuleSettings s = ModuleSettings::Load(Write(RequiredLines() + extra));
        // The default page is built from the host that was read, here tovin.example, with port
        // 9030 and a fixed path.
        EXPECT_EQ(s.ConfiguratorPage, "http://tovin.example:9030/Lumora/Lumora.html");
        EXPECT_EQ(s.ServiceLogin, "GWZUWNAO");
        EXPECT_EQ(s.AuthClientId, 4);
        EXPECT_EQ(s.ApplicationCode, "WENQ");
    }
}

TEST_F(ModuleSettingsTest, ClientNumberIsAny32BitInteger) {
    // Both ends of the range are accepted, and blanks around the number are dropped: "  12  "
    // gives 12. The first pair fixes the element type as text and int for the braces that follow;
    // the lowest value is cast because its digits alone do not fit in an int.
    for (const auto& [text, value] : {std::pair{"2147483647", 2147483647},
                                      {"-2147483648", int(-2147483648LL)},
                                      {"0", 0},
                                      {"  12  ", 12}}) {
        const QString path = Write(RequiredLines() + "AuthClientId=" + text + "\n");
        EXPECT_EQ(ModuleSettings::Load(path).AuthClientId, value) << text;
    }
}

TEST_F(ModuleSettingsTest, EachFaultIsOneFrenchMessageNamingSettingAndFileAndNoSecret) {
    // The path that Write uses by default, since every expected message names the file.
    const QString file = dir.filePath("settings.ini");
    // Drops the lines that start with the key. The empty piece after the last newline is kept, so
    // the joined text still ends in a newline and a replacement line can be appended.
    const auto without = [](const char* key) {
        QList<QByteArray> lines = RequiredLines().split('\n');
        lines.removeIf([key](const QByteArray& line) { return line.startsWith(key); });
        return lines.join('\n');
    };
    const auto setting = [&](const char* key, const char* problem) {
        return QStringLiteral(
                   "Le réglage « %1 » du fichier de réglages « %2 » %3. Signalez-le à votre "
                   "administrateur.")
            .arg(QString::fromLatin1(key), file, QString::fromUtf8(problem))
            .toStdString();
    };
    const char* const badKey = "doit être le texte base64 d'une clé de 32 octets";
    const char* const badIV =
        "doit être le texte base64 d'un vecteur d'initialisation de 16 octets";
    const char* const badNumber = "doit être un nombre entier de -2147483648 à 2147483647";
    // Each row breaks one thing. A host of blanks counts as missing, and with the section misnamed
    // all four required settings are lost, yet a single message names the first, ServiceHost.
    // Lengths are tried one byte below and above 32. Base64 is read strictly: a foreign character,
    // a missing "=" or the URL-safe alphabet is refused rather than skipped over.
    const struct {
        const char* fault;
        QByteArray text;
        std::string message;
    } cases[] = {
        {"no ServiceHost", without("ServiceHost"), setting("ServiceHost", "manque")},
        {"empty ServiceHost", RequiredLines().replace("ServiceHost=tovin.example", "ServiceHost= "),
         setting("ServiceHost", "manque")},
        {"no ServicePassword", without("ServicePassword"), setting("ServicePassword", "manque")},
        {"no TokenKey", without("TokenKey"), setting("TokenKey", "manque")},
        {"no TokenIV", without("TokenIV"), setting("TokenIV", "manque")},
        {"settings outside [Module]", RequiredLines().replace("[Module]", "[Modules]"),
         setting("ServiceHost", "manque")},
        {"TokenKey of 31 bytes",
         without("TokenKey") + "TokenKey=" + kKey.left(31).toBase64() + "\n",
         setting("TokenKey", badKey)},
        {"TokenKey of 33 bytes", without("TokenKey") + "TokenKey=" + (kKey + "x").toBase64() + "\n",
         setting("TokenKey", badKey)},
        {"TokenKey not base64",
         without("TokenKey") + "TokenKey=" + QByteArray(kKeyText).replace('=', '%') + "\n",
         setting("TokenKey", badKey)},
        {"TokenKey without its padding",
         without("TokenKey") + "TokenKey=" + kKeyText.left(43) + "\n", setting("TokenKey", badKey)},
        {"TokenKey as the IV", without("TokenKey") + "TokenKey=" + kIVText + "\n",
         setting("TokenKey", badKey)},
        {"TokenIV of 15 bytes", without("TokenIV") + "TokenIV=" + kIV.left(15).toBase64() + "\n",
         setting("TokenIV", badIV)},
        {"TokenIV in URL-safe base64",
         without("TokenIV") + "TokenIV=" +
             QByteArray::fromHex("fbfffbfffbfffbfffbfffbfffbfffbff")
                 .toBase64(QByteArray::Base64UrlEncoding) +
             "\n",
         setting("TokenIV", badIV)},
    };
    for (const auto& c : cases) {
        const std::string message = LoadError(Write(c.text));
        EXPECT_EQ(message, c.message) << c.fault;
        // The secrets are searched for both as written in the file and as decoded bytes, so a
        // message that quoted either form would fail.
        for (const QByteArray& secret : {kPassword, kKeyText, kIVText, kKey, kIV}) {
            EXPECT_EQ(message.find(secret.toStdString()), std::string::npos) << c.fault;
        }
    }
    // Just past either end of the range, a fraction, hexadecimal and two numbers with a blank
    // between them are refused, not cut down to the part that can be read.
    for (const char* number : {"abc", "4.5", "2147483648", "-2147483649", "0x10", "4 5"}) {
        // Unlike a key or a password, the faulty number is quoted in the message.
        const QString problem = QStringLiteral("%1 (il vaut « %2 »)")
                                    .arg(QString::fromUtf8(badNumber), QString::fromLatin1(number));
        EXPECT_EQ(LoadError(Write(RequiredLines() + "AuthClientId=" + number + "\n")),
                  setting("AuthClientId", problem.toUtf8().constData()));
    }
}

TEST_F(ModuleSettingsTest, TheFileIsReadAsUtf8) {
    // Accents in the password, login and page show whether the bytes were decoded as UTF-8. The
    // Windows line ends must not leave a carriage return at the end of a value.
    const QString text = QString::fromUtf8(RequiredLines())
                             .replace(QString::fromLatin1(kPassword), QStringLiteral("passé"))
                             .replace(u'\n', QStringLiteral("\r\n")) +
                         QStringLiteral(
                             "ServiceLogin=Lögin€\r\n"
                             "ConfiguratorPage=http://tovin.example/Été.html\r\n");
    const auto withMark = [&](QStringConverter::Encoding encoding) {
        // The conversion to QByteArray is made here because the encoder returns a deferred result
        // that refers to it, and the encoder is gone once the lambda returns.
        return QByteArray(QStringEncoder(encoding, QStringConverter::Flag::WriteBom)(text));
    };
    // The mark, where there is one, decides the encoding and must not become part of the text:
    // left in front of "[Module]", it would hide the section.
    const struct {
        const char* encoding;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 without a mark", text.toUtf8()},
        {"UTF-8 with a mark", withMark(QStringConverter::Utf8)},
        {"UTF-16LE with a mark", withMark(QStringConverter::Utf16LE)},
        {"UTF-16BE with a mark", withMark(QStringConverter::Utf16BE)},
    };
    for (const auto& c : cases) {
        const ModuleSettings s = ModuleSettings::Load(Write(c.bytes));
        EXPECT_EQ(s.ServicePassword, QStringLiteral("passé")) << c.encoding;
        EXPECT_EQ(s.ServiceLogin, QStringLiteral("Lögin€")) << c.encoding;
        EXPECT_EQ(s.ConfiguratorPage, QStringLiteral("http://tovin.example/Été.html"))
            << c.encoding;
        EXPECT_EQ(s.TokenKey, kKey) << c.encoding;
    }
}

TEST_F(ModuleSettingsTest, AFileNotValidInUtf8IsRefusedNamingIt) {
    // As a Windows-1252 editor writes it.
    const QString path = Write(RequiredLines().replace(kPassword, "pass\xE9"));
    // Byte E9 is "é" in Windows-1252, but in UTF-8 it opens a three-byte sequence, and a newline
    // follows instead. The whole file is refused, so the message names no setting.
    const std::string message = LoadError(path);
    EXPECT_EQ(message, QStringLiteral("Le fichier « %1 » ne peut pas être lu : ce n'est pas un "
                                      "texte UTF-8 valide. Il doit être enregistré en UTF-8 : "
                                      "signalez-le à votre administrateur.")
                           .arg(path)
                           .toStdString());
}

// The token carries the account in Windows-1252: a character that it lacks is refused, and the
// message names the setting, never its value.
TEST_F(ModuleSettingsTest, AnAccountWindows1252CannotCarryIsRefused) {
    const QString file = dir.filePath("settings.ini");
    // A null login writes no ServiceLogin line, so the default login applies and the password
    // alone is on trial.
    const auto withAccount = [](const char* login, const char* password) {
        QByteArray text = RequiredLines().replace(kPassword, password);
        if (login != nullptr) text += QByteArray("ServiceLogin=") + login + "\n";
        return text;
    };
    const auto refusal = [&](const char* key) {
        return QStringLiteral(
                   "Le réglage « %1 » du fichier de réglages « %2 » contient un caractère que "
                   "le jeton d'authentification ne peut pas porter (seuls passent ceux du jeu "
                   "Windows-1252). Signalez-le à votre administrateur.")
            .arg(QString::fromLatin1(key), file)
            .toStdString();
    };
    // An empty message means that the account is accepted. "€", "Ÿ" and "Œ" exist in Windows-1252
    // but not in Latin-1, so a check against Latin-1 would wrongly refuse them. The four-byte
    // UTF-8 sequence becomes two UTF-16 units in a QString, a pair that must be refused as well.
    const struct {
        const char* login;
        const char* password;
        std::string message;
    } cases[] = {
        {nullptr, "pass€", ""},
        {"Ÿvès-Œ", "àéîõü", ""},
        {nullptr, "密码", refusal("ServicePassword")},
        {nullptr, "pass\xF0\x9F\x94\x91", refusal("ServicePassword")},
        {"Łukasz", "secret", refusal("ServiceLogin")},
    };
    for (const auto& c : cases) {
        const std::string message = LoadError(Write(withAccount(c.login, c.password)));
        EXPECT_EQ(message, c.message) << c.password;
        // Holds for each row, including the one where the login is at fault.
        EXPECT_EQ(message.find(c.password), std::string::npos);
    }
}

// The common frame of the messages about one setting. The three parts are filled in with one call
// to arg, which does not scan the inserted text again, so a "%" inside a quoted value stays as it
// is.
std::string SettingError(const QString& file, const char* key, const QString& problem) {
    return QStringLiteral(
               "Le réglage « %1 » du fichier de réglages « %2 » %3. Signalez-le à votre "
               "administrateur.")
        .arg(QString::fromLatin1(key), file, problem)
        .toStdString();
}

// It goes between "http://" and the port in every address the module makes.
TEST_F(ModuleSettingsTest, ServiceHostIsAHostNameOrAnIPAddressAlone) {
    const QString file = dir.filePath("settings.ini");
    // One character more than the 63 that DNS allows in a label.
    const QByteArray longLabel = QByteArray(64, 'a') + ".example";
    const QString badHost = QStringLiteral(
        "doit être un nom d'hôte (lettres sans accents, chiffres, « - », « _ » et points) ou "
        "une adresse IP seuls, sans « http:// », sans port, sans chemin et sans espace, par "
        "exemple configurateur.example.com, 192.168.1.20 ou, entre crochets, l'adresse IPv6 "
        "[fd00::20] (il vaut « %1 »)");
    // An IPv6 address needs its brackets because a port is written after the host, and brackets
    // are refused around anything else. A port, path, user name or query would end up in the
    // middle of the addresses built from the host. Underscores and one final dot pass; an empty
    // label, a leading hyphen and accented letters do not.
    const struct {
        const char* host;
        bool accepted;
    } cases[] = {
        {"configurateur.example.com", true},
        {"127.0.0.1", true},
        {"[::1]", true},
        {"localhost", true},
        {"[fd00::20]", true},
        {"[::ffff:192.168.1.20]", true},
        {"SRV_TOVIN", true},
        {"configurateur.example.com.", true},
        {"host:9080", false},
        {"http://host", false},
        {"host/", false},
        {"host/Lumora", false},
        {"ho st", false},
        {"[::1", false},
        {"::1", false},
        {"[::1]:9080", false},
        {"[fe80::1%eth0]", false},
        {"[host]", false},
        {"user@host", false},
        {"host?x", false},
        {"a..b", false},
        {".host", false},
        {"-host", false},
        {longLabel.constData(), false},
        {"configurateur-été.fr", false},
    };
    for (const auto& c : cases) {
        const QString host = QString::fromUtf8(c.host);
        // The host appears once in the required lines, so the replacement changes that setting and
        // nothing else.
        const QString path = Write(RequiredLines().replace("tovin.example", QByteArray(c.host)));
        if (c.accepted) {
            const ModuleSettings s = ModuleSettings::Load(path);
            EXPECT_EQ(s.ServiceHost, host);
            // The default page made from an accepted host must be right too: "[::1]" has to keep
            // its brackets in front of ":9030".
            EXPECT_EQ(s.ConfiguratorPage,
                      QStringLiteral("http://%1:9030/Lumora/Lumora.html").arg(host))
                << "the default page is an address of its own";
        } else {
            EXPECT_EQ(LoadError(path), SettingError(file, "ServiceHost", badHost.arg(host)))
                << c.host;
        }
    }
}

// The module writes its query after the page, on an 8-bit address.
TEST_F(ModuleSettingsTest, ConfiguratorPageIsAnAbsoluteHttpAddressWithoutQueryOrFragment) {
    const QString file = dir.filePath("settings.ini");
    // This text has a place for the refused value; badCharacter below has none.
    const QString badForm = QStringLiteral(
        "doit être une adresse complète en http:// ou https:// avec un nom d'hôte, sans « ? » "
        "ni « # », par exemple https://configurateur.example.com/Lumora/Lumora.html (il vaut "
        "« %1 »)");
    const QString badCharacter = QStringLiteral(
        "contient un caractère que l'adresse du configurateur ne peut pas porter (seuls passent "
        "ceux du jeu Windows-1252)");
    const struct {
        const char* page;
        QString problem;  // empty: accepted
    } cases[] = {
        {"http://tovin.example/Été.html", {}},
        {"https://configurateur.example.com/Lumora/Lumora.html", {}},
        {"http://[::1]:9030/Lumora/Lumora.html", {}},
        {"HTTP://tovin.example:8080", {}},
        {"http://tovin.example/page.html?x=1", badForm},
        {"http://tovin.example/page.html?", badForm},
        {"http://tovin.example/page.html#debut", badForm},
        {"www.example.com/page.html", badForm},
        {"/Lumora/Lumora.html", badForm},
        {"ftp://tovin.example/page.html", badForm},
        {"http:page.html", badForm},
        {"http:///page.html", badForm},
        {"http://tovin example/page.html", badForm},
        {"http://tovin.example:port/page.html", badForm},
        {"http://[::1/page.html", badForm},
        {"http://tovin.example/项目.html", badCharacter},
    };
    for (const auto& c : cases) {
        const QString page = QString::fromUtf8(c.page);
        const QString path =
            Write(RequiredLines() + "ConfiguratorPage=" + QByteArray(c.page) + "\n");
        if (c.problem.isEmpty()) {
            // An accepted page comes back exactly as written: "É" is not percent-encoded and
            // "HTTP" is not put in lower case.
            EXPECT_EQ(ModuleSettings::Load(path).ConfiguratorPage, page);
        } else {
            EXPECT_EQ(LoadError(path),
                      SettingError(file, "ConfiguratorPage",
                                   c.problem.contains(u'%') ? c.problem.arg(page) : c.problem))
                << c.page;
        }
    }
}

TEST_F(ModuleSettingsTest, ApplicationCodeIsOneWindows1252CanCarry) {
    // "€" is in Windows-1252 and passes, while the Chinese characters below are refused with a
    // message that does not quote the value.
    EXPECT_EQ(
        ModuleSettings::Load(Write(RequiredLines() + "ApplicationCode=W€NQ\n")).ApplicationCode,
        QStringLiteral("W€NQ"));
    EXPECT_EQ(LoadError(Write(RequiredLines() + "ApplicationCode=应用\n")),
              SettingError(dir.filePath("settings.ini"), "ApplicationCode",
                           QStringLiteral("contient un caractère que l'adresse du configurateur "
                                          "ne peut pas porter (seuls passent ceux du jeu "
                                          "Windows-1252)")));
}

TEST_F(ModuleSettingsTest, AMissingFileIsNamed) {
    // The folder exists but this file was never written, so the failure is the missing file itself
    // and not one of its settings.
    const QString path = dir.filePath("absent.ini");
    EXPECT_EQ(LoadError(path),
              QStringLiteral("Le fichier de réglages du module « %1 » est introuvable. "
                             "Signalez-le à votre administrateur.")
                  .arg(path)
                  .toStdString());
}

TEST_F(ModuleSettingsTest, FileIsLookedUpInEnvironmentThenConfigHomeThenConfigDirs) {
    const QString home = dir.filePath("home/.config/configurateur-tovin/settings.ini");
    const QString configHome = dir.filePath("config-home/configurateur-tovin/settings.ini");
    const QString first = dir.filePath("first/configurateur-tovin/settings.ini");
    const QString second = dir.filePath("second/configurateur-tovin/settings.ini");
    // The middle entry is relative. It must be passed over without ending the search, so that the
    // folder after it is still reached.
    const QByteArray dirs =
        QFile::encodeName(dir.filePath("first") + ":relative:" + dir.filePath("second"));

    // The places are filled from the lowest rank to the highest, so each new file must take over
    // from the one found before. Empty files are enough, as the lookup does not read them.
    qputenv("XDG_CONFIG_DIRS", dirs);
    EXPECT_EQ(SettingsFilePath(), QString()) << "nothing anywhere";
    Write("", "second/configurateur-tovin/settings.ini");
    EXPECT_EQ(SettingsFilePath(), second);
    QDir().mkpath(first);  // a folder of that name is no settings file
    EXPECT_EQ(SettingsFilePath(), second);
    // The folder has to go before a file can be written under the same name.
    QDir().rmdir(first);
    Write("", "first/configurateur-tovin/settings.ini");
    EXPECT_EQ(SettingsFilePath(), first);
    Write("", "home/.config/configurateur-tovin/settings.ini");
    EXPECT_EQ(SettingsFilePath(), home) << "~/.config without XDG_CONFIG_HOME";
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(SettingsFilePath(), home) << "a relative XDG_CONFIG_HOME is ignored";
    // The new folder holds no settings file yet, so the search goes on to the first of
    // XDG_CONFIG_DIRS. The file under ~/.config still exists but must no longer be found.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config-home")));
    EXPECT_EQ(SettingsFilePath(), first) << "XDG_CONFIG_HOME replaces ~/.config";
    Write("", "config-home/configurateur-tovin/settings.ini");
    EXPECT_EQ(SettingsFilePath(), configHome);
    // The path from the variable is returned without looking for the file, so loading it can
    // report the file that was asked for instead of quietly using another.
    const QString named = dir.filePath("named-but-missing.ini");
    qputenv("CONFIGURATEUR_TOVIN_SETTINGS", QFile::encodeName(named));
    EXPECT_EQ(SettingsFilePath(), named) << "the named file wins even when missing";
}

TEST_F(ModuleSettingsTest, InstalledSettingsAreTheSettingsOfTheRun) {
    // Points the lookup at a file that does not exist, so reading the settings from disk would
    // raise an error. The installed ones must be returned without a look at the file.
    qputenv("CONFIGURATEUR_TOVIN_SETTINGS", QFile::encodeName(dir.filePath("absent.ini")));
    ModuleSettings installed;
    installed.ServiceHost = QStringLiteral("installed.example");
    InstallSettings(installed);
    EXPECT_EQ(Settings().ServiceHost, "installed.example");
}

// Settings() keeps its state for the whole process: these run in a fresh process of their own.
class ModuleSettingsOfTheRunTest : public ModuleSettingsTest {
  protected:
    void SetUp() override {
        ModuleSettingsTest::SetUp();
        // In this style the child starts the test program afresh for this one test, so it has no
        // settings from earlier tests. The "fast" style forks the running process and would
        // inherit them.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    // Leaves through exit, which skips the fixture's clean-up.
    [[noreturn]] void Exit(bool passed) {
        // The temporary folder is removed by hand because exit does not destroy the fixture that
        // owns it.
        dir.remove();
        std::exit(passed ? 0 : 1);
    }
};

TEST_F(ModuleSettingsOfTheRunTest, LoadedOnceFromTheSettingsFile) {
    // The block runs in the child. The first call to Settings() loads the file, which is then
    // rewritten with another host; the second call must still give the first host. The result
    // reaches the parent as the exit code, 0 when both reads agree, and the empty pattern accepts
    // whatever the child prints.
    EXPECT_EXIT(
        {
            qputenv("CONFIGURATEUR_TOVIN_SETTINGS", QFile::encodeName(Write(RequiredLines())));
            const bool first = Settings().ServiceHost == "tovin.example";
            Write(RequiredLines().replace("tovin.example", "changed.example"));
            Exit(first && Settings().ServiceHost == "tovin.example");
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ModuleSettingsOfTheRunTest, NoFileAnywhereNamesThePlacesSearched) {
    EXPECT_EXIT(
        {
            qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("etc")));
            try {
                // Expected to raise. If it returns, control falls through to Exit(false) and the
                // test fails.
                Settings();
            } catch (const Exception& e) {
                // The places are listed in the order of the search: the user's configuration
                // folder, then the one from XDG_CONFIG_DIRS. Both are full paths to the file, so a
                // user can create either as shown.
                const QString expected =
                    QStringLiteral(
                        "Aucun fichier de réglages du module n'a été trouvé : définissez la "
                        "variable d'environnement CONFIGURATEUR_TOVIN_SETTINGS ou créez l'un de "
                        "ces fichiers : « %1 », « %2 ».")
                        .arg(dir.filePath("home/.config/configurateur-tovin/settings.ini"),
                             dir.filePath("etc/configurateur-tovin/settings.ini"));
                Exit(e.Message() == expected);
            }
            Exit(false);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
