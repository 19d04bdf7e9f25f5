/*
 * Keeps strings in order and saves them as code-page text through a temporary file, so a failed
 * save leaves an existing target as it was.
 */
#include "platform/StringList.h"

#include <QSaveFile>

#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace {

[[noreturn]] void FailSave(const UnicodeString& fileName, const UnicodeString& reason) {
    throw Exception(
        QStringLiteral("Le fichier « %1 » n'a pas pu être enregistré : %2.").arg(fileName, reason));
}

}  // namespace

int TStringList::Add(const UnicodeString& text) {
    FItems.append(text);
    return int(FItems.size()) - 1;
}

void TStringList::SaveToFile(const UnicodeString& fileName) const {
    AnsiString bytes;
    // Every item gets the line ending, the last included; an empty list saves an empty file.
    for (const UnicodeString& item : FItems) bytes += ToAnsi(item) + "\r\n";
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) FailSave(fileName, file.errorString());
    if (file.write(bytes) != bytes.size()) FailSave(fileName, file.errorString());
    // Only the commit puts the new content under fileName.
    if (!file.commit()) FailSave(fileName, file.errorString());
}
