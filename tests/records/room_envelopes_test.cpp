// The room envelopes and the room channels: version-indicators on the wire,
// decoding at the version a message states, the version caps that reach
// below a type's members, and filled room messages through their codecs.

#include <gtest/gtest.h>

#include <set>

#include "protocol/package_codec.h"
#include "records/room/room_cmd3.h"
#include "records/room/room_login_cmd1.h"
#include "records/sent/cmd2.h"
#include "tests/records/record_types.h"
#include "tests/support/record_filler.h"

using namespace records_test;

namespace {

// RoomCmd4: three bytes and a u32.
const char* kRoomCmd4 = R"({"1":{"4":4},"2":{"1":1,"2":2,"3":3,"4":4}})";

TEST(RoomMessage, PackWritesTheCutOffAsItsVersion) {
    const struct {
        uint32_t cut;
        const char* hex;
    } cases[] = {
        {0, "0093 0000 00000000 0004 02 010203 00000004"},
        {148, "0093 0000 00000000 0004 02 010203 00000004"},
        {48, "0030 0000 00000000 0004 02 010203 00000004"},
        {11, "000b 0000 00000000 0004 02 010203 00000004"},
        // the head's last byte starts at 11
        {10, "000a 0000 00000000 0004 010203 00000004"},
    };
    auto message = RecordFrom("RoomMessage", kRoomCmd4);
    // Whatever the head's own indicator holds never reaches the wire.
    std::string error;
    ASSERT_TRUE(RecordFromJson(*message, R"({"1":{"1":65,"5":2}})", error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        const Packed packed = PackAt(*message, c.cut);
        EXPECT_EQ(packed.result, 0);
        EXPECT_EQ(Hex(packed.bytes), Hex(Bytes(c.hex)));
    }
}

TEST(RoomMessage, BodyIsCappedAtTheRoomVersion) {
    const struct {
        const char* what;
        const char* json;
        int32_t result;
        const char* body;
    } cases[] = {
        // Cmd47 case 38 starts at 175, past every room version: the case
        // record is neither written nor required.
        {"event case newer than any room message", R"({"1":{"4":13},"2":{"1":38}})", 0, "26"},
        {"event case within the room versions", R"({"1":{"4":13},"2":{"1":2}})", -3, "02"},
        // Cmd50 starts at 148: no bytes at all, even with a case held.
        {"command that starts past the room versions", R"({"1":{"4":17},"2":{"1":5,"2":7}})", 0,
         ""},
        {"command id without alternative", R"({"1":{"4":15}})", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto message = RecordFrom("RoomMessage", c.json);
        const Packed packed = PackAt(*message, 0);
        EXPECT_EQ(packed.result, c.result);
        ASSERT_GE(packed.bytes.size(), 11u);
        EXPECT_EQ(Hex(packed.bytes.substr(11)), Hex(Bytes(c.body)));
    }
    // The same event case outside a room message is due at the newest version.
    EXPECT_EQ(PackAt(*RecordFrom("Cmd47", R"({"1":38})"), 0).result, -3);
}

TEST(RoomMessage, UnpackReadsAtTheStatedVersion) {
    const struct {
        const char* what;
        const char* hex;
        int32_t result;
        uint32_t consumed;
        int16_t commandId;
    } cases[] = {
        {"newest version", "0093 0000 00000000 0004 02 010203 00000004", 0, 18, 4},
        {"version 148", "0094 0000 00000000 0004 02 010203 00000004", -2, 0, 0},
        {"version 0", "0000 0000 00000000 0004 02 010203 00000004", -2, 0, 0},
        {"one byte", "00", -1, 0, 0},
        {"before the head's last byte", "000a 0000 00000000 0004 010203 00000004", 0, 17, 4},
        {"command newer than the message", "0005 0000 00000000 000a ff", 0, 10, 10},
        {"command id FF FF", "0093 0000 00000000 ffff 02 ff", 0, 11, -1},
        {"command id 15", "0093 0000 00000000 000f 02 ff", 0, 11, 15},
        {"event command before its fields", "0060 0000 00000000 000d 02 02 ff", 0, 11, 13},
        {"event case newer than the message", "0093 0000 00000000 000d 02 26 ff", 0, 12, 13},
        {"command past the room versions", "0093 0000 00000000 0011 02 05 00000007", 0, 11, 17},
        {"body cut short", "0093 0000 00000000 0004 02 010203 000000", -1, 14, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RoomMessage message;
        PackageBuffer buf;
        buf.Load(Bytes(c.hex));
        // The cut-off handed in does not matter: the message states its own.
        EXPECT_EQ(message.unpack(buf, 1), c.result);
        EXPECT_EQ(buf.Position(), c.consumed);
        EXPECT_EQ(message.head->commandId, c.commandId);
    }
}

TEST(RoomLoginMessage, VersionByte) {
    auto request =
        RecordFrom("RoomLoginMessage", R"({"1":{"2":1},"2":{"1":0,"2":{"1":1,"2":2,"3":3}}})");
    EXPECT_EQ(Hex(PackAt(*request, 0).bytes),
              Hex(Bytes("13 01 0000 00000000 00 01 00000002 00000003")));
    EXPECT_EQ(Hex(PackAt(*request, 8).bytes),
              Hex(Bytes("08 01 0000 00000000 00 01 00000002 00000003")));
    EXPECT_EQ(Hex(PackAt(*request, 7).bytes), Hex(Bytes("07 01 0000 00000000 00 01 00000002")));

    const struct {
        const char* what;
        const char* hex;
        int32_t result;
        uint32_t consumed;
    } cases[] = {
        {"newest version", "13 01 0000 00000000 00 01 00000002 00000003", 0, 18},
        {"version 20", "14 01 0000 00000000 00 01 00000002 00000003", -2, 0},
        {"version 0", "00 01 0000 00000000 00 01 00000002 00000003", -2, 0},
        {"nothing", "", -1, 0},
        {"before the request's last field", "07 01 0000 00000000 00 01 00000002 00000003", 0, 14},
        {"bare byte before its version", "03 04 0000 00000000 ff", 0, 8},
        {"bare byte from its version", "04 04 0000 00000000 ff", 0, 9},
        {"command id without alternative", "13 06 0000 00000000 ff", 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RoomLoginMessage message;
        PackageBuffer buf;
        buf.Load(Bytes(c.hex));
        EXPECT_EQ(message.unpack(buf, 1), c.result);
        EXPECT_EQ(buf.Position(), c.consumed);
    }
}

// Types whose newest version is below that of a type they hold: they hand
// their members their own, lower, cut-off.
TEST(NewestVersion, StatedVersionsBelowTheirMembersAreKept) {
    const struct {
        const char* type;
        uint32_t newest;
    } cases[] = {
        {"RoomCmd3Op5", 137},     {"RoomCmd3Op6", 85},   {"RoomCmd3Op12", 138},
        {"RoomCmd3Op13", 138},    {"RoomCmd7Op1", 14},   {"MessageFrameA", 48},
        {"RoomMessageBody", 147}, {"Cmd2Op2Part9", 261},
    };
    for (const auto& c : cases) {
        const RecordTypeInfo* info = FindRecordType(c.type);
        ASSERT_TRUE(info) << c.type;
        EXPECT_EQ(info->create()->newestVersion(), c.newest) << c.type;
    }
}

TEST(NewestVersion, RoomRecordPacksItsMemberAtItsOwnNewest) {
    RoomCmd3Op5 record;
    RecordFiller(5).Fill(record, 0);
    const Packed member137 = PackAt(*record.f2, 137);
    ASSERT_NE(member137.bytes.size(), PackAt(*record.f2, 0).bytes.size());

    const Packed packed = PackAt(record, 0);
    ASSERT_EQ(packed.result, 0);
    // field 1 is a u16; the member follows it
    EXPECT_EQ(Hex(packed.bytes.substr(2, member137.bytes.size())), Hex(member137.bytes));

    RoomCmd3Op5 copy;
    PackageBuffer in;
    in.Load(packed.bytes);
    ASSERT_EQ(copy.unpack(in, 0), 0);
    EXPECT_EQ(in.Position(), packed.bytes.size());
}

// A channel: its codec, the message it carries and the version its frame
// packs at.
template <class CodecT, class MessageT, uint32_t kVersionT, uint32_t kWidthT>
struct Channel {
    using Codec = CodecT;
    using Message = MessageT;
    static constexpr uint32_t kVersion = kVersionT;
    static constexpr uint32_t kIndicatorWidth = kWidthT;
};

template <class C>
class RoomChannel : public testing::Test {};

using RoomChannels = testing::Types<Channel<PackageCodecA, RoomMessage, 48, 2>,
                                    Channel<PackageCodecC, RoomLoginMessage, 19, 1>>;
TYPED_TEST_SUITE(RoomChannel, RoomChannels);

// Filled messages of many commands, packed by the codec and read back one
// after the other from one stream, as the party socket delivers them.
TYPED_TEST(RoomChannel, CarriesFilledMessagesBackToBack) {
    using Message = typename TypeParam::Message;
    typename TypeParam::Codec codec;
    codec.SetIdentity(10001, "abc");

    // Lead byte, two lengths, version, selectors, QQ number, "abc" with its
    // length and terminator.
    constexpr size_t kFrameHead = 24;
    std::string stream;
    std::vector<std::string> expected;
    std::set<int64_t> commands;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Message message;
        RecordFiller(seed).Fill(message, 0);
        const std::string frame = codec.Pack(message);

        const Packed alone = PackAt(message, TypeParam::kVersion, 1 << 20);
        ASSERT_EQ(alone.result, 0);
        if (kFrameHead + alone.bytes.size() > PackageBuffer::kCapacity) {
            EXPECT_EQ(frame, "") << "a frame beyond one package";
            continue;
        }
        // The message ends the frame and states the frame's version.
        ASSERT_EQ(frame.size(), kFrameHead + alone.bytes.size());
        const std::string carried = frame.substr(frame.size() - alone.bytes.size());
        EXPECT_EQ(Hex(carried), Hex(alone.bytes));
        uint32_t indicator = 0;
        for (uint32_t i = 0; i < TypeParam::kIndicatorWidth; ++i)
            indicator = indicator << 8 | static_cast<uint8_t>(carried[i]);
        EXPECT_EQ(indicator, TypeParam::kVersion);

        Message reference;
        PackageBuffer in;
        in.Load(alone.bytes);
        ASSERT_EQ(reference.unpack(in, 0), 0);
        expected.push_back(RecordToJson(reference));
        commands.insert(message.head->commandId);
        stream += frame;
    }
    EXPECT_GE(commands.size(), 5u);

    PackageBuffer buf;
    buf.Load(stream);
    for (const std::string& json : expected) {
        auto received = codec.Unpack(buf);
        ASSERT_TRUE(received);
        EXPECT_EQ(RecordToJson(*received), json);
    }
    EXPECT_EQ(buf.Position(), stream.size());
    EXPECT_FALSE(codec.Unpack(buf));
}

TEST(RoomLoginChannel, LoginReplyListsTheParties) {
    RoomLoginMessage reply;
    reply.head->commandId = 1;
    auto& login = *(reply.body->case1 = std::make_unique<RoomLoginCmd1>());
    login.subOp = 1;
    auto& parties = *(login.op->case1 = std::make_unique<RoomLoginCmd1Op1>());
    parties.f1 = 2;
    parties.f5 = 9;
    for (uint32_t seed : {1, 2})
        RecordFiller(seed).Fill(*parties.f4.emplace_back(std::make_unique<RoomLoginCmd1Op15Item>()),
                                0);

    PackageCodecC codec;
    codec.SetIdentity(10001, "abc");
    const std::string frame = codec.Pack(reply);
    ASSERT_FALSE(frame.empty());

    PackageBuffer buf;
    buf.Load(frame);
    auto received = codec.Unpack(buf);
    ASSERT_TRUE(received);
    ASSERT_TRUE(received->body->case1);
    const RoomLoginCmd1& receivedLogin = *received->body->case1;
    ASSERT_EQ(receivedLogin.subOp, 1);
    ASSERT_TRUE(receivedLogin.op->case1);
    EXPECT_EQ(receivedLogin.op->case1->f4.size(), 2u);
    EXPECT_EQ(receivedLogin.op->case1->f5, 9u);
}

}  // namespace
