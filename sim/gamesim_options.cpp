/*
 * Turns the gamesim command line into options and merges setting keys into the text of an ini
 * file. Arguments are read left to right: --settings, --rooms and --fault each take the next
 * argument, anything else must parse as an account, and the first argument that fits none of these
 * makes the whole parse fail. A fault name is looked up among the server's faults first and then
 * the world's, so one of each can be set, and a later name of the same kind replaces the earlier
 * one. MergeSettings splits the text into lines, applies each entry in turn through setValue and
 * joins the lines again.
 */
#include "sim/gamesim_options.h"

#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <algorithm>
#include <iterator>

namespace sim {

namespace {

// The order here is the order in which FaultNames lists them, ahead of the world's.
const std::pair<const char*, FaultMode> kServerFaults[] = {
    {"empty-body", FaultMode::EmptyBody},
    {"status-500", FaultMode::Status500},
    {"redirect-with-cookie", FaultMode::RedirectWithCookie},
    {"gzip-body", FaultMode::GzipBody},
    {"broken-gzip", FaultMode::BrokenGzip},
    {"oversized-body", FaultMode::OversizedBody},
    {"silent", FaultMode::Silent},
};

const std::pair<const char*, GameWorld::Fault> kWorldFaults[] = {
    {"truncated-frame", GameWorld::Fault::TruncatedFrame},
    {"truncated-tables", GameWorld::Fault::TruncatedTables},
    {"other-command", GameWorld::Fault::OtherCommand},
};

// A linear search; `fault` is left untouched when the name is unknown, so the caller can try the
// next table.
template <class Fault, std::size_t N>
bool chooseFault(const std::pair<const char*, Fault> (&names)[N], const std::string& name,
                 Fault& fault) {
    const auto* it = std::find_if(std::begin(names), std::end(names),
                                  [&](const auto& entry) { return name == entry.first; });
    if (it == std::end(names)) return false;
    fault = it->second;
    return true;
}

// Checked in this order against the end of the password, and only the first match is removed:
// "pw:card:captcha" gives the password "pw:card" and the kind Captcha.
const std::pair<const char*, LoginKind> kLoginKinds[] = {
    {":captcha", LoginKind::Captcha},
    {":card", LoginKind::SecurityCard},
    {":refused", LoginKind::Refused},
};

// QQ:PASSWORD[:KIND]; a password may hold colons itself.
std::optional<GamesimAccount> parseAccount(const std::string& arg) {
    // The qq is everything before the first colon and must parse as unsigned, so "10001:a:b" gives
    // the password "a:b". An argument with no colon fails here, which is also where an option word
    // missing its value ends up.
    const auto colon = arg.find(':');
    unsigned qq = 0;
    if (colon == std::string::npos ||
        !Poco::NumberParser::tryParseUnsigned(arg.substr(0, colon), qq))
        return std::nullopt;
    GamesimAccount account{arg.substr(0, colon), arg.substr(colon + 1)};
    for (const auto& [suffix, kind] : kLoginKinds) {
        if (account.password.ends_with(suffix)) {
            account.password.resize(account.password.size() - std::string_view(suffix).size());
            account.kind = kind;
            break;
        }
    }
    return account;
}

std::string trimmed(std::string_view text) { return Poco::trim(std::string(text)); }

bool sameName(const std::string& a, const std::string& b) { return Poco::icompare(a, b) == 0; }

// Sets one key in the lines of an ini file.
void setValue(std::vector<std::string>& lines, const SettingsEntry& entry) {
    const std::string line = entry.key + " = " + entry.value;
    std::string section;  // "" before the first section header
    std::optional<std::size_t> sectionEnd;
    bool found = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string text = trimmed(lines[i]);
        if (text.starts_with('[')) {
            // The name runs from after '[' to before the first ']'; without a ']', find gives
            // npos, and npos - 1 keeps everything after '['.
            section = trimmed(text.substr(1, text.find(']') - 1));
            // A matching header alone makes the line after it the insertion point, which is what
            // an empty section gets.
            if (sameName(section, entry.section)) sectionEnd = i + 1;
            continue;
        }
        // Blank lines and ';' comments don't move the insertion point, so a new key follows the
        // section's last entry rather than any trailing blanks; a section given twice ends up
        // inserting into its later copy.
        if (!sameName(section, entry.section) || text.empty() || text.starts_with(';')) continue;
        sectionEnd = i + 1;
        const auto equals = text.find('=');
        // Every matching key in the section is replaced, duplicates included.
        if (equals != std::string::npos && sameName(trimmed(text.substr(0, equals)), entry.key)) {
            lines[i] = line;
            found = true;
        }
    }
    if (found) return;
    if (sectionEnd) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), line);
        return;
    }
    // A blank line separates a new section from any text before it.
    if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + entry.section + "]");
    lines.push_back(line);
}

}  // namespace

std::vector<GamesimAccount> DemoAccounts() {
    return {
        {"10001", "demo", LoginKind::Plain},
        {"10002", "demo", LoginKind::Captcha},
        {"10003", "demo", LoginKind::Refused},
    };
}

std::vector<std::string> FaultNames() {
    std::vector<std::string> names;
    for (const auto& [name, fault] : kServerFaults) names.emplace_back(name);
    for (const auto& [name, fault] : kWorldFaults) names.emplace_back(name);
    return names;
}

namespace {

// "POLICY:LOGIN:PARTY"; false when it is not three ports.
bool parseRoomPorts(const std::string& text, RoomPorts& ports) {
    // Each part must be unsigned and at most 65535; the third runs to the end, so "1:2:3:4" fails
    // because "3:4" does not parse.
    unsigned values[3] = {};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? text.find(':', start) : text.size();
        if (end == std::string::npos ||
            !Poco::NumberParser::tryParseUnsigned(text.substr(start, end - start), values[i]) ||
            values[i] > 65535)
            return false;
        start = end + 1;
    }
    ports = {static_cast<std::uint16_t>(values[0]), static_cast<std::uint16_t>(values[1]),
             static_cast<std::uint16_t>(values[2])};
    return true;
}

}  // namespace

std::optional<GamesimOptions> ParseGamesimArguments(const std::vector<std::string>& args) {
    GamesimOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Without a following argument an option word falls through to parseAccount, which rejects
        // it for lack of a colon.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--settings" && hasValue) {
            options.settingsFile = args[++i];
        } else if (arg == "--rooms" && hasValue) {
            if (!parseRoomPorts(args[++i], options.roomPorts)) return std::nullopt;
        } else if (arg == "--fault" && hasValue) {
            const std::string& name = args[++i];
            if (!chooseFault(kServerFaults, name, options.serverFault) &&
                !chooseFault(kWorldFaults, name, options.worldFault))
                return std::nullopt;
        } else if (auto account = parseAccount(arg)) {
            options.accounts.push_back(std::move(*account));
        } else {
            return std::nullopt;
        }
    }
    return options;
}

std::vector<SettingsEntry> LocalWorldSettings(const std::string& hostAndPort) {
    // The data endpoint takes host and port as separate keys; the login and update keys take them
    // together.
    const auto colon = hostAndPort.find(':');
    return {
        {"game", "data_host", hostAndPort.substr(0, colon)},
        {"game", "data_port", hostAndPort.substr(colon + 1)},
        {"login", "check_host", hostAndPort},
        {"login", "captcha_host", hostAndPort},
        {"login", "login_host", hostAndPort},
        {"update", "host", hostAndPort},
        {"update", "notice_host", hostAndPort},
    };
}

// The party port gets no key here.
std::vector<SettingsEntry> RoomWorldSettings(const RoomPorts& rooms) {
    return {
        {"room", "login_host", "127.0.0.1"},
        {"room", "login_port", std::to_string(rooms.login)},
        {"room", "policy_port", std::to_string(rooms.policy)},
    };
}

std::string MergeSettings(std::string_view existing, const std::vector<SettingsEntry>& entries) {
    std::vector<std::string> lines;
    // A final newline ends the last line without adding an empty one, and the output gives every
    // line a newline, so "a" becomes "a\n" and empty text with no entries stays empty.
    for (std::size_t start = 0; start < existing.size();) {
        const std::size_t end = std::min(existing.find('\n', start), existing.size());
        lines.emplace_back(existing.substr(start, end - start));
        start = end + 1;
    }
    for (const SettingsEntry& entry : entries) setValue(lines, entry);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace sim
