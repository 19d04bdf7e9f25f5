// The settings file as an administrator writes it on the desktop, in UTF-8: what reaches the
// token and the configurator's address at the dialog's activation.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include "app/UnitFicheTovin.h"
#include "platform/toolkit/Application.h"
#include "platform/runtime/Cipher.h"
#include "platform/runtime/CodePage.h"
#include "tests/support/DialogFields.h"
#include "tests/support/DialogHarness.h"

namespace {

// Raw bytes of the sizes AES-256-CBC takes: a 32-byte key and a 16-byte IV. The settings file
// carries them in Base64, while the test decrypts with these same raw values.
const QByteArray kKey(32, '\x5A');
const QByteArray kIV(16, '\x3C');

TEST(SettingsFileTest, AccentsReachTheTokenAndTheAddressAsWritten) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString settingsFile = folder.filePath(QStringLiteral("settings.ini"));
    WriteFile(settingsFile,
              "[Module]\nServiceHost=configurateur.example\n"
              "ServicePassword=passé\n"
              "ConfiguratorPage=http://configurateur.example/Été.html\n"
              "TokenKey=" +
                  kKey.toBase64() + "\nTokenIV=" + kIV.toBase64() + "\n");
    // Goes before the form is created, because its constructor already reads the installed
    // settings.
    InstallSettings(ModuleSettings::Load(settingsFile));
    const QString configFile = folder.filePath(QStringLiteral("tovin.ini"));
    WriteFile(configFile, "[General]\r\nVersion=1\r\n[Devis]\r\nProjectUID=PRJ-1\r\n");

    TApplication application;
    MessageBoxRecorder boxes;
    BrowserRecorder browser;
    application.CreateForm(FicheTovinRecupDevis);
    // Set before show(), since the activation that follows reads the project from this file.
    FicheTovinRecupDevis->SetConfigFile(PathToAnsi(configFile));
    FicheTovinRecupDevis->show();
    // The address is recorded while events are processed, so the token below is read only after
    // this wait.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !browser.Addresses.isEmpty(); }));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();

    // Strict parsing turns a malformed address into an empty URL, which the host check then
    // catches. path() decodes percent escapes, so %C3%89 compares equal to É.
    const QUrl address = QUrl::fromEncoded(browser.Addresses.first(), QUrl::StrictMode);
    EXPECT_EQ(address.host(), QStringLiteral("configurateur.example"));
    EXPECT_EQ(address.path(), QStringLiteral("/Été.html"));
    EXPECT_TRUE(address.query().startsWith(QStringLiteral("mode=lienCrm&")));

    // The account as the authentication service recovers it: the password in Windows-1252.
    const auto ciphertext = DecodeBase64(TFicheTovinRecupDevisFields::Token(*FicheTovinRecupDevis));
    ASSERT_TRUE(ciphertext);
    const auto plaintext = DecryptAes256Cbc(*ciphertext, kKey, kIV);
    ASSERT_TRUE(plaintext);
    // The first 24 bytes are left unchecked. The é, two bytes in the UTF-8 settings file (C3 A9),
    // must be the single byte E9 here.
    EXPECT_EQ(plaintext->mid(24), QByteArray("|GWZUWNAO|pass\xE9|"));
}

}  // namespace
