/*
 * Keeps named keys of name=value text pairs in one file. Every call loads and parses the whole
 * file afresh, and a missing or unreadable file reads as having no keys. writeValue changes one
 * value in the parsed map, renders every key back, and replaces the file atomically.
 */
#include "platform/user_profile_store.h"

#include <map>
#include <sstream>

#include "platform/atomic_file.h"

namespace {

using Keys = std::map<std::string, std::map<std::string, std::string>>;

// "[key]" lines open a key, "name=value" lines fill it.
Keys parse(const std::string& text) {
    Keys keys;
    std::istringstream in(text);
    std::string line;
    std::map<std::string, std::string>* current = nullptr;
    // Lines before the first header and lines without '=' are ignored. A repeated header reopens
    // the same key, a repeated name keeps its last value, and the split is at the first '=', so
    // "a=b=c" gives name "a" and value "b=c".
    while (std::getline(in, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // "[]" opens a key whose name is empty.
            current = &keys[line.substr(1, line.size() - 2)];
        } else if (const auto equals = line.find('='); current && equals != std::string::npos) {
            (*current)[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

std::string render(const Keys& keys) {
    std::string text;
    for (const auto& [key, values] : keys) {
        text += "[" + key + "]\n";
        // std::map orders keys and names, so the file is written back sorted, whatever order it
        // was read in.
        for (const auto& [name, value] : values) text += name + "=" + value + "\n";
    }
    return text;
}

Keys load(const std::filesystem::path& file) {
    std::string text;
    return readWholeFile(file, text) ? parse(text) : Keys{};
}

bool fitsOnALine(const std::string& text) {
    // parse splits the text into lines, so a key, name or value with "\r" or "\n" would not read
    // back as written.
    return text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

UserProfileStore::UserProfileStore(std::filesystem::path file) : file_(std::move(file)) {}

bool UserProfileStore::keyExists(const std::string& key) const { return load(file_).contains(key); }

std::optional<std::string> UserProfileStore::readValue(const std::string& key,
                                                       const std::string& name) const {
    const Keys keys = load(file_);
    const auto found = keys.find(key);
    if (found == keys.end()) return std::nullopt;
    const auto value = found->second.find(name);
    if (value == found->second.end()) return std::nullopt;
    return value->second;
}

bool UserProfileStore::writeValue(const std::string& key, const std::string& name,
                                  const std::string& value) {
    // A name starting with '[' could render as a header: name "[x" with value "]" would write
    // "[x=]", which reads back as key "x=". An empty name, or one with '=', would split at a
    // different place on reading.
    if (!fitsOnALine(key) || !fitsOnALine(name) || !fitsOnALine(value) ||
        key.find(']') != std::string::npos || name.empty() || name.find('=') != std::string::npos ||
        name.front() == '[')
        return false;
    Keys keys = load(file_);
    keys[key][name] = value;
    std::error_code ignored;
    // A failure here is ignored; if the folder is still missing, the atomic replace fails and
    // false is returned.
    std::filesystem::create_directories(file_.parent_path(), ignored);
    std::string error;
    return replaceFileAtomically(file_, render(keys), {}, error);
}
