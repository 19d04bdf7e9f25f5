// Any bytes as an ini file, under either encoding rule: TIniFile either gives a value, the
// default, or raises its Exception with a message; a value never spans a line and is well-formed
// UTF-16.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"

namespace {

const QString& FilePath() {
    // Built once per process, so every input reuses one file; the directory is removed at normal
    // exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tovin-ini-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("config.ini"));
    return path;
}

void Write(const uint8_t* data, size_t size) {
    QFile file(FilePath());
    // A failed open or a short write aborts, since the reader would otherwise be tested on other
    // bytes than the input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) std::abort();
}

void CheckRead(const TIniFile& ini, const char* section, const char* key) {
    const UnicodeString def = QStringLiteral("\n<absent>\n");
    try {
        const UnicodeString value =
            ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), def);
        if (value == def) return;
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
            value.contains(QChar(u'\0')) || !value.isValidUtf16())
            std::abort();
    } catch (const Exception& e) {
        if (e.Message().isEmpty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Write(data, size);
    for (const TIniEncoding encoding : {TIniEncoding::Ansi, TIniEncoding::Utf8}) {
        const TIniFile ini(FilePath(), encoding);
        CheckRead(ini, "General", "Version");
        CheckRead(ini, "Devis", "ProjectUID");
        CheckRead(ini, "Module", "ServicePassword");
    }
    return 0;
}
