#pragma once
// The module settings: section [Module] of the settings file, read once per run.
#include "platform/Strings.h"

struct ModuleSettings {
    UnicodeString ServiceHost;       // required
    UnicodeString ConfiguratorPage;  // default "http://" + ServiceHost + ":9030/Lumora/Lumora.html"
    UnicodeString ServiceLogin = QStringLiteral("GWZUWNAO");
    UnicodeString ServicePassword;  // required; never shown
    QByteArray TokenKey;            // required: base64 of 32 bytes, held decoded; never shown
    QByteArray TokenIV;             // required: base64 of 16 bytes, held decoded; never shown
    int AuthClientId = 4;
    UnicodeString ApplicationCode = QStringLiteral("WENQ");

    // Raises Exception with one French message naming the setting and the file.
    static ModuleSettings Load(const UnicodeString& path);
};

// $CONFIGURATEUR_TOVIN_SETTINGS, else the first configurateur-tovin/settings.ini along the XDG
// config directories; empty when none exists.
UnicodeString SettingsFilePath();

// The settings of this run: those installed, else loaded once from SettingsFilePath().
const ModuleSettings& Settings();
void InstallSettings(const ModuleSettings& settings);
