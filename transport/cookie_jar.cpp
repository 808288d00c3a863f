/*
 * Keeps the cookies received over HTTP and chooses which to send back. store files each cookie
 * under its domain, lower-cased and without a leading dot, and a newer cookie replaces one with
 * the same name, domain and path. Both the per-domain count and the total count are capped by
 * dropping the oldest entry. Entries stay in arrival order, so the front of entries_ is always the
 * oldest. cookiesFor then filters them by host and path.
 */
#include "transport/cookie_jar.h"

#include <Poco/Net/IPAddress.h>
#include <Poco/String.h>

#include <algorithm>

namespace {

// Only whether the text parses matters, so that an IP host is never matched to a domain by suffix.
bool isIpAddress(const std::string& host) {
    Poco::Net::IPAddress ignored;
    return Poco::Net::IPAddress::tryParse(host, ignored);
}

std::string canonicalDomain(const std::string& domain) {
    return Poco::toLower(!domain.empty() && domain[0] == '.' ? domain.substr(1) : domain);
}

}  // namespace

// An exact name matches, and so does a subdomain: "a.qq.com" matches "qq.com" because a dot
// precedes the suffix, but "xqq.com" does not. An empty domain matches nothing.
bool cookieDomainMatches(const std::string& host, const std::string& domain) {
    const std::string wanted = canonicalDomain(domain);
    const std::string name = Poco::toLower(host);
    if (wanted.empty()) return false;
    if (name == wanted) return true;
    return !isIpAddress(name) && name.size() > wanted.size() && name.ends_with(wanted) &&
           name[name.size() - wanted.size() - 1] == '.';
}

// An empty cookie path matches every request. "/a" matches "/a/b" because the next character is
// '/', but it does not match "/ab". "/a/" matches through its own trailing slash.
bool cookiePathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (cookiePath.empty() || requestPath == cookiePath) return true;
    if (!requestPath.starts_with(cookiePath)) return false;
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

void CookieJar::store(const std::vector<Poco::Net::HTTPCookie>& received, const std::string& host) {
    for (const auto& cookie : received) {
        Entry entry{cookie.getName(), cookie.getValue(), canonicalDomain(cookie.getDomain()),
                    cookie.getPath()};
        // A cookie without a Domain attribute belongs to the sending host alone, and cookiesFor
        // compares it by exact name rather than by suffix.
        if (entry.domain.empty()) {
            entry.domain = Poco::toLower(host);
            entry.hostOnly = true;
        } else if (!cookieDomainMatches(host, entry.domain)) {
            continue;  // a host may not set cookies for others
        }
        std::erase_if(entries_, [&](const Entry& old) {
            return old.name == entry.name && old.domain == entry.domain && old.path == entry.path;
        });
        entries_.push_back(std::move(entry));
        // The per-domain cap runs first. The total cap then drops the front entry, which is the
        // oldest overall and may belong to another domain.
        dropOldestOf(entries_.back().domain);
        if (entries_.size() > kMaxCookies) entries_.erase(entries_.begin());
    }
}

// Removes at most one entry per call, which is enough because each store adds only one.
void CookieJar::dropOldestOf(const std::string& domain) {
    const auto sameDomain = [&](const Entry& entry) { return entry.domain == domain; };
    if (static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), sameDomain)) >
        kMaxPerDomain)
        entries_.erase(std::find_if(entries_.begin(), entries_.end(), sameDomain));
}

Poco::Net::NameValueCollection CookieJar::cookiesFor(const std::string& host,
                                                     const std::string& path) const {
    Poco::Net::NameValueCollection cookies;
    for (const auto& entry : entries_) {
        const bool hostMatches = entry.hostOnly ? Poco::icompare(host, entry.domain) == 0
                                                : cookieDomainMatches(host, entry.domain);
        if (hostMatches && cookiePathMatches(path, entry.path))
            cookies.set(entry.name, entry.value);
    }
    return cookies;
}

// Returns the first cookie of that name, whatever its domain or path. The "" it returns when there
// is none looks the same as an empty value.
std::string CookieJar::valueOf(const std::string& name) const {
    for (const auto& entry : entries_) {
        if (entry.name == name) return entry.value;
    }
    return {};
}
