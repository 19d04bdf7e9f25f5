#include "ConfigurateurTovin.h"

#include "app/UnitFicheTovin.h"
#include "platform/runtime/CodePage.h"
#include "platform/toolkit/Application.h"
#include "platform/toolkit/CommandLine.h"
#include "platform/toolkit/Dialogs.h"
#include "settings/ModuleSettings.h"

namespace {

const char* const kUsage = "Verifiez vos paramétres !\n1. Fichier temp.\n2. Fichier config Tovin.";

int ModuleMain() {
    try {
        if (ParamCount() != 2) {
            ShowMessage(QString::fromUtf8(kUsage));
            return 0;
        }
        // A module that is not set up stops here, before any window or proxy.
        Settings();
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(FicheTovinRecupDevis);
        FicheTovinRecupDevis->SetTempFile(PathToAnsi(ParamStr(1)));
        FicheTovinRecupDevis->SetConfigFile(PathToAnsi(ParamStr(2)));
        Application->Run();
    } catch (const Exception& exception) {
        Application->ShowException(exception);
    } catch (...) {
        try {
            // Never an empty box: the user is told what happened and what to do.
            throw Exception(MessageOfCurrentException());
        } catch (const Exception& exception) {
            Application->ShowException(exception);
        }
    }
    return 0;
}

}  // namespace

int RunModule(int argc, char** argv) {
    return RunProgram(argc, argv, &ModuleMain);
}
