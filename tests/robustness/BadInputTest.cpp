// Input files and exchange paths that cannot serve, as the dialog meets them: each is shown
// with a clear message, and nothing the user had is lost.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tests/support/DialogFields.h"
#include "tests/support/DialogRun.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PermissionsBind.h"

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
    Start("127.0.0.211");
    ASSERT_EQ(chmod(QFile::encodeName(configFile).constData(), 0), 0);
    const PermissionsBind bind;
    ASSERT_TRUE(bind.Holds());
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

    // One click that must fail to save at path, within bound when one is given; the message
    // says it in French and names the path once, and the dialog stays for another try.
    QString ExpectSaveRefused(const QString& path, const std::function<void()>& bound = {}) {
        exchangeFile = path;
        Open();
        if (bound)
            bound();
        else
            Click();
        const QString message = OnlyMessage();
        const QString lead = QStringLiteral("Le fichier « %1 » n'a pas pu être enregistré : ");
        EXPECT_TRUE(message.startsWith(lead.arg(path))) << message.toStdString();
        EXPECT_EQ(message.count(path), 1) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("réessayez"))) << message.toStdString();
        // The system's own words may follow, in parentheses only.
        QString outside = message;
        outside.remove(path).remove(QRegularExpression(QStringLiteral("\\([^()]*\\)")));
        static const QRegularExpression english(QStringLiteral(
            "\\b(No|such|file|directory|Filename|refers|Existing|writable|denied|space|left|"
            "device|large|Read|only|system|Operation|permitted|Unknown|error)\\b"));
        EXPECT_FALSE(outside.contains(english)) << message.toStdString();
        EXPECT_TRUE(DialogOpen());
        return message;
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

// Each reason that can be had for real, said in French with what the user can do.
TEST_F(ExchangePathTest, EachReasonIsSaidInFrench) {
    const QString full = folder.filePath(QStringLiteral("plein"));
    const std::string noFull = MountScratch(full, 64);
    const QString readOnly = folder.filePath(QStringLiteral("lecture-seule"));
    const std::string noReadOnly = MountScratch(readOnly, 256, true);
    Start("127.0.0.216");
    store->Answer(kStoreOperation, std::string(256 * 1024, 'D'));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("dossier"))));
    // A folder that takes no new file, around a file that can't be written either.
    const QString closed = folder.filePath(QStringLiteral("ferme"));
    ASSERT_TRUE(QDir().mkpath(closed));
    const struct Reopen {
        QString path;
        ~Reopen() {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } reopen{closed};
    WriteFile(closed + QStringLiteral("/devis.txt"), kOldExchange);
    ASSERT_TRUE(QFile::setPermissions(closed + QStringLiteral("/devis.txt"), QFile::ReadOwner));
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
    const std::function<void()> asAnyUser = [&] {
        PermissionsBind bound;
        ASSERT_TRUE(bound.Holds());
        Click();
    };
    const std::function<void()> withinASizeLimit = [&] {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Holds());
        Click();
    };

    const struct {
        QString path;
        const char* reason;
        std::function<void()> bound = {};
        std::string unavailable = {};
    } cases[] = {
        {folder.filePath(QStringLiteral("absent/devis.txt")),
         "le dossier qui doit le contenir n'existe pas"},
        {folder.filePath(QStringLiteral("dossier")),
         "ce chemin est celui d'un dossier et non d'un fichier"},
        {folder.filePath(QStringLiteral("devis.txt/devis.txt")),
         "une partie de son chemin est un fichier et non un dossier"},
        {closed + QStringLiteral("/devis.txt"), "vous n'avez pas le droit de modifier ce fichier",
         asAnyUser},
        {closed + QStringLiteral("/nouveau.txt"),
         "vous n'avez pas le droit d'écrire dans son dossier", asAnyUser},
        {readOnly + QStringLiteral("/devis.txt"),
         "le disque qui le contient est en lecture seule",
         {},
         noReadOnly},
        {full + QStringLiteral("/devis.txt"), "il n'y a plus de place sur le disque", {}, noFull},
        {folder.filePath(QStringLiteral("devis.txt")),
         "il dépasserait la taille de fichier permise", withinASizeLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        if (!c.unavailable.empty()) {
            std::printf("not tried: %s (%s)\n", c.reason, c.unavailable.c_str());
            continue;
        }
        const QString message = ExpectSaveRefused(c.path, c.bound);
        EXPECT_TRUE(message.contains(QStringLiteral(" : %1").arg(QString::fromUtf8(c.reason))))
            << message.toStdString();
    }
    EXPECT_EQ(Content(closed + QStringLiteral("/devis.txt")), kOldExchange);
}

}  // namespace
