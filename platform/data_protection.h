#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The folder of this user's private files: $XDG_CONFIG_HOME/kuvo, else
// ~/.config/kuvo.
std::filesystem::path defaultUserDataFolder();

// Protects secrets at rest for the current user: AES-256-GCM under a key
// file that only this user can read (created 0600 in a 0700 folder).
class DataProtection {
  public:
    explicit DataProtection(std::filesystem::path userFolder);

    // The protected text; "" when no key can be had.
    std::string protect(const std::string& plain) const;
    // Nothing when the text is not ours, was altered or the key differs.
    std::optional<std::string> unprotect(const std::string& text) const;
    static bool isProtected(const std::string& text);

    const std::filesystem::path& keyFile() const { return keyFile_; }

  private:
    std::optional<std::string> loadOrCreateKey() const;

    std::filesystem::path folder_;
    std::filesystem::path keyFile_;
};
