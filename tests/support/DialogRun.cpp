#include "tests/support/DialogRun.h"

#include "platform/runtime/CodePage.h"
#include "platform/soap/THTTPRIO.h"
#include "services/Auth.h"
#include "services/Vorlanex.h"
#include "tests/support/DialogFields.h"

void DialogRunTest::Start(const std::string& serviceHost) {
    host = serviceHost;
    auth = std::make_unique<StandinService>(host, 9080);
    store = std::make_unique<StandinService>(host, 9082);
    auth->Answer(kAuthOperation, "<Token>SESSION-7</Token>");
    store->Answer(kStoreOperation, "Devis");
    InstallSettings(TestSettings(host));
    ASSERT_TRUE(folder.isValid());
    configFile = folder.filePath(QStringLiteral("tovin.ini"));
    exchangeFile = folder.filePath(QStringLiteral("devis.txt"));
    WriteFile(configFile, "[General]\r\nVersion=1\r\n[Devis]\r\nProjectUID=PRJ-7\r\n");
    WriteExchange(kOldExchange);
}

void DialogRunTest::TearDown() {
    dialog = nullptr;
    application.reset();
}

void DialogRunTest::Create() {
    dialog = nullptr;
    application.reset();
    application = std::make_unique<TApplication>();
    application->CreateForm(dialog);
    dialog->SetTempFile(PathToAnsi(exchangeFile));
    dialog->SetConfigFile(PathToAnsi(configFile));
}

bool DialogRunTest::Show() {
    Create();
    const qsizetype opened = browser.Addresses.size();
    const qsizetype shown = boxes.Texts.size();
    dialog->show();
    // The activation ends with the configurator open, a message, or the dialog closed.
    return ProcessEventsUntil([&] {
        return browser.Addresses.size() > opened || boxes.Texts.size() > shown ||
               !dialog->isVisible();
    });
}

void DialogRunTest::Open() {
    const qsizetype opened = browser.Addresses.size();
    ASSERT_TRUE(Show());
    ASSERT_GT(browser.Addresses.size(), opened) << boxes.Texts.join('|').toStdString();
}

void DialogRunTest::Click() {
    dialog->ui.btnDevisRecuperer->click();
    Settle();
}

void DialogRunTest::LimitCalls(int ms) {
    auto* authRIO = new THTTPRIO(nullptr);
    auto* storeRIO = new THTTPRIO(nullptr);
    for (THTTPRIO* rio : {authRIO, storeRIO}) rio->CallTimeoutMs = rio->ConnectTimeoutMs = ms;
    TFicheTovinRecupDevisFields::ReplaceProxies(*dialog, NS_Auth::GetAuthSoap(false, {}, authRIO),
                                                NS_Vorlanex::GetVorlanexSoap(false, {}, storeRIO));
}

QString DialogRunTest::OnlyMessage() {
    const QStringList texts = boxes.Texts;
    boxes.Texts.clear();
    EXPECT_EQ(texts.size(), 1) << texts.join('|').toStdString();
    return texts.isEmpty() ? QString() : texts.first();
}
