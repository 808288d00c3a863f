#include "transport/cookie_jar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Poco::Net::HTTPCookie cookie(const std::string& name, const std::string& value = "1",
                             const std::string& domain = "", const std::string& path = "") {
    Poco::Net::HTTPCookie made(name, value);
    made.setDomain(domain);
    made.setPath(path);
    return made;
}

std::size_t entriesFor(const CookieJar& jar, const std::string& domain) {
    std::size_t count = 0;
    for (const auto& entry : jar.entries()) count += entry.domain == domain;
    return count;
}

TEST(CookieMatching, DomainAndPathFollowBrowserRules) {
    struct Case {
        const char* host;
        const char* domain;
        bool matches;
    };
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
        jar.store({cookie("skey", "A", c.domain)}, c.from);
        EXPECT_EQ(jar.valueOf("skey"), c.kept ? "A" : "") << label;
        for (const auto& host : c.sentTo)
            EXPECT_EQ(jar.cookiesFor(host, "/").get("skey", ""), "A") << label << " to " << host;
        for (const auto& host : c.notSentTo)
            EXPECT_FALSE(jar.cookiesFor(host, "/").has("skey")) << label << " to " << host;
    }
}

TEST(CookieJar, ACookieSetAgainReplacesItsEntry) {
    CookieJar jar;
    for (int i = 0; i < 100; ++i)
        jar.store({cookie("session", std::to_string(i), "qq.com", "/")}, "game.qq.com");
    // The same name under another path or domain is a cookie of its own.
    jar.store({cookie("session", "deep", "qq.com", "/data"), cookie("session", "host")},
              "game.qq.com");
    ASSERT_EQ(jar.entries().size(), 3u);
    EXPECT_EQ(jar.valueOf("session"), "99");
    EXPECT_EQ(jar.cookiesFor("game.qq.com", "/data").get("session"), "host");
    EXPECT_EQ(jar.cookiesFor("www.qq.com", "/data").get("session"), "deep");
}

TEST(CookieJar, BoundedPerDomainAndInAllOldestFirst) {
    CookieJar jar;
    jar.store({cookie("elsewhere")}, "b.test");
    for (int i = 0; i < 60; ++i) jar.store({cookie("a" + std::to_string(i))}, "a.test");
    EXPECT_EQ(entriesFor(jar, "a.test"), CookieJar::kMaxPerDomain);
    EXPECT_EQ(jar.valueOf("a9"), "");
    EXPECT_EQ(jar.valueOf("a10"), "1");
    EXPECT_EQ(jar.valueOf("elsewhere"), "1");

    // 3,000 newer cookies on 100 other domains push out all 51 older ones.
    for (int d = 0; d < 100; ++d) {
        std::vector<Poco::Net::HTTPCookie> received;
        for (int i = 0; i < 30; ++i) received.push_back(cookie("d" + std::to_string(i)));
        jar.store(received, "d" + std::to_string(d) + ".test");
    }
    EXPECT_EQ(jar.entries().size(), CookieJar::kMaxCookies);
    EXPECT_EQ(jar.valueOf("elsewhere"), "");
    EXPECT_EQ(entriesFor(jar, "a.test"), 0u);
    EXPECT_EQ(jar.entries().front().domain, "d0.test");
}

}  // namespace
