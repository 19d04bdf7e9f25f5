#include "platform/toolkit/CommandLine.h"

namespace {

int gArgc = 0;
char** gArgv = nullptr;

}  // namespace

void SetCommandLine(int argc, char** argv) {
    gArgc = argc;
    gArgv = argv;
}

int ParamCount() {
    return gArgc > 0 ? gArgc - 1 : 0;
}

UnicodeString ParamStr(int index) {
    if (index < 0 || index >= gArgc || gArgv == nullptr || gArgv[index] == nullptr) return {};
    // File names on this system are bytes in the locale's encoding (UTF-8 as a rule).
    return QString::fromLocal8Bit(gArgv[index]);
}
