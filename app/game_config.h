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
namespace Poco::XML {
class Document;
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

    // A file that cannot be used (see parseConfigFile) is set aside and
    // reported; a stored password that does not open is reported and
    // written back unchanged by Save.
    void Load();
    // Writes the whole file; false (and LastProblem()) when it could not.
    // A file larger than kConfigFileCeiling is not written.
    bool Save();

    // Never null: an unknown account gets a record with every default.
    UserConfig* GetUser(std::string qq);
    DefaultAccount* GetDefault();
    const Accounts& GetUsers() const;

    // Held by Save and by anyone who rewrites a text option of a record
    // while another thread may save.
    std::unique_lock<std::recursive_mutex> Lock();

    // What went wrong in the last Load or Save, one line each; "" when
    // nothing did.
    std::string LastProblem() const;

  private:
    void report(const std::string& problem);
    void setAside(const std::string& reason);
    // A protected password as the file holds it, and the digest it opens to
    // ("" when it does not open).
    struct SealedPassword {
        std::string sealed;
        std::string digest;
    };
    void reportUnopenedPassword(const std::string& owner);
    std::string readPassword(const std::string& stored, SealedPassword& sealed) const;
    std::string storedPassword(const std::string& digest, SealedPassword& sealed);

    std::filesystem::path file_;
    DataProtection protection_;
    mutable std::recursive_mutex mutex_;
    // The parsed file, and the configuration view that reads and sets it.
    Poco::AutoPtr<Poco::XML::Document> tree_;
    Poco::AutoPtr<Poco::Util::XMLConfiguration> document_;
    DefaultAccount defaultAccount_;
    Accounts accounts_;
    // Protected passwords as loaded or last saved. Save writes one back as it
    // is while the password in memory is unchanged, so a password whose key
    // is lost or damaged is never dropped, and none is sealed anew each time.
    SealedPassword sealedDefaultPassword_;
    std::map<std::string, SealedPassword> sealedPasswords_;
    std::string lastProblem_;
};
