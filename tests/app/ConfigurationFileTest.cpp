// The configuration file named on the command line: what ReadConfig takes from it, and the
// version the module requires.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "app/UnitFicheTovin.h"
#include "platform/toolkit/Application.h"
#include "tests/support/DialogFields.h"
#include "tests/support/DialogHarness.h"

namespace {

using Fields = TFicheTovinRecupDevisFields;

// The one message expected when the path leads to no readable file.
const QString kNotConfigured = QStringLiteral("Le configurateur Tovin n'est pas configuré.");

class ConfigurationFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Installed before the dialog exists, so that Settings() returns these values and does not
        // search the machine for a file.
        InstallSettings(TestSettings("127.0.0.161"));
        // The dialog is never shown in these tests, so ReadConfig runs only when a test calls it.
        dialog = std::make_unique<TFicheTovinRecupDevis>(nullptr);
    }
    QString Write(const char* name, const QByteArray& content) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        WriteFile(path, content);
        return path;
    }
    // True means unusable: no file at the path, or no project in it.
    bool Read(const QString& path) { return dialog->ReadConfig(path.toLocal8Bit()); }

    TApplication application;
    MessageBoxRecorder boxes;
    QTemporaryDir folder;
    // Declared last and so destroyed first, while the application still exists.
    std::unique_ptr<TFicheTovinRecupDevis> dialog;
};

TEST_F(ConfigurationFileTest, ValuesAndVerdictOfExistingFiles) {
    struct Case {
        const char* content;
        bool unusable;
        AnsiString version;
        AnsiString project;
    };
    // The verdict depends on the project alone: without a version the field reads "0" and the file
    // still counts as usable. A ProjectUID under [General] is not taken for the one under [Devis].
    const Case cases[] = {
        {"[General]\r\nVersion=1\r\n[Devis]\r\nProjectUID=PRJ-7\r\n", false, "1", "PRJ-7"},
        {"", true, "0", ""},
        {"[Devis]\nProjectUID=PRJ-7\n", false, "0", "PRJ-7"},
        {"[General]\nVersion=1.0\n[Devis]\nProjectUID=P\n", false, "1.0", "P"},
        {"[General]\nVersion=1\n[Devis]\nProjectUID=\n", true, "1", ""},
        {"[General]\nVersion=1\n", true, "1", ""},
        // Any text is a project; the code page's bytes are kept as they are.
        {"[General]\nVersion=1\nProjectUID=ailleurs\n[Devis]\nAutre=x\nProjectUID=A&B \xE9t\xE9\n",
         false, "1", "A&B \xE9t\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const QByteArray content(c.content);
        const QString path = Write("tovin.ini", content);
        // One dialog serves all the rows, so each read must replace both fields: the empty file
        // has to turn the first row's "1" and "PRJ-7" into "0" and "".
        EXPECT_EQ(Read(path), c.unusable);
        EXPECT_EQ(Fields::Version(*dialog), c.version);
        EXPECT_EQ(Fields::ProjectUID(*dialog), c.project);
        EXPECT_EQ(FileBytes(path), content);  // only ever read
    }
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// No file at the path, a folder, a link to nothing: announced once, the fields as they were.
TEST_F(ConfigurationFileTest, MissingFileIsAnnouncedAndChangesNothing) {
    // "2" and "PRJ" differ from the "0" and "" that an empty file gives, so fields left alone can
    // be told from fields reset.
    const QString valid = Write("tovin.ini", "[General]\nVersion=2\n[Devis]\nProjectUID=PRJ\n");
    ASSERT_FALSE(Read(valid));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("dossier.ini")));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("absent.ini")),
                            folder.filePath(QStringLiteral("lien.ini"))));
    for (const char* name : {"absent.ini", "dossier.ini", "lien.ini", ""}) {
        SCOPED_TRACE(name);
        boxes.Texts.clear();
        // The empty name is passed as an empty path, because joined to the folder it would name
        // the folder itself.
        const QString path = *name ? folder.filePath(QString::fromLatin1(name)) : QString();
        EXPECT_TRUE(Read(path));
        // The recorder answers the box while ReadConfig waits on it; the list has exactly one
        // entry, so the message came once.
        EXPECT_EQ(boxes.Texts, QStringList({kNotConfigured}));
        EXPECT_EQ(Fields::Version(*dialog), AnsiString("2"));
        EXPECT_EQ(Fields::ProjectUID(*dialog), AnsiString("PRJ"));
    }
}

TEST_F(ConfigurationFileTest, LinkToAFileIsReadThroughToItsTarget) {
    const QString target = Write("cible.ini", "[General]\nVersion=1\n[Devis]\nProjectUID=LIEN\n");
    const QString link = folder.filePath(QStringLiteral("tovin.ini"));
    ASSERT_TRUE(QFile::link(target, link));
    // The counterpart of lien.ini above: the link is accepted because its target exists.
    EXPECT_FALSE(Read(link));
    EXPECT_EQ(Fields::ProjectUID(*dialog), AnsiString("LIEN"));
}

TEST(ExpectedVersionTest, HoldsOneBetweenTheOutermostInitialisationAndFinalisation) {
    EXPECT_EQ(ExpectedVersion, AnsiString("1"));  // set before the tests started
    // Pairs nest: this call goes one level deeper and the next line comes back, leaving the outer
    // initialisation in force. The second finalisation ends that one and empties the version.
    UnitFicheTovinInitialize();
    UnitFicheTovinFinalize();
    EXPECT_EQ(ExpectedVersion, AnsiString("1"));  // an inner pair changes nothing
    UnitFicheTovinFinalize();
    EXPECT_TRUE(ExpectedVersion.isEmpty());
    // Puts back the state in which the test began, as other tests in the same process rely on the
    // version.
    UnitFicheTovinInitialize();
    EXPECT_EQ(ExpectedVersion, AnsiString("1"));
}

}  // namespace
