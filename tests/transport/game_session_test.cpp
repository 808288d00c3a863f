/*
 * Drives GameSession's HTTP side against a fixture that serves a simulated game world on a local
 * port. The tests cover where the data address comes from, which headers a post carries, how QQ
 * number text is read and renewed, how the static tables are fetched, and how each kind of failed
 * exchange ends as no reply. The fixture gives each test a session already bound to its client and
 * identity. Faults are set either on the server, which spoils the HTTP exchange, or on the world,
 * which spoils the reply frame. lastError() is checked after a failure to tell which step gave up.
 */
#include <Poco/Net/HTTPCookie.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "records/core/frames.h"
#include "records/sent/cmd14.h"
#include "records/sent/cmd2.h"
#include "records/tables/tables.h"
#include "tests/support/game_world_fixture.h"
#include "tests/support/raw_http_peer.h"

namespace {

using sim::FaultMode;
using Fault = sim::GameWorld::Fault;

using GameSessionTest = GameWorldTest;

TEST_F(GameSessionTest, AddressesComeFromTheInstallationSettings) {
    // The fixture's settings point the data host at the local server, so the port is that of the
    // running server.
    EXPECT_EQ(session->dataAddress(),
              "http://127.0.0.1:" + std::to_string(server.port()) + "/data/webpkg");
    EXPECT_EQ(session->referer(), "http://game.test/myclub.swf?v=1405326590036");

    // A host that already names a port keeps it, and gameDataPort is not added on top.
    InstallationSettings withPortInHost;
    withPortInHost.gameDataHost = "data.test:8080";
    EXPECT_EQ(GameSession(withPortInHost).dataAddress(), "http://data.test:8080/data/webpkg");
}

// A host setting names its port only after the host; the colons inside a
// bracketed IPv6 literal are not one.
TEST(GameSessionDataHost, PortIsAddedUnlessTheHostNamesOne) {
    struct Case {
        const char* host;
        const char* address;
    };
    // Two hosts name a port and two do not. Port 8081 appears only where the host names none, and
    // the brackets of [::1] stay in the address.
    for (const Case& c : {Case{"data.test", "http://data.test:8081/data/webpkg"},
                          Case{"data.test:8080", "http://data.test:8080/data/webpkg"},
                          Case{"[::1]", "http://[::1]:8081/data/webpkg"},
                          Case{"[::1]:8080", "http://[::1]:8080/data/webpkg"}}) {
        InstallationSettings settings;
        settings.gameDataHost = c.host;
        settings.gameDataPort = 8081;
        EXPECT_EQ(GameSession(settings).dataAddress(), c.address) << c.host;
    }
}

TEST(GameSessionDataHost, IPv6LoopbackCarriesGamePosts) {
    // The peer listens on ::1 and answers every request with a five-byte body, so the result of
    // the post can be compared with that text.
    RawHttpPeer peer(
        [](RawHttpPeer::Link& link) {
            link.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nreply");
        },
        "::1");
    // Both ways of naming the port must reach the same peer. When the host text carries the port,
    // gameDataPort is set to 1, a port the peer is not on, so a pass shows that the host's port
    // won.
    for (const bool portInHost : {false, true}) {
        InstallationSettings settings;
        settings.gameDataHost = portInHost ? peer.hostAndPort() : "[::1]";
        settings.gameDataPort = portInHost ? 1 : peer.port();
        GameSession session(settings);
        // Short timeouts make a wrong address fail within half a second instead of stalling the
        // test.
        HttpClient client(ConnectionTimeouts{std::chrono::milliseconds(500),
                                             std::chrono::milliseconds(500),
                                             std::chrono::milliseconds(500)});
        ASSERT_TRUE(session.SetIdentity("10001", "@skTest01", &client));
        EXPECT_EQ(session.PostGamePacket("frame"), "reply") << session.lastError();
        const std::string request = peer.lastRequest();
        EXPECT_TRUE(request.starts_with("POST /data/webpkg HTTP/1.1\r\n")) << request;
        // The Host header must carry the bracketed literal with its port, the same text the peer
        // reports.
        EXPECT_NE(request.find("\r\nHost: " + peer.hostAndPort() + "\r\n"), std::string::npos)
            << request;
    }
}

TEST_F(GameSessionTest, PostsWithTheGameClientsHeadersAndTheFramesLength) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Accept", "*/*"},
        {"Accept-Language", "zh-CN"},
        {"Referer", "http://game.test/myclub.swf?v=1405326590036"},
        {"x-flash-version", "11,3,300,265"},
        {"Accept-Encoding", "gzip, deflate"},
        {"Content-Type", "application/octet-stream"},
        {"Content-Length", "157"},
    };
    // PostHeaders takes the body length and returns the headers in the order they are sent, with
    // that length as Content-Length.
    EXPECT_EQ(session->PostHeaders(157), expected);

    // Not a frame: the world refuses it, but the request went out as built.
    EXPECT_EQ(session->PostGamePacket(std::string(157, 'x')), "");
    const auto received = server.receivedRequests().back();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/data/webpkg");
    EXPECT_EQ(received.body.size(), 157u);
    // Each expected header must have arrived with the value PostHeaders gave; the header name
    // labels any mismatch.
    for (const auto& [name, value] : expected) EXPECT_EQ(received.headers.get(name), value) << name;
}

TEST_F(GameSessionTest, WithoutClientNothingGoesOnTheWire) {
    // This session uses the fixture's settings but a null client, and SetIdentity still succeeds,
    // so only the missing client stops the calls below.
    GameSession withoutClient(settings());
    ASSERT_TRUE(withoutClient.SetIdentity(std::to_string(kQq), kSkey, nullptr));
    EXPECT_EQ(withoutClient.PostGamePacket("frame"), "");
    GameMessage request;
    EXPECT_FALSE(withoutClient.CallGame(&request));
    // GetResTables still returns a table set, only with no rows.
    const auto tables = withoutClient.GetResTables();
    ASSERT_TRUE(tables);
    EXPECT_TRUE(tables->clubLevels.empty());
    EXPECT_EQ(withoutClient.lastError(), "no HTTP client");
    // None of the three calls reached the server.
    EXPECT_TRUE(server.receivedRequests().empty());
}

TEST_F(GameSessionTest, CallGameWithoutRequestOrWithAnUnpackableOneSendsNothing) {
    // A null request is refused before anything is packed.
    EXPECT_FALSE(session->CallGame(nullptr));
    // A wine-store request with its texts left empty cannot be packed.
    GameMessage unpackable;
    unpackable.head->commandId = 14;
    auto& command = unpackable.body->case14 = std::make_unique<Cmd14>();
    command->subOp = 24;
    command->op->case24 = std::make_unique<Cmd14Op24>();
    // Packing fails, so CallGame stops before posting and records why.
    EXPECT_FALSE(session->CallGame(&unpackable));
    EXPECT_EQ(session->lastError(), "request cannot be packed");
    // An empty packet is not posted either; the check below covers all three calls.
    EXPECT_EQ(session->PostGamePacket(""), "");
    EXPECT_TRUE(server.receivedRequests().empty());
}

TEST_F(GameSessionTest, QqNumberTextMayCarryThousandsSeparators) {
    world.addAccount(12345, "@skComma");
    // The comma is dropped while the number is read, so the world sees 12345 together with the new
    // skey.
    ASSERT_TRUE(session->SetIdentity("12,345", "@skComma", &client));
    ASSERT_TRUE(session->GetStamina());
    EXPECT_EQ(world.lastIdentity().qq, 12345u);
    EXPECT_EQ(world.lastIdentity().skey, "@skComma");
}

// The library would raise its syntax error here; the session refuses the
// text instead and keeps everything as it was.
TEST_F(GameSessionTest, QqNumberTextThatIsNoNumberKeepsThePreviousIdentity) {
    HttpClient otherClient;
    // An empty text, a letter inside, a sign and an overlong number are each refused, by
    // SetIdentity and UpdateIdentity alike.
    for (const std::string text : {"", "12a45", "-5", "99999999999"}) {
        EXPECT_FALSE(session->SetIdentity(text, "@skOther", &otherClient)) << text;
        EXPECT_NE(session->lastError().find("not a decimal number"), std::string::npos);
        EXPECT_FALSE(session->UpdateIdentity(text, "@skOther")) << text;
    }
    // The failed calls left the client, the QQ number and the skey as they were, for HTTP
    // exchanges and room frames both.
    EXPECT_EQ(session->httpClient(), &client);
    ASSERT_TRUE(session->GetStamina());
    EXPECT_EQ(world.lastIdentity().qq, kQq);
    EXPECT_EQ(world.lastIdentity().skey, kSkey);
    EXPECT_NE(session->BuildRoomHeartbeat().find(kSkey), std::string::npos);
}

TEST_F(GameSessionTest, UpdateIdentityRenewsEveryChannelAndKeepsTheClient) {
    // Changing the skey in the world makes the session's current skey unknown, which GetStamina
    // shows by failing.
    world.editAccount(kQq, [](sim::GameAccount& account) { account.skey = "@skRenewed"; });
    EXPECT_FALSE(session->GetStamina());  // the old skey is no longer known

    // UpdateIdentity takes no client and leaves the bound one in place.
    ASSERT_TRUE(session->UpdateIdentity(std::to_string(kQq), "@skRenewed"));
    EXPECT_EQ(session->httpClient(), &client);
    ASSERT_TRUE(session->GetStamina());
    EXPECT_EQ(world.lastIdentity().skey, "@skRenewed");
    // Both room frames carry the new skey, and neither still carries the old one.
    for (const std::string& frame : {session->BuildRoomHeartbeat(), session->BuildRoomLogin(0)}) {
        EXPECT_NE(frame.find("@skRenewed"), std::string::npos);
        EXPECT_EQ(frame.find(kSkey), std::string::npos);
    }
}

TEST_F(GameSessionTest, StaticTablesFollowTheCommandOneReply) {
    bool complete = false;
    // complete is an out-flag that is true only when every table was read to its end.
    const auto tables = session->GetResTables(&complete);
    ASSERT_TRUE(tables);
    EXPECT_TRUE(complete);
    EXPECT_FALSE(tables->clubLevels.empty());
    EXPECT_EQ(tables->f173.size(), 1u);

    auto request = world.lastRequest();
    ASSERT_TRUE(request);
    // The tables come from the reply to command 1 with wrapper sub-op 1.
    EXPECT_EQ(request->head->commandId, 1);
    EXPECT_EQ(wrapperSubOp(*request), 1);
}

TEST_F(GameSessionTest, StaticTablesCutShortAreFilledAsFarAsTheBytesReach) {
    // The world cuts the table bytes short. Tables read before the cut keep their rows, later ones
    // such as f173 stay empty, and complete turns false.
    world.setFault(Fault::TruncatedTables);
    bool complete = true;
    const auto tables = session->GetResTables(&complete);
    ASSERT_TRUE(tables);
    EXPECT_FALSE(complete);
    EXPECT_FALSE(tables->clubLevels.empty());
    EXPECT_TRUE(tables->f173.empty());
}

TEST_F(GameSessionTest, StaticTablesWithoutADecodableFrameHaveNoRows) {
    // When the frame itself does not decode, a table set is still returned, with no rows and
    // complete false.
    world.setFault(Fault::TruncatedFrame);
    bool complete = true;
    const auto tables = session->GetResTables(&complete);
    ASSERT_TRUE(tables);
    EXPECT_FALSE(complete);
    EXPECT_TRUE(tables->clubLevels.empty());
}

struct ServerFaultCase {
    const char* name;
    FaultMode fault;
    // replies tells whether GetUserInfo should still produce a reply under that fault.
    bool replies;
};

void PrintTo(const ServerFaultCase& c, std::ostream* os) { *os << c.name; }

class GameSessionServerFaultTest : public GameWorldTest,
                                   public ::testing::WithParamInterface<ServerFaultCase> {};

TEST_P(GameSessionServerFaultTest, AnyFailedExchangeIsNoReply) {
    server.setFaultMode(GetParam().fault);
    auto reply = session->GetUserInfo();
    // lastError is printed on a mismatch to show which step gave up.
    EXPECT_EQ(static_cast<bool>(reply), GetParam().replies) << session->lastError();
    if (reply) {
        // A reply that got through must hold the user info answer.
        EXPECT_TRUE(reply->body->case2->op->case2);
    }
    // Cookies of a refused reply never reach the jar.
    EXPECT_TRUE(client.GetCookie("redirected").empty());
}

// Of these server faults, only a gzip-compressed body still yields a reply, because it is unpacked
// before decoding. A redirect counts as a failure even though it sets a cookie.
INSTANTIATE_TEST_SUITE_P(
    Faults, GameSessionServerFaultTest,
    ::testing::Values(ServerFaultCase{"EmptyBody", FaultMode::EmptyBody, false},
                      ServerFaultCase{"Status500", FaultMode::Status500, false},
                      ServerFaultCase{"RedirectWithCookie", FaultMode::RedirectWithCookie, false},
                      ServerFaultCase{"GzipBody", FaultMode::GzipBody, true},
                      ServerFaultCase{"BrokenGzip", FaultMode::BrokenGzip, false},
                      ServerFaultCase{"OversizedBody", FaultMode::OversizedBody, false},
                      ServerFaultCase{"Silent", FaultMode::Silent, false}),
    [](const ::testing::TestParamInfo<ServerFaultCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(GameSessionTest, TruncatedReplyFrameIsNoReply) {
    world.setFault(Fault::TruncatedFrame);
    EXPECT_FALSE(session->GetUserInfo());
    // The HTTP exchange succeeded but the frame was cut short, so the error names decoding.
    EXPECT_EQ(session->lastError(), "reply does not decode");
}

TEST_F(GameSessionTest, UnknownSessionIsNoReply) {
    // The identity update itself succeeds, but the world does not know this skey, so no reply
    // comes back.
    ASSERT_TRUE(session->UpdateIdentity(std::to_string(kQq), "@skWrong"));
    EXPECT_FALSE(session->GetUserInfo());
}

// The builders do not look at what came back: that is the caller's part.
TEST_F(GameSessionTest, ReplyToAnotherCommandIsHandedBackAsItCame) {
    // The world answers with command 22 instead, and GetUserInfo hands that back without checking
    // it, so the body has no case2.
    world.setFault(Fault::OtherCommand);
    auto reply = session->GetUserInfo();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->head->commandId, 22);
    EXPECT_FALSE(reply->body->case2);
}

}  // namespace
