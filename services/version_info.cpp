/*
 * Fetches and reads the update host's version description. CheckUpdate downloads the body and
 * hands it to ParseVersionDescription, which fills a local VersionInfo and copies it out only when
 * every key has converted. UpdateCheckThreadProc checks on a copy taken under the lock and writes
 * it back under the lock, so the network call never holds the mutex.
 */
#include "services/version_info.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <string_view>

#include "http/http_client.h"

namespace {

// Each key must be present and convert; Poco raises otherwise.
template <class T>
T valueOf(const Poco::JSON::Object& description, const std::string& key) {
    // A missing key gives an empty Var. convert raises when the value does not fit the type, for
    // example "abc" read as int32.
    const Poco::Dynamic::Var value = description.get(key);
    if (value.isEmpty()) throw Poco::NotFoundException(key);
    return value.convert<T>();
}

}  // namespace

bool ParseVersionDescription(const std::string& body, VersionInfo& out) {
    // Files saved by some editors start with a UTF-8 byte-order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The three bytes are dropped only at the very start. A body that is only the mark leaves an
    // empty text, which the parser rejects.
    const std::string text =
        body.starts_with(kByteOrderMark) ? body.substr(kByteOrderMark.size()) : body;
    try {
        Poco::JSON::Parser parser;
        const auto description = parser.parse(text).extract<Poco::JSON::Object::Ptr>();
        if (!description) return false;
        // The description is filled apart from `out`, so a throw at any key leaves the caller's
        // record as it was.
        VersionInfo next;
        next.version = valueOf<std::int32_t>(*description, "version");
        next.updateUrl = valueOf<std::string>(*description, "update_url");
        next.force = valueOf<std::int32_t>(*description, "force");
        next.updateSize = valueOf<std::uint64_t>(*description, "update_size");
        next.exitFlag = valueOf<std::int32_t>(*description, "doExit");
        next.exitUrl = valueOf<std::string>(*description, "exitURL");
        next.updateWay = valueOf<std::int32_t>(*description, "updateway");
        out = std::move(next);
        return true;
    } catch (const Poco::Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

int VersionInfo::CheckUpdate(const std::string& updateHost, const ConnectionTimeouts& timeouts) {
    HttpClient client(timeouts);
    const std::string body = client.Get("http://" + updateHost + "/kuvo/version.js");
    // An empty body, meaning no answer came, counts as success and leaves the record untouched.
    if (body.empty()) return 0;
    return ParseVersionDescription(body, *this) ? 0 : 1;
}

int UpdateCheckThreadProc(VersionInfo& record, std::mutex& recordLock,
                          const std::string& updateHost, const ConnectionTimeouts& timeouts,
                          const std::function<void()>& announceUpdate) {
    VersionInfo checked;
    {
        std::lock_guard lock(recordLock);
        checked = record;
    }
    if (checked.CheckUpdate(updateHost, timeouts) != 0) return -1;
    {
        std::lock_guard lock(recordLock);
        record = checked;
    }
    // The comparison uses the checked copy: 41 > 40 announces. After an empty reply the copy still
    // holds the old record, so a newer version already stored there is announced again.
    if (checked.version > kProgramVersion && announceUpdate) announceUpdate();
    return 0;
}
