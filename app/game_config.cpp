#include "app/game_config.h"

#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>
#include <Poco/Util/XMLConfiguration.h>

#include <sstream>
#include <type_traits>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/hex.h"

namespace {

std::string userKey(std::size_t index, const char* attribute) {
    return Poco::format("users.user[%z][@%s]", index, std::string(attribute));
}

// The file holds UTF-8; the records hold code page 936.
std::string readText(const Poco::Util::XMLConfiguration& document, const std::string& key) {
    return utf8ToCp936(document.getString(key, ""));
}

void writeText(Poco::Util::XMLConfiguration& document, const std::string& key,
               const std::string& value) {
    document.setString(key, cp936ToUtf8(value));
}

// A value that is not a number keeps the field's default.
std::int32_t readNumber(const Poco::Util::XMLConfiguration& document, const std::string& key,
                        std::int32_t fallback) {
    try {
        return document.getInt(key, fallback);
    } catch (const Poco::Exception&) {
        return fallback;
    }
}

bool isDigest(const std::string& text) { return text.size() == 32 && isHex(text); }

}  // namespace

CGameConfig::CGameConfig() : CGameConfig("config.xml", defaultUserDataFolder()) {}

CGameConfig::CGameConfig(std::filesystem::path file, std::filesystem::path userFolder)
    : file_(std::move(file)), protection_(std::move(userFolder)) {}

CGameConfig::~CGameConfig() = default;

std::unique_lock<std::recursive_mutex> CGameConfig::Lock() { return std::unique_lock(mutex_); }

std::string CGameConfig::LastProblem() const {
    std::lock_guard lock(mutex_);
    return lastProblem_;
}

void CGameConfig::setAside(const std::string& reason) {
    const std::string stamp =
        Poco::DateTimeFormatter::format(Poco::LocalDateTime(), "%Y%m%d-%H%M%S");
    const std::filesystem::path aside = file_.string() + ".unreadable-" + stamp;
    std::error_code error;
    std::filesystem::rename(file_, aside, error);
    lastProblem_ =
        error ? file_.string() + " is unreadable (" + reason +
                    ") and could not be set aside: " + error.message()
              : file_.string() + " is unreadable (" + reason + "); kept as " + aside.string();
}

void CGameConfig::Load() {
    std::lock_guard lock(mutex_);
    lastProblem_.clear();
    document_ = new Poco::Util::XMLConfiguration;
    try {
        document_->load(file_.string());
    } catch (const Poco::Exception& e) {
        // Keep an unreadable file aside so the next save cannot overwrite
        // what the user may still want to recover.
        if (std::filesystem::exists(file_)) setAside(e.displayText());
        document_ = new Poco::Util::XMLConfiguration;
        document_->loadEmpty("config");
    }

    defaultAccount_.id = readText(*document_, "default[@id]");
    defaultAccount_.pwd = readPassword(document_->getString("default[@pwd]", ""));

    Poco::Util::AbstractConfiguration::Keys users;
    document_->keys("users", users);
    const UserConfig defaults;
    for (std::size_t i = 0; i < users.size(); ++i) {
        auto record = std::make_unique<UserConfig>();
        for (const auto& attribute : userAttributes()) {
            const std::string key = userKey(i, attribute.name);
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), std::string UserConfig::*>)
                        (*record).*member = readText(*document_, key);
                    else
                        (*record).*member = readNumber(*document_, key, defaults.*member);
                },
                attribute.field);
        }
        record->pwd = readPassword(document_->getString(userKey(i, "pwd"), ""));
        const std::string id = record->id;
        accounts_[id] = std::move(record);
    }
}

bool CGameConfig::Save() {
    std::lock_guard lock(mutex_);
    lastProblem_.clear();
    if (!document_) {
        document_ = new Poco::Util::XMLConfiguration;
        document_->loadEmpty("config");
    }
    writeText(*document_, "default[@id]", defaultAccount_.id);
    document_->setString("default[@pwd]", storedPassword(defaultAccount_.pwd));

    std::size_t index = 0;
    for (const auto& entry : accounts_) {
        const auto& record = entry.second;
        for (const auto& attribute : userAttributes()) {
            const std::string key = userKey(index, attribute.name);
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), std::string UserConfig::*>)
                        writeText(*document_, key, (*record).*member);
                    else
                        document_->setInt(key, (*record).*member);
                },
                attribute.field);
        }
        document_->setString(userKey(index, "pwd"), storedPassword(record->pwd));
        ++index;
    }

    std::ostringstream text;
    try {
        document_->save(text);
    } catch (const Poco::Exception& e) {
        lastProblem_ = "cannot write " + file_.string() + ": " + e.displayText();
        return false;
    }
    std::string error;
    if (!replaceFileAtomically(file_, text.str(), file_.string() + ".bak", error)) {
        lastProblem_ = error;
        return false;
    }
    return true;
}

std::string CGameConfig::readPassword(const std::string& stored) const {
    if (DataProtection::isProtected(stored)) return protection_.unprotect(stored).value_or("");
    return isDigest(stored) ? stored : std::string();
}

std::string CGameConfig::storedPassword(const std::string& digest) {
    if (digest.empty()) return {};
    std::string sealed = protection_.protect(digest);
    if (sealed.empty())
        lastProblem_ = "the stored password could not be protected and was left out";
    return sealed;
}

UserConfig* CGameConfig::GetUser(std::string qq) {
    std::lock_guard lock(mutex_);
    auto& record = accounts_[qq];
    if (!record) {
        record = std::make_unique<UserConfig>();
        record->id = std::move(qq);
        record->SetDefaults();
    }
    return record.get();
}

DefaultAccount* CGameConfig::GetDefault() { return &defaultAccount_; }

const CGameConfig::Accounts& CGameConfig::GetUsers() const { return accounts_; }
