/*
 * Seals secrets as "protected:v1:" followed by the hex of nonce, ciphertext and GCM tag, using
 * AES-256-GCM under a 32-byte random key file in the user's folder. protect gets the key through
 * loadOrCreateKey, which makes the file on first use. unprotect and keyProblem only read the file.
 * Each call reads the key file again; nothing is cached between calls.
 */
#include "platform/data_protection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/hex.h"

namespace {

// Marks both that text is protected and its layout; isProtected tests only this prefix.
const std::string kPrefix = "protected:v1:";
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
// The sealed bytes are nonce (12) + ciphertext + tag (16), so even an empty secret seals to 28
// bytes.
constexpr std::size_t kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

// XDG_CONFIG_HOME counts only when set and non-empty; with HOME unset too, the folder is relative
// to the working directory.
std::filesystem::path defaultUserDataFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "kuvo";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".config" / "kuvo";
}

DataProtection::DataProtection(std::filesystem::path userFolder)
    : folder_(std::move(userFolder)), keyFile_(folder_ / "data-protection.key") {}

bool DataProtection::isProtected(const std::string& text) { return text.starts_with(kPrefix); }

std::optional<std::string> DataProtection::loadOrCreateKey() const {
    std::error_code error;
    // The error is ignored: if the folder cannot be made, the open below fails and no key is
    // returned. chmod also tightens a folder that already existed.
    std::filesystem::create_directories(folder_, error);
    ::chmod(folder_.c_str(), 0700);

    // O_EXCL: of two processes creating the key at once, one wins and the
    // other reads the winner's key.
    const int fd = ::open(keyFile_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        std::string key(kKeyBytes, '\0');
        // A key is returned only after all 32 random bytes are written and synced. On any failure
        // the file is removed, so a later call can try again instead of finding a short file.
        const bool ok = RAND_bytes(bytes(key), static_cast<int>(key.size())) == 1 &&
                        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                        ::fsync(fd) == 0;
        ::close(fd);
        if (ok) return key;
        ::unlink(keyFile_.c_str());
        return std::nullopt;
    }
    // EEXIST means another process or earlier call made the key, so read it. Any other error, such
    // as a missing folder or no permission, gives no key.
    if (errno != EEXIST) return std::nullopt;
    return loadKey();
}

std::optional<std::string> DataProtection::loadKey() const {
    std::string key;
    // A file of any length other than 32 bytes is refused, never padded or cut.
    if (!readWholeFile(keyFile_, key) || key.size() != kKeyBytes) return std::nullopt;
    return key;
}

std::string DataProtection::keyProblem() const {
    const std::string name = "密钥文件 " + keyFile_.string();
    std::error_code error;
    // An error while checking counts as a missing file. The checks mirror loadKey's rules, so ""
    // means the file has exactly 32 readable bytes.
    if (!std::filesystem::exists(keyFile_, error)) return name + " 不存在";
    std::string key;
    if (!readWholeFile(keyFile_, key)) return name + " 无法读取";
    if (key.empty()) return name + " 是空的";
    if (key.size() != kKeyBytes) return name + " 已损坏";
    return {};
}

std::string DataProtection::protect(const std::string& plain) const {
    const auto key = loadOrCreateKey();
    if (!key) return {};
    std::string nonce(kNonceBytes, '\0');
    // A fresh nonce each call makes the same secret seal to different text every time.
    if (RAND_bytes(bytes(nonce), static_cast<int>(nonce.size())) != 1) return {};

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // GCM's ciphertext is exactly as long as the plain text, so the buffer needs no extra room.
    std::string cipher(plain.size(), '\0');
    std::string tag(kTagBytes, '\0');
    int length = 0;
    int finalLength = 0;
    // The chain stops at the first failing step. The cipher is chosen first and the 12-byte nonce
    // length set before the key and nonce are given, as GCM needs.
    const bool ok =
        context &&
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(*key), bytes(nonce)) == 1 &&
        EVP_EncryptUpdate(context.get(), bytes(cipher), &length, bytes(plain),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), bytes(cipher) + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, bytes(tag)) == 1;
    if (!ok) return {};
    // Example: a 5-byte secret gives 12 + 5 + 16 = 33 bytes, so 66 hex characters follow the
    // prefix.
    return kPrefix + toHex(nonce + cipher + tag);
}

std::optional<std::string> DataProtection::unprotect(const std::string& text) const {
    if (!isProtected(text)) return std::nullopt;
    // Odd-length or non-hex text after the prefix gives nothing.
    const auto sealed = fromHex(text.substr(kPrefix.size()));
    if (!sealed || sealed->size() < kNonceBytes + kTagBytes) return std::nullopt;
    const auto key = loadKey();
    if (!key) return std::nullopt;

    const std::string nonce = sealed->substr(0, kNonceBytes);
    const std::string cipher =
        sealed->substr(kNonceBytes, sealed->size() - kNonceBytes - kTagBytes);
    std::string tag = sealed->substr(sealed->size() - kTagBytes);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string plain(cipher.size(), '\0');
    int length = 0;
    int finalLength = 0;
    const bool ok =
        context &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(*key), bytes(nonce)) == 1 &&
        EVP_DecryptUpdate(context.get(), bytes(plain), &length, bytes(cipher),
                          static_cast<int>(cipher.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, bytes(tag)) == 1 &&
        EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &finalLength) == 1;
    if (!ok) return std::nullopt;
    return plain;
}
