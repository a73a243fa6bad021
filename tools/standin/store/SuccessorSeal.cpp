/*
 * Seals a spent refresh token's successor so that only the spent token opens it, and opens it
 * again. seal draws a random nonce, derives an AES-256 key from the spent token by HKDF-SHA256
 * salted with that nonce, and encrypts with AES-GCM; the text is "gcm1:" plus hex of nonce,
 * ciphertext and tag. open splits the same layout, derives the same key and lets the tag check
 * reject a wrong token or altered bytes. The key is wiped on both paths.
 */
#include "SuccessorSeal.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <QByteArray>

#include <array>
#include <memory>
#include <stdexcept>

namespace tarrow::standin {

namespace {
// GCM's 12-byte nonce, its full 16-byte tag and AES-256's 32-byte key.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// Sealed texts start with this: the hand-made keystream of older versions has no prefix and does
// not open (it only ever served a 10 s window, long past when such a file is opened again).
constexpr char kPrefix[] = "gcm1:";
// Passed as HKDF info, so these keys differ from any derived from the same token for another
// purpose.
constexpr char kInfo[] = "tarrow refresh successor";

using Key = std::array<unsigned char, kKeyBytes>;

// Frees the cipher context on every return, including the throw in seal.
struct CipherFree
{
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// HKDF-SHA256 of the spent token, salted with the nonce: a key of its own for every seal.
bool deriveKey(const std::string& spent, const unsigned char* nonce, Key& key)
{
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf) return false;
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
    EVP_KDF_free(kdf);
    if (!ctx) return false;
    char digest[] = "SHA256";
    // Copies, because OSSL_PARAM takes non-const pointers; length 0 for the digest name lets
    // OpenSSL measure it up to its NUL.
    std::string secret = spent;
    std::string info = kInfo;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret.data(), secret.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char*>(nonce),
                                          kNonceBytes),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
        OSSL_PARAM_construct_end()};
    const bool ok = EVP_KDF_derive(ctx, key.data(), key.size(), params) == 1;
    EVP_KDF_CTX_free(ctx);
    return ok;
}
} // namespace

std::string SuccessorSeal::seal(const std::string& spent, const std::string& successor)
{
    // Example: a 40-byte successor gives 12 + 40 + 16 = 68 bytes, and 5 + 136 = 141 characters
    // once hex-encoded and prefixed.
    std::string out(kNonceBytes + successor.size() + kTagBytes, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    Key key{};
    const Cipher c(EVP_CIPHER_CTX_new());
    int n = 0;
    // The chain stops at the first failing call; the nonce in the first 12 bytes is both HKDF salt
    // and GCM IV, and the tag lands after the ciphertext.
    const bool ok = RAND_bytes(bytes, int(kNonceBytes)) == 1 && deriveKey(spent, bytes, key) && c &&
                    EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) == 1 &&
                    EVP_EncryptInit_ex(c.get(), nullptr, nullptr, key.data(), bytes) == 1 &&
                    EVP_EncryptUpdate(c.get(), bytes + kNonceBytes, &n,
                                      reinterpret_cast<const unsigned char*>(successor.data()),
                                      int(successor.size())) == 1 &&
                    EVP_EncryptFinal_ex(c.get(), bytes + kNonceBytes + n, &n) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes),
                                        bytes + kNonceBytes + successor.size()) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) throw std::runtime_error("cannot seal a refresh token's successor");
    return kPrefix + QByteArray::fromStdString(out).toHex().toStdString();
}

std::optional<std::string> SuccessorSeal::open(const std::string& spent, const std::string& sealed)
{
    if (sealed.rfind(kPrefix, 0) != 0) return std::nullopt;
    std::string raw =
        QByteArray::fromHex(QByteArray::fromStdString(sealed.substr(sizeof kPrefix - 1))).toStdString();
    // Fewer than 28 bytes cannot hold nonce and tag; exactly 28 opens to an empty successor.
    if (raw.size() < kNonceBytes + kTagBytes) return std::nullopt;
    auto* bytes = reinterpret_cast<unsigned char*>(raw.data());
    const std::size_t length = raw.size() - kNonceBytes - kTagBytes;
    std::string out(length, '\0');
    Key key{};
    const Cipher c(EVP_CIPHER_CTX_new());
    int n = 0;
    // DecryptFinal fails on a tag mismatch, which is how another spent token, giving another key,
    // or altered bytes are turned away.
    const bool ok = deriveKey(spent, bytes, key) && c &&
                    EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) == 1 &&
                    EVP_DecryptInit_ex(c.get(), nullptr, nullptr, key.data(), bytes) == 1 &&
                    EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                                      bytes + kNonceBytes, int(length)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes),
                                        bytes + kNonceBytes + length) == 1 &&
                    EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &n) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) return std::nullopt;
    return out;
}

} // namespace tarrow::standin
