/*
 * Tests the cookie jar against browser-style rules: which hosts and paths a cookie's domain and
 * path match, which cookies a setting host may store, how a repeated cookie replaces its entry,
 * and how per-domain and total limits evict the oldest entries. It also covers how Max-Age and
 * Expires set a lifetime read from a fake clock, and how a deletion reaches only its exact match.
 * Each test builds Set-Cookie header strings with a small helper and stores them as if received
 * from a host. It then checks what the jar keeps and what cookiesFor would send.
 */
#include "http/cookie_jar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"

namespace {

// A Set-Cookie header.
std::string cookie(const std::string& name, const std::string& value = "1",
                   const std::string& domain = "", const std::string& path = "") {
    // Domain and Path are appended only when non-empty, so cookie("skey", "A") gives just
    // "skey=A", which is a cookie without Domain.
    std::string header = name + "=" + value;
    if (!domain.empty()) header += "; Domain=" + domain;
    if (!path.empty()) header += "; Path=" + path;
    return header;
}

// Counts entries whose stored domain equals the given string exactly; used to check the per-domain
// bound.
std::size_t entriesFor(const CookieJar& jar, const std::string& domain) {
    std::size_t count = 0;
    // Adding the comparison's bool counts one for each match.
    for (const auto& entry : jar.entries()) count += entry.domain == domain;
    return count;
}

TEST(CookieMatching, DomainAndPathFollowBrowserRules) {
    struct Case {
        const char* host;
        const char* domain;
        bool matches;
    };
    // Domain matching ignores letter case and a leading dot, and needs a match at a label
    // boundary. It never matches an empty domain, and for IP addresses it accepts only the whole
    // address, not a suffix of it.
    for (const Case& c : std::initializer_list<Case>{{"qq.com", "qq.com", true},
                                                     {"ptlogin.qq.com", ".qq.com", true},
                                                     {"PTLOGIN.QQ.COM", "qq.com", true},
                                                     {"notqq.com", "qq.com", false},
                                                     {"qq.com.evil.net", "qq.com", false},
                                                     {"anything", "", false},
                                                     {"127.0.0.1", "127.0.0.1", true},
                                                     {"127.0.0.1", "0.0.1", false},
                                                     {"::1", "::1", true},
                                                     {"::1", "1", false}})
        EXPECT_EQ(cookieDomainMatches(c.host, c.domain), c.matches) << c.host << " / " << c.domain;

    struct PathCase {
        const char* request;
        const char* cookie;
        bool matches;
    };
    // A cookie path matches the same path or a prefix that ends at a slash boundary. So "/data"
    // does not match "/database", and an empty cookie path matches any request.
    for (const PathCase& c : std::initializer_list<PathCase>{{"/data/webpkg", "/data", true},
                                                             {"/data/webpkg", "/data/", true},
                                                             {"/data", "/data", true},
                                                             {"/database", "/data", false},
                                                             {"/", "/data", false},
                                                             {"/x", "", true}})
        EXPECT_EQ(cookiePathMatches(c.request, c.cookie), c.matches)
            << c.request << " / " << c.cookie;
}

// Which cookies a host may set, and to which hosts each then goes.
TEST(CookieJar, KeepsOnlyCookiesTheSettingHostMaySetAndSendsThemWhereTheyBelong) {
    struct Case {
        const char* from;
        const char* domain;  // "" for a cookie without Domain
        bool kept;
        std::vector<std::string> sentTo;
        std::vector<std::string> notSentTo;
    };
    // A cookie is kept only if its Domain is the setting host itself or a parent of it. A cookie
    // without Domain goes back only to that exact host, letter case aside. An IP-address host may
    // set cookies only for itself. The second case shows that a dotted, upper-case Domain is still
    // accepted but not sent to the bare top-level name.
    const Case cases[] = {
        {"ptlogin2.qq.com",
         "qq.com",
         true,
         {"qq.com", "game.qq.com", "PTLOGIN2.QQ.COM"},
         {"notqq.com", "qq.com.evil.net", "127.0.0.1"}},
        {"ptlogin2.qq.com", ".QQ.com", true, {"game.qq.com"}, {"com"}},
        {"ptlogin2.qq.com",
         "",
         true,
         {"ptlogin2.qq.com", "PTLOGIN2.qq.com"},
         {"qq.com", "game.qq.com", "a.ptlogin2.qq.com"}},
        {"ptlogin2.qq.com", "game.qq.com", false, {}, {}},
        {"ptlogin2.qq.com", "login2.qq.com", false, {}, {}},
        {"ptlogin2.qq.com", "ptlogin2.qq.com.evil.net", false, {}, {}},
        {"127.0.0.1", "qq.com", false, {}, {}},
        {"127.0.0.1", "0.0.1", false, {}, {}},
        {"127.0.0.1", "127.0.0.1", true, {"127.0.0.1"}, {"::1", "localhost"}},
        {"127.0.0.1", "", true, {"127.0.0.1"}, {"::1", "localhost"}},
        {"::1", "::1", true, {"::1"}, {"127.0.0.1"}},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.from) + " sets Domain=" + c.domain;
        CookieJar jar;
        // A fresh jar for each case keeps the cases independent.
        jar.store({cookie("skey", "A", c.domain)}, c.from);
        // An empty valueOf result is taken to mean the cookie was rejected.
        EXPECT_EQ(jar.valueOf("skey"), c.kept ? "A" : "") << label;
        for (const auto& host : c.sentTo)
            EXPECT_EQ(jar.cookiesFor(host, "/").get("skey", ""), "A") << label << " to " << host;
        for (const auto& host : c.notSentTo)
            EXPECT_FALSE(jar.cookiesFor(host, "/").has("skey")) << label << " to " << host;
    }
}

TEST(CookieJar, ACookieSetAgainReplacesItsEntry) {
    CookieJar jar;
    // A hundred stores under one name, domain and path must leave a single entry holding the last
    // value.
    for (int i = 0; i < 100; ++i)
        jar.store({cookie("session", std::to_string(i), "qq.com", "/")}, "game.qq.com");
    // The same name under another path or domain is a cookie of its own.
    jar.store({cookie("session", "deep", "qq.com", "/data"), cookie("session", "host")},
              "game.qq.com");
    ASSERT_EQ(jar.entries().size(), 3u);
    EXPECT_EQ(jar.valueOf("session"), "99");
    // At /data on the setting host, three cookies named session apply, and the host-only one is
    // expected under that name. A sibling host in the domain sees only the other two, and gets the
    // /data one.
    EXPECT_EQ(jar.cookiesFor("game.qq.com", "/data").get("session"), "host");
    EXPECT_EQ(jar.cookiesFor("www.qq.com", "/data").get("session"), "deep");
}

TEST(CookieJar, BoundedPerDomainAndInAllOldestFirst) {
    CookieJar jar;
    jar.store({cookie("elsewhere")}, "b.test");
    // Sixty cookies on one domain: a0 to a9 are dropped and a10 survives, so the per-domain cap
    // evicts oldest first and equals 50.
    for (int i = 0; i < 60; ++i) jar.store({cookie("a" + std::to_string(i))}, "a.test");
    EXPECT_EQ(entriesFor(jar, "a.test"), CookieJar::kMaxPerDomain);
    EXPECT_EQ(jar.valueOf("a9"), "");
    EXPECT_EQ(jar.valueOf("a10"), "1");
    EXPECT_EQ(jar.valueOf("elsewhere"), "1");

    // 3,000 newer cookies on 100 other domains push out all 51 older ones.
    for (int d = 0; d < 100; ++d) {
        std::vector<std::string> received;
        for (int i = 0; i < 30; ++i) received.push_back(cookie("d" + std::to_string(i)));
        jar.store(received, "d" + std::to_string(d) + ".test");
    }
    // Each of the new domains gets 30 cookies, under the per-domain cap, so only the total limit
    // evicts here.
    EXPECT_EQ(jar.entries().size(), CookieJar::kMaxCookies);
    EXPECT_EQ(jar.valueOf("elsewhere"), "");
    EXPECT_EQ(entriesFor(jar, "a.test"), 0u);
    // The first entry coming from the first new domain shows that entries are listed oldest first.
    EXPECT_EQ(jar.entries().front().domain, "d0.test");
}

// The fake clock stands at Tue, 14 Nov 2023 22:13:20 GMT. A server sets
// the cookie anew with these attributes; it must then last exactly so many
// seconds (none: for the jar's life, 0: deleted at once, the earlier value
// gone with it).
TEST(CookieJar, ExpiresAsMaxAgeOrElseExpiresSays) {
    // Four hundred years in seconds; the test advances this far for a cookie with no lifetime and
    // expects it still present.
    constexpr std::int64_t kForever = 400LL * 365 * 24 * 3600;
    struct Case {
        const char* attributes;
        std::optional<std::int64_t> lasts;
    };
    // Max-Age wins over Expires in either order, and the last Max-Age wins. Zero, negative or
    // past-dated values delete the cookie at once. Unreadable values are skipped in favour of the
    // other attribute. Signed, spaced, impossible-date or overflowing values leave the cookie
    // without a lifetime inside the test's range.
    const Case cases[] = {
        {"", std::nullopt},
        {"Max-Age=0", 0},
        {"max-age=-5", 0},
        {"Max-Age=60", 60},
        {"Expires=Tue, 14 Nov 2023 22:13:19 GMT", 0},
        {"Expires=Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Expires=Tue, 14 Nov 2023 22:14:20 GMT", 60},
        {"EXPIRES=Tuesday, 14-Nov-23 22:14:20 GMT", 60},
        {"Expires=Tue, 14 Nov 2023 22:13:19 GMT; Max-Age=60", 60},
        {"Max-Age=60; Expires=Tue, 14 Nov 2023 22:13:19 GMT", 60},
        {"Max-Age=0; Expires=Tue, 14 Nov 2023 23:13:20 GMT", 0},
        {"Max-Age=1; Max-Age=60", 60},
        // Values that cannot be read are ignored.
        {"Max-Age=soon; Expires=Tue, 14 Nov 2023 22:14:20 GMT", 60},
        {"Max-Age=+60", std::nullopt},
        {"Max-Age=6 0", std::nullopt},
        {"Expires=tomorrow; Max-Age=60", 60},
        {"Expires=Tue, 31 Feb 2023 22:14:20 GMT", std::nullopt},
        // Far futures stay far.
        {"Max-Age=99999999999999999999999", std::nullopt},
        {"Expires=Fri, 31 Dec 9999 23:59:59 GMT", std::nullopt},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        CookieJar jar(clock);
        // An earlier value is stored first, so a deleting header must remove it and not merely
        // decline to add the new one.
        jar.store({cookie("skey", "old", "qq.com", "/")}, "game.qq.com");
        std::string header = cookie("skey", "new", "qq.com", "/");
        if (*c.attributes) header += std::string("; ") + c.attributes;
        jar.store({header}, "game.qq.com");

        // Checks that sending and valueOf agree, and that a present cookie holds the new value,
        // never the old one.
        const auto present = [&] {
            const bool sent = jar.cookiesFor("game.qq.com", "/").has("skey");
            EXPECT_EQ(sent, jar.valueOf("skey") == "new") << c.attributes;
            return sent;
        };
        // A zero lifetime must leave the jar empty right away, the earlier entry included.
        if (c.lasts == 0) {
            EXPECT_FALSE(present()) << c.attributes;
            EXPECT_TRUE(jar.entries().empty()) << c.attributes;
            continue;
        }
        // The clock counts milliseconds; for Max-Age=60 this advances 59,000 ms, one second short
        // of expiry, and the cookie must still be sent.
        clock.advance(static_cast<std::uint64_t>(c.lasts.value_or(kForever) - 1) * 1000);
        EXPECT_TRUE(present()) << c.attributes;
        // A cookie with no lifetime has no expiry to step past.
        if (!c.lasts) continue;
        // One more second reaches the expiry time exactly, and the cookie must then no longer be
        // sent.
        clock.advance(1000);
        EXPECT_FALSE(present()) << c.attributes;
        // The next reply sweeps it out.
        jar.store({}, "game.qq.com");
        EXPECT_TRUE(jar.entries().empty()) << c.attributes;
    }
}

// A deletion reaches only the cookie of its own name, domain and path.
TEST(CookieJar, ADeletionRemovesOnlyItsOwnCookie) {
    FakeClock clock;
    CookieJar jar(clock);
    // The same name three times, under the domain at "/", host-only, and under the domain at
    // /data, plus a different name under the domain.
    jar.store({cookie("skey", "domain", "qq.com", "/"), cookie("skey", "host", "", "/"),
               cookie("skey", "deep", "qq.com", "/data"), cookie("uin", "o1", "qq.com", "/")},
              "game.qq.com");
    // Max-Age=0 with the same name, domain and path as the first cookie deletes that entry alone.
    jar.store({cookie("skey", "", "qq.com", "/") + "; Max-Age=0"}, "game.qq.com");
    ASSERT_EQ(jar.entries().size(), 3u);
    EXPECT_EQ(jar.cookiesFor("game.qq.com", "/").get("skey"), "host");
    EXPECT_EQ(jar.cookiesFor("www.qq.com", "/data").get("skey"), "deep");
    // A sibling host at "/" matches neither the host-only cookie nor the /data one, so no skey
    // goes out.
    EXPECT_FALSE(jar.cookiesFor("www.qq.com", "/").has("skey"));
    EXPECT_EQ(jar.valueOf("uin"), "o1");
}

}  // namespace
