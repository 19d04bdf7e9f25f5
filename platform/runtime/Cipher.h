#pragma once
// AES-256-CBC encryption and decryption, and standard base64 (RFC 4648 section 4, no line breaks).
#include <optional>

#include "platform/runtime/Strings.h"

constexpr qsizetype kAes256KeySize = 32;
constexpr qsizetype kAesBlockSize = 16;

enum class CipherPadding {
    Pkcs7,  // RFC 5652 section 6.3: 1 to 16 bytes, each holding their count
    None,   // the plaintext must be a whole number of blocks
};

// nullopt when the key is not 32 bytes, the IV not 16, an unpadded plaintext not a whole
// number of blocks, or the cipher library fails.
std::optional<QByteArray> EncryptAes256Cbc(const QByteArray& plaintext, const QByteArray& key,
                                           const QByteArray& iv,
                                           CipherPadding padding = CipherPadding::Pkcs7);

// The reverse: nullopt on the same wrong sizes, a ciphertext that is not a whole number of
// blocks, or (with Pkcs7) a last block whose padding does not read back, as under a wrong key.
std::optional<QByteArray> DecryptAes256Cbc(const QByteArray& ciphertext, const QByteArray& key,
                                           const QByteArray& iv,
                                           CipherPadding padding = CipherPadding::Pkcs7);

UnicodeString EncodeBase64(const QByteArray& bytes);

// Strict: the standard alphabet, "=" padding to whole 4-character groups, zero pad bits,
// nothing else (no blanks, no line breaks). nullopt for any other text.
std::optional<QByteArray> DecodeBase64(const UnicodeString& text);
