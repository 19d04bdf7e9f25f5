#include "platform/toolkit/Application.h"

#include <new>

#include "platform/toolkit/CommandLine.h"
#include "platform/toolkit/Dialogs.h"
#include "platform/toolkit/GuiApplication.h"

TApplication* Application = nullptr;

TApplication::TApplication() : TComponent(nullptr) {
    if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
    DestroyComponents();
    FMainForm = nullptr;
    FQtApplication.reset();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    if (QCoreApplication::instance() == nullptr) FQtApplication = StartGuiApplication();
    // The loop ends with the main form, not with the last window: a message box shown after
    // the main form has closed must not end a loop that is still to run.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::Run() {
    if (FMainForm == nullptr || FTerminated) return;
    FMainForm->show();
    FMainForm->activateWindow();
    if (FTerminated) return;
    QEventLoop loop;
    FLoop = &loop;
    loop.exec();
    FLoop = nullptr;
}

void TApplication::ShowException(const Exception& exception) {
    ShowErrorMessage(exception.Message());
}

void TApplication::FormClosed(TForm* form) {
    if (form != FMainForm) return;
    FTerminated = true;
    if (FLoop != nullptr) FLoop->quit();
}

UnicodeString MessageOfCurrentException() {
    try {
        throw;
    } catch (const Exception& exception) {
        return exception.Message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral(
            "Erreur inattendue : la mémoire de l'ordinateur a manqué. Fermez les programmes "
            "dont vous n'avez pas besoin, puis réessayez.");
    } catch (const std::exception& exception) {
        return QStringLiteral(
                   "Erreur inattendue : le module n'a pas pu aller au bout de cette action "
                   "(%1). Réessayez ; si l'erreur revient, signalez-la à votre administrateur.")
            .arg(QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        return QStringLiteral(
            "Erreur inattendue : le module n'a pas pu aller au bout de cette action. Réessayez ; "
            "si l'erreur revient, signalez-la à votre administrateur.");
    }
}

void HandleException() {
    try {
        ShowErrorMessage(MessageOfCurrentException());
    } catch (...) {
        // Nothing may leave the handler into the toolkit's loop, not even a failed display.
    }
}

int RunProgram(int argc, char** argv, int (*entry)()) {
    SetCommandLine(argc, argv);
    TApplication application;
    return entry();
}
