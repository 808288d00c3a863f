#pragma once

#include <Poco/AutoPtr.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/data_protection.h"
#include "services/user_config.h"
#include "wire/singleton.h"

namespace Poco::XML {
class Document;
}
class MessageBoxSeam;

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
    // A file larger than kConfigFileCeiling is not written. `problem`, when
    // given, gets what this save did not keep ("" when it kept everything),
    // also when the file was written.
    bool Save(std::string* problem = nullptr);

    // Tells the user what a save did not keep: `log` gets a line for the
    // account's log, and the first time in the run a message box says it
    // too. Nothing when `problem` is "".
    void TellSaveProblem(const std::string& problem, MessageBoxSeam& messageBoxes,
                         const std::function<void(const std::string&)>& log);

    // Never null: an unknown account gets a record with every default.
    UserConfig* GetUser(std::string qq);
    DefaultAccount* GetDefault();
    const Accounts& GetUsers() const;

    // Held by Save and by anyone who rewrites a text option of a record
    // while another thread may save.
    std::unique_lock<std::recursive_mutex> Lock();

    // What went wrong in the last Load or Save, one line each, in the
    // user's words; "" when nothing did.
    std::string LastProblem() const;

  private:
    bool write();
    void report(const std::string& problem);
    void setAside(const std::string& reason);
    // A protected password as the file holds it, and the digest it opens to
    // ("" when it does not open).
    struct SealedPassword {
        std::string sealed;
        std::string digest;
    };
    void reportUnopenedPasswords();
    std::string readPassword(const std::string& stored, SealedPassword& sealed) const;
    std::string storedPassword(const std::string& digest, SealedPassword& sealed);

    std::filesystem::path file_;
    DataProtection protection_;
    mutable std::recursive_mutex mutex_;
    // The parsed file; Save sets the values in it, so that whatever else
    // it holds stays.
    Poco::AutoPtr<Poco::XML::Document> tree_;
    DefaultAccount defaultAccount_;
    Accounts accounts_;
    // Protected passwords as loaded or last saved. Save writes one back as it
    // is while the password in memory is unchanged, so a password whose key
    // is lost or damaged is never dropped, and none is sealed anew each time.
    SealedPassword sealedDefaultPassword_;
    std::map<std::string, SealedPassword> sealedPasswords_;
    std::string lastProblem_;
    std::atomic<bool> saveProblemShown_{false};
};
