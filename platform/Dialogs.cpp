#include "platform/Dialogs.h"

#include <QMessageBox>
#include <QPointer>

#include "platform/GuiApplication.h"

namespace {

void ShowBox(QMessageBox::Icon icon, const UnicodeString& text) {
    const std::unique_ptr<QApplication> temporary = StartGuiApplication();
    const QPointer<QWidget> previous = QApplication::activeWindow();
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
