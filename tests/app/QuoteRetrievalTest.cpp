// "Récupérer le devis" against stand-in services: the two calls, the session identifier, the
// exchange file's bytes, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cstring>

#include "app/SessionIdentifier.h"
#include "platform/runtime/Clock.h"
#include "tests/support/DialogFields.h"
#include "tests/support/DialogRun.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PermissionsBind.h"

namespace {

using Fields = TFicheTovinRecupDevisFields;

const QString kNoSession = QStringLiteral(
    "Le service d'authentification n'a pas ouvert de session ; le devis n'a pas été récupéré. "
    "Réessayez dans un moment ; si l'erreur revient, signalez-la à votre administrateur.");

// The first opening and the first closing marker count, wherever they stand. In the reply
// beginning with </Token>, the closing marker is at 0 and the opening one at 8, so the result is
// empty even though a complete pair follows. Case matters, blanks are kept, and an empty
// identifier looks the same as a missing one.
TEST(SessionIdentifierTest, CutBetweenTheFirstMarkers) {
    const struct {
        const char* reply;
        const char* identifier;
    } cases[] = {
        {"<?xml?><Auth><Token>SESSION-42</Token><User>x</User></Auth>", "SESSION-42"},
        {"<Token> a b </Token>", " a b "},
        {"<Token>un</Token><Token>deux</Token>", "un"},
        {"<Token></Token>", ""},
        {"<Token>sans fin", ""},
        {"</Token><Token>apres</Token>", ""},
        {"texte</Token> sans ouverture", ""},
        {"<token>casse</token>", ""},
        {"fin<Token>", ""},
        {"", ""},
        {"<Token>\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E</Token>",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionIdentifier(QString::fromUtf8(c.reply)), QString::fromUtf8(c.identifier))
            << c.reply;
}

// The services answer a session and a quote; the configuration names a project outside ASCII,
// in the code page; the clock stands still until a test moves it.
class QuoteRetrievalTest : public DialogRunTest {
  protected:
    void Start(const std::string& host) {
        DialogRunTest::Start(host);
        WriteFile(configFile, "[General]\nVersion=1\n[Devis]\nProjectUID=PRJ-\xE9\n");
        moment = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7, 250));
        SetClockForTesting([this] { return moment; });
        auth->Answer(kAuthOperation, "<Token>SESSION-42</Token>");
        store->Answer(kStoreOperation, "Devis PRJ");
    }
    void TearDown() override {
        SetClockForTesting({});
        DialogRunTest::TearDown();
    }

    QStringList FolderEntries() const {
        return QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }
    // The token that the latest activation put on the configurator's address.
    QString LatestToken() const {
        const QByteArray address = browser.Addresses.last();
        const int from = address.indexOf("&authToken=") + 11;
        return QString::fromLatin1(address.mid(from, address.indexOf("&application=") - from));
    }

    QDateTime moment;
};

// From the first activation to the end of the message loop.
TEST_F(QuoteRetrievalTest, TheRoadFromActivationToTheExchangeFile) {
    Start("127.0.0.180");
    auth->Answer(kAuthOperation, "<Connect><Token>SESSION-42</Token><Id>7</Id></Connect>");
    store->Answer(kStoreOperation,
                  "Devis n\xC2\xB0"
                  "1\r\nTotal : 12 \xE2\x82\xAC");
    Create();
    WhenTrue([&] { return !browser.Addresses.isEmpty(); },
             [&] { dialog->ui.btnDevisRecuperer->click(); });
    application->Run();

    ASSERT_EQ(browser.Addresses.size(), 1);
    EXPECT_TRUE(browser.Addresses[0].contains("&projectID=PRJ-%C3%A9&"));
    const auto authCalls = auth->Requests();
    ASSERT_EQ(authCalls.size(), 1u);
    EXPECT_EQ(authCalls[0].Operation, kAuthOperation);
    EXPECT_EQ(RequestValue(authCalls[0], "authToken"), LatestToken());
    EXPECT_EQ(RequestValue(authCalls[0], "authClientID"), QStringLiteral("4"));
    const auto storeCalls = store->Requests();
    ASSERT_EQ(storeCalls.size(), 1u);
    EXPECT_EQ(storeCalls[0].Operation, kStoreOperation);
    EXPECT_EQ(RequestValue(storeCalls[0], "sessionID"), QStringLiteral("SESSION-42"));
    EXPECT_EQ(RequestValue(storeCalls[0], "externalCode"), QStringLiteral("PRJ-é"));
    EXPECT_EQ(RequestValue(storeCalls[0], "AttachmentManagement"), QStringLiteral("NOATTACH"));
    EXPECT_EQ(Exchange(), QByteArray("Devis n\xB0"
                                     "1\r\nTotal : 12 \x80\r\n"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// The reply is written unread, as one item followed by CR LF, over whatever was there.
TEST_F(QuoteRetrievalTest, ExchangeFileHoldsTheReplyAndOneLineBreak) {
    Start("127.0.0.181");
    const struct {
        const char* reply;
        QByteArray file;
    } cases[] = {
        {"", "\r\n"},
        {"ligne\r\n", "ligne\r\n\r\n"},
        {"a\nb\r\nc\rd", "a\nb\r\nc\rd\r\n"},
        {"<Token>x</Token> & co", "<Token>x</Token> & co\r\n"},
        {"prix \xE2\x80\x94 \xCE\xA9 \xF0\x9F\x98\x80", "prix \x97 ? ?\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        WriteExchange(QByteArray(1000, 'X'));
        store->Answer(kStoreOperation, c.reply);
        Open();
        Click();
        EXPECT_EQ(Exchange(), c.file);
        EXPECT_FALSE(dialog->isVisible());
    }
    EXPECT_EQ(FolderEntries(), QStringList({"devis.txt", "tovin.ini"}));
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// A reply without a session stops before the store is asked: nothing would be the quote.
TEST_F(QuoteRetrievalTest, NoSessionStopsBeforeTheStoreCall) {
    Start("127.0.0.182");
    WriteExchange("ancien devis");
    Open();
    for (const char* reply :
         {"<Error>Jeton expir\xC3\xA9</Error>", "<Token></Token>", "</Token><Token>S</Token>"}) {
        SCOPED_TRACE(reply);
        boxes.Texts.clear();
        auth->Answer(kAuthOperation, reply);
        Click();
        EXPECT_EQ(boxes.Texts, QStringList({kNoSession}));
        EXPECT_TRUE(dialog->isVisible());
    }
    // One authentication request per click: a refused reply is not remembered, and the next click
    // asks again.
    EXPECT_EQ(auth->RequestCount(), 3u);
    EXPECT_EQ(store->RequestCount(), 0u);
    EXPECT_EQ(Exchange(), QByteArray("ancien devis"));

    auth->Answer(kAuthOperation, "<Token>SESSION-44</Token>");
    Click();
    EXPECT_EQ(Exchange(), QByteArray("Devis PRJ\r\n"));
    EXPECT_FALSE(dialog->isVisible());
}

// A failed call is shown, leaves the file and the dialog as they were; the next click repeats
// every step, with the token of the latest activation.
TEST_F(QuoteRetrievalTest, FailedCallsLeaveTheFileAndARetryWritesIt) {
    Start("127.0.0.183");
    WriteExchange("ancien devis");
    Open();
    const AnsiString project = Fields::ProjectUID(*dialog);

    auth->Fault(kAuthOperation, "soap:Receiver", "Jeton refus\xC3\xA9");
    Click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("Jeton refusé")))
        << boxes.Texts[0].toStdString();
    EXPECT_EQ(store->RequestCount(), 0u);

    auth->Answer(kAuthOperation, "<Token>SESSION-43</Token>");
    store->Fault(kStoreOperation, "soap:Receiver", "Projet inconnu");
    Click();
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_TRUE(boxes.Texts[1].contains(QStringLiteral("Projet inconnu")));
    EXPECT_EQ(Exchange(), QByteArray("ancien devis"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Fields::ProjectUID(*dialog), project);

    // A minute passes between the clicks, so a token made anew from the current time would differ
    // from the one in the address, and the comparison with LatestToken below would fail.
    moment = moment.addSecs(60);
    store->Answer(kStoreOperation, "Devis final");
    Click();
    EXPECT_EQ(Exchange(), QByteArray("Devis final\r\n"));
    EXPECT_FALSE(dialog->isVisible());
    // Dismissing the failures' boxes neither reopened the configurator nor made a new token.
    EXPECT_EQ(browser.Addresses.size(), 1);
    const auto authCalls = auth->Requests();
    ASSERT_EQ(authCalls.size(), 3u);
    EXPECT_EQ(RequestValue(authCalls[0], "authToken"), LatestToken());
    EXPECT_EQ(RequestValue(authCalls[2], "authToken"), LatestToken());
    EXPECT_EQ(RequestValue(store->Requests().back(), "sessionID"), QStringLiteral("SESSION-43"));
}

TEST_F(QuoteRetrievalTest, SaveIntoAMissingFolderIsShownAndARetryWrites) {
    Start("127.0.0.184");
    // Changed after Start, which sets the usual path, and before Open, which hands it to the
    // dialog.
    exchangeFile = folder.filePath(QStringLiteral("absent/devis.txt"));
    Open();
    Click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(exchangeFile)) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(QFile::exists(exchangeFile));

    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("absent")));
    Click();
    EXPECT_EQ(Exchange(), QByteArray("Devis PRJ\r\n"));
    EXPECT_FALSE(dialog->isVisible());
}

// A save cut short half-way keeps the previous file whole, as the size limit of the process
// does to anyone, root included.
TEST_F(QuoteRetrievalTest, SaveCutShortLeavesThePreviousFileWhole) {
    Start("127.0.0.185");
    const QByteArray old = "ancien devis, complet\r\n";
    WriteExchange(old);
    store->Answer(kStoreOperation, std::string(20000, 'D'));
    Open();

    {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Holds());
        Click();
    }

    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(exchangeFile)) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("dépasserait la taille de fichier")))
        << boxes.Texts[0].toStdString();
    EXPECT_EQ(Exchange(), old);
    EXPECT_EQ(FolderEntries(), QStringList({"devis.txt", "tovin.ini"}));
    EXPECT_TRUE(dialog->isVisible());

    Click();
    EXPECT_EQ(Exchange(), QByteArray(20000, 'D') + "\r\n");
}

// A folder that takes no new file beside the exchange file still has it replaced: in place,
// as the only way left.
class FolderTakingNoNewFileTest : public QuoteRetrievalTest {
  protected:
    // The exchange file with permissions file, in a folder that takes no new file.
    void CloseFolder(QFile::Permissions file) {
        ASSERT_TRUE(QFile::setPermissions(exchangeFile, file));
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    void TearDown() override {
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QuoteRetrievalTest::TearDown();
    }
    // A click as an ordinary user, whom the permissions bind, root or not.
    void ClickAsAnyUser() {
        PermissionsBind bound;
        ASSERT_TRUE(bound.Holds());
        Click();
    }
};

TEST_F(FolderTakingNoNewFileTest, FileIsRewrittenInPlace) {
    Start("127.0.0.186");
    WriteExchange(QByteArray(1000, 'X') + "\r\n");
    CloseFolder(QFile::ReadOwner | QFile::WriteOwner);
    Open();
    ClickAsAnyUser();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
    EXPECT_EQ(Exchange(), QByteArray("Devis PRJ\r\n"));
    EXPECT_EQ(FolderEntries(), QStringList({"devis.txt", "tovin.ini"}));
    EXPECT_FALSE(dialog->isVisible());
}

// A folder whose entries are frozen (the immutable attribute) refuses new files to root too.
TEST_F(FolderTakingNoNewFileTest, FrozenFolderHasTheFileRewrittenInPlace) {
    Start("127.0.0.189");
    WriteExchange(QByteArray(1000, 'X'));
    struct Frozen {
        int descriptor;
        bool Set(bool frozen) const {
            int flags = 0;
            if (ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0) return false;
            flags = frozen ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            return ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ~Frozen() {
            Set(false);
            close(descriptor);
        }
    } const frozen{open(QFile::encodeName(folder.path()).constData(), O_RDONLY)};
    ASSERT_GE(frozen.descriptor, 0);
    if (!frozen.Set(true)) GTEST_SKIP() << "no immutable attribute here: " << std::strerror(errno);
    Open();
    Click();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
    EXPECT_EQ(Exchange(), QByteArray("Devis PRJ\r\n"));
    EXPECT_FALSE(dialog->isVisible());
}

// Every failure of the write is shown; the file is as the write left it, and a retry writes it.
TEST_F(FolderTakingNoNewFileTest, WriteCutShortIsShownAndARetryWrites) {
    Start("127.0.0.187");
    WriteExchange("ancien devis");
    store->Answer(kStoreOperation, std::string(20000, 'D'));
    CloseFolder(QFile::ReadOwner | QFile::WriteOwner);
    Open();

    {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Holds());
        ClickAsAnyUser();
    }

    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(
        QStringLiteral("Le fichier « %1 » n'a pas pu être enregistré : il dépasserait la taille")
            .arg(exchangeFile)))
        << boxes.Texts[0].toStdString();
    EXPECT_EQ(Exchange(), QByteArray(4096, 'D'));
    EXPECT_TRUE(dialog->isVisible());

    ClickAsAnyUser();
    EXPECT_EQ(Exchange(), QByteArray(20000, 'D') + "\r\n");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FolderTakingNoNewFileTest, ReadOnlyFileIsShownAndKept) {
    Start("127.0.0.188");
    WriteExchange("ancien devis");
    CloseFolder(QFile::ReadOwner);
    Open();
    ClickAsAnyUser();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0],
              QStringLiteral("Le fichier « %1 » n'a pas pu être enregistré : vous n'avez pas le "
                             "droit de modifier ce fichier (%2). Demandez à votre administrateur "
                             "le droit d'y écrire, puis réessayez.")
                  .arg(exchangeFile, QString::fromLocal8Bit(std::strerror(EACCES))));
    EXPECT_EQ(Exchange(), QByteArray("ancien devis"));
    EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
