#include "settings/ModuleSettings.h"

#include <arpa/inet.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/runtime/Cipher.h"
#include "platform/runtime/CodePage.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"

namespace {

const char kPathVariable[] = "CONFIGURATEUR_TOVIN_SETTINGS";
const QString kRelativePath = QStringLiteral("configurateur-tovin/settings.ini");
const QString kSection = QStringLiteral("Module");
const QString kToken = QStringLiteral("le jeton d'authentification");
const QString kAddress = QStringLiteral("l'adresse du configurateur");
// The limit of DNS, which Qt holds to as well: a longer label would break the default page.
constexpr qsizetype kMaxHostLabel = 63;

bool IsAsciiLetterOrDigit(QChar ch) {
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9');
}

// Letters, digits, "-" and "_" (some internal hosts have one); no "-" at either end.
bool IsHostLabel(QStringView label) {
    if (label.isEmpty() || label.size() > kMaxHostLabel || label.front() == u'-' ||
        label.back() == u'-')
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar ch) {
        return IsAsciiLetterOrDigit(ch) || ch == u'-' || ch == u'_';
    });
}

// The host goes between "http://" and ":port/path" in every address: a name (an IPv4 address
// is one), a final dot allowed, or an IPv6 address in brackets.
bool IsHostAlone(const UnicodeString& host) {
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        // A character outside Latin-1 becomes "?", which no address holds.
        const QByteArray address = host.sliced(1, host.size() - 2).toLatin1();
        in6_addr parsed;
        return inet_pton(AF_INET6, address.constData(), &parsed) == 1;
    }
    QStringView name(host);
    if (name.endsWith(u'.')) name.chop(1);
    const QList<QStringView> labels = name.split(u'.');
    return std::all_of(labels.begin(), labels.end(), IsHostLabel);
}

// The module writes its own query after the page, so the page may have none, nor a fragment,
// which would take the query in.
bool IsConfiguratorPage(const UnicodeString& page) {
    const QUrl url(page, QUrl::TolerantMode);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
           !url.hasQuery() && !url.hasFragment();
}

class SettingsReader {
  public:
    // The file is the module's own, written on the desktop.
    explicit SettingsReader(const UnicodeString& path)
        : FPath(path), FIni(path, TIniEncoding::Utf8) {}

    // An absent key and a key with an empty value both read as an empty string, so both give def.
    UnicodeString Optional(const char* key, const UnicodeString& def) const {
        const UnicodeString value = FIni.ReadString(kSection, QString::fromLatin1(key), QString());
        return value.isEmpty() ? def : value;
    }

    // The empty default makes an empty result mean just one thing: the setting has no value.
    UnicodeString Required(const char* key) const {
        const UnicodeString value = Optional(key, QString());
        if (value.isEmpty()) throw Error(key, QStringLiteral("manque"));
        return value;
    }

    // The token and the configurator's address are 8-bit text in the module code page, where
    // a character that it lacks would become "?". The message never holds the value.
    UnicodeString InCodePage(const char* key, const UnicodeString& value,
                             const UnicodeString& carrier) const {
        if (!IsAnsiRepresentable(value)) {
            throw Error(key, QStringLiteral("contient un caractère que %1 ne peut pas porter "
                                            "(seuls passent ceux du jeu Windows-1252)")
                                 .arg(carrier));
        }
        return value;
    }

    UnicodeString ServiceHost() const {
        const UnicodeString host = Required("ServiceHost");
        if (!IsHostAlone(host)) {
            throw Error(
                "ServiceHost",
                QStringLiteral(
                    "doit être un nom d'hôte (lettres sans accents, chiffres, « - », « _ » et "
                    "points) ou une adresse IP seuls, sans « http:// », sans port, sans chemin "
                    "et sans espace, par exemple configurateur.example.com, 192.168.1.20 ou, "
                    "entre crochets, l'adresse IPv6 [fd00::20] (il vaut « %1 »)")
                    .arg(host));
        }
        return host;
    }

    UnicodeString ConfiguratorPage(const UnicodeString& def) const {
        const UnicodeString page =
            InCodePage("ConfiguratorPage", Optional("ConfiguratorPage", def), kAddress);
        if (!IsConfiguratorPage(page)) {
            throw Error("ConfiguratorPage",
                        QStringLiteral("doit être une adresse complète en http:// ou https:// "
                                       "avec un nom d'hôte, sans « ? » ni « # », par exemple "
                                       "https://configurateur.example.com/Lumora/Lumora.html "
                                       "(il vaut « %1 »)")
                            .arg(page));
        }
        return page;
    }

    // The message never holds the value: these are the secrets.
    QByteArray DecodedBytes(const char* key, qsizetype size, const UnicodeString& what) const {
        const std::optional<QByteArray> bytes = DecodeBase64(Required(key));
        // Text that does not decode and bytes of the wrong length get the same message: for a size
        // of 32, valid base64 of 31 bytes is refused too.
        if (!bytes || bytes->size() != size) {
            throw Error(
                key,
                QStringLiteral("doit être le texte base64 %1 de %2 octets").arg(what).arg(size));
        }
        return *bytes;
    }

    int Integer(const char* key, int def) const {
        // The default takes the same road as a value from the file: 4 becomes "4" and is converted
        // back to 4.
        const UnicodeString text = Optional(key, QString::number(def));
        bool ok = false;
        // Overflow clears ok as bad syntax does, so 2147483648 is refused and not wrapped.
        const int value = text.toInt(&ok, 10);
        if (!ok) {
            throw Error(key,
                        QStringLiteral("doit être un nombre entier de -2147483648 à 2147483647 "
                                       "(il vaut « %1 »)")
                            .arg(text));
        }
        return value;
    }

  private:
    Exception Error(const char* key, const UnicodeString& problem) const {
        return Exception(QStringLiteral("Le réglage « %1 » du fichier de réglages « %2 » %3. "
                                        "Signalez-le à votre administrateur.")
                             .arg(QString::fromLatin1(key), FPath, problem));
    }

    UnicodeString FPath;
    TIniFile FIni;
};

// The order matters, since SettingsFilePath takes the first file that exists. An unset
// XDG_CONFIG_HOME is an empty string, which is not absolute, so it falls back to ~/.config just as
// a relative one does.
QStringList ConfigDirectories() {
    QStringList directories;
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    directories << (QDir::isAbsolutePath(home) ? home
                                               : QDir::homePath() + QStringLiteral("/.config"));
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) directories << dir;
    }
    return directories;
}

QStringList CandidatePaths() {
    QStringList paths;
    for (const QString& dir : ConfigDirectories()) paths << QDir(dir).filePath(kRelativePath);
    return paths;
}

Exception NoSettingsFile() {
    return Exception(
        QStringLiteral("Aucun fichier de réglages du module n'a été trouvé : définissez la "
                       "variable d'environnement %1 ou créez l'un de ces fichiers : « %2 ».")
            .arg(QString::fromLatin1(kPathVariable),
                 CandidatePaths().join(QStringLiteral(" », « "))));
}

// The optional stays empty until a load succeeds or settings are installed.
struct SettingsStore {
    std::mutex mutex;
    std::optional<ModuleSettings> settings;
};

// Built on the first call, which the language makes thread-safe, so there is no dependence on the
// order of static initialisation.
SettingsStore& Store() {
    static SettingsStore store;
    return store;
}

}  // namespace

ModuleSettings ModuleSettings::Load(const UnicodeString& path) {
    if (!QFileInfo::exists(path)) {
        throw Exception(
            QStringLiteral("Le fichier de réglages du module « %1 » est introuvable. Signalez-le "
                           "à votre administrateur.")
                .arg(path));
    }
    const SettingsReader reader(path);
    ModuleSettings settings;
    settings.ServiceHost = reader.ServiceHost();
    settings.ConfiguratorPage =
        reader.ConfiguratorPage(QStringLiteral("http://") + settings.ServiceHost +
                                QStringLiteral(":9030/Lumora/Lumora.html"));
    settings.ServiceLogin = reader.InCodePage(
        "ServiceLogin", reader.Optional("ServiceLogin", settings.ServiceLogin), kToken);
    settings.ServicePassword =
        reader.InCodePage("ServicePassword", reader.Required("ServicePassword"), kToken);
    settings.TokenKey =
        reader.DecodedBytes("TokenKey", kAes256KeySize, QStringLiteral("d'une clé"));
    settings.TokenIV = reader.DecodedBytes("TokenIV", kAesBlockSize,
                                           QStringLiteral("d'un vecteur d'initialisation"));
    settings.AuthClientId = reader.Integer("AuthClientId", settings.AuthClientId);
    settings.ApplicationCode = reader.InCodePage(
        "ApplicationCode", reader.Optional("ApplicationCode", settings.ApplicationCode), kAddress);
    return settings;
}

UnicodeString SettingsFilePath() {
    const QString named = qEnvironmentVariable(kPathVariable);
    if (!named.isEmpty()) return named;
    for (const QString& path : CandidatePaths()) {
        // isFile() passes over a directory of that name, so the search goes on to the next place.
        if (QFileInfo(path).isFile()) return path;
    }
    return QString();
}

const ModuleSettings& Settings() {
    SettingsStore& store = Store();
    const std::lock_guard<std::mutex> lock(store.mutex);
    if (!store.settings) {
        const UnicodeString path = SettingsFilePath();
        if (path.isEmpty()) throw NoSettingsFile();
        // When Load throws, nothing has been assigned and the store is still empty, which is what
        // lets a later call try again.
        store.settings = ModuleSettings::Load(path);
    }
    // The reference outlives the lock and stays valid, but a later InstallSettings changes the
    // object it refers to.
    return *store.settings;
}

void InstallSettings(const ModuleSettings& settings) {
    SettingsStore& store = Store();
    const std::lock_guard<std::mutex> lock(store.mutex);
    store.settings = settings;
}
