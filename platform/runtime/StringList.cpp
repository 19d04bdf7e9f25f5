#include "platform/runtime/StringList.h"

#include <QSaveFile>
#include <algorithm>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Exception.h"

namespace {

constexpr qsizetype kPieceLength = 1024 * 1024;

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
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) FailSave(fileName, file.errorString());
    const auto write = [&](const AnsiString& bytes) {
        const qint64 written = file.write(bytes);
        if (written < 0) FailSave(fileName, file.errorString());
        // A short write is no failure to the file object, which would commit the cut text.
        if (written != bytes.size())
            FailSave(fileName, QStringLiteral("l'écriture s'est arrêtée avant la fin (disque "
                                              "plein ou taille de fichier limitée)"));
    };
    for (const UnicodeString& item : FItems) {
        // By pieces: a quote document of a hundred megabytes is not held a second time, in
        // the code page, beside its text.
        for (qsizetype at = 0; at < item.size();) {
            qsizetype length = qMin(kPieceLength, item.size() - at);
            // A surrogate pair stays whole: it is one character, and one "?".
            if (at + length < item.size() && item.at(at + length - 1).isHighSurrogate()) --length;
            write(ToAnsi(QStringView(item).sliced(at, length)));
            at += length;
        }
        write(AnsiString("\r\n"));
    }
    if (!file.commit()) FailSave(fileName, file.errorString());
}
