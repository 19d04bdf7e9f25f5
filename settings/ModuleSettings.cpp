#include "settings/ModuleSettings.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <optional>

#include "platform/Cipher.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

namespace {

const char kPathVariable[] = "CONFIGURATEUR_TOVIN_SETTINGS";
const QString kRelativePath = QStringLiteral("configurateur-tovin/settings.ini");
const QString kSection = QStringLiteral("Module");
const QString kToken = QStringLiteral("le jeton d'authentification");

class SettingsReader {
  public:
    // The file is the module's own, written on the desktop.
    explicit SettingsReader(const UnicodeString& path)
        : FPath(path), FIni(path, TIniEncoding::Utf8) {}

    UnicodeString Optional(const char* key, const UnicodeString& def) const {
        const UnicodeString value = FIni.ReadString(kSection, QString::fromLatin1(key), QString());
        return value.isEmpty() ? def : value;
    }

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

    // The message never holds the value: these are the secrets.
    QByteArray DecodedBytes(const char* key, qsizetype size, const UnicodeString& what) const {
        const std::optional<QByteArray> bytes = DecodeBase64(Required(key));
        if (!bytes || bytes->size() != size) {
            throw Error(
                key,
                QStringLiteral("doit être le texte base64 %1 de %2 octets").arg(what).arg(size));
        }
        return *bytes;
    }

    int Integer(const char* key, int def) const {
        const UnicodeString text = Optional(key, QString::number(def));
        bool ok = false;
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

struct SettingsStore {
    std::mutex mutex;
    std::optional<ModuleSettings> settings;
};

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
    settings.ServiceHost = reader.Required("ServiceHost");
    settings.ConfiguratorPage =
        reader.Optional("ConfiguratorPage", QStringLiteral("http://") + settings.ServiceHost +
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
    settings.ApplicationCode = reader.Optional("ApplicationCode", settings.ApplicationCode);
    return settings;
}

UnicodeString SettingsFilePath() {
    const QString named = qEnvironmentVariable(kPathVariable);
    if (!named.isEmpty()) return named;
    for (const QString& path : CandidatePaths()) {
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
        store.settings = ModuleSettings::Load(path);
    }
    return *store.settings;
}

void InstallSettings(const ModuleSettings& settings) {
    SettingsStore& store = Store();
    const std::lock_guard<std::mutex> lock(store.mutex);
    store.settings = settings;
}
