#include "app/AuthToken.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "platform/runtime/Clock.h"
#include "platform/runtime/CodePage.h"

namespace {

// 64 hexadecimal digits give the 32 bytes of an AES-256 key, and the 32 digits of the IV give one
// block of 16 bytes.
const QByteArray kKey =
    QByteArray::fromHex("8f1c2a9d4b7e6f3051a2c4d6e8f0b1a3c5e7d9f1a3b5c7e9d1f3a5b7c9e1d3f5");
const QByteArray kIV = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
// 89 milliseconds, so that the expected ".089" also shows the padding with zeros.
const QDateTime kMoment(QDate(2024, 3, 9), QTime(14, 5, 7, 89));

ModuleSettings TokenSettings(const QString& login, const QString& password) {
    ModuleSettings settings;
    settings.ServiceLogin = login;
    settings.ServicePassword = password;
    settings.TokenKey = kKey;
    settings.TokenIV = kIV;
    return settings;
}

// The plaintext as the peers recover it, through a decryptor other than ours.
QByteArray DecryptWithOpenSsl(const QString& token) {
    QProcess openssl;
    // -A makes openssl read the base64 as one line, which an 88-character token needs. openssl
    // also removes the padding, and exits with an error when it is malformed.
    openssl.start(QStringLiteral("openssl"),
                  {"enc", "-d", "-aes-256-cbc", "-K", QString::fromLatin1(kKey.toHex()), "-iv",
                   QString::fromLatin1(kIV.toHex()), "-base64", "-A"});
    EXPECT_TRUE(openssl.waitForStarted());
    openssl.write(token.toLatin1() + "\n");
    // openssl reads until the end of its input; with the channel left open it would not finish.
    openssl.closeWriteChannel();
    EXPECT_TRUE(openssl.waitForFinished());
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    return openssl.readAllStandardOutput();
}

class AuthTokenTest : public ::testing::Test {
  protected:
    void SetUp() override { SetClock(kMoment); }
    void TearDown() override { SetClockForTesting({}); }

    static void SetClock(const QDateTime& moment) {
        // Captured by value, since the clock is read after this call has returned.
        SetClockForTesting([moment] { return moment; });
    }
};

class AuthTokenDecryptionTest : public AuthTokenTest {
  protected:
    void SetUp() override {
        // The skip returns from SetUp, so neither the clock is set nor the test's body run.
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            GTEST_SKIP() << "the openssl command is needed to decrypt tokens";
        AuthTokenTest::SetUp();
    }
};

TEST_F(AuthTokenDecryptionTest, DecryptsToTheTimestampAndTheAccount) {
    const struct {
        const char* rule;
        QString login;
        QString password;
        QByteArray plaintext;
        // Base64 gives 4 characters for 3 bytes: 48 encrypted bytes make 64 without "=", while 64
        // bytes leave one over and make 88 with "==".
        int tokenSize;
    } cases[] = {
        {"41 bytes: one block of 7 bytes of padding, no \"=\"", "GWZUWNAO", "secret",
         "2024-03-09T14:05:07.089Z|GWZUWNAO|secret|", 64},
        {"48 bytes: a whole block of padding, \"==\"", "GWZUWNAO", "0123456789abc",
         "2024-03-09T14:05:07.089Z|GWZUWNAO|0123456789abc|", 88},
        {"an empty password", "GWZUWNAO", "", "2024-03-09T14:05:07.089Z|GWZUWNAO||", 64},
        {"\"|\" inside the values carried unescaped", "a|b", "|c|",
         "2024-03-09T14:05:07.089Z|a|b||c||", 64},
        {"the module code page", "GWZUWNAO", "Mötdepasse€",
         "2024-03-09T14:05:07.089Z|GWZUWNAO|M\xF6tdepasse\x80|", 64},
    };
    for (const auto& c : cases) {
        const ModuleSettings settings = TokenSettings(c.login, c.password);
        // Checked first, so that a wrong plaintext is not mistaken for a failure of the
        // encryption. In the code page row "ö" and "€" take one byte each, 46 in all; in UTF-8
        // they would make 49, and the token would grow to 88 characters.
        ASSERT_EQ(TokenPlaintext(kMoment, settings), c.plaintext) << c.rule;
        const UnicodeString token = BuildToken(settings);
        EXPECT_EQ(token.size(), c.tokenSize) << c.rule;
        EXPECT_EQ(token.count(u'='), c.tokenSize == 88 ? 2 : 0) << c.rule;
        EXPECT_TRUE(token.endsWith(QStringLiteral("==")) || !token.contains(u'=')) << c.rule;
        EXPECT_EQ(DecryptWithOpenSsl(token), c.plaintext) << c.rule;
    }
}

TEST_F(AuthTokenDecryptionTest, TimestampKeepsItsTwentyFourCharacters) {
    // Midnight, the last millisecond of a year and one-digit parts: a field that lost its leading
    // zeros would shorten the timestamp.
    const struct {
        QDateTime moment;
        const char* timestamp;
    } cases[] = {
        {QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0, 0)), "2024-01-02T00:00:00.000Z"},
        {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999)), "2023-12-31T23:59:59.999Z"},
        {QDateTime(QDate(2024, 7, 5), QTime(9, 3, 1, 7)), "2024-07-05T09:03:01.007Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TokenTimestamp(c.moment).toStdString(), c.timestamp);
        SetClock(c.moment);
        EXPECT_TRUE(
            DecryptWithOpenSsl(BuildToken(TokenSettings("L", "P"))).startsWith(c.timestamp));
    }
}

TEST_F(AuthTokenTest, SameMillisecondSameTokenSameMinuteSameFirst21Characters) {
    const ModuleSettings settings = TokenSettings("GWZUWNAO", "secret");
    const UnicodeString first = BuildToken(settings);
    EXPECT_EQ(BuildToken(settings), first);
    SetClock(QDateTime(kMoment.date(), QTime(14, 5, 59, 999)));
    const UnicodeString laterInTheMinute = BuildToken(settings);
    EXPECT_NE(laterInTheMinute, first);
    // The first cipher block covers the 16 bytes "2024-03-09T14:05" and, in CBC, depends on
    // nothing after them. Its 128 bits fill 21 characters of 6 bits; the 22nd already mixes in
    // bits of the second block.
    EXPECT_EQ(laterInTheMinute.left(21), first.left(21));
    SetClock(QDateTime(kMoment.date(), QTime(14, 6, 0, 0)));
    // At 14:06 the minute inside the first block differs, so the beginning changes too.
    EXPECT_NE(BuildToken(settings).left(21), first.left(21));
}

TEST_F(AuthTokenTest, FailedEncryptionGivesTheEmptyToken) {
    ModuleSettings shortKey = TokenSettings("GWZUWNAO", "secret");
    // 31 bytes, one short of an AES-256 key.
    shortKey.TokenKey.chop(1);
    EXPECT_EQ(BuildToken(shortKey), QString());
    ModuleSettings noIV = TokenSettings("GWZUWNAO", "secret");
    noIV.TokenIV.clear();
    EXPECT_EQ(BuildToken(noIV), QString());
}

}  // namespace
