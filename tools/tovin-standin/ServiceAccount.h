#pragma once
// What the stand-in services know of the module's settings: the service account, the client
// number and the token's key and IV, from the [Module] section of the settings file. Read by
// a reader of the stand-in's own, not the module's, so that a fault of the module's reading
// shows as a refused token instead of being shared.
#include <QByteArray>
#include <string>

struct ServiceAccount {
    QByteArray TokenKey;                 // 32 bytes
    QByteArray TokenIV;                  // 16 bytes
    std::string Login = "GWZUWNAO";      // as written in the file (UTF-8)
    QByteArray LoginBytes = "GWZUWNAO";  // in Windows-1252, as the token carries it
    QByteArray PasswordBytes;            // in Windows-1252
    int AuthClientId = 4;
};

// The file is UTF-8, as the administrator writes it (a UTF-8 byte-order mark allowed). Throws
// std::runtime_error naming the file and the setting that cannot serve.
ServiceAccount ReadServiceAccount(const std::string& path);
