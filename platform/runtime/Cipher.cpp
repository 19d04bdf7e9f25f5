#include "platform/runtime/Cipher.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* Bytes(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

enum class Direction { Encrypt = 1, Decrypt = 0 };

std::optional<QByteArray> Aes256Cbc(Direction direction, const QByteArray& input,
                                    const QByteArray& key, const QByteArray& iv,
                                    CipherPadding padding) {
    if (key.size() != kAes256KeySize || iv.size() != kAesBlockSize) return std::nullopt;
    // EVP takes int lengths; the check also keeps the output size below from overflowing.
    if (input.size() > INT_MAX - 2 * kAesBlockSize) return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) return std::nullopt;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, Bytes(key), Bytes(iv),
                          int(direction)) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_set_padding(context.get(), padding == CipherPadding::Pkcs7 ? 1 : 0) != 1)
        return std::nullopt;

    QByteArray output(input.size() + kAesBlockSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    if (EVP_CipherUpdate(context.get(), out, &written, Bytes(input), int(input.size())) != 1)
        return std::nullopt;
    int finalWritten = 0;
    // Fails for an input that is not a whole number of blocks where no padding makes it one,
    // and for a decrypted last block whose padding is not PKCS#7.
    if (EVP_CipherFinal_ex(context.get(), out + written, &finalWritten) != 1) return std::nullopt;
    output.truncate(written + finalWritten);
    return output;
}

}  // namespace

std::optional<QByteArray> EncryptAes256Cbc(const QByteArray& plaintext, const QByteArray& key,
                                           const QByteArray& iv, CipherPadding padding) {
    return Aes256Cbc(Direction::Encrypt, plaintext, key, iv, padding);
}

std::optional<QByteArray> DecryptAes256Cbc(const QByteArray& ciphertext, const QByteArray& key,
                                           const QByteArray& iv, CipherPadding padding) {
    return Aes256Cbc(Direction::Decrypt, ciphertext, key, iv, padding);
}

UnicodeString EncodeBase64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> DecodeBase64(const UnicodeString& text) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const bool inAlphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                                (c >= u'0' && c <= u'9') || c == u'+' || c == u'/' || c == u'=';
        if (!inAlphabet) return std::nullopt;
    }
    const QByteArray encoded = text.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    // The one canonical spelling of the bytes: this refuses missing or misplaced "=" and
    // non-zero pad bits, which the decoder lets through.
    if (decoded.decoded.toBase64() != encoded) return std::nullopt;
    return decoded.decoded;
}
