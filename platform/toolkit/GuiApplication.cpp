#include "platform/toolkit/GuiApplication.h"

#include "platform/toolkit/CommandLine.h"

namespace {

// Qt keeps references to the count and the vector for the application's whole life.
int gQtArgc = 1;
QByteArray gProgramName;
char* gQtArgv[] = {nullptr, nullptr};

}  // namespace

std::unique_ptr<QApplication> StartGuiApplication() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    gProgramName = ParamStr(0).toLocal8Bit();
    if (gProgramName.isEmpty()) gProgramName = "program";
    gQtArgc = 1;
    gQtArgv[0] = gProgramName.data();
    return std::make_unique<QApplication>(gQtArgc, gQtArgv);
}
