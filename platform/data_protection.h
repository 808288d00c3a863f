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

    // The protected text; "" when no key can be had. The key file is made
    // when there is none, never replaced when it is damaged.
    std::string protect(const std::string& plain) const;
    // Nothing when the text is not ours, was altered or the key differs.
    // Never makes a key: a new one could not open what was stored before.
    std::optional<std::string> unprotect(const std::string& text) const;
    static bool isProtected(const std::string& text);
    // What keeps the key file from being used, in the user's words (it is
    // missing, empty, damaged...); "" when it holds a key.
    std::string keyProblem() const;

    const std::filesystem::path& keyFile() const { return keyFile_; }

  private:
    std::optional<std::string> loadKey() const;
    std::optional<std::string> loadOrCreateKey() const;

    std::filesystem::path folder_;
    std::filesystem::path keyFile_;
};
