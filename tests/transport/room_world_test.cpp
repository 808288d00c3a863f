// The local room servers (socket policy, room login, party) against clients
// that misbehave: frames that trickle in, more connections than they hold.

#include "sim/room_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/support/raw_clients.h"
#include "transport/game_session.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kQq = 10001;
constexpr const char* kSkey = "@skTest01";
constexpr std::uint32_t kParty = 701;

std::string u32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// One frame of the room channels, as much of it as comes.
std::string frameFrom(RawClient& client) {
    const std::string head = client.receive(5);
    if (head.size() < 5) return head;
    std::uint32_t total = 0;
    for (int i = 1; i <= 4; ++i) total = total << 8 | static_cast<unsigned char>(head[i]);
    if (total < 5 || total > 1024 * 1024) return head;
    return head + client.receive(total - 5);
}

struct ServerCase {
    const char* name;
    std::uint16_t sim::RoomPorts::*port;
    std::string stall;     // the start of a request
    std::string trickled;  // a request of 20 steps of SlowClients and more
    // A well-formed exchange; true when it is answered.
    std::function<bool(RawClient&, GameSession&)> exchange;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

// A frame whose head announces 100 bytes more than itself.
const std::string kLongFrame = "\xCA" + u32(105) + std::string(100, '\0');

class RoomWorldTest : public ::testing::TestWithParam<ServerCase> {
  protected:
    void startWith(sim::RoomLimits limits) {
        rooms = std::make_unique<sim::RoomWorld>(systemClock(), limits);
        rooms->addAccount(kQq, kSkey);
        sim::RoomWorld::Party party;
        party.roomNumber = kParty;
        rooms->setParties({party});
        rooms->start();
        session.SetIdentity(std::to_string(kQq), kSkey, nullptr);
    }

    std::uint16_t port() const { return rooms->ports().*GetParam().port; }

    bool served() {
        RawClient client(port());
        return GetParam().exchange(client, session);
    }

    GameSession session;
    std::unique_ptr<sim::RoomWorld> rooms;
};

TEST_P(RoomWorldTest, AConnectionIsServedWhileTenOthersTrickleAndTheirFramesAreCutOffWhole) {
    // Each frame is given 1 s as a whole from its first byte.
    startWith({.frameTimeout = 1s});
    SlowClients slow(port(), std::vector<SlowClients::Request>(10, {"", GetParam().trickled}));

    EXPECT_TRUE(served());
    EXPECT_EQ(slow.cutShort(), 0u);

    for (const SlowClients::Outcome& outcome : slow.outcomes()) {
        EXPECT_TRUE(outcome.cutShort);
        EXPECT_EQ(outcome.answer, "");
    }
}

TEST_P(RoomWorldTest, ConnectionsBeyondTheLimitAreClosedAtOnce) {
    startWith({.connections = 3, .frameTimeout = 30s});
    std::vector<RawClient> stalled;
    for (int i = 0; i < 3; ++i) {
        stalled.emplace_back(port());
        stalled.back().send(GetParam().stall);
    }

    EXPECT_TRUE(closedUnanswered(port()));
    EXPECT_TRUE(closedUnanswered(port()));

    // Once one of them leaves, a client is served again.
    stalled.pop_back();
    bool servedAgain = false;
    for (int attempt = 0; attempt < 50 && !servedAgain; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(100ms);
        servedAgain = served();
    }
    EXPECT_TRUE(servedAgain);
}

TEST_P(RoomWorldTest, ConnectionsThatSendNothingAreClosedAtTheLimitAndLeaveRoomForOthers) {
    // The first frame is due 1 s from the connection's accept.
    startWith({.connections = 3, .frameTimeout = 1s});
    std::vector<RawClient> idle;
    for (int i = 0; i < 3; ++i) idle.emplace_back(port());
    for (RawClient& client : idle) EXPECT_TRUE(client.closed());

    EXPECT_TRUE(served());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, RoomWorldTest,
    ::testing::Values(
        ServerCase{
            "Policy", &sim::RoomPorts::policy, "<po", "<policy-file-request/>",
            [](RawClient& client, GameSession&) {
                return client.send("<policy-file-request/>").answer().find("cross-domain-policy") !=
                       std::string::npos;
            }},
        ServerCase{"Login", &sim::RoomPorts::login, std::string("\xCA\0\0", 3), kLongFrame,
                   [](RawClient& client, GameSession& session) {
                       client.send(session.BuildRoomLogin(0));
                       return session.ParseRoomLoginReply(frameFrom(client)) != nullptr;
                   }},
        ServerCase{"Party", &sim::RoomPorts::party, std::string("\xCA\0\0", 3), kLongFrame,
                   [](RawClient& client, GameSession& session) {
                       client.send(session.BuildJoinParty("客人", "http://avatar.test/1", kParty));
                       return session.ParseRoomMessage(frameFrom(client)) != nullptr;
                   }}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return info.param.name; });

// Whatever a connection's handler throws ends that connection only: the
// process goes on, and so does the server.
TEST(RoomWorldPartyServer, AHandlerThatThrowsEndsItsConnectionOnly) {
    struct Case {
        const char* name;
        sim::RoomPush push;  // made while the join is answered
    };
    const Case cases[] = {
        {"a standard exception",
         []() -> std::unique_ptr<RoomMessage> { throw std::runtime_error("推送坏了"); }},
        {"anything else", []() -> std::unique_ptr<RoomMessage> { throw 42; }},
    };
    sim::RoomWorld rooms(systemClock());
    std::vector<sim::RoomWorld::Party> parties(1);
    parties[0].roomNumber = kParty;
    for (const Case& c : cases) {
        parties.emplace_back();
        parties.back().roomNumber = kParty + static_cast<std::uint32_t>(parties.size()) - 1;
        parties.back().afterJoin = {c.push};
    }
    rooms.setParties(parties);
    rooms.start();
    GameSession session;
    session.SetIdentity(std::to_string(kQq), kSkey, nullptr);
    const auto join = [&](std::uint32_t roomNumber) {
        RawClient client(rooms.ports().party);
        client.send(session.BuildJoinParty("客人", "http://avatar.test/1", roomNumber));
        return client;
    };

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        RawClient broken = join(parties[i + 1].roomNumber);
        EXPECT_TRUE(broken.closed());
        RawClient guest = join(kParty);
        EXPECT_NE(session.ParseRoomMessage(frameFrom(guest)), nullptr);
    }
}

}  // namespace
