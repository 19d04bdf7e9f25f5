// The floor of the start-up benchmark: a Qt program that shows an empty dialog of the module's
// size and, at its first activation, hands an address to the desktop, as the module does.
// Built a second time with TOVIN_BARE_WITH_TEXT, linked to the module's libraries and showing
// the module's texts, to tell what of the difference is theirs.
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

class TBareDialog : public QDialog {
  protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && !FOpened) {
            FOpened = true;
            QDesktopServices::openUrl(
                QUrl(QStringLiteral("http://127.0.0.1:9030/Lumora/Lumora.html?mode=lienCrm")));
        }
        return QDialog::event(event);
    }

  private:
    bool FOpened = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TBareDialog dialog;
    dialog.setFixedSize(297, 105);
#ifdef TOVIN_BARE_WITH_TEXT
    (new QLabel(QStringLiteral("Une fois votre chiffrage terminé veuillez : "), &dialog))
        ->move(16, 16);
    (new QPushButton(QStringLiteral("Récupérer le devis"), &dialog))->setGeometry(16, 56, 117, 33);
    (new QLabel(QStringLiteral("ou "), &dialog))->move(141, 61);
    (new QPushButton(QStringLiteral("Annuler"), &dialog))->setGeometry(160, 56, 117, 33);
#endif
    dialog.show();
    return app.exec();
}
