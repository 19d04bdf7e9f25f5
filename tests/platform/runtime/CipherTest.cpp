/*
 * Checks AES-256-CBC encryption and decryption and Base64 conversion. Encryption is first pinned
 * to the published NIST vector without padding; its default padding is then checked against that
 * unpadded mode, and decryption against encryption, so the later tests lean on the first.
 * Functions that can refuse their input return an optional-like result: empty means refusal, while
 * a present but empty byte array is a valid answer.
 */
#include "platform/runtime/Cipher.h"

#include <gtest/gtest.h>

namespace {

// NIST SP 800-38A, F.2.5 CBC-AES256.Encrypt.
const QByteArray kNistKey =
    QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const QByteArray kNistIV = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray kNistPlaintext = QByteArray::fromHex(
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710");
const QByteArray kNistCiphertext = QByteArray::fromHex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd6"
    "9cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461"
    "b2eb05e2c39be9fcda6c19078c6a9d1b");

TEST(CipherTest, MatchesTheNistCbcAes256Vectors) {
    EXPECT_EQ(EncryptAes256Cbc(kNistPlaintext, kNistKey, kNistIV, CipherPadding::None),
              kNistCiphertext);
}

TEST(CipherTest, Pkcs7PadsWithItsCountUpToAWholeBlock) {
    // The lengths lie on both sides of block boundaries. For 41, pad is 16 - 9 = 7 and the output
    // 16 * (2 + 1) = 48 bytes; for 16, a whole block of padding is added, giving 32.
    for (int length : {0, 1, 15, 16, 17, 41, 48}) {
        const QByteArray plaintext(length, 'p');
        const int pad = 16 - length % 16;
        const auto padded = EncryptAes256Cbc(plaintext, kNistKey, kNistIV);
        // Two empty results would compare equal below, so a failure of both calls has to be ruled
        // out first.
        ASSERT_TRUE(padded) << length;
        EXPECT_EQ(padded->size(), 16 * (length / 16 + 1)) << length;
        EXPECT_EQ(padded, EncryptAes256Cbc(plaintext + QByteArray(pad, char(pad)), kNistKey,
                                           kNistIV, CipherPadding::None))
            << length;
    }
}

TEST(CipherTest, WrongSizesFailWithoutOutput) {
    EXPECT_FALSE(EncryptAes256Cbc("text", kNistKey.left(31), kNistIV));
    EXPECT_FALSE(EncryptAes256Cbc("text", kNistKey + "x", kNistIV));
    EXPECT_FALSE(EncryptAes256Cbc("text", QByteArray(), kNistIV));
    EXPECT_FALSE(EncryptAes256Cbc("text", kNistKey, kNistIV.left(15)));
    EXPECT_FALSE(EncryptAes256Cbc("text", kNistKey, kNistIV + "x"));
    // Without padding the plaintext must already fill whole blocks; 15 bytes do not.
    EXPECT_FALSE(EncryptAes256Cbc(kNistPlaintext.left(15), kNistKey, kNistIV, CipherPadding::None));
}

TEST(CipherTest, DecryptionUndoesEncryption) {
    EXPECT_EQ(DecryptAes256Cbc(kNistCiphertext, kNistKey, kNistIV, CipherPadding::None),
              kNistPlaintext);
    for (int length : {0, 1, 15, 16, 17, 41, 48}) {
        const QByteArray plaintext(length, 'p');
        const auto ciphertext = EncryptAes256Cbc(plaintext, kNistKey, kNistIV);
        ASSERT_TRUE(ciphertext) << length;
        EXPECT_EQ(DecryptAes256Cbc(*ciphertext, kNistKey, kNistIV), plaintext) << length;
    }
}

TEST(CipherTest, DecryptionRefusesWhatDoesNotReadBack) {
    const QByteArray ciphertext =
        *EncryptAes256Cbc("2024-05-06T10:11:12.123Z|a|b|", kNistKey, kNistIV);
    // Under another key the last block's padding comes out wrong.
    QByteArray otherKey = kNistKey;
    // One flipped bit is enough for another key. All inputs are fixed, so the outcome is the same
    // on every run.
    otherKey[0] = char(otherKey[0] ^ 1);
    EXPECT_FALSE(DecryptAes256Cbc(ciphertext, otherKey, kNistIV));
    // The 29 bytes of text pad to 32, so dropping one leaves 31, which is not a whole number of
    // blocks.
    EXPECT_FALSE(DecryptAes256Cbc(ciphertext.left(ciphertext.size() - 1), kNistKey, kNistIV));
    EXPECT_FALSE(DecryptAes256Cbc(QByteArray(), kNistKey, kNistIV));
    EXPECT_FALSE(DecryptAes256Cbc(ciphertext, kNistKey.left(31), kNistIV));
    EXPECT_FALSE(DecryptAes256Cbc(ciphertext, kNistKey, kNistIV.left(15)));
}

TEST(Base64Test, EncodesOnOneLineWithTheStandardAlphabet) {
    EXPECT_EQ(EncodeBase64(QByteArray::fromHex("fbff")), "+/8=");
    EXPECT_EQ(EncodeBase64("a"), "YQ==");
    // 300 bytes are 100 groups of three, hence 400 characters with no padding, long enough for a
    // line-wrapping encoder to show itself.
    const UnicodeString long64 = EncodeBase64(QByteArray(300, '\xAB'));
    EXPECT_EQ(long64.size(), 400);
    EXPECT_FALSE(long64.contains(u'\n'));
}

TEST(Base64Test, DecodesOnlyCanonicalStandardBase64) {
    EXPECT_EQ(DecodeBase64(""), QByteArray());
    EXPECT_EQ(DecodeBase64("YQ=="), QByteArray("a"));
    EXPECT_EQ(DecodeBase64("+/8="), QByteArray::fromHex("fbff"));
    EXPECT_EQ(DecodeBase64(EncodeBase64(kNistKey)), kNistKey);
    // YR== differs from YQ== only in the four spare bits after the first byte: Q leaves 0000, R
    // leaves 0001. Accepting both would give one value two spellings.
    for (const char* bad : {"YQ", "YQ=", "Y===", "YQ==YQ==", "Y=Q=", "YR==", " YQ==", "YQ==\n",
                            "YQ\n==", "-_8=", "YQ==="}) {
        EXPECT_FALSE(DecodeBase64(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_FALSE(DecodeBase64(QStringLiteral("YQé=")));
}

}  // namespace
