#pragma once
// Forms of the toolkit: components that own one another, the form window with its dialog frame,
// and the binding of event handlers to controls.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <vector>

// The object that sends an event to its handler.
using TObject = QObject;
using TButton = QPushButton;

// A text label that sizes itself to its text from its top-left corner, in the font it is drawn
// with: where a form's font is replaced by a wider one, the text still shows whole.
class TLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TLabel(QWidget* parent = nullptr) : QLabel(parent) {}

  protected:
    bool event(QEvent* event) override;

  private:
    void AutoSize();
};

// An owner frees the components it owns when it is freed, the latest first; a component freed
// earlier leaves its owner.
class TComponent {
  public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }

  protected:
    void DestroyComponents();

  private:
    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
};

// A top-level window. Its activation event fires when the form is first shown (whether or not
// the window manager makes it the active window) and when it becomes the active window again
// on a return from another window of the program. A return from another program does not
// count, nor does an activation while the activation handler runs, nor a return from a box that
// one of the form's own handlers showed, the display of its exception included: a failed click
// leaves the form's state as it was, and a message on activation does not come back each time
// it is dismissed.
class TForm : public QWidget, public TComponent {
    Q_OBJECT
  public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Closes the form. Closing the application's main form ends the message loop once the
    // running handler has returned; the call itself returns at once.
    void Close();

    // Runs one event handler: what it lets escape goes to the application's default handler
    // and the message loop goes on.
    void Dispatch(const std::function<void()>& handler);

    void SetOnActivate(std::function<void()> handler) { FOnActivate = std::move(handler); }

  protected:
    // A fixed-size dialog frame with the given client area: title and close box only.
    void SetDialogFrame(int clientWidth, int clientHeight);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Activated();
    void ApplicationStateChanged(Qt::ApplicationState state);

    std::function<void()> FOnActivate;
    bool FActive = false;  // as the activation event last told
    bool FActivatedSinceShown = false;
    bool FActivating = false;
    bool FDeactivatedInHandler = false;  // the window was left for a box of a handler
    int FHandlerDepth = 0;
    bool FLeftApplication = false;
};

// Binds handler to the button's click; the handler receives the button as its sender.
template <class Form>
void BindClick(QAbstractButton* button, Form* form, void (Form::*handler)(TObject*)) {
    QObject::connect(button, &QAbstractButton::clicked, form, [button, form, handler] {
        form->Dispatch([button, form, handler] { (form->*handler)(button); });
    });
}

// Binds handler to the form's activation event; the handler receives the form as its sender.
template <class Form>
void BindActivate(Form* form, void (Form::*handler)(TObject*)) {
    form->SetOnActivate([form, handler] { (form->*handler)(form); });
}
