// The quote dialog as a window: its form, its construction and destruction, and the ways its
// run ends.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/UnitFicheTovin.h"
#include "platform/runtime/CodePage.h"
#include "platform/toolkit/Application.h"
#include "tests/support/DialogFields.h"
#include "tests/support/DialogHarness.h"
#include "tests/support/StandinService.h"

namespace {

class QuoteDialogTest : public ::testing::Test {
  protected:
    void Install(const std::string& host) { InstallSettings(TestSettings(host)); }

    // A usable configuration file and a path for the exchange file, both in a folder of the
    // test's own.
    void PrepareFiles() {
        // A fatal assertion in a helper returns from the helper only; the calling test carries on
        // with empty paths and reports further failures.
        ASSERT_TRUE(folder.isValid());
        configFile = folder.filePath(QStringLiteral("tovin.ini"));
        exchangeFile = folder.filePath(QStringLiteral("devis.txt"));
        WriteFile(configFile, "[General]\r\nVersion=1\r\n[Devis]\r\nProjectUID=PRJ-1\r\n");
    }

    // Needs Install and PrepareFiles to have run: the constructor takes the settings, and the
    // paths are copied from the fixture here. The dialog belongs to application, so a test must
    // not delete the returned pointer.
    TFicheTovinRecupDevis* CreateDialog() {
        application.CreateForm(FicheTovinRecupDevis);
        FicheTovinRecupDevis->SetTempFile(PathToAnsi(exchangeFile));
        FicheTovinRecupDevis->SetConfigFile(PathToAnsi(configFile));
        return FicheTovinRecupDevis;
    }

    // Declared first and therefore destroyed last: the dialog it owns outlives the recorders and
    // the folder, so its destructor must not rely on them.
    TApplication application;
    MessageBoxRecorder boxes;
    BrowserRecorder browser;
    QTemporaryDir folder;
    QString configFile;
    QString exchangeFile;
};

TEST_F(QuoteDialogTest, FormIsTheDescribedFixedDialog) {
    Install("127.0.0.150");
    TFicheTovinRecupDevis dialog(nullptr);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configurateur Tovin"));
    EXPECT_EQ(dialog.size(), QSize(297, 105));
    EXPECT_EQ(dialog.minimumSize(), QSize(297, 105));
    EXPECT_EQ(dialog.maximumSize(), QSize(297, 105));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(dialog.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(dialog.font().pointSize(), 8);
    EXPECT_FALSE(dialog.font().bold());
    EXPECT_EQ(dialog.ui.Label1->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(dialog.ui.Label1->font().pointSize(), 8);
    EXPECT_TRUE(dialog.ui.Label1->font().bold());
    for (QWidget* control : {static_cast<QWidget*>(dialog.ui.Label2),
                             static_cast<QWidget*>(dialog.ui.btnDevisRecuperer),
                             static_cast<QWidget*>(dialog.ui.btnAnnulerRecuperation)})
        EXPECT_EQ(control->font(), dialog.font()) << control->objectName().toStdString();

    struct Control {
        QWidget* widget;
        QRect geometry;
        QString caption;
    };
    const Control controls[] = {
        {dialog.ui.Label1,
         {16, 16, 239, 13},
         QStringLiteral("Une fois votre chiffrage terminé veuillez : ")},
        {dialog.ui.Label2, {141, 61, 15, 13}, QStringLiteral("ou ")},
        {dialog.ui.btnDevisRecuperer, {16, 51, 113, 33}, QStringLiteral("Récupérer le devis")},
        {dialog.ui.btnAnnulerRecuperation, {168, 53, 113, 30}, QStringLiteral("Annuler")},
    };
    dialog.ensurePolished();
    for (const Control& control : controls) {
        SCOPED_TRACE(control.caption.toStdString());
        EXPECT_EQ(control.widget->property("text").toString(), control.caption);
        EXPECT_EQ(control.widget->parentWidget(), &dialog);
        if (qobject_cast<TLabel*>(control.widget) == nullptr) {
            EXPECT_EQ(control.widget->geometry(), control.geometry);
            continue;
        }
        // A label is as wide as its text in the font at hand: 239 and 15 in the form's own
        // fonts, more in a wider stand-in, and its text is never cut.
        EXPECT_EQ(control.widget->pos(), control.geometry.topLeft());
        const QFontMetrics metrics = control.widget->fontMetrics();
        EXPECT_EQ(control.widget->width(), metrics.horizontalAdvance(control.caption));
        EXPECT_EQ(control.widget->height(), metrics.height());
    }
    EXPECT_LE(dialog.ui.Label1->geometry().right(), 297);
    EXPECT_LT(dialog.ui.Label2->geometry().right(), dialog.ui.btnAnnulerRecuperation->x());

    // Tab order: the two buttons, the labels never take the focus.
    EXPECT_EQ(dialog.ui.btnDevisRecuperer->nextInFocusChain(), dialog.ui.btnAnnulerRecuperation);
    EXPECT_EQ(dialog.ui.Label1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dialog.ui.Label2->focusPolicy(), Qt::NoFocus);
    // Neither is the default button; each takes Return and Enter while it has the focus.
    for (TButton* button : {dialog.ui.btnDevisRecuperer, dialog.ui.btnAnnulerRecuperation}) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_TRUE(button->autoDefault());
    }
}

// What a screen reader announces: a dialog, by its caption, holding the two buttons.
TEST_F(QuoteDialogTest, AssistiveTechnologiesSeeADialogNamedByItsCaption) {
    Install("127.0.0.158");
    TFicheTovinRecupDevis dialog(nullptr);
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->role(), QAccessible::Dialog);
    EXPECT_EQ(form->text(QAccessible::Name), QStringLiteral("Configurateur Tovin"));
    QStringList buttons;
    for (int i = 0; i < form->childCount(); ++i) {
        const QAccessibleInterface* child = form->child(i);
        if (child->role() == QAccessible::Button) buttons << child->text(QAccessible::Name);
    }
    EXPECT_EQ(buttons, QStringList({"Récupérer le devis", "Annuler"}));
}

// As on the original toolkit, the focused button takes Return, Enter and Space; Escape presses
// neither, as neither is a cancel button.
TEST_F(QuoteDialogTest, KeysPressTheFocusedButtonAndEscapeNeither) {
    Install("127.0.0.151");
    PrepareFiles();
    struct Case {
        bool cancel;  // the key goes to "Annuler", else to "Récupérer le devis"
        Qt::Key key;
        bool presses;
    };
    const Case cases[] = {
        {false, Qt::Key_Return, true},  {false, Qt::Key_Enter, true},  {false, Qt::Key_Space, true},
        {false, Qt::Key_Escape, false}, {true, Qt::Key_Return, true},  {true, Qt::Key_Enter, true},
        {true, Qt::Key_Space, true},    {true, Qt::Key_Escape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.cancel ? "Annuler " : "Récupérer ") << c.key);
        TApplication run;
        TFicheTovinRecupDevis* dialog = nullptr;
        run.CreateForm(dialog);
        dialog->SetTempFile(PathToAnsi(exchangeFile));
        dialog->SetConfigFile(PathToAnsi(configFile));
        QSignalSpy fetchClicks(dialog->ui.btnDevisRecuperer, &QAbstractButton::clicked);
        QSignalSpy cancelClicks(dialog->ui.btnAnnulerRecuperation, &QAbstractButton::clicked);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // A button looks like the default one only while it has the focus.
        const auto onlyFocusedLooksDefault = [dialog] {
            for (TButton* button :
                 {dialog->ui.btnDevisRecuperer, dialog->ui.btnAnnulerRecuperation})
                EXPECT_TRUE(!button->isDefault() || button->hasFocus())
                    << button->objectName().toStdString();
        };
        onlyFocusedLooksDefault();
        TButton* focused =
            c.cancel ? dialog->ui.btnAnnulerRecuperation : dialog->ui.btnDevisRecuperer;
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focused);
        onlyFocusedLooksDefault();
        // To the widget with the keyboard focus, as a key pressed by the user goes.
        QTest::keyClick(static_cast<QWidget*>(nullptr), c.key);
        Settle();
        EXPECT_EQ((c.cancel ? cancelClicks : fetchClicks).count(), c.presses ? 1 : 0);
        EXPECT_EQ((c.cancel ? fetchClicks : cancelClicks).count(), 0);
        if (!c.presses) {
            EXPECT_TRUE(dialog->isVisible());
        }
    }
}

TEST_F(QuoteDialogTest, ConstructionContactsNoService) {
    StandinService auth("127.0.0.152", 9080);
    StandinService vorlanex("127.0.0.152", 9082);
    // The first host has listening services that would count a request. The other two are a
    // reserved documentation address and a name that cannot resolve: construction must succeed
    // with them too, and without a message box.
    for (const std::string host : {"127.0.0.152", "192.0.2.1", "hote-inconnu.invalid"}) {
        Install(host);
        {
            TFicheTovinRecupDevis dialog(nullptr);
            EXPECT_EQ(TFicheTovinRecupDevisFields::AuthClientId(dialog), 4);
        }
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(auth.RequestCount(), 0u);
    EXPECT_EQ(vorlanex.RequestCount(), 0u);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST_F(QuoteDialogTest, ClientNumberComesFromTheSettings) {
    ModuleSettings settings = TestSettings("127.0.0.153");
    // A negative number must pass through unchanged, neither rejected nor replaced by the usual 4.
    settings.AuthClientId = -1;
    InstallSettings(settings);
    TFicheTovinRecupDevis dialog(nullptr);
    EXPECT_EQ(TFicheTovinRecupDevisFields::AuthClientId(dialog), -1);
}

TEST_F(QuoteDialogTest, PathAccessorsKeepWhatTheyAreGiven) {
    Install("127.0.0.154");
    TFicheTovinRecupDevis dialog(nullptr);
    EXPECT_TRUE(dialog.GetTempFile().isEmpty());
    EXPECT_TRUE(dialog.GetConfigFile().isEmpty());
    dialog.SetTempFile("relatif/devis.txt");
    // The second call replaces the first value entirely. Backslashes, the space and the
    // single-byte accented letters must come back byte for byte, with no path clean-up.
    dialog.SetTempFile("C:\\devis \xE9t\xE9.txt");
    dialog.SetConfigFile("");
    EXPECT_EQ(dialog.GetTempFile(), AnsiString("C:\\devis \xE9t\xE9.txt"));
    EXPECT_TRUE(dialog.GetConfigFile().isEmpty());
}

// "Annuler" and the window's close box both end the message loop and write nothing.
class QuoteDialogRunTest : public QuoteDialogTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QuoteDialogRunTest, CancelOrCloseBoxEndsTheRun) {
    const bool closeBox = GetParam();
    // A host for each case: the cases may run side by side.
    const std::string host = closeBox ? "127.0.0.157" : "127.0.0.155";
    Install(host);
    PrepareFiles();
    StandinService auth(host, 9080);
    StandinService vorlanex(host, 9082);
    TFicheTovinRecupDevis* dialog = CreateDialog();
    QTimer::singleShot(0, dialog, [dialog, closeBox] {
        if (closeBox)
            dialog->close();
        else
            dialog->ui.btnAnnulerRecuperation->click();
    });
    application.Run();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(QFile::exists(exchangeFile));
    EXPECT_EQ(auth.RequestCount(), 0u);
    EXPECT_EQ(vorlanex.RequestCount(), 0u);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// The parameter says whether the close box is used, so false is named Annuler and true CloseBox.
INSTANTIATE_TEST_SUITE_P(Both, QuoteDialogRunTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CloseBox" : "Annuler"; });

// The store-management proxy's remote-invocation object goes first, then the authentication
// one, both before the form's controls.
TEST_F(QuoteDialogTest, DestructionReleasesStoreProxyThenAuthProxyThenControls) {
    Install("127.0.0.156");
    auto* dialog = new TFicheTovinRecupDevis(nullptr);
    auto* authRIO = new THTTPRIO(nullptr);
    auto* vorlanexRIO = new THTTPRIO(nullptr);
    TFicheTovinRecupDevisFields::ReplaceProxies(
        *dialog, NS_Auth::GetAuthSoap(false, QString(), authRIO),
        NS_Vorlanex::GetVorlanexSoap(false, QString(), vorlanexRIO));
    QStringList order;
    QObject::connect(authRIO, &QObject::destroyed, [&] { order << "auth"; });
    QObject::connect(vorlanexRIO, &QObject::destroyed, [&] { order << "vorlanex"; });
    QObject::connect(dialog->ui.Label1, &QObject::destroyed, [&] { order << "controls"; });
    delete dialog;
    EXPECT_EQ(order, QStringList({"vorlanex", "auth", "controls"}));
}

}  // namespace
