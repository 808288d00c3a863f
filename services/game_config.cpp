#include "services/game_config.h"

#include <Poco/DOM/Attr.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NamedNodeMap.h>
#include <Poco/DOM/NodeAppender.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/hex.h"
#include "platform/seams.h"
#include "services/config_file.h"

namespace {

using Poco::XML::Attr;
using Poco::XML::Element;
using Poco::XML::Node;

constexpr const char* kNoticeCaption = "温馨提示";
// Accounts named in the line about unopened passwords; the rest are counted.
constexpr std::size_t kNamedAccounts = 10;

// The first child element of `parent` with that name; made at the end when
// there is none and `make` is set.
Element* childElement(Element* parent, const std::string& name, bool make = false) {
    if (!parent) return nullptr;
    for (Node* child = parent->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Node::ELEMENT_NODE && child->nodeName() == name)
            return static_cast<Element*>(child);
    }
    if (!make) return nullptr;
    Poco::AutoPtr<Element> made = parent->ownerDocument()->createElement(name);
    parent->appendChild(made.get());
    return made.get();
}

// An element's attributes by name, gathered in one pass: the element's own
// look-ups walk its attributes from the first each time.
class Attributes {
  public:
    explicit Attributes(Element* element) : element_(element) {
        if (!element) return;
        const Poco::AutoPtr<Poco::XML::NamedNodeMap> attributes = element->attributes();
        // An element's attributes are linked one to the next, as its map
        // walks them; asking the map by index would walk from the first.
        for (Node* attribute = attributes->item(0); attribute; attribute = attribute->nextSibling())
            byName_.emplace(attribute->nodeName(), static_cast<Attr*>(attribute));
    }

    // nullptr when the element or the attribute is missing.
    const std::string* find(std::string_view name) const {
        const auto found = byName_.find(name);
        return found == byName_.end() ? nullptr : &found->second->value();
    }

    // Changes the attribute where it is, or adds it after the others.
    void set(const std::string& name, const std::string& value) {
        if (const auto found = byName_.find(name); found != byName_.end()) {
            found->second->setValue(value);
            return;
        }
        Poco::AutoPtr<Attr> attribute = element_->ownerDocument()->createAttribute(name);
        attribute->setValue(value);
        element_->setAttributeNode(attribute.get());
        byName_.emplace(attribute->nodeName(), attribute.get());
    }

  private:
    Element* element_;
    std::unordered_map<std::string_view, Attr*> byName_;
};

// config.xml holds what code page 936 can: a character it lacks reads and
// is written as "?", so a file read and saved again stays the same, byte
// for byte. The records hold any text until then.
std::string fileText(const std::string& text) { return cp936ToUtf8(utf8ToCp936(text)); }

std::string readText(const std::string* value) { return value ? fileText(*value) : ""; }

// A value that is not a number keeps the field's default. Numbers read as
// the configuration classes of the library read them: "0x" starts a
// hexadecimal one.
std::int32_t readNumber(const std::string* value, std::int32_t fallback) {
    if (!value) return fallback;
    if (Poco::icompare(value->substr(0, 2), "0x") == 0) {
        unsigned hexadecimal = 0;
        return Poco::NumberParser::tryParseHex(value->substr(2), hexadecimal)
                   ? static_cast<std::int32_t>(hexadecimal)
                   : fallback;
    }
    int number = 0;
    return Poco::NumberParser::tryParse(*value, number) ? number : fallback;
}

// An option as the file holds it.
std::string attributeText(const UserConfig& record, const UserAttribute& attribute) {
    return std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), std::string UserConfig::*>)
                return fileText(record.*member);
            else
                return Poco::NumberFormatter::format(record.*member);
        },
        attribute.field);
}

bool isDigest(const std::string& text) { return text.size() == 32 && isHex(text); }

Poco::AutoPtr<Poco::XML::Document> emptyDocument() {
    Poco::AutoPtr<Poco::XML::Document> document = new Poco::XML::Document;
    Poco::AutoPtr<Element> root = document->createElement("config");
    document->appendChild(root.get());
    return document;
}

// One line for the account's log or a message box.
std::string oneLine(std::string text) {
    Poco::replaceInPlace(text, std::string("\n"), std::string("；"));
    return text;
}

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

void CGameConfig::report(const std::string& problem) {
    if (!lastProblem_.empty()) lastProblem_ += '\n';
    lastProblem_ += problem;
}

void CGameConfig::setAside(const std::string& reason) {
    const std::string stamp =
        Poco::DateTimeFormatter::format(Poco::LocalDateTime(), "%Y%m%d-%H%M%S");
    std::string error;
    const auto aside = moveToUnusedName(file_, file_.string() + ".unreadable-" + stamp, error);
    report(aside ? Poco::format("%s 无法使用（%s），已改名为 %s，本次启动没有载入任何号码。",
                                file_.string(), reason, aside->string())
                 : Poco::format("%s 无法使用（%s），也无法改名（%s），本次启动没有载入任何号码。",
                                file_.string(), reason, error));
}

void CGameConfig::Load() {
    std::lock_guard lock(mutex_);
    lastProblem_.clear();
    try {
        tree_ = parseConfigFile(file_);
    } catch (const Poco::Exception& e) {
        // Keep an unreadable file aside so the next save cannot overwrite
        // what the user may still want to recover.
        if (std::filesystem::exists(file_)) setAside(e.displayText());
        tree_ = emptyDocument();
    }
    // Nothing listens to the tree: telling of every change would only cost.
    tree_->suspendEvents();
    Element* root = tree_->documentElement();

    const Attributes defaultElement(childElement(root, "default"));
    defaultAccount_.id = readText(defaultElement.find("id"));
    const std::string* defaultPassword = defaultElement.find("pwd");
    defaultAccount_.pwd =
        readPassword(defaultPassword ? *defaultPassword : "", sealedDefaultPassword_);
    sealedPasswords_.clear();

    // Every child element of "users" counts as an account; the n-th is read
    // from the n-th `user` element, and one without such an element gets
    // every default.
    std::size_t count = 0;
    std::vector<Element*> userElements;
    if (Element* users = childElement(root, "users")) {
        for (Node* child = users->firstChild(); child; child = child->nextSibling()) {
            if (child->nodeType() != Node::ELEMENT_NODE) continue;
            ++count;
            if (child->nodeName() == "user") userElements.push_back(static_cast<Element*>(child));
        }
    }
    const UserConfig defaults;
    for (std::size_t i = 0; i < count; ++i) {
        const Attributes element(i < userElements.size() ? userElements[i] : nullptr);
        auto record = std::make_unique<UserConfig>();
        for (const auto& attribute : userAttributes()) {
            const std::string* value = element.find(attribute.name);
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), std::string UserConfig::*>)
                        (*record).*member = readText(value);
                    else
                        (*record).*member = readNumber(value, defaults.*member);
                },
                attribute.field);
        }
        SealedPassword sealed;
        const std::string* password = element.find("pwd");
        record->pwd = readPassword(password ? *password : "", sealed);
        const std::string id = record->id;
        if (sealed.sealed.empty())
            sealedPasswords_.erase(id);
        else
            sealedPasswords_[id] = std::move(sealed);
        accounts_[id] = std::move(record);
    }
    reportUnopenedPasswords();
}

bool CGameConfig::Save(std::string* problem) {
    std::lock_guard lock(mutex_);
    const bool written = write();
    if (problem) *problem = lastProblem_;
    return written;
}

bool CGameConfig::write() {
    lastProblem_.clear();
    if (!tree_) {
        tree_ = emptyDocument();
        tree_->suspendEvents();
    }
    Element* root = tree_->documentElement();

    Attributes defaultElement(childElement(root, "default", true));
    defaultElement.set("id", fileText(defaultAccount_.id));
    defaultElement.set("pwd", storedPassword(defaultAccount_.pwd, sealedDefaultPassword_));

    // The accounts go into the `user` elements in order, new elements after
    // the last child; surplus elements stay as they are.
    Element* users = childElement(root, "users", true);
    std::vector<Element*> userElements;
    for (Node* child = users->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Node::ELEMENT_NODE && child->nodeName() == "user")
            userElements.push_back(static_cast<Element*>(child));
    }
    // Appending one by one would walk all the children each time.
    Poco::XML::NodeAppender appender(users);
    std::size_t index = 0;
    for (const auto& [id, record] : accounts_) {
        if (index == userElements.size()) {
            Poco::AutoPtr<Element> made = tree_->createElement("user");
            appender.appendChild(made.get());
            userElements.push_back(made.get());
        }
        Attributes element(userElements[index++]);
        for (const auto& attribute : userAttributes()) {
            element.set(attribute.name, std::string_view(attribute.name) == "pwd"
                                            ? storedPassword(record->pwd, sealedPasswords_[id])
                                            : attributeText(*record, attribute));
        }
    }

    const std::string text = formatConfigDocument(*tree_);
    // The next start would set such a file aside; the one on disk stays.
    if (text.size() > kConfigFileCeiling) {
        report(Poco::format("%s 会超过 %Lu 字节，没有保存，原来的文件保持不变。", file_.string(),
                            static_cast<std::uint64_t>(kConfigFileCeiling)));
        return false;
    }
    std::string error;
    if (!replaceFileAtomically(file_, text, file_.string() + ".bak", error)) {
        report(Poco::format("%s 没有保存（%s）。", file_.string(), error));
        return false;
    }
    return true;
}

void CGameConfig::TellSaveProblem(const std::string& problem, MessageBoxSeam& messageBoxes,
                                  const std::function<void(const std::string&)>& log) {
    if (problem.empty()) return;
    const std::string line = "保存配置失败：" + oneLine(problem);
    log(line);
    if (!saveProblemShown_.exchange(true))
        messageBoxes.show(kNoticeCaption, line + "\n以后保存失败只记在号码的日志里。",
                          MessageBoxButtons::Ok);
}

// The digest that a stored password form holds; a protected form also goes
// to `sealed`, and one that does not open reads as no password.
std::string CGameConfig::readPassword(const std::string& stored, SealedPassword& sealed) const {
    sealed = {};
    if (!DataProtection::isProtected(stored)) return isDigest(stored) ? stored : std::string();
    sealed = {stored, protection_.unprotect(stored).value_or("")};
    return sealed.digest;
}

void CGameConfig::reportUnopenedPasswords() {
    const auto unopened = [](const SealedPassword& password) {
        return !password.sealed.empty() && password.digest.empty();
    };
    std::vector<std::string> owners;
    if (unopened(sealedDefaultPassword_)) owners.push_back("默认号码");
    for (const auto& [id, sealed] : sealedPasswords_)
        if (unopened(sealed)) owners.push_back(id);
    if (owners.empty()) return;

    std::string reason = protection_.keyProblem();
    if (reason.empty()) reason = "与密钥文件 " + protection_.keyFile().string() + " 不符";
    std::string named;
    for (std::size_t i = 0; i < owners.size() && i < kNamedAccounts; ++i)
        named += (i == 0 ? "" : "、") + owners[i];
    if (owners.size() > kNamedAccounts) named += Poco::format(" 等 %z 个", owners.size());
    report(Poco::format("保存的密码无法解开（%s），密码原样保留，登录时请重新输入：%s", reason,
                        named));
}

std::string CGameConfig::storedPassword(const std::string& digest, SealedPassword& sealed) {
    // Unchanged since loading or the last save, also when it does not open.
    if (!sealed.sealed.empty() && digest == sealed.digest) return sealed.sealed;
    if (digest.empty()) return {};
    std::string fresh = protection_.protect(digest);
    if (fresh.empty()) {
        const std::string keyProblem = protection_.keyProblem();
        report("新密码无法加密，没有保存" +
               (keyProblem.empty() ? std::string() : "（" + keyProblem + "）") +
               "，下次登录请重新输入。");
        return sealed.sealed;
    }
    sealed = {fresh, digest};
    return fresh;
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
