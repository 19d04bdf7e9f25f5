#pragma once
// The module settings: section [Module] of the settings file, read once per run. The file is
// UTF-8 (a byte-order mark allowed; UTF-16 with one also read), as written on the desktop.
// A setting whose value is absent or empty takes its default; one without a default must be
// present. The password, the key and the IV are never put into a message.
#include "platform/runtime/Strings.h"

struct ModuleSettings {
    UnicodeString ServiceHost;       // required: a host name or IP address alone
    UnicodeString ConfiguratorPage;  // default "http://" + ServiceHost + ":9030/Lumora/Lumora.html"
    UnicodeString ServiceLogin = QStringLiteral("GWZUWNAO");
    UnicodeString ServicePassword;  // required; never shown
    QByteArray TokenKey;            // required: base64 of 32 bytes, held decoded; never shown
    QByteArray TokenIV;             // required: base64 of 16 bytes, held decoded; never shown
    int AuthClientId = 4;           // a 32-bit integer in decimal
    UnicodeString ApplicationCode = QStringLiteral("WENQ");

    // Raises Exception with one French message naming the setting and the file: a missing
    // file, a missing required setting, a ServiceHost that is not a host name or IP address
    // alone (an IPv6 address in brackets), a ConfiguratorPage that is not an absolute http or
    // https address without query or fragment, a login, password, page or application code
    // with a character that Windows-1252 lacks, a key or IV that is not strict base64 of 32 or
    // 16 bytes, a client number that is not a 32-bit integer; and the reader's own exceptions
    // (a file that is not valid UTF-8).
    static ModuleSettings Load(const UnicodeString& path);
};

// $CONFIGURATEUR_TOVIN_SETTINGS when set, as it stands (a missing file there is reported, not
// passed over); else the first configurateur-tovin/settings.ini along $XDG_CONFIG_HOME
// (default ~/.config) then $XDG_CONFIG_DIRS (default /etc/xdg), relative entries ignored;
// empty when none exists.
UnicodeString SettingsFilePath();

// The settings of this run: those installed, else loaded once from SettingsFilePath().
// Raises Exception when they cannot be loaded (no file found: the message names the places
// searched); the next call tries again.
const ModuleSettings& Settings();
void InstallSettings(const ModuleSettings& settings);
