#include "platform/toolkit/Forms.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

#include "platform/toolkit/Application.h"

bool TLabel::event(QEvent* event) {
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange) AutoSize();
    return handled;
}

void TLabel::AutoSize() {
    const QFontMetrics metrics = fontMetrics();
    resize(metrics.horizontalAdvance(text()), metrics.height());
}

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
    if (FOwner != nullptr) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (FOwner != nullptr) {
        auto& siblings = FOwner->FComponents;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) delete FComponents.back();
}

namespace {

// A form is a window to assistive technologies, and a dialog when it has the dialog frame, named
// by its caption; Qt's own factory sees a plain widget in it.
class TFormAccessible : public QAccessibleWidget {
  public:
    explicit TFormAccessible(QWidget* form) : QAccessibleWidget(form) {}
    QAccessible::Role role() const override {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

QAccessibleInterface* FormAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(TForm::staticMetaObject.className()) || object == nullptr ||
        !object->isWidgetType())
        return nullptr;
    return new TFormAccessible(static_cast<QWidget*>(object));
}

}  // namespace

TForm::TForm(TComponent* owner) : QWidget(nullptr), TComponent(owner) {
    // Qt may drop the factories with an application object; installing again is a no-op.
    QAccessible::installFactory(FormAccessibleFactory);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &TForm::ApplicationStateChanged);
}

TForm::~TForm() = default;

void TForm::Close() {
    close();
}

void TForm::Dispatch(const std::function<void()>& handler) {
    ++FHandlerDepth;
    try {
        handler();
    } catch (...) {
        HandleException();
    }
    --FHandlerDepth;
}

void TForm::SetDialogFrame(int clientWidth, int clientHeight) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(clientWidth, clientHeight);
}

bool TForm::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            FActive = false;
            FActivatedSinceShown = false;
            // The first showing starts the activation even where the window manager keeps the
            // focus elsewhere (or there is none); when the window does become active, that is
            // the same activation, not a second one.
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && !FActivatedSinceShown) Activated();
            });
            break;
        case QEvent::Hide:
            FActive = false;
            break;
        case QEvent::WindowActivate:
            Activated();
            break;
        case QEvent::WindowDeactivate:
            if (!FActive) break;
            FActive = false;
            FDeactivatedInHandler = FHandlerDepth > 0;
            FLeftApplication = QGuiApplication::applicationState() != Qt::ApplicationActive;
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void TForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (Application != nullptr) Application->FormClosed(this);
}

void TForm::Activated() {
    if (FActive) return;
    FActive = true;
    const bool returned = FActivatedSinceShown;
    const bool counts = !returned || !(FLeftApplication || FDeactivatedInHandler);
    FActivatedSinceShown = true;
    FLeftApplication = false;
    FDeactivatedInHandler = false;
    if (FActivating || !counts || !isVisible() || !FOnActivate) return;
    FActivating = true;
    Dispatch(FOnActivate);
    FActivating = false;
}

void TForm::ApplicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) FLeftApplication = true;
}
