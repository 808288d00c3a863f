/*
 * Loads and saves the settings file. Load parses the file, or sets an unusable one aside, then
 * builds the default account and one record per user entry from a table of attributes, keeping
 * each protected password next to the digest it opens to. Save writes the records back into the
 * same parsed tree through the XMLConfiguration view, then replaces the file atomically. Text
 * crosses between UTF-8 in the file and code page 936 in the records. Load and Save both take the
 * recursive mutex, and both clear and then refill the problem text that LastProblem returns.
 */
#include "app/game_config.h"

#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>
#include <Poco/Util/XMLConfiguration.h>

#include <type_traits>

#include "app/config_file.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/hex.h"

namespace {

// Selects one attribute of the index-th user element; for example, index 2 and "id" give
// "users.user[2][@id]". The %z specifier takes a size_t.
std::string userKey(std::size_t index, const char* attribute) {
    return Poco::format("users.user[%z][@%s]", index, std::string(attribute));
}

// The file holds UTF-8; the records hold code page 936.
std::string readText(const Poco::Util::XMLConfiguration& document, const std::string& key) {
    // A missing key reads as "", which converts to "".
    return utf8ToCp936(document.getString(key, ""));
}

void writeText(Poco::Util::XMLConfiguration& document, const std::string& key,
               const std::string& value) {
    document.setString(key, cp936ToUtf8(value));
}

// A value that is not a number keeps the field's default.
std::int32_t readNumber(const Poco::Util::XMLConfiguration& document, const std::string& key,
                        std::int32_t fallback) {
    // getInt throws on text that is not a number; the fallback also covers a missing key.
    try {
        return document.getInt(key, fallback);
    } catch (const Poco::Exception&) {
        return fallback;
    }
}

// Only a 32-character hex string passes as a plain stored digest; any other unprotected text reads
// as no password.
bool isDigest(const std::string& text) { return text.size() == 32 && isHex(text); }

// A document holding only an empty config root, used when no file could be parsed and when Save
// runs before Load.
Poco::AutoPtr<Poco::XML::Document> emptyDocument() {
    Poco::AutoPtr<Poco::XML::Document> document = new Poco::XML::Document;
    Poco::AutoPtr<Poco::XML::Element> root = document->createElement("config");
    document->appendChild(root.get());
    return document;
}

}  // namespace

CGameConfig::CGameConfig() : CGameConfig("config.xml", defaultUserDataFolder()) {}

CGameConfig::CGameConfig(std::filesystem::path file, std::filesystem::path userFolder)
    : file_(std::move(file)), protection_(std::move(userFolder)) {}

CGameConfig::~CGameConfig() = default;

// Returns a held lock on the same recursive mutex that Load, Save and GetUser take, so the holder
// can still call them on its own thread.
std::unique_lock<std::recursive_mutex> CGameConfig::Lock() { return std::unique_lock(mutex_); }

std::string CGameConfig::LastProblem() const {
    std::lock_guard lock(mutex_);
    return lastProblem_;
}

// Problems accumulate one per line until the next Load or Save clears them.
void CGameConfig::report(const std::string& problem) {
    if (!lastProblem_.empty()) lastProblem_ += '\n';
    lastProblem_ += problem;
}

void CGameConfig::setAside(const std::string& reason) {
    // The local time to the second goes into the name, so copies set aside at other moments do not
    // collide.
    const std::string stamp =
        Poco::DateTimeFormatter::format(Poco::LocalDateTime(), "%Y%m%d-%H%M%S");
    const std::filesystem::path aside = file_.string() + ".unreadable-" + stamp;
    std::error_code error;
    // The error_code overload does not throw; on failure the file stays where it is and the
    // message says so.
    std::filesystem::rename(file_, aside, error);
    report(error ? file_.string() + " is unreadable (" + reason +
                       ") and could not be set aside: " + error.message()
                 : file_.string() + " is unreadable (" + reason + "); kept as " + aside.string());
}

void CGameConfig::Load() {
    std::lock_guard lock(mutex_);
    lastProblem_.clear();
    try {
        // parseConfigFile signals an unusable file with a Poco exception, which the catch below
        // turns into a set-aside file and an empty tree.
        tree_ = parseConfigFile(file_);
    } catch (const Poco::Exception& e) {
        // Keep an unreadable file aside so the next save cannot overwrite
        // what the user may still want to recover.
        if (std::filesystem::exists(file_)) setAside(e.displayText());
        // Loading goes on from an empty root, so every record falls back to its defaults.
        tree_ = emptyDocument();
    }
    // The view wraps tree_, so later setString calls change the same tree that Save formats.
    document_ = new Poco::Util::XMLConfiguration(tree_);

    defaultAccount_.id = readText(*document_, "default[@id]");
    defaultAccount_.pwd =
        readPassword(document_->getString("default[@pwd]", ""), sealedDefaultPassword_);
    // Refilled per user below; the default account's sealed form is kept apart in
    // sealedDefaultPassword_.
    sealedPasswords_.clear();

    Poco::Util::AbstractConfiguration::Keys users;
    // Only the number of children under users is used; each entry is then addressed by its index.
    document_->keys("users", users);
    // A default-built record supplies each numeric field's fallback.
    const UserConfig defaults;
    for (std::size_t i = 0; i < users.size(); ++i) {
        auto record = std::make_unique<UserConfig>();
        for (const auto& attribute : userAttributes()) {
            const std::string key = userKey(i, attribute.name);
            // Each attribute points at either a string member or a numeric member. The lambda
            // chooses the read path at compile time: strings go through the code page conversion,
            // and numbers keep the default on bad input.
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), std::string UserConfig::*>)
                        (*record).*member = readText(*document_, key);
                    else
                        (*record).*member = readNumber(*document_, key, defaults.*member);
                },
                attribute.field);
        }
        SealedPassword sealed;
        // The pwd attribute is read outside the attribute table so that its protected form can be
        // kept.
        record->pwd = readPassword(document_->getString(userKey(i, "pwd"), ""), sealed);
        const std::string id = record->id;
        // A user with no protected password erases any sealed entry left under the same id by an
        // earlier entry.
        if (sealed.sealed.empty())
            sealedPasswords_.erase(id);
        else
            sealedPasswords_[id] = std::move(sealed);
        // A later entry with the same id replaces the earlier record.
        accounts_[id] = std::move(record);
    }

    // A protected password that opened to nothing. It is reported here, and Save writes it back
    // unchanged.
    const auto unopened = [](const SealedPassword& password) {
        return !password.sealed.empty() && password.digest.empty();
    };
    if (unopened(sealedDefaultPassword_)) reportUnopenedPassword("the default account");
    for (const auto& [id, sealed] : sealedPasswords_)
        if (unopened(sealed)) reportUnopenedPassword("account " + id);
}

bool CGameConfig::Save() {
    std::lock_guard lock(mutex_);
    lastProblem_.clear();
    // Without a prior Load, Save starts from an empty root so that it can still write the file.
    if (!document_) {
        tree_ = emptyDocument();
        document_ = new Poco::Util::XMLConfiguration(tree_);
    }
    writeText(*document_, "default[@id]", defaultAccount_.id);
    document_->setString("default[@pwd]",
                         storedPassword(defaultAccount_.pwd, sealedDefaultPassword_));

    // Users are written at consecutive indexes in the map's id order, which can differ from their
    // order in the loaded file.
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
        document_->setString(userKey(index, "pwd"),
                             storedPassword(record->pwd, sealedPasswords_[entry.first]));
        ++index;
    }

    // Formats all of tree_, which includes the values set above and any elements this code does
    // not touch.
    const std::string text = formatConfigDocument(*tree_);
    // The next start would set such a file aside; the one on disk stays.
    if (text.size() > kConfigFileCeiling) {
        report(Poco::format("%s not written: it would be larger than %Lu bytes", file_.string(),
                            static_cast<std::uint64_t>(kConfigFileCeiling)));
        return false;
    }
    std::string error;
    // The old file's backup name is the file name with ".bak" appended.
    if (!replaceFileAtomically(file_, text, file_.string() + ".bak", error)) {
        report(error);
        return false;
    }
    return true;
}

// The digest that a stored password form holds; a protected form also goes
// to `sealed`, and one that does not open reads as no password.
std::string CGameConfig::readPassword(const std::string& stored, SealedPassword& sealed) const {
    // Cleared first, so a plain or empty stored value leaves no sealed form behind.
    sealed = {};
    // A 32-character hex string is returned as is, with no sealed form; "" or any other text gives
    // "".
    if (!DataProtection::isProtected(stored)) return isDigest(stored) ? stored : std::string();
    // A failed unprotect gives an empty digest while the stored text is kept. This is the unopened
    // case that Load reports.
    sealed = {stored, protection_.unprotect(stored).value_or("")};
    return sealed.digest;
}

void CGameConfig::reportUnopenedPassword(const std::string& owner) {
    // The key's own problem is preferred; only without one does the reason name the key file.
    std::string reason = protection_.keyProblem();
    if (reason.empty()) reason = "it does not open with " + protection_.keyFile().string();
    report("the stored password of " + owner + " cannot be read (" + reason +
           "); it is kept as stored until a login stores a new one");
}

std::string CGameConfig::storedPassword(const std::string& digest, SealedPassword& sealed) {
    // Unchanged since loading or the last save, also when it does not open.
    if (!sealed.sealed.empty() && digest == sealed.digest) return sealed.sealed;
    // A cleared password with no matching sealed form writes an empty attribute.
    if (digest.empty()) return {};
    // protect signals failure with an empty result.
    std::string fresh = protection_.protect(digest);
    if (fresh.empty()) {
        const std::string keyProblem = protection_.keyProblem();
        report("a new password was not stored: it cannot be protected" +
               (keyProblem.empty() ? std::string() : " (" + keyProblem + ")"));
        // On failure the previous sealed form, possibly empty, is written, so the password already
        // on disk stays.
        return sealed.sealed;
    }
    // Remembers the new pair, so the next Save writes it without sealing again.
    sealed = {fresh, digest};
    return fresh;
}

UserConfig* CGameConfig::GetUser(std::string qq) {
    std::lock_guard lock(mutex_);
    // operator[] inserts an empty slot for an unknown id, and the block below fills it.
    auto& record = accounts_[qq];
    if (!record) {
        record = std::make_unique<UserConfig>();
        record->id = std::move(qq);
        record->SetDefaults();
    }
    return record.get();
}

// No lock is taken here; callers that change the record while another thread may save hold Lock,
// as the login dialog does.
DefaultAccount* CGameConfig::GetDefault() { return &defaultAccount_; }

const CGameConfig::Accounts& CGameConfig::GetUsers() const { return accounts_; }
