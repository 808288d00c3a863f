/*
 * Exercises HttpClient against the local HTTP server and scripted raw peers. It checks which
 * headers and cookies a request carries, how cookies in replies enter and leave the jar, and when
 * a body is inflated. It also checks how body limits, gzip trailers and reply framing decide
 * success, and how time-outs, the exchange deadline and a thread stop end an exchange. The
 * HttpClientTest fixture's handlers read replyBody and cookiesToSet when a request arrives, so a
 * test sets those before each Get to shape the next reply. A failure always reads as an empty
 * result with a non-empty lastError(), and lastRequest() shows what the server saw last.
 */
#include "http/http_client.h"

#include <Poco/DeflatingStream.h>
#include <Poco/Net/HTTPCookie.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "platform/stoppable_thread.h"
#include "sim/local_http_server.h"
#include "tests/support/raw_http_peer.h"

namespace {

using sim::FaultMode;
using sim::HttpExchange;
using sim::HttpReply;
using namespace std::chrono_literals;

// Sets only the three fields the deadline test names connect, send and receive to half a second;
// any further field keeps its default member value.
ConnectionTimeouts shortTimeouts() { return {500ms, 500ms, 500ms}; }

// close() comes before str() so the whole member, trailer included, is in the string that is
// returned.
std::string gzip(const std::string& plain) {
    std::ostringstream compressed;
    Poco::DeflatingOutputStream deflater(compressed, Poco::DeflatingStreamBuf::STREAM_GZIP);
    deflater << plain;
    deflater.close();
    return compressed.str();
}

// An empty path or domain is passed through as is; the tests treat such a cookie as one for the
// replying host alone.
Poco::Net::HTTPCookie cookie(const std::string& name, const std::string& value,
                             const std::string& path = "", const std::string& domain = "") {
    Poco::Net::HTTPCookie made(name, value);
    made.setPath(path);
    made.setDomain(domain);
    return made;
}

// One server and one client per test; the handlers capture this, so they see whatever replyBody
// and cookiesToSet hold when each request arrives.
class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.handle("/echo",
                      [this](const HttpExchange&, HttpReply& reply) { reply.body = replyBody; });
        server.handle("/set", [this](const HttpExchange&, HttpReply& reply) {
            reply.cookies = cookiesToSet;
            reply.body = "ok";
        });
        server.start();
    }
    // The handlers read the members below: the server's threads end first.
    ~HttpClientTest() override { server.stop(); }

    std::string url(const std::string& path) const { return server.baseUrl() + path; }
    // Copies the newest recorded exchange; back() needs at least one request received, so every
    // test sends before calling this.
    HttpExchange lastRequest() const { return server.receivedRequests().back(); }

    sim::LocalHttpServer server;
    // The server here always answers: time-outs a loaded machine cannot
    // miss, even for the bodies at the limit.
    HttpClient client{ConnectionTimeouts{}};
    std::string replyBody = "hello";
    std::vector<Poco::Net::HTTPCookie> cookiesToSet;
};

TEST_F(HttpClientTest, SendsBrowserHeadersAndNoCookieHeaderWithAnEmptyJar) {
    EXPECT_EQ(
        client.Request(HttpClient::GET, url("/echo"), {{"X-A", "1"}, {"X-A", "2"}}, "ignored"),
        "hello");
    const auto request = lastRequest();
    EXPECT_EQ(request.method, "GET");
    // The client adds its own browser-like User-Agent and a keep-alive Connection header; with
    // nothing in the jar there is no Cookie header at all, not an empty one.
    EXPECT_EQ(request.headers.get("User-Agent"),
              "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:15.0) Gecko/15.0 Firefox/15.0a1");
    EXPECT_EQ(request.headers.get("Connection"), "Keep-Alive");
    EXPECT_FALSE(request.headers.has("Cookie"));
    // A repeated caller header goes out twice; GET never carries a body.
    int count = 0;
    // Counts from the first X-A until the name changes, which relies on equal names sitting side
    // by side in the header collection.
    for (auto it = request.headers.find("X-A"); it != request.headers.end() && it->first == "X-A";
         ++it)
        ++count;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(request.body, "");
    EXPECT_TRUE(client.lastError().empty());
}

// A plain GET carries only Host, even with cookies for the host in the
// jar, and is held to its body limit.
TEST_F(HttpClientTest, APlainGetSendsNoHeaderButHost) {
    // A normal Get first puts a cookie for this host in the jar, so the plain request has
    // something it could have sent.
    cookiesToSet = {cookie("skey", "A")};
    ASSERT_EQ(client.Get(url("/set")), "ok");
    EXPECT_EQ(client.PlainGet(url("/echo")), "hello");
    const auto request = lastRequest();
    EXPECT_EQ(request.method, "GET");
    // Exactly one header name, Host, is allowed: any Cookie, User-Agent or Connection header would
    // make the vector longer.
    std::vector<std::string> names;
    for (const auto& header : request.headers) names.push_back(header.first);
    EXPECT_EQ(names, std::vector<std::string>{"Host"});

    // A limit of 4 bytes against the 5-byte body hello: the plain request fails with an empty
    // result and an error, not a cut-down body.
    EXPECT_EQ(client.PlainGet(url("/echo"), 4), "");
    EXPECT_FALSE(client.lastError().empty());
    // The jar is still there for the next browser-like request.
    client.Get(url("/echo"));
    EXPECT_EQ(lastRequest().cookie("skey"), "A");
}

TEST_F(HttpClientTest, PostsTheBodyExactlyAsGiven) {
    // Built with an explicit length, since a string literal would end at the embedded zero byte.
    const std::string body("a\0b\xFF", 4);
    client.Request(HttpClient::POST, url("/echo"), {{"Content-Length", "4"}}, body);
    EXPECT_EQ(lastRequest().method, "POST");
    EXPECT_EQ(lastRequest().body, body);
}

TEST_F(HttpClientTest, NewestValueGoesOutOnceWhileGetCookieReturnsTheOldest) {
    // First reply: skey=A and Lang=1 with no path of their own.
    cookiesToSet = {cookie("skey", "A"), cookie("Lang", "1")};
    client.Get(url("/set"));
    // Another path, so these are entries of their own rather than
    // replacements of the first two.
    cookiesToSet = {cookie("skey", "B", "/echo"), cookie("lang", "2", "/echo")};
    client.Get(url("/set"));

    client.Get(url("/echo"));
    // The jar holds skey A and B and both Lang=1 and lang=2. On the wire skey goes out as B, and
    // Lang and lang merge into one cookie spelled Lang carrying the newer value 2. GetCookie
    // matches names exactly and returns the first stored entry: A, 1 and 2, and nothing for SKEY.
    const auto sent = lastRequest();
    EXPECT_EQ(sent.cookie("skey"), "B");
    EXPECT_EQ(sent.cookie("Lang"), "2");
    EXPECT_EQ(sent.cookie("lang"), "");
    EXPECT_EQ(client.GetCookie("skey"), "A");
    EXPECT_EQ(client.GetCookie("Lang"), "1");
    EXPECT_EQ(client.GetCookie("lang"), "2");
    EXPECT_EQ(client.GetCookie("SKEY"), "");
    EXPECT_EQ(client.cookieJar().entries().size(), 4u);
}

TEST_F(HttpClientTest, CookieOfAnotherDomainOrPathStaysHome) {
    server.handle("/scoped", [](const HttpExchange&, HttpReply& reply) {
        Poco::Net::HTTPCookie foreign("foreign", "1");
        foreign.setDomain("127.0.0.1.example.com");
        Poco::Net::HTTPCookie deep("deep", "1");
        deep.setPath("/echo/inner");
        reply.cookies = {foreign, deep, Poco::Net::HTTPCookie("open", "1")};
    });
    // Of the three cookies only open, with no domain or path, applies to /echo: foreign names a
    // domain that merely begins with the server's address, and deep's path lies below /echo.
    client.Get(url("/scoped"));
    client.Get(url("/echo"));
    const auto sent = lastRequest();
    EXPECT_EQ(sent.cookie("open"), "1");
    EXPECT_EQ(sent.cookie("foreign"), "");
    EXPECT_EQ(sent.cookie("deep"), "");
}

// 127.0.0.1 may set cookies for itself only, and those go back to it alone:
// not to [::1], though both are this machine.
TEST_F(HttpClientTest, AHostCannotPlantCookiesForOthers) {
    cookiesToSet = {cookie("skey", "planted", "", "qq.com"), cookie("b", "1", "", "0.0.1"),
                    cookie("a", "1", "", "127.0.0.1"), cookie("c", "1", "", ".127.0.0.1"),
                    cookie("hostOnly", "1")};
    client.Get(url("/set"));
    EXPECT_EQ(client.GetCookie("skey"), "");
    EXPECT_EQ(client.GetCookie("b"), "");
    EXPECT_EQ(client.cookieJar().entries().size(), 3u);

    client.Get(url("/echo"));
    // Here the kept cookies go out in the order they were set, joined by a semicolon and a space.
    EXPECT_EQ(lastRequest().headers.get("Cookie"), "a=1; c=1; hostOnly=1");

    // A raw peer on the IPv6 loopback is a different host to the jar, so none of the three cookies
    // may reach it.
    RawHttpPeer otherHost(
        [](RawHttpPeer::Link& link) {
            link.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        },
        "::1");
    EXPECT_EQ(client.Get(otherHost.url("/echo")), "ok") << client.lastError();
    EXPECT_EQ(otherHost.lastRequest().find("\r\nCookie:"), std::string::npos)
        << otherHost.lastRequest();
}

// A server deletes a cookie by setting it again with an expiry now or
// before (the local server writes Max-Age 0 as such an Expires).
TEST_F(HttpClientTest, CookiesTheServerDeletesAreNoLongerSent) {
    cookiesToSet = {cookie("skey", "A"), cookie("uin", "o1")};
    client.Get(url("/set"));
    Poco::Net::HTTPCookie deleted("skey", "");
    // An empty value with Max-Age 0 under the same name and scope replaces the stored skey and
    // makes it expired.
    deleted.setMaxAge(0);
    cookiesToSet = {deleted};
    client.Get(url("/set"));
    EXPECT_EQ(client.GetCookie("skey"), "");
    client.Get(url("/echo"));
    EXPECT_EQ(lastRequest().headers.get("Cookie"), "uin=o1");

    // Deleting the last cookie the same way leaves the jar empty, not merely silent.
    deleted.setName("uin");
    cookiesToSet = {deleted};
    client.Get(url("/set"));
    client.Get(url("/echo"));
    EXPECT_FALSE(lastRequest().headers.has("Cookie"));
    EXPECT_TRUE(client.cookieJar().entries().empty());
}

TEST_F(HttpClientTest, NonSuccessRepliesGiveNothingAndKeepNoCookies) {
    // The redirect sets a cookie, yet after it the jar is still empty: a non-success reply gives
    // neither a body nor cookies.
    for (FaultMode mode : {FaultMode::RedirectWithCookie, FaultMode::Status500}) {
        server.setFaultMode(mode);
        EXPECT_EQ(client.Get(url("/echo")), "");
        EXPECT_FALSE(client.lastError().empty());
        EXPECT_TRUE(client.cookieJar().entries().empty());
    }
    server.setFaultMode(FaultMode::EmptyBody);
    EXPECT_EQ(client.Get(url("/echo")), "");
}

TEST_F(HttpClientTest, OnlyTheLeadingBytesDecideGzip) {
    // In GzipBody mode the reply still reads hello, so the client inflates what the server
    // compressed.
    server.setFaultMode(FaultMode::GzipBody);
    EXPECT_EQ(client.Get(url("/echo")), "hello");

    server.setFaultMode(FaultMode::None);
    // Each body comes back exactly as sent: a three-byte body, one that shares the first two bytes
    // with it but differs in the third, and one with embedded zeros. None is inflated or refused.
    for (const std::string& body : {std::string("\x1F\x8B\x08", 3),
                                    std::string("\x1F\x8B\x00zz", 5), std::string("a\0\0b", 4)}) {
        replyBody = body;
        EXPECT_EQ(client.Get(url("/echo")), body);
    }
}

TEST_F(HttpClientTest, BrokenGzipFailsButKeepsTheCookiesOfTheReply) {
    cookiesToSet = {{"skey", "A"}};
    server.setFaultMode(FaultMode::BrokenGzip);
    // The reply's cookies are taken before the body is inflated, so a body that fails to inflate
    // still leaves skey in the jar.
    EXPECT_EQ(client.Get(url("/set")), "");
    EXPECT_EQ(client.GetCookie("skey"), "A");
}

TEST_F(HttpClientTest, BodiesAboveTheLimitAreRefused) {
    server.setFaultMode(FaultMode::OversizedBody);
    EXPECT_EQ(client.Get(url("/echo")), "");

    // A request may name a limit of its own, below or above the default;
    // it holds for the inflated body as well.
    server.setFaultMode(FaultMode::None);
    // One byte over kMaxBodyBytes, so only a per-request limit above the default lets it through.
    const std::string large(HttpClient::kMaxBodyBytes + 1, 'x');
    struct Case {
        std::string body;
        std::size_t limit;
        bool accepted;
    };
    // hello fits a limit of 5 exactly and fails at 4. A thousand a's compress to far less than 100
    // bytes but inflate to 1000, so the limit is applied after inflating. The large body passes
    // with a limit equal to its size.
    for (const Case& c :
         {Case{"hello", 5, true}, Case{"hello", 4, false},
          Case{gzip(std::string(1000, 'a')), 100, false}, Case{large, large.size(), true}}) {
        replyBody = c.body;
        EXPECT_EQ(client.Get(url("/echo"), c.limit).size(), c.accepted ? c.body.size() : 0)
            << c.body.size() << " bytes, limit " << c.limit;
        EXPECT_EQ(client.lastError().empty(), c.accepted) << c.limit;
    }
}

TEST_F(HttpClientTest, GzipBodiesThatInflatePastTheLimitAreRefused) {
    // Level 1 over runs of zeros keeps the compressed body small while the inflated one is many
    // mebibytes.
    const auto zerosGzip = [](std::size_t megabytes) {
        std::ostringstream compressed;
        Poco::DeflatingOutputStream deflater(compressed, Poco::DeflatingStreamBuf::STREAM_GZIP, 1);
        const std::string zeros(1 << 20, '\0');
        for (std::size_t i = 0; i < megabytes; ++i) deflater << zeros;
        deflater.close();
        return compressed.str();
    };
    // The limit in whole mebibytes. For an even value the two members add up to limitMb+1 while
    // each stays under it, e.g. 64 gives 33 + 32 = 65.
    const std::size_t limitMb = HttpClient::kMaxBodyBytes >> 20;
    // One member past the limit, and two that pass it only together.
    for (const std::string& body :
         {zerosGzip(limitMb + 1), zerosGzip(limitMb / 2 + 1) + zerosGzip(limitMb / 2)}) {
        replyBody = body;
        EXPECT_EQ(client.Get(url("/echo")), "");
        EXPECT_FALSE(client.lastError().empty());
    }
}

// Each gzip member's trailer states its inflated size, and the client holds
// every member to it; a body of several members inflates to all of them.
TEST_F(HttpClientTest, GzipBodiesMustInflateWholeToTheSizesTheirTrailersState) {
    // Overwrites the last four bytes of the member, lowest byte first, with size, so the trailer
    // claims a size other than the true five.
    const auto withStatedSize = [&](std::uint32_t size) {
        std::string body = gzip("hello");
        for (std::size_t i = body.size() - 4; i < body.size(); ++i, size >>= 8)
            body[i] = static_cast<char>(size & 0xFF);
        return body;
    };
    const std::string hello = gzip("hello");
    std::string manyMembers;
    std::string manyHellos;
    // 3000 members of hello inflate to 15,000 bytes, so the client has to continue member after
    // member.
    for (int i = 0; i < 3000; ++i) {
        manyMembers += hello;
        manyHellos += "hello";
    }
    struct Case {
        const char* name;
        std::string body;
        std::string result;
    };
    // Stated sizes of 6, 4 or 0xFFFFFFFF against a true 5 fail, as does any member cut short at
    // any point or any byte left after the last member, zeros included; an empty member at the end
    // adds nothing.
    const Case cases[] = {
        {"as stated", hello, "hello"},
        {"stating more", withStatedSize(6), ""},
        {"stating less", withStatedSize(4), ""},
        {"stating more than the limit", withStatedSize(0xFFFFFFFF), ""},
        {"cut short", hello.substr(0, hello.size() - 1), ""},
        {"followed by other bytes", hello + "more", ""},
        {"two members", hello + gzip(" world"), "hello world"},
        {"two members of equal size", hello + gzip("world"), "helloworld"},
        {"an empty member last", hello + gzip(" world") + gzip(""), "hello world"},
        {"many members", manyMembers, manyHellos},
        {"a second member stating less", hello + withStatedSize(4), ""},
        {"a second member cut short", hello + hello.substr(0, hello.size() - 1), ""},
        {"a second member's head only", hello + hello.substr(0, 10), ""},
        {"a member followed by other bytes", hello + hello + "more", ""},
        {"a member followed by zeros", hello + std::string(8, '\0'), ""},
    };
    for (const Case& c : cases) {
        replyBody = c.body;
        EXPECT_EQ(client.Get(url("/echo")), c.result) << c.name;
        // No case inflates to an empty string, so an empty expected result always means failure
        // and a non-empty one no error.
        EXPECT_EQ(client.lastError().empty(), !c.result.empty()) << c.name;
    }
}

TEST_F(HttpClientTest, ConnectionFailuresGiveNothingAndNeverThrow) {
    server.setFaultMode(FaultMode::Silent);
    // This local client shadows the fixture's, so the half-second time-outs apply only within this
    // test.
    HttpClient client(shortTimeouts());
    EXPECT_EQ(client.Get(url("/echo")), "");
    // With the server silent, the short time-outs end the exchange and lastError names a Timeout.
    EXPECT_NE(client.lastError().find("Timeout"), std::string::npos) << client.lastError();

    // A port that is not a number, an unclosed IPv6 bracket, and a connection to port 1 expected
    // to fail: each is reported through lastError, never by an exception.
    for (const char* address :
         {"http://127.0.0.1:notaport/", "http://[::1/", "http://127.0.0.1:1/"}) {
        std::string result = "unset";
        EXPECT_NO_THROW(result = client.Get(address)) << address;
        EXPECT_EQ(result, "") << address;
        EXPECT_FALSE(client.lastError().empty()) << address;
    }
}

// Each of these peers would deliver a whole reply after about three seconds;
// the exchange deadline of one second must cut every one of them off, though
// no single wait reaches the half-second step time-out.
TEST(HttpClientDeadline, SlowOrEndlessPeersAreCutOffAtTheExchangeDeadline) {
    // Sends one byte, then waits 100 ms, and stops at the first send or pause that fails.
    const auto trickle = [](RawHttpPeer::Link& link, const std::string& bytes) {
        for (char c : bytes) {
            if (!link.send(std::string(1, c)) || !link.pause(100ms)) return;
        }
    };
    struct Case {
        const char* name;
        RawHttpPeer::Responder responder;
    };
    const Case cases[] = {
        {"head one byte at a time",
         [&](RawHttpPeer::Link& link) {
             // Forty bytes at 100 ms each take about 4 s to arrive.
             trickle(link, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
         }},
        {"body one byte at a time",
         [&](RawHttpPeer::Link& link) {
             link.send("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n");
             // Thirty body bytes at 100 ms each: about 3 s after the head.
             trickle(link, std::string(30, 'x'));
         }},
        {"interim replies without end",
         [](RawHttpPeer::Link& link) {
             // Sixty interim replies 50 ms apart also take about 3 s before the final one.
             for (int i = 0; i < 60; ++i) {
                 if (!link.send("HTTP/1.1 100 Continue\r\n\r\n") || !link.pause(50ms)) return;
             }
             link.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
         }},
    };
    InstallationSettings settings;
    settings.httpExchangeDeadline = 1s;
    // Starts from the settings-derived time-outs so the one-second deadline is carried in, then
    // lowers the three step time-outs to half a second. Each single wait is only 50 or 100 ms, so
    // only the deadline can end these exchanges.
    ConnectionTimeouts timeouts = connectionTimeoutsFor(settings);
    timeouts.connect = timeouts.send = timeouts.receive = 500ms;
    for (const Case& c : cases) {
        RawHttpPeer peer(c.responder);
        HttpClient client(timeouts);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(client.Get(peer.url("/slow")), "") << c.name;
        // Under 2 s leaves room for scheduling beyond the 1 s deadline, yet stays well below the
        // roughly 3 s each peer needs.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.name;
        EXPECT_NE(client.lastError().find("deadline"), std::string::npos)
            << c.name << ": " << client.lastError();
    }
}

// A reply is whole only when its framing says so; a peer that closes early
// or frames the body badly gives a failed exchange, never a short body.
TEST(HttpClientFraming, OnlyWhollyReceivedBodiesCount) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string sized = "HTTP/1.1 200 OK\r\nContent-Length: ";
    struct Case {
        const char* name;
        std::string reply;  // sent whole, then the peer closes
        std::string body;   // "" means a failed exchange
    };
    // A missing length ended by closing, a chunk extension and a last chunk without its final
    // blank line all succeed. Short or negative lengths, streams cut anywhere before the zero
    // chunk, chunk sizes that are empty or not pure hexadecimal, a chunk with more data than its
    // size, and twenty hex digits (more than 64 bits) all fail.
    const Case cases[] = {
        {"exact length", sized + "5\r\n\r\nhello", "hello"},
        {"no length, ended by closing", "HTTP/1.1 200 OK\r\n\r\nhello", "hello"},
        {"chunks with an extension", chunked + "5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n",
         "hello world"},
        {"last chunk without trailer end", chunked + "5\r\nhello\r\n0\r\n", "hello"},
        {"shorter than its length", sized + "10\r\n\r\nhello", ""},
        {"negative length", sized + "-1\r\n\r\nhello", ""},
        {"cut before the last chunk", chunked + "5\r\nhello\r\n", ""},
        {"cut inside a chunk", chunked + "5\r\nhel", ""},
        {"cut inside a chunk size", chunked + "5\r\nhello\r\n6", ""},
        {"chunk size not hexadecimal", chunked + "zz\r\nhello\r\n0\r\n\r\n", ""},
        {"chunk size with junk", chunked + "5x\r\nhello\r\n0\r\n\r\n", ""},
        {"empty chunk size", chunked + "\r\nhello\r\n0\r\n\r\n", ""},
        {"chunk longer than its size", chunked + "5\r\nhelloXX\r\n0\r\n\r\n", ""},
        {"chunk size past the limit", chunked + "FFFFFFFFFFFFFFFFFFFF\r\nhello\r\n0\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        RawHttpPeer peer([&](RawHttpPeer::Link& link) { link.send(c.reply); });
        HttpClient client(shortTimeouts());
        EXPECT_EQ(client.Get(peer.url("/body")), c.body) << c.name;
        EXPECT_EQ(client.lastError().empty(), !c.body.empty())
            << c.name << ": " << client.lastError();
    }
}

}  // namespace

namespace {

// A stop of the thread that waits ends the exchange within a fraction of a
// second, whatever the peer does, and says it was a stop.
TEST(HttpClientStop, AStopOfTheWaitingThreadEndsTheExchangeAtOnce) {
    // A responder that stays quiet far longer than the stop is allowed to take.
    const auto silentFor = [](std::chrono::milliseconds length) {
        return [length](RawHttpPeer::Link& link) { link.pause(length); };
    };
    struct Case {
        const char* name;
        RawHttpPeer::Responder responder;
    };
    const Case cases[] = {
        {"silent before the head", silentFor(20s)},
        {"silent inside the body",
         [](RawHttpPeer::Link& link) {
             link.send("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\nx");
             link.pause(20s);
         }},
    };
    for (const Case& c : cases) {
        RawHttpPeer peer(c.responder);
        // Long time-outs and a long deadline, so nothing but the stop can end the exchange within
        // the 2 s the test allows.
        HttpClient client(ConnectionTimeouts{30s, 30s, 30s, 120s});
        StoppableThread thread;
        std::promise<void> waiting;
        // The body never reads its StopSignal; it is the client's Get that must end when the
        // thread is stopped. It returns 0 for an empty result.
        thread.start([&](const StopSignal&) {
            // Tells the test thread that the body is running; the sleep below then gives the
            // request time to go out and wait.
            waiting.set_value();
            return client.Get(peer.url("/stall")).empty() ? 0 : 1;
        });
        waiting.get_future().wait();
        std::this_thread::sleep_for(200ms);  // the request is out and waits
        const auto asked = std::chrono::steady_clock::now();
        thread.stopAndJoin();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s) << c.name;
        // Exit code 0 means Get returned empty, and stopped() then separates that from an ordinary
        // failure.
        EXPECT_EQ(thread.exitCode(), 0) << c.name;
        EXPECT_TRUE(client.stopped()) << c.name << ": " << client.lastError();
    }

    // A stop that never comes changes nothing, and a failure is no stop.
    RawHttpPeer refusing([](RawHttpPeer::Link& link) {
        link.send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
    HttpClient client(shortTimeouts());
    StoppableThread thread;
    thread.start([&](const StopSignal&) { return client.Get(refusing.url("/x")).empty() ? 0 : 1; });
    thread.join();
    EXPECT_FALSE(client.stopped());
    EXPECT_NE(client.lastError(), "");
}

}  // namespace
