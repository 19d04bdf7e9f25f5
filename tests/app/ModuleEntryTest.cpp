// The module's entry from its command line: the argument check, the settings, the paths, and
// the exit status.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "ConfigurateurTovin.h"
#include "app/UnitFicheTovin.h"
#include "platform/soap/Registry.h"
#include "platform/toolkit/Application.h"
#include "services/Auth.h"
#include "services/Vorlanex.h"
#include "tests/support/DialogHarness.h"

namespace {

// Runs the module's entry function inside the test process and judges each run by its exit status,
// its message boxes, the addresses sent to the browser and the files left in a temporary folder.
// RunWith blocks until the run is over, so whatever must happen meanwhile is arranged first: the
// recorder dismisses boxes, and a WhenTrue action presses the cancel button. The fixture installs
// settings before each run, while the death test needs a process without them.
const QString kUsage =
    QStringLiteral("Verifiez vos paramétres !\n1. Fichier temp.\n2. Fichier config Tovin.");

// Lays out the arguments as main would get them: program name first, then each argument in the
// local 8-bit encoding, then a null pointer that the count leaves out. Two arguments give a count
// of 3. Pointers are taken only once bytes is complete, because a growing vector may move its
// elements.
int RunWith(const QStringList& arguments) {
    std::vector<QByteArray> bytes{QByteArray("ConfigurateurTovin")};
    for (const QString& argument : arguments) bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    return RunModule(int(bytes.size()), argv.data());
}

// The visible top-level windows other than the message box being shown.
int OtherVisibleWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget != QApplication::activeModalWidget()) ++count;
    return count;
}

class ModuleEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        InstallSettings(TestSettings("127.0.0.160"));
        // Counted while the box is still up and summed over a test's boxes: a box above the dialog
        // adds 1, a box with nothing behind it adds 0.
        boxes.OnBox = [this] { windowsBesideBoxes += OtherVisibleWindows(); };
    }
    QString InFolder(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    QStringList FolderEntries() const {
        return QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }

    QTemporaryDir folder;
    MessageBoxRecorder boxes;
    BrowserRecorder browser;
    int windowsBesideBoxes = 0;
};

TEST_F(ModuleEntryTest, AnyOtherArgumentCountShowsTheUsageOnly) {
    const QStringList exchange = {InFolder("devis.txt")};
    const QStringList three = {InFolder("devis.txt"), InFolder("tovin.ini"), InFolder("x")};
    // Tries 0, 1 and 3 arguments. The status is 0 for these too, so only the box tells a refused
    // run from an accepted one.
    for (const QStringList& arguments : {QStringList(), exchange, three}) {
        SCOPED_TRACE(arguments.size());
        boxes.Texts.clear();
        EXPECT_EQ(RunWith(arguments), 0);
        EXPECT_EQ(boxes.Texts, QStringList({kUsage}));
        EXPECT_EQ(windowsBesideBoxes, 0);
        EXPECT_TRUE(FolderEntries().isEmpty());
    }
}

TEST_F(ModuleEntryTest, RunEndedByCancelReturnsZeroAndWritesNothing) {
    const QString exchange = InFolder("devis.txt");
    const QString config = InFolder("tovin.ini");
    WriteFile(config, "[General]\nVersion=1\n[Devis]\nProjectUID=PRJ-1\n");
    QStringList handedOver;
    WhenTrue([&] { return !browser.Addresses.isEmpty(); },
             [&] {
                 handedOver << QString::fromLatin1(FicheTovinRecupDevis->GetTempFile())
                            << QString::fromLatin1(FicheTovinRecupDevis->GetConfigFile());
                 FicheTovinRecupDevis->ui.btnAnnulerRecuperation->click();
             });
    EXPECT_EQ(RunWith({exchange, config}), 0);
    EXPECT_EQ(handedOver, QStringList({exchange, config}));
    EXPECT_EQ(browser.Addresses.size(), 1);
    EXPECT_FALSE(QFile::exists(exchange));
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_EQ(FicheTovinRecupDevis, nullptr);  // freed with the application object
}

// Two paths of files that do not exist: the dialog comes, and its activation announces the
// missing configuration and ends the run.
TEST_F(ModuleEntryTest, MissingConfigurationIsAnnouncedOnActivationAndEndsTheRun) {
    EXPECT_EQ(RunWith({InFolder("devis.txt"), InFolder("tovin.ini")}), 0);
    EXPECT_EQ(boxes.Texts,
              QStringList({QStringLiteral("Le configurateur Tovin n'est pas configuré.")}));
    EXPECT_EQ(windowsBesideBoxes, 1);  // the dialog, behind the message
    EXPECT_TRUE(browser.Addresses.isEmpty());
    EXPECT_TRUE(FolderEntries().isEmpty());
}

// A path that the module code page cannot hold is refused, not turned into another path.
TEST_F(ModuleEntryTest, PathOutsideTheCodePageIsRefusedBeforeTheDialogShows) {
    const QString exchange = InFolder("devis-\u65E5\u672C.txt");
    EXPECT_EQ(RunWith({exchange, InFolder("tovin.ini")}), 0);
    EXPECT_EQ(boxes.Texts,
              QStringList({QStringLiteral("Le chemin « %1 » contient des caractères que le module "
                                          "ne sait pas représenter. Renommez le fichier ou le "
                                          "dossier sans ces caractères, puis recommencez ; si "
                                          "vous ne le pouvez pas, signalez-le à votre "
                                          "administrateur.")
                               .arg(exchange)}));
    EXPECT_EQ(windowsBesideBoxes, 0);
    EXPECT_TRUE(FolderEntries().isEmpty());
}

// A service whose registration did not run leaves its factory empty-handed: the run says so and
// ends before any window, token or call.
TEST_F(ModuleEntryTest, ServiceWithoutRegistrationIsReportedBeforeAnyWindow) {
    struct Case {
        const char* Service;
        const TIntfTypeInfo& Interface;
        void (*Register)();
    };
    const Case cases[] = {
        {"service d'authentification", NS_Auth::AuthSoapTypeInfo(), &NS_Auth::RegisterAuthTypes},
        {"service de gestion du magasin", NS_Vorlanex::VorlanexSoapTypeInfo(),
         &NS_Vorlanex::RegisterVorlanexTypes},
    };
    const QString config = InFolder("tovin.ini");
    WriteFile(config, "[General]\nVersion=1\n[Devis]\nProjectUID=PRJ-1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Service);
        boxes.Texts.clear();
        InvRegistry()->UnRegisterInterface(&c.Interface);
        const int status = RunWith({InFolder("devis.txt"), config});
        c.Register();
        EXPECT_EQ(status, 0);
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(
            boxes.Texts[0].startsWith(QStringLiteral("Le module n'a pas pu préparer l'accès au %1")
                                          .arg(QString::fromUtf8(c.Service))))
            << boxes.Texts[0].toStdString();
        EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("signalez-le à l'administrateur")));
        EXPECT_EQ(windowsBesideBoxes, 0);
        EXPECT_TRUE(browser.Addresses.isEmpty());
        EXPECT_EQ(FicheTovinRecupDevis, nullptr);
    }
    EXPECT_EQ(FolderEntries(), QStringList({QStringLiteral("tovin.ini")}));
}

// Run in a process of its own, where no settings are installed yet.
TEST(ModuleEntryDeathTest, SettingsErrorIsShownAndTheRunEndsBeforeAnyWindow) {
    // This style starts the test program afresh for the child instead of merely forking, so
    // settings installed by earlier tests are absent there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("absent.ini"));
    // The child folds its checks into the exit status and prints the box texts to stderr for the
    // pattern. _exit flushes no stream, hence the explicit fflush before it. The first .* stands
    // for an accented letter, which can take several bytes.
    EXPECT_EXIT(
        {
            qputenv("CONFIGURATEUR_TOVIN_SETTINGS", missing.toLocal8Bit());
            MessageBoxRecorder boxes;
            int windows = 0;
            boxes.OnBox = [&] { windows += OtherVisibleWindows(); };
            const int status = RunWith({folder.filePath(QStringLiteral("devis.txt")),
                                        folder.filePath(QStringLiteral("tovin.ini"))});
            for (const QString& text : boxes.Texts)
                std::fprintf(stderr, "box: %s\n", qPrintable(text));
            std::fflush(stderr);
            _exit(status == 0 && boxes.Texts.size() == 1 && windows == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "box: Le fichier de r.*glages du module .*absent\\.ini.* est introuvable");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

}  // namespace
