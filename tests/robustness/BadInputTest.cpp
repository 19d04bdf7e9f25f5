// Input files and exchange paths that cannot serve, as the dialog meets them: each is shown
// with a clear message, and nothing the user had is lost.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>

#include "tests/app/DialogFields.h"
#include "tests/robustness/DialogRun.h"

namespace {

// The bytes of a regular file, or null.
QByteArray Content(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

class ConfigurationInputTest : public DialogRunTest {
  protected:
    // The activation on the configuration file at path: the message it showed, or an empty
    // string when it opened the configurator.
    QString Activate(const QString& path) {
        configFile = path;
        const qsizetype opened = browser.Addresses.size();
        EXPECT_TRUE(Show());
        if (browser.Addresses.size() > opened) return {};
        return OnlyMessage();
    }

    // Without a project there is nothing to fetch: the run ends after the message, with no
    // token, no configurator, no call, and the exchange file as it was.
    void ExpectTheRunEnded() {
        EXPECT_TRUE(ProcessEventsUntil([this] { return !DialogOpen(); }));
        EXPECT_TRUE(TFicheTovinRecupDevisFields::Token(*dialog).isEmpty());
        EXPECT_TRUE(browser.Addresses.isEmpty());
        EXPECT_EQ(auth->RequestCount() + store->RequestCount(), 0u);
        EXPECT_EQ(Exchange(), kOldExchange);
    }
};

TEST_F(ConfigurationInputTest, FilesThatCannotBeReadAreShownAndNothingIsOpened) {
    Start("127.0.0.210");
    const QString huge = folder.filePath(QStringLiteral("huge.ini"));
    {
        QByteArray text = "[General]\r\nVersion=1\r\n[Devis]\r\nProjectUID=PRJ-7\r\n";
        const QByteArray comment = "; " + QByteArray(1020, '-') + "\r\n";
        text.reserve(100 << 20);
        while (text.size() < (100 << 20)) text += comment;
        WriteFile(huge, text);
    }
    const QString binary = folder.filePath(QStringLiteral("binary.ini"));
    static const char png[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR[Devis]\nProjectUID=x\n";
    WriteFile(binary, QByteArray(png, sizeof png - 1));
    const QString pipe = folder.filePath(QStringLiteral("pipe.ini"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {huge, "16 Mo"},
        {binary, "pas un fichier texte"},
        // Opening a pipe would wait for a writer for ever.
        {pipe, "pas un fichier ordinaire"},
        // A file that no one can read, the superuser included.
        {QStringLiteral("/proc/self/mem"), "erreur de lecture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray before = Content(c.path);
        const QString message = Activate(c.path);
        EXPECT_TRUE(message.contains(c.path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        ExpectTheRunEnded();
        EXPECT_EQ(Content(c.path), before);
    }
}

TEST_F(ConfigurationInputTest, UnreadableByPermissionIsShown) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    Start("127.0.0.211");
    ASSERT_EQ(chmod(QFile::encodeName(configFile).constData(), 0), 0);
    const QString message = Activate(configFile);
    EXPECT_TRUE(message.contains(configFile)) << message.toStdString();
    ExpectTheRunEnded();
}

// A UTF-16 file cut short inside its last character loses that character only: the project
// before it is read whole, and the quote fetched.
TEST_F(ConfigurationInputTest, Utf16FileCutInsideACharacterStillServes) {
    Start("127.0.0.212");
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QByteArray text =
        encoder(QStringLiteral("[General]\r\nVersion=1\r\n[Devis]\r\nProjectUID=PRJ-é\r\n"));
    text += QByteArray(encoder(QString::fromUtf8("\xF0\x9F\x98\x80")))
                .left(3);  // half a surrogate pair
    WriteFile(configFile, text);
    ASSERT_TRUE(Activate(configFile).isEmpty());
    EXPECT_TRUE(browser.Addresses.last().contains("&projectID=PRJ-%C3%A9&"))
        << browser.Addresses.last().toStdString();
    Click();
    EXPECT_EQ(Exchange(), QByteArray("Devis\r\n"));
    EXPECT_EQ(Content(configFile), text);
}

// Exchange paths where the save must fail: the message names the path, and whatever stood
// there stands as it was.
class ExchangePathTest : public DialogRunTest {
  protected:
    // A tmpfs of sizeKb at a new folder, seen by this thread only (a mount namespace of its
    // own, gone with the process); empty, with the reason, when it cannot be had.
    std::string MountScratch(const QString& path, int sizeKb, bool readOnly = false) {
        if (!QDir().mkpath(path)) return "no folder";
        if (!FPrivateNamespace) {
            if (unshare(CLONE_NEWNS) != 0)
                return std::string("no mount namespace: ") + strerror(errno);
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("mounts cannot be made private: ") + strerror(errno);
            FPrivateNamespace = true;
        }
        const std::string options = "size=" + std::to_string(sizeKb) + "k,mode=0700";
        const QByteArray target = QFile::encodeName(path);
        if (mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return std::string("tmpfs cannot be mounted: ") + strerror(errno);
        FMounts.push_back(target);
        if (readOnly) {
            WriteFile(path + QStringLiteral("/devis.txt"), kOldExchange);
            if (mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return std::string("tmpfs cannot be made read-only: ") + strerror(errno);
        }
        return {};
    }
    void TearDown() override {
        DialogRunTest::TearDown();
        for (const QByteArray& target : FMounts) umount2(target.constData(), MNT_DETACH);
    }

    // One click that must fail to save at path; what the path held must hold after it.
    void ExpectSaveRefused(const QString& path) {
        exchangeFile = path;
        Open();
        Click();
        const QString message = OnlyMessage();
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("n'a pas pu être enregistré")))
            << message.toStdString();
        EXPECT_TRUE(DialogOpen());
    }

  private:
    bool FPrivateNamespace = false;
    std::vector<QByteArray> FMounts;
};

TEST_F(ExchangePathTest, PathsThatCannotTakeTheFile) {
    Start("127.0.0.213");
    const QString folderPath = folder.filePath(QStringLiteral("dossier"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    WriteFile(folderPath + QStringLiteral("/contenu.txt"), "contenu");
    ExpectSaveRefused(folderPath);
    EXPECT_TRUE(QFileInfo(folderPath).isDir());
    EXPECT_EQ(Content(folderPath + QStringLiteral("/contenu.txt")), QByteArray("contenu"));

    // Under a regular file, which no one can make a folder of.
    ExpectSaveRefused(folder.filePath(QStringLiteral("devis.txt/devis.txt")));
    EXPECT_EQ(Content(folder.filePath(QStringLiteral("devis.txt"))), kOldExchange);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"devis.txt", "tovin.ini"}));
}

// A read-only file system refuses the superuser too.
TEST_F(ExchangePathTest, ReadOnlyFileSystemKeepsThePreviousFile) {
    const QString scratch = folder.filePath(QStringLiteral("lecture-seule"));
    const std::string unavailable = MountScratch(scratch, 256, true);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    Start("127.0.0.214");
    const QString path = scratch + QStringLiteral("/devis.txt");
    ExpectSaveRefused(path);
    EXPECT_EQ(Content(path), kOldExchange);
}

TEST_F(ExchangePathTest, FullFileSystemKeepsThePreviousFileAndARetryWrites) {
    const QString scratch = folder.filePath(QStringLiteral("plein"));
    const std::string unavailable = MountScratch(scratch, 64);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    Start("127.0.0.215");
    const QString path = scratch + QStringLiteral("/devis.txt");
    WriteFile(path, kOldExchange);
    store->Answer(kStoreOperation, std::string(256 * 1024, 'D'));
    ExpectSaveRefused(path);
    EXPECT_EQ(Content(path), kOldExchange);
    EXPECT_EQ(QDir(scratch).entryList(QDir::Files), QStringList({"devis.txt"}));

    store->Answer(kStoreOperation, "Devis");
    Click();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
    EXPECT_EQ(Content(path), QByteArray("Devis\r\n"));
}

}  // namespace
