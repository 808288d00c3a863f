#pragma once

#include <Poco/Net/NameValueCollection.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

// The cookies that replies set, kept as browsers keep them: a cookie is
// stored only for a domain that covers the host that set it, one without a
// Domain goes back to that exact host only, one past its expiry is gone,
// and the jar is bounded.
class CookieJar {
  public:
    static constexpr std::size_t kMaxPerDomain = 50;
    static constexpr std::size_t kMaxCookies = 3000;

    explicit CookieJar(const Clock& clock = systemClock());

    struct Entry {
        std::string name;
        std::string value;
        std::string domain;  // lower case, without a leading dot
        std::string path;    // empty: every path
        bool hostOnly = false;
        // Unix seconds from which the cookie is gone; none: it lasts as
        // long as the jar.
        std::optional<std::int64_t> expires;
    };

    // Keeps the cookies of a reply from `host`: the values of its
    // "Set-Cookie" headers, in reply order. A cookie set again for the same
    // domain and path replaces its earlier entry and counts as the newest;
    // one that is already expired (the server deleting it) only removes that
    // entry. Max-Age decides the expiry before Expires; a value of either
    // that cannot be read is ignored. Past a bound the oldest entries go
    // first.
    void store(const std::vector<std::string>& setCookieHeaders, const std::string& host);

    // The pairs of a request's Cookie header: unexpired entries oldest to
    // newest that match host and path, each name once (case ignored, first
    // spelling kept) with the newest value.
    Poco::Net::NameValueCollection cookiesFor(const std::string& host,
                                              const std::string& path) const;

    // Value of the oldest unexpired entry with exactly this name; "" when
    // none.
    std::string valueOf(const std::string& name) const;

    // Expired entries included until the next store() sweeps them out.
    const std::vector<Entry>& entries() const { return entries_; }

  private:
    void dropOldestOf(const std::string& domain);

    const Clock* clock_;  // a pointer, so that a jar can be assigned
    std::vector<Entry> entries_;  // oldest first
};

// Domain matching: the host equals the domain, or is a host name (not an IP
// address) that ends with "." + domain. Both compared without regard to
// case; a leading dot of the domain is ignored.
bool cookieDomainMatches(const std::string& host, const std::string& domain);
// The request path equals the cookie path or continues it at a "/"; an
// empty cookie path matches every path.
bool cookiePathMatches(const std::string& requestPath, const std::string& cookiePath);
