#pragma once
// The authentication token: the moment it was made and the service account, encrypted under
// the module's key and IV with AES-256-CBC and written as base64. The peers decrypt it, so
// every byte of its form is fixed.
#include <QDateTime>

#include "platform/runtime/Strings.h"
#include "settings/ModuleSettings.h"

// The 24 characters "yyyy-MM-ddThh:mm:ss.zzzZ" of a local wall-clock moment. The "Z" is part
// of the form the peers read, although the time is local.
UnicodeString TokenTimestamp(const QDateTime& moment);

// timestamp|login|password| in the module code page; nothing in the values is escaped.
AnsiString TokenPlaintext(const QDateTime& moment, const ModuleSettings& settings);

// A new token made at Now(); empty when the encryption fails.
UnicodeString BuildToken(const ModuleSettings& settings);
