// The dialog's activation: the checks of the configuration, the new token and the web
// configurator's address handed to the browser.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "app/AuthToken.h"
#include "app/UnitFicheTovin.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/CodePage.h"
#include "platform/toolkit/Application.h"
#include "tests/support/DialogFields.h"
#include "tests/support/DialogHarness.h"

namespace {

using Fields = TFicheTovinRecupDevisFields;

// Passes the dialog's checks: the version is exactly "1" and the project is not empty.
const QByteArray kValidConfig = "[General]\r\nVersion=1\r\n[Devis]\r\nProjectUID=PRJ-1\r\n";

QByteArray Utf16WithMark(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

// The application is declared first, so it is built before the recorders and the folder and
// destroyed after them.
class ActivationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        configFile = folder.filePath(QStringLiteral("tovin.ini"));
        moment = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7, 250));
        // The lambda reads the member at each call, so a test that changes moment moves the time
        // for the dialog and for its own BuildToken calls alike.
        SetClockForTesting([this] { return moment; });
    }
    // The clock's lambda holds a pointer to the fixture, so it must be dropped before the fixture
    // is destroyed.
    void TearDown() override { SetClockForTesting({}); }

    // The copy kept here gives the expected addresses and tokens the same values as the dialog
    // gets.
    void Install(ModuleSettings s) {
        settings = std::move(s);
        InstallSettings(settings);
    }
    void WriteConfig(const QByteArray& content) { WriteFile(configFile, content); }
    TFicheTovinRecupDevis* ShowDialog() {
        application.CreateForm(FicheTovinRecupDevis);
        // Both paths are set before show(), because activation follows from showing the window and
        // reads the configuration file.
        FicheTovinRecupDevis->SetTempFile(PathToAnsi(folder.filePath(QStringLiteral("devis.txt"))));
        FicheTovinRecupDevis->SetConfigFile(PathToAnsi(configFile));
        FicheTovinRecupDevis->show();
        return FicheTovinRecupDevis;
    }
    QByteArray Page() const { return settings.ConfiguratorPage.toUtf8(); }
    // clientAndToken starts with the client number and carries the next key with it, as in
    // "4&authToken=...". Nothing is escaped here: the caller passes the project already encoded,
    // and the token's "+", "/" and "=" are expected as they are.
    QByteArray Address(const QByteArray& clientAndToken, const QByteArray& project) const {
        return Page() + "?mode=lienCrm&authClientId=" + clientAndToken +
               "&application=WENQ&projectID=" + project + "&callbackSuccess=&callbackFail=";
    }

    TApplication application;
    MessageBoxRecorder boxes;
    BrowserRecorder browser;
    QTemporaryDir folder;
    QString configFile;
    QDateTime moment;
    ModuleSettings settings;
};

TEST_F(ActivationTest, OpensTheConfiguratorOnceOnTheExactAddress) {
    ModuleSettings s = TestSettings("127.0.0.170");
    // The plaintext is 24 characters of timestamp, 8 of login, 15 of password and 3 separators, 50
    // bytes. Padding makes it 64, and base64 turns 21 groups of three and one single byte into 84
    // + 4 = 88 characters.
    s.ServicePassword = QStringLiteral("mot-de-passe-13");  // 88 characters, ending in "=="
    Install(s);
    // A moment whose token holds every character of base64 that a URL could take apart.
    UnicodeString token = BuildToken(settings);
    // A step of one millisecond changes the timestamp and so the ciphertext. The starting moment
    // is fixed, so the search ends on the same token at each run.
    while (!token.contains(u'+') || !token.contains(u'/')) {
        moment = moment.addMSecs(1);
        token = BuildToken(settings);
    }
    ASSERT_TRUE(token.endsWith(QStringLiteral("==")));
    WriteConfig(kValidConfig);

    TFicheTovinRecupDevis* dialog = ShowDialog();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !browser.Addresses.isEmpty(); }));
    // A second opening would still be waiting in the event queue; running it now lets the
    // one-element list below prove that the page opened once.
    Settle();

    EXPECT_EQ(browser.Addresses,
              QList<QByteArray>({Address("4&authToken=" + token.toLatin1(), "PRJ-1")}));
    EXPECT_EQ(Fields::Token(*dialog), token);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// Each failed check closes the dialog, with the message it has, and builds no token.
TEST_F(ActivationTest, FailedChecksCloseTheDialogWithoutOpeningThePage) {
    struct Case {
        const char* name;
        std::optional<QByteArray> config;
        QStringList messages;
    };
    const QString update = QStringLiteral("Veuillez mettre à jour le module Tovin.");
    const QString uncarried =
        QStringLiteral(
            "L'identifiant du projet donné dans le fichier « %1 » contient des "
            "caractères que le module ne sait pas représenter ; le configurateur n'a "
            "pas été ouvert. Prévenez l'administrateur.")
            .arg(configFile);
    const Case cases[] = {
        {"missing file",
         std::nullopt,
         {QStringLiteral("Le configurateur Tovin n'est pas configuré.")}},
        {"version 1.0", QByteArray("[General]\nVersion=1.0\n[Devis]\nProjectUID=P\n"), {update}},
        {"version 01", QByteArray("[General]\nVersion=01\n[Devis]\nProjectUID=P\n"), {update}},
        {"no version", QByteArray("[Devis]\nProjectUID=P\n"), {update}},
        {"no project, wrong version", QByteArray("[General]\nVersion=2\n"), {}},
        {"empty file", QByteArray(), {}},
        // Another project would be opened and fetched if "项目≥1" were narrowed to "???1".
        {"project outside the code page, UTF-8",
         QByteArray("\xEF\xBB\xBF[General]\nVersion=1\n[Devis]\nProjectUID=") +
             QStringLiteral("项目≥1\n").toUtf8(),
         {uncarried}},
        {"project outside the code page, UTF-16, wrong version",
         Utf16WithMark(QStringLiteral("[General]\r\nVersion=2\r\n[Devis]\r\nProjectUID=≥1\r\n")),
         {uncarried}},
    };
    Install(TestSettings("127.0.0.171"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(configFile);
        if (c.config) WriteConfig(*c.config);
        boxes.Texts.clear();
        TApplication run;
        TFicheTovinRecupDevis* dialog = nullptr;
        run.CreateForm(dialog);
        dialog->SetConfigFile(PathToAnsi(configFile));
        dialog->show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog->isVisible(); }));
        Settle();
        EXPECT_EQ(boxes.Texts, c.messages);
        EXPECT_TRUE(browser.Addresses.isEmpty());
        EXPECT_TRUE(Fields::Token(*dialog).isEmpty());
    }
}

// A return to the dialog from another of the program's windows reads the file again, makes a new
// token and opens the configurator again.
TEST_F(ActivationTest, SecondActivationOpensAgainWithANewToken) {
    Install(TestSettings("127.0.0.172"));
    WriteConfig(kValidConfig);
    const QByteArray firstToken = BuildToken(settings).toLatin1();
    TFicheTovinRecupDevis* dialog = ShowDialog();
    // The first opening must be over before the clock moves, or it could take the later time and
    // the first expected token would be wrong.
    ASSERT_TRUE(ProcessEventsUntil([&] { return browser.Addresses.size() == 1; }));

    // 14:05:07.250 becomes 14:06:37.250, a different timestamp and therefore a different token.
    moment = moment.addSecs(90);
    const QByteArray secondToken = BuildToken(settings).toLatin1();
    ASSERT_NE(firstToken, secondToken);
    WriteConfig("[General]\nVersion=1\n[Devis]\nProjectUID=PRJ-2\n");
    QWidget other;
    other.show();
    // The dialog has to lose the activation first; otherwise activateWindow() would change nothing
    // and no second activation would come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    dialog->activateWindow();
    ASSERT_TRUE(ProcessEventsUntil([&] { return browser.Addresses.size() == 2; }));
    Settle();

    EXPECT_EQ(browser.Addresses,
              QList<QByteArray>({Address("4&authToken=" + firstToken, "PRJ-1"),
                                 Address("4&authToken=" + secondToken, "PRJ-2")}));
    EXPECT_EQ(Fields::Token(*dialog).toLatin1(), secondToken);
}

// The project comes from outside: whatever it holds stays the one value of projectID.
TEST_F(ActivationTest, ProjectUIDCannotAddOrChangeQueryKeys) {
    Install(TestSettings("127.0.0.173"));
    // The value holds the characters that could end it or start another key, and \xE9, which is
    // "é" as one byte of the code page.
    WriteConfig("[General]\nVersion=1\n[Devis]\nProjectUID=A&B#C D\xE9&authClientId=9\n");
    ShowDialog();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !browser.Addresses.isEmpty(); }));
    const QByteArray address = browser.Addresses.first();
    // "&", "#", the space and "=" are percent-encoded, and the single byte E9 leaves as the UTF-8
    // pair C3 A9.
    EXPECT_TRUE(
        address.endsWith("&projectID=A%26B%23C%20D%C3%A9%26authClientId%3D9"
                         "&callbackSuccess=&callbackFail="))
        << address.toStdString();

    const QUrlQuery query(QUrl::fromEncoded(address));
    QStringList keys;
    for (const auto& item : query.queryItems()) keys << item.first;
    // An "&" left unescaped in the project would show here as a second authClientId after
    // projectID.
    EXPECT_EQ(keys, QStringList({"mode", "authClientId", "authToken", "application", "projectID",
                                 "callbackSuccess", "callbackFail"}));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("projectID"), QUrl::FullyDecoded),
              QStringLiteral("A&B#C Dé&authClientId=9"));
    // The client number is still the setting's 4, not the 9 carried by the project.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("authClientId")), QStringLiteral("4"));
}

// A failed encryption leaves the key with an empty value; the client number is the setting's.
TEST_F(ActivationTest, EmptyTokenAndNegativeClientNumberStillGiveEveryKey) {
    ModuleSettings s = TestSettings("127.0.0.174");
    s.AuthClientId = -1;
    s.TokenKey = QByteArray(5, 'k');  // no AES-256 key: no token
    Install(s);
    WriteConfig(kValidConfig);
    TFicheTovinRecupDevis* dialog = ShowDialog();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !browser.Addresses.isEmpty(); }));
    Settle();
    // Unlike a failed check of the configuration, an empty token neither stops the opening nor
    // closes the dialog.
    EXPECT_EQ(browser.Addresses, QList<QByteArray>({Address("-1&authToken=", "PRJ-1")}));
    EXPECT_TRUE(Fields::Token(*dialog).isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

// A desktop that takes no address (here: no handler for http, and a platform that opens
// nothing) is said once; the dialog stays with its token, for a quote priced elsewhere or to
// cancel. Dismissing the message neither opens nor says it again.
TEST_F(ActivationTest, RefusedAddressIsSaidOnceAndTheDialogStays) {
    Install(TestSettings("127.0.0.175"));
    WriteConfig(kValidConfig);
    const UnicodeString token = BuildToken(settings);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; });
    // Any new activation would make a token of its own.
    boxes.OnBox = [this] { moment = moment.addSecs(60); };

    TFicheTovinRecupDevis* dialog = ShowDialog();
    const bool shown = ProcessEventsUntil([&] { return !boxes.Texts.isEmpty(); });
    QTest::qWait(100);
    Settle();
    qInstallMessageHandler(previous);

    ASSERT_TRUE(shown);
    EXPECT_EQ(boxes.Texts,
              QStringList({QStringLiteral(
                  "Le configurateur Tovin n'a pas pu être ouvert dans le navigateur : aucun "
                  "navigateur par défaut n'est défini sur ce poste, ou l'adresse du projet a été "
                  "refusée. Prévenez l'administrateur. Si le devis est déjà chiffré, vous pouvez "
                  "le récupérer ; sinon, annulez.")}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Fields::Token(*dialog), token);
    // Qt's own warning about the refusal quotes the address, without it.
    EXPECT_TRUE(logged.join('\n').contains(QStringLiteral("<adresse>"))) << logged.size();
    for (const QString& message : logged)
        EXPECT_FALSE(message.contains(token)) << message.toStdString();

    dialog->ui.btnAnnulerRecuperation->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(browser.Addresses.isEmpty());
}

}  // namespace
