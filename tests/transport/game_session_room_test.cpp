/*
 * Checks GameSession's room-channel builders byte for byte, and its room parsers on frames those
 * builders made. Each parameterized case pairs a builder call with the hex of the message it
 * should carry. framed() wraps that message in the head that every frame of identity 10001 shares,
 * so a case lists only what differs. The parse tests round-trip builder output, and the last test
 * shows that building needs SetIdentity first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/hex.h"
#include "records/room/envelopes.h"
#include "records/room/room_cmd11.h"
#include "records/room/room_login_cmd1.h"
#include "transport/game_session.h"

namespace {

constexpr const char* kQq = "10001";
constexpr const char* kSkey = "@skTest01";

// Spaces in the expected hex are only for reading, so they are removed before decoding. A
// malformed string becomes a marker text that cannot match any frame, so the comparison fails
// instead of the test throwing.
std::string bytes(std::string hex) {
    std::erase(hex, ' ');
    return fromHex(hex).value_or("<bad hex>");
}

// Writes four bytes big-endian, most significant first: u32(10001) gives 00 00 27 11 and u32(10)
// gives 00 00 00 0A.
std::string u32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Lead byte, total and message lengths, head version, selectors, then QQ
// number 10001 and the skey with its length and terminator.
std::string framed(const std::string& message) {
    // The 10 is the skey's 9 characters plus its terminator, so the identity block is 4 + 4 + 10 =
    // 18 bytes.
    const std::string identity = u32(10001) + u32(10) + kSkey + std::string(1, '\0');
    // The head is 1 + 4 + 4 + 3 + 18 = 30 bytes, which is what 16 + 4 + 9 + 1 adds up to. The
    // total length therefore counts the whole frame, lead byte included: a 3-byte message gives a
    // total of 33 and a message length of 3.
    const std::string head =
        bytes("CA") + u32(16 + 4 + 9 + 1 + static_cast<uint32_t>(message.size())) +
        u32(static_cast<uint32_t>(message.size())) + bytes("01 02 01") + identity;
    return head + message;
}

struct RoomBuilderCase {
    const char* name;
    std::function<std::string(GameSession&)> build;
    const char* messageHex;  // version 48 (login: 19), head, body
};

// GoogleTest calls this to print a failing parameter, so a failure shows the case name rather than
// the raw bytes of the function object and pointers.
void PrintTo(const RoomBuilderCase& c, std::ostream* os) { *os << c.name; }

class GameSessionRoomTest : public ::testing::TestWithParam<RoomBuilderCase> {
  protected:
    // The builders need a QQ number and skey but no HTTP client, so a null client is enough here.
    GameSessionRoomTest() { session.SetIdentity(kQq, kSkey, nullptr); }
    GameSession session;
};

TEST_P(GameSessionRoomTest, BuildsTheFrameByteForByte) {
    // A message built just before must leave nothing behind.
    session.BuildJoinParty("previous", "http://avatar.test/1", 77);
    // Both sides are compared as hex, so a mismatch reads as bytes rather than raw characters.
    EXPECT_EQ(toHex(GetParam().build(session)), toHex(framed(bytes(GetParam().messageHex))));
}

INSTANTIATE_TEST_SUITE_P(
    Builders, GameSessionRoomTest,
    ::testing::Values(
        RoomBuilderCase{"RoomLogin", [](GameSession& s) { return s.BuildRoomLogin(0); },
                        "13 01 0000 00000000  00 01 00000000 00000000"},
        RoomBuilderCase{"RoomCmd1", [](GameSession& s) { return s.BuildRoomCmd1(); },
                        "0030 0000 00000000 0001 02  0000000000000000"},
        RoomBuilderCase{
            "JoinPartyWithEmptyTexts", [](GameSession& s) { return s.BuildJoinParty("", "", 258); },
            "0030 0000 00000000 0002 02  03 00000102 0000000100 0000000100 0000000100 00000005 01"},
        RoomBuilderCase{"JoinParty", [](GameSession& s) { return s.BuildJoinParty("ab", "c", 1); },
                        "0030 0000 00000000 0002 02  03 00000001 00000003616200 000000026300 "
                        "0000000100 00000005 01"},
        RoomBuilderCase{"RoomCmd2Op5", [](GameSession& s) { return s.BuildRoomCmd2Op5(); },
                        "0030 0000 00000000 0002 02  05 0000000000000000"},
        RoomBuilderCase{"DrinkWine", [](GameSession& s) { return s.BuildDrinkWine(3, 7); },
                        "0030 0000 00000000 0003 02  11 03 07"},
        RoomBuilderCase{"AcceptDance", [](GameSession& s) { return s.BuildAcceptDance(12345, 1); },
                        "0030 0000 00000000 0003 02  0B 0000000000003039 01 0000 0000"},
        RoomBuilderCase{"LikeParty", [](GameSession& s) { return s.BuildLikeParty(); },
                        "0030 0000 00000000 0003 02  14 00"},
        RoomBuilderCase{"Heartbeat", [](GameSession& s) { return s.BuildRoomHeartbeat(); },
                        "0030 0000 00000000 000A 02  00"},
        RoomBuilderCase{"AddFriend", [](GameSession& s) { return s.BuildAddFriend(12345); },
                        "0030 0000 00000000 000B 02  01 0000000000003039"},
        RoomBuilderCase{"AcceptFriend",
                        [](GameSession& s) { return s.BuildAcceptFriend(12345, 1); },
                        "0030 0000 00000000 000B 02  04 0000000000003039 01"}),
    [](const ::testing::TestParamInfo<RoomBuilderCase>& info) {
        // The case name becomes the test name, so each must stay unique and consist only of
        // letters, digits and underscores.
        return std::string(info.param.name);
    });

TEST(GameSessionRoomParseTest, ParsersReturnTheMessageOfAWholeFrameOfTheirChannel) {
    GameSession session;
    ASSERT_TRUE(session.SetIdentity(kQq, kSkey, nullptr));

    // Round trip: the frame the builder made is parsed back, so the head, the sub-op and the QQ
    // number 12345 must all survive packing and unpacking.
    auto friendRequest = session.ParseRoomMessage(session.BuildAcceptFriend(12345, 1));
    ASSERT_TRUE(friendRequest);
    EXPECT_EQ(friendRequest->head->commandId, 11);
    EXPECT_EQ(friendRequest->body->case11->subOp, 4);
    EXPECT_EQ(friendRequest->body->case11->op->case4->qqNumber->Value(), 12345u);

    // The argument given to BuildRoomLogin is the value the login reply parser finds again.
    auto login = session.ParseRoomLoginReply(session.BuildRoomLogin(9));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->body->case1->op->case0->value, 9u);

    const std::string heartbeat = session.BuildRoomHeartbeat();
    // An empty frame, and one cut short by a single byte, are both refused rather than partly
    // read.
    EXPECT_FALSE(session.ParseRoomMessage(""));
    EXPECT_FALSE(session.ParseRoomLoginReply(""));
    EXPECT_FALSE(session.ParseRoomMessage(heartbeat.substr(0, heartbeat.size() - 1)));
    // A room frame's message version is beyond what the login channel reads.
    EXPECT_FALSE(session.ParseRoomLoginReply(heartbeat));
}

// Without SetIdentity there is no QQ number or skey to put in the head, so each builder returns an
// empty string.
TEST(GameSessionRoomParseTest, WithoutIdentityNothingCanBePacked) {
    GameSession session;
    EXPECT_EQ(session.BuildRoomHeartbeat(), "");
    EXPECT_EQ(session.BuildRoomLogin(0), "");
}

}  // namespace
