#include "platform/runtime/StringList.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Exception.h"

namespace {

constexpr qsizetype kPieceLength = 1024 * 1024;

// What stopped the save, as the user reads it, and what the user can do about it.
struct Reason {
    const char* what;
    const char* remedy;
};

const char kAskTheAdministrator[] = "Signalez-le à votre administrateur, puis réessayez.";
const char kAskForTheRight[] =
    "Demandez à votre administrateur le droit d'y écrire, puis réessayez.";
const char kFreeSomeSpace[] = "Libérez de la place sur le disque, puis réessayez.";

// error is the system's error number where the save stopped, 0 when it had none to give.
Reason ReasonOf(const UnicodeString& fileName, int error) {
    const QFileInfo target(fileName);
    // A folder at the path is refused before any system call, so with no error number.
    if (target.isDir())
        return {"ce chemin est celui d'un dossier et non d'un fichier", kAskTheAdministrator};
    switch (error) {
        case ENOENT:
            return {
                "le dossier qui doit le contenir n'existe pas",
                "Vérifiez que ce dossier existe ou demandez à votre administrateur de le créer, "
                "puis réessayez."};
        case ENOTDIR:
            return {"une partie de son chemin est un fichier et non un dossier",
                    kAskTheAdministrator};
        case EACCES:
        case EPERM:
            return target.exists()
                       ? Reason{"vous n'avez pas le droit de modifier ce fichier", kAskForTheRight}
                       : Reason{"vous n'avez pas le droit d'écrire dans son dossier",
                                kAskForTheRight};
        case EROFS:
            return {"le disque qui le contient est en lecture seule", kAskTheAdministrator};
        case ENOSPC:
            return {"il n'y a plus de place sur le disque", kFreeSomeSpace};
        case EDQUOT:
            return {"votre quota d'espace disque est atteint", kFreeSomeSpace};
        case EFBIG:
            return {"il dépasserait la taille de fichier permise", kAskTheAdministrator};
        default:
            return {"le système n'a pas pu l'écrire",
                    "Réessayez ; si l'erreur revient, signalez-la à votre administrateur."};
    }
}

// The system's own words, for whoever diagnoses the failure; a library's text only when it
// does not repeat the path, which the message already names.
UnicodeString Detail(const UnicodeString& fileName, int error, const UnicodeString& libraryText) {
    if (error != 0) return QString::fromLocal8Bit(std::strerror(error));
    if (libraryText.contains(fileName)) return {};
    return libraryText;
}

[[noreturn]] void FailSave(const QFileDevice& file, int error) {
    const UnicodeString fileName = file.fileName();
    const Reason reason = ReasonOf(fileName, error);
    const UnicodeString detail = Detail(
        fileName, error, file.error() != QFileDevice::NoError ? file.errorString() : QString());
    throw Exception(QStringLiteral("Le fichier « %1 » n'a pas pu être enregistré : %2%3. %4")
                        .arg(fileName, QString::fromUtf8(reason.what),
                             detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail),
                             QString::fromUtf8(reason.remedy)));
}

// Only when no file can be added beside the old one, and the old one is there to be rewritten.
bool FolderRefusesNewFiles(const UnicodeString& fileName, int error) {
    return (error == EACCES || error == EPERM) && QFileInfo(fileName).isFile();
}

void Write(QFileDevice& file, const AnsiString& bytes) {
    errno = 0;
    // A write cut short is no failure to the file object, which would keep the cut text.
    if (file.write(bytes) != bytes.size()) FailSave(file, errno);
}

void WriteItems(QFileDevice& file, const QStringList& items) {
    for (const UnicodeString& item : items) {
        // By pieces: a quote document of a hundred megabytes is not held a second time, in
        // the code page, beside its text.
        for (qsizetype at = 0; at < item.size();) {
            qsizetype length = qMin(kPieceLength, item.size() - at);
            // A surrogate pair stays whole: it is one character, and one "?".
            if (at + length < item.size() && item.at(at + length - 1).isHighSurrogate()) --length;
            Write(file, ToAnsi(QStringView(item).sliced(at, length)));
            at += length;
        }
        Write(file, AnsiString("\r\n"));
    }
}

// Synced here rather than by the file object, which does not say when the disk failed.
void SyncToDisk(QFileDevice& file) {
    int result;
    do result = fdatasync(file.handle());
    while (result != 0 && errno == EINTR);
    // A device named as the path has nothing to sync.
    if (result != 0 && errno != EINVAL && errno != EROFS) FailSave(file, errno);
}

}  // namespace

int TStringList::Add(const UnicodeString& text) {
    FItems.append(text);
    return int(FItems.size()) - 1;
}

void TStringList::SaveToFile(const UnicodeString& fileName) const {
    QSaveFile replacement(fileName);
    errno = 0;
    if (replacement.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        WriteItems(replacement, FItems);
        SyncToDisk(replacement);
        errno = 0;
        if (!replacement.commit()) FailSave(replacement, errno);
        return;
    }
    const int refused = errno;
    if (!FolderRefusesNewFiles(fileName, refused)) FailSave(replacement, refused);
    // The one way left to replace the file, as a failed write will leave it.
    QFile inPlace(fileName);
    errno = 0;
    if (!inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        FailSave(inPlace, errno);
    WriteItems(inPlace, FItems);
    SyncToDisk(inPlace);
    errno = 0;
    inPlace.close();
    if (inPlace.error() != QFileDevice::NoError) FailSave(inPlace, errno);
}
