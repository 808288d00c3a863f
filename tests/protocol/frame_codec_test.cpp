// Frames, the main message envelope and the package codecs.

#include <gtest/gtest.h>

#include "protocol/package_codec.h"
#include "tests/protocol/user_info_request.h"
#include "tests/support/record_bytes.h"

using namespace testing_records;

namespace {

// The user-info request: command 2, sub-operation 1.
const char* kUserInfo = R"({"1":{"2":2,"3":2},"2":{"1":1,"2":{"1":1}}})";

// Returns the packed frame, or an empty string when Pack refuses, as it does with no identity set,
// an skey over 10 bytes, or a frame above the package capacity.
std::string PackedFrame(PackageCodecB& codec, const char* messageJson = kUserInfo) {
    auto message = Make<GameMessage>(messageJson);
    return codec.Pack(*message);
}

// Formats v as eight lowercase hex digits, zero padded, to splice a four-byte length into expected
// hex. out has room for the terminator snprintf writes. For 30 it gives 0000001e.
std::string U32(uint32_t v) {
    char out[9];
    snprintf(out, sizeof out, "%08x", v);
    return out;
}

}  // namespace

// With identity 10001 and skey "abc", the frame head is 24 bytes. It holds lead byte ca, the total
// length, the message length, three head bytes, 00002711 (10001), the skey length 4 counting its
// terminator, and 61626300.
TEST(PackageCodec, MainRequestFrame) {
    PackageCodecB codec;
    codec.SetIdentity(10001, "abc");
    const std::string frame = PackedFrame(codec);
    const std::string message =
        "0169"
        "02"
        "0002" +
        kUserInfoRequestBody;
    // 21 fixed head bytes plus the 3 skey bytes, then the message; the hex length is halved to
    // count bytes.
    ASSERT_EQ(frame.size(), 21 + 3 + message.size() / 2);
    // The first length covers the whole frame, the second only the message that starts at byte 24.
    EXPECT_EQ(Hex(frame), "ca" + U32(frame.size()) + U32(message.size() / 2) +
                              "010201"
                              "00002711" +
                              "00000004"
                              "61626300" +
                              message);
}

TEST(PackageCodec, RoomAndRoomLoginChannelsCarryTheirVersions) {
    PackageCodecA room;
    room.SetIdentity(10001, "abc");
    auto heartbeat = Make<RoomMessage>(R"({"1":{"4":10},"2":{"1":0}})");
    const std::string roomFrame = room.Pack(*heartbeat);
    ASSERT_FALSE(roomFrame.empty());
    // The room message begins at byte 24 with 0030 (48); its 000a is the command id 10 from the
    // JSON.
    EXPECT_EQ(Hex(roomFrame.substr(24)),
              "0030"
              "0000"
              "00000000"
              "000a"
              "02"
              "00");

    PackageCodecC login;
    login.SetIdentity(10001, "abc");
    auto request = Make<RoomLoginMessage>(R"({"1":{"2":1},"2":{"1":0,"2":{"1":1,"2":0,"3":0}}})");
    const std::string loginFrame = login.Pack(*request);
    ASSERT_FALSE(loginFrame.empty());
    // The room-login message begins with the single byte 13 (19) instead.
    EXPECT_EQ(Hex(loginFrame.substr(24)),
              "13"
              "01"
              "0000"
              "00000000"
              "00"
              "01"
              "00000000"
              "00000000");

    // Both decode back through their own codec.
    PackageBuffer buf;
    // Load replaces the buffer's bytes and position, so one buffer serves both frames in turn.
    buf.Load(roomFrame);
    auto roomBack = room.Unpack(buf);
    ASSERT_TRUE(roomBack);
    EXPECT_EQ(roomBack->head->commandId, 10);
    buf.Load(loginFrame);
    ASSERT_TRUE(login.Unpack(buf));
}

TEST(PackageCodec, PackRefusesAMissingOrOverlongSkey) {
    PackageCodecB codec;
    // No SetIdentity has been made yet, so nothing is packed.
    EXPECT_EQ(PackedFrame(codec), "");
    codec.SetIdentity(10001, std::string(11, 'k'));
    // Eleven bytes is one over the longest skey accepted; ten packs.
    EXPECT_EQ(PackedFrame(codec), "");
    codec.SetIdentity(10001, std::string(10, 'k'));
    EXPECT_NE(PackedFrame(codec), "");
}

TEST(PackageCodec, AFrameOverOnePackagePacksToNothing) {
    PackageCodecB codec;
    codec.SetIdentity(10001, "a");
    // A friend list reply with n numbers: 22 bytes of frame head, then 10 of
    // message before the numbers.
    const auto friendNumbers = [&codec](int n) {
        std::string numbers;
        // Joins n sevens with commas for the JSON list.
        for (int i = 0; i < n; ++i) numbers += i ? ",7" : "7";
        return codec.Pack(*Make<GameMessage>(R"({"1":{"3":12},"2":{"1":1,"2":{"1":0,"3":)" +
                                             std::to_string(n) + R"(,"4":[)" + numbers + "]}}}"));
    };
    // 22 + 10 + 4 × 1528 = 6144, exactly PackageBuffer::kCapacity, so this still packs. 1529
    // numbers need 6148 and give an empty string.
    EXPECT_EQ(friendNumbers(1528).size(), 6144u);
    EXPECT_EQ(friendNumbers(1529), "");
    // The codec's buffer starts afresh for the next package.
    EXPECT_EQ(friendNumbers(1).size(), 36u);
}

TEST(PackageCodec, PacksAreIndependent) {
    PackageCodecB codec;
    codec.SetIdentity(10001, "abc");
    // Packing a small message between two large ones must leave nothing behind: the third frame
    // equals the first.
    const std::string big = PackedFrame(codec);
    const std::string small = PackedFrame(codec, R"({"1":{"3":45},"2":{"1":7}})");
    // 24 head bytes, then 5 message head bytes (0169, the byte 02, command 002d = 45), then the
    // one-byte body 07.
    EXPECT_EQ(small.size(), 21 + 3 + 5 + 1);
    EXPECT_EQ(Hex(small.substr(24)),
              "0169"
              "02"
              "002d"
              "07");
    EXPECT_EQ(PackedFrame(codec), big);
}

TEST(PackageCodec, UnpackLeavesWhatFollowsTheFrame) {
    PackageCodecB codec;
    codec.SetIdentity(10001, "abc");
    const std::string frame = PackedFrame(codec);
    PackageBuffer buf;
    buf.Load(frame + "\x01\x02\x03");
    auto message = codec.Unpack(buf);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->head->commandId, 2);
    // The read stops at the frame's own total length, leaving the three extra bytes in the buffer.
    EXPECT_EQ(buf.Position(), frame.size());

    buf.Load("");
    EXPECT_FALSE(codec.Unpack(buf));

    std::string newer = frame;
    // Bytes 24 and 25 hold the message version. 0x016a = 362 is one above the 361 this codec
    // writes, and Unpack refuses it.
    newer[24] = 0x01;
    newer[25] = 0x6a;  // version 362
    buf.Load(newer);
    EXPECT_FALSE(codec.Unpack(buf));
}

TEST(MessageFrame, ReadingCases) {
    PackageCodecB codec;
    codec.SetIdentity(10001, "abc");
    const std::string frame = PackedFrame(codec);
    // The first nine bytes: lead byte, total length and message length.
    const std::string head = Hex(frame.substr(0, 9));
    const std::string identity =
        "00002711"
        "00000004"
        "61626300";
    const std::string message = Hex(frame.substr(24));
    const uint32_t total = static_cast<uint32_t>(frame.size());
    const uint32_t messageLength = static_cast<uint32_t>(frame.size() - 24);

    struct Case {
        const char* what;
        std::string hex;
        int32_t code;
        uint32_t consumed;
    };
    // A read returns -1 when bytes run short and -2 for head version 2, consuming nothing in
    // either case. Byte 10 set to 01 makes it read a four-byte value after the identity, so the
    // total grows by 4. Selector 3 at byte 11 leaves out the identity's 12 bytes. When only the
    // message length is too large, the head and identity are already read, at 24.
    const Case cases[] = {
        {"as packed", Hex(frame), 0, total},
        {"lead byte 0 is read like any other", "00" + Hex(frame.substr(1)), 0, total},
        {"total length one above the bytes", "ca" + U32(total + 1) + Hex(frame.substr(5)), -1, 0},
        {"head version 2",
         head +
             "02"
             "0201" +
             identity + message,
         -2, 0},
        {"extension value after the identity",
         "ca" + U32(total + 4) + U32(messageLength) +
             "01"
             "0101" +
             identity + "fffffffe" + message,
         0, total + 4},
        {"identity selector 3 reads no identity",
         "ca" + U32(12 + messageLength) + U32(messageLength) +
             "01"
             "0203" +
             message,
         0, 12 + messageLength},
        {"fewer than five bytes", "ca000000", -1, 0},
        {"head shorter than ten bytes", "ca00000009 00000000", -1, 0},
        {"message length above the bytes",
         "ca" + U32(total) + U32(messageLength + 1) + Hex(frame.substr(9)), -1, 24},
        {"total length announcing more stops after the message", Hex(frame) + "000000", 0, total},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageFrameB received;
        const UnpackResult got = UnpackHex(received, c.hex, 0);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.consumed, c.consumed);
    }

    MessageFrameB withExtension;
    // cases[4] is the extension case; its fffffffe reads as the signed value -2.
    UnpackHex(withExtension, cases[4].hex, 0);
    ASSERT_TRUE(withExtension.head->ext->case1);
    EXPECT_EQ(withExtension.head->ext->case1->f1, -2);
}

TEST(GameMessage, PackingAtCutOffs) {
    auto request = Make<GameMessage>(kUserInfo);
    // Cut-off 0 packs at the newest version, 0169 (361), with the full body.
    EXPECT_EQ(PackHex(*request, 0).hex,
              "0169"
              "02"
              "0002" +
                  kUserInfoRequestBody);
    // Cut-off 100 writes 0064 as the version and keeps only the body fields old enough for it,
    // here 0101.
    EXPECT_EQ(PackHex(*request, 100).hex,
              "0064"
              "02"
              "0002"
              "0101");

    auto noCase = Make<GameMessage>(R"({"1":{"3":3}})");
    // A command with no body case packs as its five head bytes with code 0, and 00 in the byte
    // after the version.
    const PackResult head = PackHex(*noCase, 0);
    EXPECT_EQ(head.code, 0);
    EXPECT_EQ(head.hex,
              "0169"
              "00"
              "0003");

    // A failed body leaves the head behind with the version filled in.
    auto emptySlot = Make<GameMessage>(R"({"1":{"3":2}})");
    const PackResult failed = PackHex(*emptySlot, 0);
    // Command 2 needs a body that the JSON does not give, so the pack returns -3.
    EXPECT_EQ(failed.code, -3);
    EXPECT_EQ(failed.hex,
              "0169"
              "00"
              "0002");
}

TEST(GameMessage, ReadingCases) {
    struct Case {
        const char* what;
        std::string hex;
        int32_t code;
        int16_t commandId;
    };
    // Versions 0 and 362 give -2 and leave command id 0, so the version is checked before the head
    // is read. Version 86 with its body byte missing gives -1 yet keeps the command 45 read before
    // it, and ffff reads as command -1 with code 0.
    const Case cases[] = {
        {"version 0",
         "0000"
         "02"
         "002d"
         "07",
         -2, 0},
        {"version 362",
         "016a"
         "02"
         "002d"
         "07",
         -2, 0},
        {"version 361",
         "0169"
         "02"
         "002d"
         "07",
         0, 45},
        {"a command newer than the message",
         "012c"
         "02"
         "003b"
         "00",
         0, 59},
        {"one byte", "01", -1, 0},
        {"command record without its byte",
         "0056"
         "02"
         "002d",
         -1, 45},
        {"command id FF FF selects nothing",
         "0169"
         "02"
         "ffff",
         0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh message per case, so the command id shows only what this read set.
        GameMessage message;
        EXPECT_EQ(UnpackHex(message, c.hex, 0).code, c.code);
        EXPECT_EQ(message.head->commandId, c.commandId);
    }

    GameMessage newer;
    // Version 300 (012c) carries command 59; the read succeeds but leaves case59 unset.
    UnpackHex(newer, cases[3].hex, 0);
    EXPECT_FALSE(newer.body->case59);
}
