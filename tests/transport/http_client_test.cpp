#include "transport/http_client.h"

#include <Poco/DeflatingStream.h>
#include <Poco/Net/HTTPCookie.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "sim/local_http_server.h"

namespace {

using sim::FaultMode;
using sim::HttpExchange;
using sim::HttpReply;
using namespace std::chrono_literals;

ConnectionTimeouts shortTimeouts() { return {500ms, 500ms, 500ms}; }

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.handle("/echo",
                      [this](const HttpExchange&, HttpReply& reply) { reply.body = replyBody; });
        server.handle("/set", [this](const HttpExchange&, HttpReply& reply) {
            for (const auto& [name, value] : cookiesToSet) reply.cookies.emplace_back(name, value);
            reply.body = "ok";
        });
        server.start();
    }

    std::string url(const std::string& path) const { return server.baseUrl() + path; }
    HttpExchange lastRequest() const { return server.receivedRequests().back(); }

    sim::LocalHttpServer server;
    HttpClient client{shortTimeouts()};
    std::string replyBody = "hello";
    std::vector<std::pair<std::string, std::string>> cookiesToSet;
};

TEST_F(HttpClientTest, SendsBrowserHeadersAndAnEmptyCookieHeaderWithAnEmptyJar) {
    EXPECT_EQ(
        client.Request(HttpClient::GET, url("/echo"), {{"X-A", "1"}, {"X-A", "2"}}, "ignored"),
        "hello");
    const auto request = lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.headers.get("User-Agent"),
              "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:15.0) Gecko/15.0 Firefox/15.0a1");
    EXPECT_EQ(request.headers.get("Connection"), "Keep-Alive");
    ASSERT_TRUE(request.headers.has("Cookie"));
    EXPECT_EQ(request.headers.get("Cookie"), "");
    // A repeated caller header goes out twice; GET never carries a body.
    int count = 0;
    for (auto it = request.headers.find("X-A"); it != request.headers.end() && it->first == "X-A";
         ++it)
        ++count;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(request.body, "");
    EXPECT_TRUE(client.lastError().empty());
}

TEST_F(HttpClientTest, PostsTheBodyExactlyAsGiven) {
    const std::string body("a\0b\xFF", 4);
    client.Request(HttpClient::POST, url("/echo"), {{"Content-Length", "4"}}, body);
    EXPECT_EQ(lastRequest().method, "POST");
    EXPECT_EQ(lastRequest().body, body);
}

TEST_F(HttpClientTest, NewestValueGoesOutOnceWhileGetCookieReturnsTheOldest) {
    cookiesToSet = {{"skey", "A"}, {"Lang", "1"}};
    client.Get(url("/set"));
    cookiesToSet = {{"skey", "B"}, {"lang", "2"}};
    client.Get(url("/set"));

    client.Get(url("/echo"));
    const auto sent = lastRequest();
    EXPECT_EQ(sent.cookie("skey"), "B");
    EXPECT_EQ(sent.cookie("Lang"), "2");
    EXPECT_EQ(sent.cookie("lang"), "");
    EXPECT_EQ(client.GetCookie("skey"), "A");
    EXPECT_EQ(client.GetCookie("Lang"), "1");
    EXPECT_EQ(client.GetCookie("lang"), "2");
    EXPECT_EQ(client.GetCookie("SKEY"), "");
    EXPECT_EQ(client.cookies().size(), 4u);
}

TEST_F(HttpClientTest, CookieOfAnotherDomainOrPathStaysHome) {
    server.handle("/scoped", [](const HttpExchange&, HttpReply& reply) {
        Poco::Net::HTTPCookie foreign("foreign", "1");
        foreign.setDomain("127.0.0.1.example.com");
        Poco::Net::HTTPCookie deep("deep", "1");
        deep.setPath("/echo/inner");
        reply.cookies = {foreign, deep, Poco::Net::HTTPCookie("open", "1")};
    });
    client.Get(url("/scoped"));
    client.Get(url("/echo"));
    const auto sent = lastRequest();
    EXPECT_EQ(sent.cookie("open"), "1");
    EXPECT_EQ(sent.cookie("foreign"), "");
    EXPECT_EQ(sent.cookie("deep"), "");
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
                                                     {"anything", "", true}})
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

TEST_F(HttpClientTest, NonSuccessRepliesGiveNothingAndKeepNoCookies) {
    for (FaultMode mode : {FaultMode::RedirectWithCookie, FaultMode::Status500}) {
        server.setFaultMode(mode);
        EXPECT_EQ(client.Get(url("/echo")), "");
        EXPECT_FALSE(client.lastError().empty());
        EXPECT_TRUE(client.cookies().empty());
    }
    server.setFaultMode(FaultMode::EmptyBody);
    EXPECT_EQ(client.Get(url("/echo")), "");
}

TEST_F(HttpClientTest, OnlyTheLeadingBytesDecideGzip) {
    server.setFaultMode(FaultMode::GzipBody);
    EXPECT_EQ(client.Get(url("/echo")), "hello");

    server.setFaultMode(FaultMode::None);
    for (const std::string& body : {std::string("\x1F\x8B\x08", 3),
                                    std::string("\x1F\x8B\x00zz", 5), std::string("a\0\0b", 4)}) {
        replyBody = body;
        EXPECT_EQ(client.Get(url("/echo")), body);
    }
}

TEST_F(HttpClientTest, BrokenGzipFailsButKeepsTheCookiesOfTheReply) {
    cookiesToSet = {{"skey", "A"}};
    server.setFaultMode(FaultMode::BrokenGzip);
    EXPECT_EQ(client.Get(url("/set")), "");
    EXPECT_EQ(client.GetCookie("skey"), "A");
}

TEST_F(HttpClientTest, BodiesAboveTheLimitAreRefused) {
    server.setFaultMode(FaultMode::OversizedBody);
    EXPECT_EQ(client.Get(url("/echo")), "");
}

TEST_F(HttpClientTest, GzipBodiesThatInflatePastTheLimitAreRefused) {
    std::ostringstream compressed;
    {
        Poco::DeflatingOutputStream deflater(compressed, Poco::DeflatingStreamBuf::STREAM_GZIP, 1);
        const std::string zeros(1 << 20, '\0');
        for (std::size_t i = 0; i <= HttpClient::kMaxBodyBytes / zeros.size(); ++i)
            deflater << zeros;
        deflater.close();
    }
    server.setFaultMode(FaultMode::None);
    replyBody = compressed.str();
    EXPECT_EQ(client.Get(url("/echo")), "");
    EXPECT_FALSE(client.lastError().empty());
}

TEST_F(HttpClientTest, ConnectionFailuresGiveNothingAndNeverThrow) {
    server.setFaultMode(FaultMode::Silent);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Get(url("/echo")), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_FALSE(client.lastError().empty());

    for (const char* address :
         {"http://127.0.0.1:notaport/", "http://[::1/", "http://127.0.0.1:1/"}) {
        std::string result = "unset";
        EXPECT_NO_THROW(result = client.Get(address)) << address;
        EXPECT_EQ(result, "") << address;
        EXPECT_FALSE(client.lastError().empty()) << address;
    }
}

}  // namespace
