/*
 * Keeps the cookies that servers set and picks those to send back, in a vector ordered from the
 * oldest stored entry. Time comes from the clock given at construction, in wall seconds. store
 * drops expired entries, reads each Set-Cookie header, fills or checks the cookie's domain,
 * replaces any entry with the same name, domain and path, and enforces the per-domain and overall
 * caps by dropping the oldest entries. cookiesFor and valueOf only read, and skip expired entries
 * themselves.
 */
#include "http/cookie_jar.h"

#include <Poco/DateTimeParser.h>
#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/String.h>

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// Longer lives are cut to this, so that adding one to a time cannot overflow.
constexpr std::int64_t kLongestLifeSeconds = 1'000'000'000'000;
// The expiry of a cookie that the server deletes.
constexpr std::int64_t kLongAgo = std::numeric_limits<std::int64_t>::min();

// cookieDomainMatches lets an IP address match only exactly, never as a suffix.
bool isIpAddress(const std::string& host) {
    Poco::Net::IPAddress ignored;
    return Poco::Net::IPAddress::tryParse(host, ignored);
}

// Only one leading dot is dropped, and the result is lower case: ".Example.com" becomes
// "example.com".
std::string canonicalDomain(const std::string& domain) {
    return Poco::toLower(!domain.empty() && domain[0] == '.' ? domain.substr(1) : domain);
}

// An entry without expiry lasts as long as the jar; an expiry equal to now already counts as
// expired.
bool isExpired(const CookieJar::Entry& entry, std::int64_t now) {
    return entry.expires && *entry.expires <= now;
}

// Max-Age: seconds from now, as digits with an optional minus; zero or less
// deletes the cookie.
std::optional<std::int64_t> maxAgeExpiry(const std::string& text, std::int64_t now) {
    const bool negative = text.starts_with('-');
    const std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
    // "", "-" and "12a" give nothing, so a bad Max-Age is ignored rather than deleting the cookie.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t seconds = 0;
    // Capping at each digit keeps seconds * 10 near 10^13, so any number of digits is safe: "3600"
    // gives 3600.
    for (char c : digits) seconds = std::min(seconds * 10 + (c - '0'), kLongestLifeSeconds);
    // "-5" and "0" both give kLongAgo, which is never after now, so the entry counts as expired
    // and store deletes it.
    if (negative || seconds == 0) return kLongAgo;
    return now + seconds;
}

std::optional<std::int64_t> expiresTime(const std::string& text) {
    Poco::DateTime date;
    int zone = 0;
    if (!Poco::DateTimeParser::tryParse(text, date, zone)) return std::nullopt;
    // The zone offset is applied so that the time is compared in UTC epoch seconds.
    date.makeUTC(zone);
    return static_cast<std::int64_t>(date.timestamp().epochTime());
}

// One Set-Cookie header. Poco reads the cookie itself; its own reading of
// Max-Age and Expires would measure against the real clock, cannot tell a
// deleted cookie from one without expiry and throws on a bad value, so the
// jar reads those two. Nothing when the header cannot be read at all.
std::optional<CookieJar::Entry> parseSetCookie(const std::string& header, std::int64_t now) {
    Poco::Net::NameValueCollection parts;
    Poco::Net::MessageHeader::splitParameters(header.begin(), header.end(), parts);
    std::optional<std::int64_t> byMaxAge;
    std::optional<std::int64_t> byExpires;
    // Each valid value replaces the one before, so the last valid Max-Age, and likewise Expires,
    // wins.
    for (const auto& [name, value] : parts) {
        if (Poco::icompare(name, "max-age") == 0) {
            if (const auto expiry = maxAgeExpiry(value, now)) byMaxAge = expiry;
        } else if (Poco::icompare(name, "expires") == 0) {
            if (const auto expiry = expiresTime(value)) byExpires = expiry;
        }
    }
    // Removed so that HTTPCookie does not read them itself.
    parts.erase("max-age");
    parts.erase("expires");
    try {
        const Poco::Net::HTTPCookie cookie(parts);
        // Max-Age wins over Expires when both are valid.
        return CookieJar::Entry{cookie.getName(),
                                cookie.getValue(),
                                canonicalDomain(cookie.getDomain()),
                                cookie.getPath(),
                                false,
                                byMaxAge ? byMaxAge : byExpires};
    } catch (const Poco::Exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Only the pointer is kept; the clock must outlive the jar.
CookieJar::CookieJar(const Clock& clock) : clock_(&clock) {}

bool cookieDomainMatches(const std::string& host, const std::string& domain) {
    const std::string wanted = canonicalDomain(domain);
    const std::string name = Poco::toLower(host);
    if (wanted.empty()) return false;
    if (name == wanted) return true;
    return !isIpAddress(name) && name.size() > wanted.size() && name.ends_with(wanted) &&
           name[name.size() - wanted.size() - 1] == '.';
}

// Cookie path "/docs" matches "/docs" and "/docs/x" but not "/docsx". Indexing at
// cookiePath.size() is in range, because a longer request path that starts with cookiePath is the
// only case left.
bool cookiePathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (cookiePath.empty() || requestPath == cookiePath) return true;
    if (!requestPath.starts_with(cookiePath)) return false;
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

void CookieJar::store(const std::vector<std::string>& setCookieHeaders, const std::string& host) {
    const std::int64_t now = clock_->wallSeconds();
    // Expired entries go first, so the caps count only live cookies.
    std::erase_if(entries_, [&](const Entry& entry) { return isExpired(entry, now); });
    for (const auto& header : setCookieHeaders) {
        std::optional<Entry> parsed = parseSetCookie(header, now);
        if (!parsed) continue;
        Entry& entry = *parsed;
        // Without a Domain attribute, the cookie belongs to exactly the lower-cased host that set
        // it.
        if (entry.domain.empty()) {
            entry.domain = Poco::toLower(host);
            entry.hostOnly = true;
        } else if (!cookieDomainMatches(host, entry.domain)) {
            continue;  // a host may not set cookies for others
        }
        // The old entry goes even when the new one is a deletion, which is how a server removes a
        // cookie.
        std::erase_if(entries_, [&](const Entry& old) {
            return old.name == entry.name && old.domain == entry.domain && old.path == entry.path;
        });
        if (isExpired(entry, now)) continue;  // the server deleting it
        entries_.push_back(std::move(entry));
        // Replaced entries are pushed again at the end, so the front is always the oldest stored;
        // each push adds one entry, so dropping one keeps the jar at kMaxCookies.
        dropOldestOf(entries_.back().domain);
        if (entries_.size() > kMaxCookies) entries_.erase(entries_.begin());
    }
}

// Drops the oldest entry of `domain` once it holds more than kMaxPerDomain entries.
void CookieJar::dropOldestOf(const std::string& domain) {
    const auto sameDomain = [&](const Entry& entry) { return entry.domain == domain; };
    if (static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), sameDomain)) >
        kMaxPerDomain)
        entries_.erase(std::find_if(entries_.begin(), entries_.end(), sameDomain));
}

Poco::Net::NameValueCollection CookieJar::cookiesFor(const std::string& host,
                                                     const std::string& path) const {
    const std::int64_t now = clock_->wallSeconds();
    Poco::Net::NameValueCollection cookies;
    for (const auto& entry : entries_) {
        if (isExpired(entry, now)) continue;
        // Host-only entries need the exact host, ignoring case. set keeps one value per name, so
        // the later-stored entry wins when two match.
        const bool hostMatches = entry.hostOnly ? Poco::icompare(host, entry.domain) == 0
                                                : cookieDomainMatches(host, entry.domain);
        if (hostMatches && cookiePathMatches(path, entry.path))
            cookies.set(entry.name, entry.value);
    }
    return cookies;
}

// Looks at the name alone, ignoring domain and path, and takes the first unexpired match; "" when
// none matches, the same as an empty value.
std::string CookieJar::valueOf(const std::string& name) const {
    const std::int64_t now = clock_->wallSeconds();
    for (const auto& entry : entries_) {
        if (entry.name == name && !isExpired(entry, now)) return entry.value;
    }
    return {};
}
