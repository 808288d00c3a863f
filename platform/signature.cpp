/*
 * Makes, uses and checks Ed25519 keys through OpenSSL's EVP calls. The private key is handled as
 * raw bytes, the public key as hex, and a signature as raw bytes. Failures come back as empty
 * strings or false rather than exceptions. Each call builds and frees its own OpenSSL objects
 * through unique_ptr deleters.
 */
#include "platform/signature.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/hex.h"

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
constexpr std::size_t kRawKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// length goes in as the buffer size and comes back as the bytes written; a failure or any length
// but 32 gives "".
std::string rawKey(EVP_PKEY* key, bool privatePart) {
    std::string raw(kRawKeyBytes, '\0');
    std::size_t length = raw.size();
    auto* out = reinterpret_cast<unsigned char*>(raw.data());
    const int ok = privatePart ? EVP_PKEY_get_raw_private_key(key, out, &length)
                               : EVP_PKEY_get_raw_public_key(key, out, &length);
    return ok == 1 && length == kRawKeyBytes ? raw : std::string();
}

}  // namespace

SigningKeyPair generateSigningKeyPair() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    // Failed generation gives both fields empty.
    if (!key) return {};
    // A key part that cannot be extracted leaves its field empty, since toHex of "" is "".
    return {rawKey(key.get(), true), toHex(rawKey(key.get(), false))};
}

std::string signMessage(const std::string& privateKey, const std::string& message) {
    // Only a raw 32-byte private key is accepted.
    if (privateKey.size() != kRawKeyBytes) return {};
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(privateKey),
                                         privateKey.size()),
            &EVP_PKEY_free);
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string signature(kSignatureBytes, '\0');
    std::size_t length = signature.size();
    // Ed25519 signs the whole message in one call, with no separate digest, hence the null digest
    // argument and one-shot EVP_DigestSign.
    if (!key || !context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       bytes(message), message.size()) != 1)
        return {};
    return signature;
}

bool verifySignature(const std::string& publicKeyHex, const std::string& message,
                     const std::string& signature) {
    const auto publicKey = fromHex(publicKeyHex);
    // The key must decode to 32 bytes (64 hex characters) and the signature be 64 bytes, or the
    // check fails before OpenSSL is asked.
    if (!publicKey || publicKey->size() != kRawKeyBytes || signature.size() != kSignatureBytes)
        return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(*publicKey),
                                        publicKey->size()),
            &EVP_PKEY_free);
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // True only when every step succeeds and the signature matches the message under this key.
    return key && context &&
           EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), bytes(signature), signature.size(), bytes(message),
                            message.size()) == 1;
}
