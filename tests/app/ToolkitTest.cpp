// The toolkit under the dialog: when a form's activation event fires, what happens to an
// exception that a handler lets escape, and how closing the main form ends the loop.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <new>
#include <stdexcept>

#include "platform/toolkit/Application.h"
#include "platform/toolkit/Dialogs.h"
#include "tests/support/DialogHarness.h"

namespace {

// A form with one button whose handler the test chooses, and a count of activations.
class ProbeForm : public TForm {
  public:
    explicit ProbeForm(TComponent* owner) : TForm(owner), Button(new TButton(this)) {
        BindActivate(this, &ProbeForm::FormActivate);
        BindClick(Button, this, &ProbeForm::ButtonClick);
    }
    void FormActivate(TObject* sender) {
        ++Activations;
        EXPECT_EQ(sender, this);
        if (OnActivation) OnActivation();
    }
    void ButtonClick(TObject* sender) {
        ++Clicks;
        EXPECT_EQ(sender, Button);
        if (OnClick) OnClick();
    }

    TButton* Button;
    int Activations = 0;
    int Clicks = 0;
    std::function<void()> OnActivation;
    std::function<void()> OnClick;
};

class ToolkitTest : public ::testing::Test {
  protected:
    ProbeForm* ShowForm() {
        application.CreateForm(form);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }

    TApplication application;
    MessageBoxRecorder boxes;
    ProbeForm* form = nullptr;
};

TEST_F(ToolkitTest, FirstShowingActivatesOnce) {
    ShowForm();
    Settle();
    EXPECT_EQ(form->Activations, 1);
}

// A click that failed leaves the form as it was: its boxes, the display of its exception
// included, do not run the activation again when they are dismissed.
TEST_F(ToolkitTest, ReturnFromABoxOfAClickHandlerIsNoActivation) {
    ShowForm();
    form->OnClick = [] { ShowMessage(QStringLiteral("Un message")); };
    form->Button->click();
    form->OnClick = [] { throw Exception(QStringLiteral("Le service ne répond pas.")); };
    form->Button->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->isActiveWindow(); }));
    Settle();
    EXPECT_EQ(form->Activations, 1);
    EXPECT_EQ(boxes.Texts, QStringList({"Un message", "Le service ne répond pas."}));
}

// Otherwise a message shown on activation would come back each time it is dismissed.
TEST_F(ToolkitTest, BoxOfTheActivationHandlerDoesNotActivateAgain) {
    int shown = 0;
    application.CreateForm(form);
    form->OnActivation = [&] {
        if (++shown == 1) ShowMessage(QStringLiteral("Une fois"));
    };
    form->show();
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return !boxes.Texts.isEmpty() && form->isActiveWindow(); }));
    Settle();
    EXPECT_EQ(form->Activations, 1);
    EXPECT_EQ(boxes.Texts, QStringList({"Une fois"}));
}

TEST_F(ToolkitTest, ExceptionOfTheActivationHandlerIsShownOnce) {
    application.CreateForm(form);
    form->OnActivation = [] { throw Exception(QStringLiteral("Lecture impossible")); };
    form->show();
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return !boxes.Texts.isEmpty() && form->isActiveWindow(); }));
    Settle();
    EXPECT_EQ(form->Activations, 1);
    EXPECT_EQ(boxes.Texts, QStringList({"Lecture impossible"}));
}

TEST_F(ToolkitTest, ReturnFromAnotherProgramIsNoActivation) {
    ShowForm();
    Settle();
    // What the desktop tells the program when the user goes to the browser and comes back.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(form, &deactivate);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form, &activate);
    EXPECT_EQ(form->Activations, 1);

    // Between windows of the program, the same events are an activation.
    QCoreApplication::sendEvent(form, &deactivate);
    QCoreApplication::sendEvent(form, &activate);
    EXPECT_EQ(form->Activations, 2);
}

TEST_F(ToolkitTest, EscapedExceptionIsShownAndTheFormStaysUsable) {
    ShowForm();
    form->OnClick = [] { throw Exception(QStringLiteral("Le service ne répond pas.")); };
    form->Button->click();
    EXPECT_EQ(boxes.Texts, QStringList({"Le service ne répond pas."}));
    EXPECT_TRUE(form->isVisible());

    form->OnClick = [] { throw std::runtime_error("bad"); };
    form->Button->click();
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_TRUE(boxes.Texts[1].startsWith(QStringLiteral("Erreur inattendue")));
    EXPECT_EQ(form->Clicks, 2);
    EXPECT_TRUE(form->isVisible());
}

// What is not the platform's own exception still tells what happened and what to do, its
// English text in parentheses only.
TEST_F(ToolkitTest, OtherExceptionsAreSaidInFrench) {
    ShowForm();
    const QString retry =
        QStringLiteral("Réessayez ; si l'erreur revient, signalez-la à votre administrateur.");
    const struct {
        std::function<void()> fail;
        QString message;
    } cases[] = {
        {[] { throw std::runtime_error("bad thing"); },
         QStringLiteral("Erreur inattendue : le module n'a pas pu aller au bout de cette action "
                        "(bad thing). ") +
             retry},
        {[] { throw 42; },
         QStringLiteral("Erreur inattendue : le module n'a pas pu aller au bout de cette "
                        "action. ") +
             retry},
        {[] { throw std::bad_alloc(); },
         QStringLiteral("Erreur inattendue : la mémoire de l'ordinateur a manqué. Fermez les "
                        "programmes dont vous n'avez pas besoin, puis réessayez.")},
    };
    for (const auto& c : cases) {
        boxes.Texts.clear();
        form->OnClick = c.fail;
        form->Button->click();
        EXPECT_EQ(boxes.Texts, QStringList({c.message}));
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(ToolkitTest, MessageTextIsNeverReadAsMarkup) {
    ShowForm();
    ShowMessage(QStringLiteral("<b>Token</b> & <Token>"));
    EXPECT_EQ(boxes.Texts, QStringList({"<b>Token</b> & <Token>"}));
}

// The loop ends once the handler that closed the main form has returned, and the exception of
// a handler does not end it.
TEST_F(ToolkitTest, ClosingTheMainFormEndsRunAfterTheHandler) {
    application.CreateForm(form);
    QStringList steps;
    form->OnClick = [&] {
        if (form->Clicks == 1) throw Exception(QStringLiteral("Premier essai manqué"));
        form->Close();
        steps << "after Close";
    };
    QTimer::singleShot(0, form, [&] {
        form->Button->click();
        steps << "loop goes on";
        form->Button->click();
    });
    application.Run();
    steps << "Run returned";
    EXPECT_EQ(steps, QStringList({"loop goes on", "after Close", "Run returned"}));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(boxes.Texts, QStringList({"Premier essai manqué"}));
}

TEST_F(ToolkitTest, FirstFormIsTheMainFormAndTheApplicationOwnsIt) {
    ProbeForm* second = nullptr;
    bool secondFreed = false;
    {
        TApplication owner;  // not the program's Application: this test's own owner
        ProbeForm* first = nullptr;
        owner.CreateForm(first);
        owner.CreateForm(second);
        EXPECT_EQ(owner.MainForm(), first);
        QObject::connect(second, &QObject::destroyed, [&] { secondFreed = true; });
    }
    EXPECT_TRUE(secondFreed);
}

// A form without the dialog frame is a window, named by its caption, to assistive technologies.
TEST_F(ToolkitTest, PlainFormIsAWindowToAssistiveTechnologies) {
    ProbeForm plain(nullptr);
    plain.setWindowTitle(QStringLiteral("Fenêtre"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Fenêtre"));
}

}  // namespace
