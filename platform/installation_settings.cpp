/*
 * Reads the service addresses from an INI file through POCO, whose keys are "section.name". Each
 * reader passes the field's current value as the default, so an absent key keeps the struct's
 * default. A file that cannot be opened or parsed leaves every field at its default.
 */
#include "platform/installation_settings.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/Util/IniFileConfiguration.h>

#include <fstream>

namespace {

void readText(const Poco::Util::AbstractConfiguration& file, const char* key, std::string& value) {
    // A key that is present replaces the default with its text, whatever that text is.
    value = file.getString(key, value);
}

void readPort(const Poco::Util::AbstractConfiguration& file, const char* key,
              std::uint16_t& value) {
    try {
        // Non-numeric text makes getInt throw, which keeps the default; so does a value outside
        // 1-65535, such as 70000 or 0.
        const int port = file.getInt(key, value);
        if (port > 0 && port <= 65535) value = static_cast<std::uint16_t>(port);
    } catch (const Poco::Exception&) {
    }
}

void readSeconds(const Poco::Util::AbstractConfiguration& file, const char* key,
                 std::chrono::seconds& value) {
    try {
        const int seconds = file.getInt(key, static_cast<int>(value.count()));
        // Zero or a negative number keeps the default deadline, and so does text that is not a
        // number.
        if (seconds > 0) value = std::chrono::seconds(seconds);
    } catch (const Poco::Exception&) {
    }
}

}  // namespace

InstallationSettings InstallationSettings::load(const std::filesystem::path& file) {
    InstallationSettings settings;
    std::ifstream in(file);
    if (!in) return settings;
    Poco::AutoPtr<Poco::Util::IniFileConfiguration> ini;
    try {
        // A parse error anywhere drops the whole file rather than keeping the keys read so far.
        ini = new Poco::Util::IniFileConfiguration(in);
    } catch (const Poco::Exception&) {
        return settings;
    }
    readText(*ini, "game.data_host", settings.gameDataHost);
    readPort(*ini, "game.data_port", settings.gameDataPort);
    readText(*ini, "game.web_host", settings.gameWebHost);
    readText(*ini, "login.check_host", settings.loginCheckHost);
    readText(*ini, "login.captcha_host", settings.loginCaptchaHost);
    readText(*ini, "login.login_host", settings.loginHost);
    readText(*ini, "login.image_cache_host", settings.loginImageCacheHost);
    readText(*ini, "room.login_host", settings.roomLoginHost);
    readPort(*ini, "room.login_port", settings.roomLoginPort);
    readPort(*ini, "room.policy_port", settings.roomPolicyPort);
    readText(*ini, "room.avatar_host", settings.avatarHost);
    readText(*ini, "update.host", settings.updateHost);
    readText(*ini, "update.notice_host", settings.noticeHost);
    readText(*ini, "update.download_host", settings.downloadHost);
    readText(*ini, "update.public_key", settings.updatePublicKey);
    readSeconds(*ini, "http.exchange_deadline", settings.httpExchangeDeadline);
    return settings;
}
