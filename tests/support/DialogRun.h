#pragma once
// Runs of the real dialog against stand-in services of the test's own host, on files in a folder
// of the test's own: the calls it makes, the exchange file it leaves, the messages it shows.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/UnitFicheTovin.h"
#include "platform/toolkit/Application.h"
#include "tests/support/DialogHarness.h"
#include "tests/support/StandinService.h"

inline const char kAuthOperation[] = "connectAutoWithAuthToken";
inline const char kStoreOperation[] = "documentPrintDocumentByExternalCode";
inline const QByteArray kOldExchange = "ancien devis, à garder\r\n";

class DialogRunTest : public ::testing::Test {
  protected:
    // Services answering well at the default ports of host, a configuration naming a project,
    // and an exchange file from an earlier run.
    void Start(const std::string& host);
    void TearDown() override;

    // A new dialog on the files, in an application of its own; not shown yet.
    void Create();
    // A new dialog on the files, shown and activated: the configurator is open.
    void Open();
    // A new dialog, shown; true once its activation has run to the end, whatever it did.
    bool Show();
    // One click on "Récupérer le devis", and what follows once its message, if any, is gone.
    void Click();
    // The dialog's proxies on objects of their own whose whole call lasts at most ms.
    void LimitCalls(int ms);

    QByteArray Exchange() const { return FileBytes(exchangeFile); }
    void WriteExchange(const QByteArray& content) { WriteFile(exchangeFile, content); }
    bool DialogOpen() const { return dialog != nullptr && dialog->isVisible(); }
    // The one message shown since the last call, or a test failure.
    QString OnlyMessage();

    std::string host;
    std::unique_ptr<TApplication> application;
    MessageBoxRecorder boxes;
    BrowserRecorder browser;
    std::unique_ptr<StandinService> auth;
    std::unique_ptr<StandinService> store;
    QTemporaryDir folder;
    QString configFile;
    QString exchangeFile;
    TFicheTovinRecupDevis* dialog = nullptr;
};
