#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The per-user settings file that stands in for the registry: named keys
// holding named text values. Each call reads the file afresh; writes replace
// it atomically with mode 0600.
class UserProfileStore {
  public:
    explicit UserProfileStore(std::filesystem::path file);

    bool keyExists(const std::string& key) const;
    std::optional<std::string> readValue(const std::string& key, const std::string& name) const;
    // Creates the key when missing; false when the file cannot be written or
    // a text holds a line break or '='/']' where it would break the format.
    bool writeValue(const std::string& key, const std::string& name, const std::string& value);

  private:
    std::filesystem::path file_;
};
