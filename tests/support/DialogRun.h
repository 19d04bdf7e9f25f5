#pragma once
// One run of the real dialog against stand-in services of its own host, for the tests of what
// faults and bad input leave behind: the exchange file, the dialog, the messages shown.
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

    // A new dialog on the files, shown and activated: the configurator is open.
    void Open();
    // A new dialog, shown; true once its activation has run to the end, whatever it did.
    bool Show();
    // One click on "Récupérer le devis", and what follows once its message, if any, is gone.
    void Click();
    // The dialog's proxies on objects of their own whose whole call lasts at most ms.
    void LimitCalls(int ms);

    QByteArray Exchange() const { return FileBytes(exchangeFile); }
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
