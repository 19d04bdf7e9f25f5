#pragma once
// The application object: the owner of the forms, the message loop and the display of
// exceptions.
#include <QApplication>
#include <QEventLoop>
#include <memory>

#include "platform/runtime/Exception.h"
#include "platform/toolkit/Forms.h"

class TApplication : public TComponent {
  public:
    // The new object becomes the program's Application while it lives.
    TApplication();
    // Frees the forms, then the Qt application it started.
    ~TApplication() override;

    // Makes the object ready for forms and for the message loop.
    void Initialize();

    // The main form's own window carries the program's task-bar entry; a top-level Qt window
    // always does, so this is recorded only.
    bool MainFormOnTaskBar = false;

    // Builds a form owned by the application and stores it in reference before returning; the
    // first form created becomes the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        Initialize();
        Form* form = new Form(this);
        reference = form;
        if (FMainForm == nullptr) FMainForm = form;
    }

    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and runs the message loop until the main form has closed.
    void Run();

    // Shows the exception's message in a modal box, then returns.
    void ShowException(const Exception& exception);

    // Told by a form that it has closed.
    void FormClosed(TForm* form);

  private:
    std::unique_ptr<QApplication> FQtApplication;
    TForm* FMainForm = nullptr;
    QEventLoop* FLoop = nullptr;
    bool FTerminated = false;
};

// The program's application object; null outside RunProgram (and outside a test's own object).
extern TApplication* Application;

// Called inside a catch block: the message of the exception being handled, of any kind, for
// the user (a platform Exception's own; for any other, what happened and what to do).
UnicodeString MessageOfCurrentException();

// The default handler, called inside a catch block: shows the exception that is being handled
// (any kind) as the application does, then returns.
void HandleException();

// The program's start-up and shut-down around entry: keeps the command line, makes the
// application object, runs entry and frees the application object with its forms.
int RunProgram(int argc, char** argv, int (*entry)());
