#include "platform/toolkit/Dialogs.h"

#include <QMessageBox>
#include <QPointer>

#include "platform/toolkit/Application.h"
#include "platform/toolkit/GuiApplication.h"

namespace {

// The window a box belongs to: the active one, else the main form (which the window manager may
// not have activated yet).
QWidget* OwnerWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
    return main != nullptr && main->isVisible() ? main : nullptr;
}

void ShowBox(QMessageBox::Icon icon, const UnicodeString& text) {
    const std::unique_ptr<QApplication> temporary = StartGuiApplication();
    const QPointer<QWidget> previous = OwnerWindow();
    QMessageBox box(icon, QString(), text, QMessageBox::Ok, previous);
    // Messages carry outside text (service faults, paths): never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    // The window the box came from gets the focus back, whatever the window manager does.
    if (previous && previous->isVisible()) previous->activateWindow();
}

}  // namespace

void ShowMessage(const UnicodeString& text) {
    ShowBox(QMessageBox::NoIcon, text);
}

void ShowErrorMessage(const UnicodeString& text) {
    ShowBox(QMessageBox::Critical, text);
}
