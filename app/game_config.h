#pragma once

#include <Poco/AutoPtr.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/user_config.h"
#include "platform/data_protection.h"
#include "protocol/singleton.h"

namespace Poco::Util {
class XMLConfiguration;
}

// The program's settings file config.xml: the default account and every
// account's options.
class CGameConfig : public CSingleton<CGameConfig> {
  public:
    using Accounts = std::map<std::string, std::unique_ptr<UserConfig>>;

    // config.xml in the working directory, this user's data folder.
    CGameConfig();
    CGameConfig(std::filesystem::path file, std::filesystem::path userFolder);
    ~CGameConfig() override;

    void Load();
    // Writes the whole file; false (and LastProblem()) when it could not.
    bool Save();

    // Never null: an unknown account gets a record with every default.
    UserConfig* GetUser(std::string qq);
    DefaultAccount* GetDefault();
    const Accounts& GetUsers() const;

    // Held by Save and by anyone who rewrites a text option of a record
    // while another thread may save.
    std::unique_lock<std::recursive_mutex> Lock();

    // What went wrong in the last Load or Save; "" when nothing did.
    std::string LastProblem() const;

  private:
    void setAside(const std::string& reason);
    std::string readPassword(const std::string& stored) const;
    std::string storedPassword(const std::string& digest);

    std::filesystem::path file_;
    DataProtection protection_;
    mutable std::recursive_mutex mutex_;
    Poco::AutoPtr<Poco::Util::XMLConfiguration> document_;
    DefaultAccount defaultAccount_;
    Accounts accounts_;
    std::string lastProblem_;
};
