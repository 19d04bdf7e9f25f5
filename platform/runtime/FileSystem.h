#pragma once
// Questions about the file system.
#include "platform/runtime/Strings.h"

// True when a file, not a folder, exists at fileName. With followLink a symbolic link is judged
// by its target (a link to nothing is no file); without, the link itself counts.
bool FileExists(const UnicodeString& fileName, bool followLink = true);
