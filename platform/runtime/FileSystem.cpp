#include "platform/runtime/FileSystem.h"

#include <QFileInfo>

bool FileExists(const UnicodeString& fileName, bool followLink) {
    if (fileName.isEmpty()) return false;
    const QFileInfo info(fileName);
    if (!followLink && info.isSymLink()) return true;
    // Judged by the target: a link to a folder or to nothing is no file.
    return info.exists() && !info.isDir();
}
