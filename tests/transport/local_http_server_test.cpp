// The local world's HTTP server against clients that misbehave: bodies too
// large, requests that stop half-way or trickle, many requests, more
// connections than it holds; and the status lines it answers with.

#include "sim/local_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/raw_clients.h"

namespace {

using namespace std::chrono_literals;
using sim::FaultMode;
using sim::HttpExchange;
using sim::HttpReply;

// Content-Length is taken from the body's size, so the request is whole exactly when every byte of
// body has been sent.
std::string post(const std::string& path, const std::string& body) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

class LocalHttpServerTest : public ::testing::Test {
  protected:
    // The server is built per call with the given limits. /echo answers with the request body, and
    // /forbidden with status 403 and no body.
    void startWith(sim::ServerLimits limits) {
        server = std::make_unique<sim::LocalHttpServer>(limits);
        server->handle("/echo", [](const HttpExchange& request, HttpReply& reply) {
            reply.body = request.body;
        });
        server->handle("/forbidden",
                       [](const HttpExchange&, HttpReply& reply) { reply.status = 403; });
        server->start();
    }

    // Opens a fresh raw connection on each call, so every request here travels on a connection of
    // its own.
    RawClient client() { return RawClient(server->port()); }

    std::unique_ptr<sim::LocalHttpServer> server;
};

TEST_F(LocalHttpServerTest, StatusLinesCarryTheirReasonPhrase) {
    // maxRequestBody 10 makes the 11-byte POST the only case over the limit.
    startWith({.maxRequestBody = 10});
    const struct {
        const char* what;
        FaultMode fault;
        std::string request;
        const char* status;
    } cases[] = {
        {"handled", FaultMode::None, get("/echo"), "200 OK"},
        {"unknown path", FaultMode::None, get("/nowhere"), "404 Not Found"},
        {"handler's own status", FaultMode::None, get("/forbidden"), "403 Forbidden"},
        {"body over the limit", FaultMode::None, post("/echo", std::string(11, 'x')),
         "413 Request Entity Too Large"},
        {"server error", FaultMode::Status500, get("/echo"), "500 Internal Server Error"},
        {"redirect", FaultMode::RedirectWithCookie, get("/echo"), "302 Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fault mode stays on the server, so each case sets its own, None included, before
        // sending.
        server->setFaultMode(c.fault);
        EXPECT_EQ(client().send(c.request).statusLine(), c.status);
    }
}

TEST_F(LocalHttpServerTest, BodiesOverTheLimitAreRefusedUnreadAndNotKept) {
    // With a limit of 1000, the 300,000,000-byte announcement is refused from its head alone. Two
    // chunks of 258 hexadecimal, 600 bytes each, pass the limit only together (1,200). Exactly
    // 1,000 bytes is accepted.
    startWith({.maxRequestBody = 1000});
    const struct {
        const char* what;
        std::string request;
        const char* status;
    } cases[] = {
        // Only the head and a few bytes of the 300 MB ever arrive.
        {"announcing 300 MB",
         "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 300000000\r\n\r\nxxxx",
         "413 Request Entity Too Large"},
        {"chunks beyond the limit",
         "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
             std::string("258\r\n") + std::string(600, 'x') + "\r\n258\r\n" +
             std::string(600, 'x') + "\r\n0\r\n\r\n",
         "413 Request Entity Too Large"},
        {"at the limit", post("/echo", std::string(1000, 'x')), "200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(client().send(c.request).statusLine(), c.status);
    }
    // Only the accepted request enters the history; the refused ones leave nothing behind.
    const std::vector<HttpExchange> kept = server->receivedRequests();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].body, std::string(1000, 'x'));
}

TEST_F(LocalHttpServerTest, RequestsThatStopHalfWayTimeOutAndLeaveRoomForOthers) {
    // Each request is given 300 ms to arrive whole.
    startWith({.requestTimeout = 300ms});
    // More half-sent requests than the server has threads.
    std::vector<RawClient> halfHeads, halfBodies;
    // Five cut-off heads and five cut-off bodies make ten connections open before the whole
    // request is sent.
    for (int i = 0; i < 5; ++i) {
        halfHeads.push_back(client());
        halfHeads.back().send("GET /echo HTTP/1.1\r\nHo");
        halfBodies.push_back(client());
        halfBodies.back().send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc");
    }

    // The whole request is answered while all ten others are still waiting to time out.
    EXPECT_EQ(client().send(post("/echo", "whole")).statusLine(), "200 OK");

    // A body that began but stopped short gets 408 once its 300 ms run out.
    for (RawClient& c : halfBodies) EXPECT_EQ(c.statusLine(), "408 Request Time-out");
    // An incomplete head gets no answer; the connection is closed.
    for (RawClient& c : halfHeads) EXPECT_EQ(c.answer(), "");
    const std::vector<HttpExchange> kept = server->receivedRequests();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].body, "whole");
}

TEST_F(LocalHttpServerTest, ARequestIsAnsweredWhileTenOthersTrickleAndTheyAreCutOffWhole) {
    startWith({.requestTimeout = 1s});
    // At a byte a step, each would take 20 s; each is given 1 s as a whole.
    const std::string trickled(100, 'x');
    std::vector<SlowClients::Request> requests;
    for (int i = 0; i < 5; ++i) {
        // Even indices trickle a head and odd ones a body, which the i % 2 check below depends on.
        requests.push_back({"GET /echo HTTP/1.1\r\nX-Slow: ", trickled});
        requests.push_back(
            {"POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n", trickled});
    }
    SlowClients slow(server->port(), requests);

    EXPECT_EQ(client().send(post("/echo", "whole")).statusLine(), "200 OK");
    // cutShort() is still 0 here: the whole request was served while all ten slow clients were
    // still connected.
    EXPECT_EQ(slow.cutShort(), 0u);

    const std::vector<SlowClients::Outcome> outcomes = slow.outcomes();
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(outcomes[i].cutShort);
        // A head still arriving gets no answer, a body still arriving 408.
        EXPECT_EQ(httpStatus(outcomes[i].answer), i % 2 == 0 ? "" : "408 Request Time-out");
    }
    const std::vector<HttpExchange> kept = server->receivedRequests();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].body, "whole");
}

TEST_F(LocalHttpServerTest, ConnectionsBeyondTheLimitAreClosedAtOnce) {
    startWith({.requestTimeout = 30s, .maxConnections = 3});
    std::vector<RawClient> stalled;
    for (int i = 0; i < 3; ++i) {
        stalled.push_back(client());
        stalled.back().send("GET /echo HT");
    }

    // With three connections held, each further one is closed without a reply; two tries show it
    // holds for more than one.
    EXPECT_TRUE(closedUnanswered(server->port()));
    EXPECT_TRUE(closedUnanswered(server->port()));

    // Once one of them leaves, a request is served again.
    stalled.pop_back();
    std::string status;
    // Up to 50 tries 100 ms apart, about five seconds, for the server to notice the freed
    // connection and serve again.
    for (int attempt = 0; attempt < 50 && status.empty(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(100ms);
        status = client().send(get("/echo")).statusLine();
    }
    EXPECT_EQ(status, "200 OK");
}

TEST_F(LocalHttpServerTest, TheHistoryKeepsTheNewestRequestsWithinItsBytes) {
    // Each request with its head is a little over 1,000 bytes: two fit.
    startWith({.maxRequestBody = 1000, .rememberedBytes = 3000});
    // Ten requests with bodies of a through j; only the newest two, i and j, remain, oldest first.
    for (char c = 'a'; c <= 'j'; ++c)
        ASSERT_EQ(client().send(post("/echo", std::string(1000, c))).statusLine(), "200 OK");
    const std::vector<HttpExchange> kept = server->receivedRequests();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].body, std::string(1000, 'i'));
    EXPECT_EQ(kept[1].body, std::string(1000, 'j'));
}

}  // namespace
