/*
 * Exercises PackageBuffer, the fixed-size byte store that the codecs write into and read from,
 * along with UInt64Value and the byte-order helpers. Writes are big-endian and advance Position,
 * while the At writes and the Peek reads work at an index without moving it. A fresh buffer holds
 * one package of 6144 zero bytes. A write that would cross that end is skipped and sets the
 * Overflowed mark, which Reset and Load clear. Load takes input of any length, and a read past its
 * end yields zero without moving.
 */
#include "wire/package_buffer.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/record_bytes.h"
#include "wire/byte_order.h"
#include "wire/uint64_value.h"

using testing_records::Bytes;
using testing_records::Hex;

// Remaining counts loaded bytes not yet read, not free room, so it stays 0 while ten bytes are
// written.
TEST(PackageBuffer, ResetGivesCapacityZeroBytesAndWritesLeaveRemaining) {
    PackageBuffer buf;
    EXPECT_EQ(buf.Remaining(), 0u);
    // The storage is already kCapacity bytes long; Position, not the size, marks how much is in
    // use.
    ASSERT_EQ(buf.Data().size(), 6144u);
    EXPECT_EQ(std::count(buf.Data().begin(), buf.Data().end(), 0), 6144);
    for (int i = 0; i < 10; ++i) buf.WriteU8(1);
    EXPECT_EQ(buf.Position(), 10u);
    EXPECT_EQ(buf.Remaining(), 0u);
}

TEST(PackageBuffer, BigEndianWritesAndSignedReads) {
    PackageBuffer buf;
    buf.WriteU32(0x01020304);
    // 43981 is 0xabcd. The empty WriteBytes adds nothing, so Packed ends at abcd.
    buf.WriteU16(43981);
    buf.WriteBytes("");
    EXPECT_EQ(Hex(buf.Packed()), "01020304abcd");

    buf.Load(Bytes("fffe fffe"));
    // The same bytes fffe read as -2 when signed and as 65534 when not.
    EXPECT_EQ(buf.ReadI16(), -2);
    EXPECT_EQ(buf.ReadU16(), 65534);
    EXPECT_EQ(buf.Remaining(), 0u);
}

TEST(PackageBuffer, WritesAtAnIndexLeaveThePosition) {
    PackageBuffer buf;
    for (int i = 0; i < 10; ++i) buf.WriteU8(0xEE);
    // 300 is 0x12c, written big-endian over bytes 1 to 4 while Position stays at 10.
    buf.WriteU32At(1, 300);
    EXPECT_EQ(buf.Position(), 10u);
    EXPECT_EQ(Hex(buf.Packed()), "ee0000012ceeeeeeeeee");
}

TEST(PackageBuffer, PeekRefreshesRemainingWithoutMoving) {
    PackageBuffer buf;
    buf.Load(Bytes("0a0b0c0d0e"));
    buf.ReadU8();
    // Peek indexes count from the start of the data, not from the position: index 1 is the byte
    // after the one just read.
    EXPECT_EQ(buf.PeekU32At(1), 0x0b0c0d0eu);
    EXPECT_EQ(buf.PeekU16At(3), 0x0d0eu);
    EXPECT_EQ(buf.Position(), 1u);
    // Five bytes loaded minus one read.
    EXPECT_EQ(buf.Remaining(), 4u);
    // Past the data a peek reads zeros instead of memory beyond it.
    EXPECT_EQ(buf.PeekU32At(4), 0x0e000000u);
}

TEST(PackageBuffer, CapacityIsTheLimitOfOnePackage) {
    PackageBuffer buf;
    // Exactly kCapacity one-byte writes fit; the next one sets the mark.
    for (uint32_t i = 0; i < PackageBuffer::kCapacity; ++i) buf.WriteU8(7);
    EXPECT_FALSE(buf.Overflowed());
    buf.WriteU8(7);
    EXPECT_TRUE(buf.Overflowed());
    EXPECT_EQ(buf.Data().size(), PackageBuffer::kCapacity);
    EXPECT_EQ(buf.Packed().size(), PackageBuffer::kCapacity);

    // Leaving room for a length near the end marks the buffer too.
    PackageBuffer nearEnd;
    for (uint32_t i = 0; i < PackageBuffer::kCapacity - 2; ++i) nearEnd.WriteU8(0);
    // Skipping 4 from kCapacity - 2 would end two bytes past the end.
    nearEnd.Skip(4);
    EXPECT_TRUE(nearEnd.Overflowed());
    nearEnd.Reset();
    EXPECT_FALSE(nearEnd.Overflowed());
}

TEST(PackageBuffer, AWriteThatWouldCrossTheEndIsNotPerformed) {
    constexpr uint32_t kEnd = PackageBuffer::kCapacity;
    struct Case {
        const char* what;
        uint32_t filled;  // bytes of EE written before
        std::function<void(PackageBuffer&)> write;
    };
    const Case cases[] = {
        {"u16 at the last byte", kEnd - 1, [](PackageBuffer& b) { b.WriteU16(0x0102); }},
        {"u32 at the last byte", kEnd - 1, [](PackageBuffer& b) { b.WriteU32(0x01020304); }},
        {"u32 at the last three bytes", kEnd - 3, [](PackageBuffer& b) { b.WriteU32(0x01020304); }},
        {"bytes at the last two bytes", kEnd - 2, [](PackageBuffer& b) { b.WriteBytes("abc"); }},
        {"u16 at the last index", kEnd - 4, [](PackageBuffer& b) { b.WriteU16At(kEnd - 1, 1); }},
        {"u32 at the last three indexes", kEnd - 4,
         [](PackageBuffer& b) { b.WriteU32At(kEnd - 3, 1); }},
    };
    // Each case fills with EE short of the end, then asks for more room than is left: a u16 at one
    // free byte, a u32 at one or three, three bytes at two, and indexed writes whose last byte
    // falls past kCapacity.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageBuffer buf;
        buf.WriteBytes(std::string(c.filled, '\xEE'));
        ASSERT_FALSE(buf.Overflowed());
        c.write(buf);
        EXPECT_TRUE(buf.Overflowed());
        EXPECT_EQ(buf.Position(), c.filled);
        // The last bytes keep what they held: EE where filled, zero after.
        std::string tail;
        for (uint32_t i = kEnd - 4; i < kEnd; ++i) tail.push_back(i < c.filled ? '\xEE' : '\0');
        EXPECT_EQ(Hex(std::string(buf.Data().end() - 4, buf.Data().end())), Hex(tail));
    }
}

TEST(PackageBuffer, LoadAndResetClearTheOverflowMark) {
    PackageBuffer buf;
    // The unary plus turns each capture-less lambda into a plain function pointer, so both fit one
    // braced list.
    for (void (*clear)(PackageBuffer&) :
         {+[](PackageBuffer& b) { b.Load("\x01"); }, +[](PackageBuffer& b) { b.Reset(); }}) {
        buf.Reset();
        buf.WriteBytes(std::string(PackageBuffer::kCapacity + 1, '\0'));
        ASSERT_TRUE(buf.Overflowed());
        clear(buf);
        EXPECT_FALSE(buf.Overflowed());
    }
}

TEST(PackageBuffer, LoadTakesAnySize) {
    PackageBuffer buf;
    // 20000 bytes is more than kCapacity, yet Load keeps them all.
    buf.Load(std::string(20000, '\x01'));
    EXPECT_EQ(buf.Remaining(), 20000u);
    buf.Load("");
    EXPECT_EQ(buf.Remaining(), 0u);
    // Reads past the end yield zeros and stop at the end.
    EXPECT_EQ(buf.ReadU32(), 0u);
    EXPECT_EQ(buf.Position(), 0u);
}

TEST(UInt64Value, TextAndWire) {
    struct Case {
        uint32_t high, low;
        const char* text;
    };
    // The text is high × 2^32 + low: high 1 and low 0 give 4294967296.
    for (const Case& c : {Case{0, 12345, "12345"}, Case{1, 0, "4294967296"}, Case{0, 0, "0"},
                          Case{0xFFFFFFFF, 0xFFFFFFFF, "18446744073709551615"}}) {
        EXPECT_EQ(UInt64Value(c.high, c.low).Text(), c.text);
    }

    PackageBuffer buf;
    buf.Load(Bytes("0000000100000000"));
    UInt64Value v;
    ASSERT_EQ(v.unpack(buf), 0);
    EXPECT_EQ(v.Text(), "4294967296");

    // Seven bytes are one short, so unpack gives -1, leaves the position at 0 and keeps the value
    // read before.
    buf.Load(Bytes("00000001000000"));
    EXPECT_EQ(v.unpack(buf), -1);
    EXPECT_EQ(buf.Position(), 0u);
    EXPECT_EQ(v.Text(), "4294967296");

    PackageBuffer out;
    ASSERT_EQ(UInt64Value(1, 2).pack(out), 0);
    // pack writes the high word, then the low, each big-endian.
    EXPECT_EQ(Hex(out.Packed()), "0000000100000002");
}

TEST(ByteOrder, SwapsToHostOrder) {
    // The expected values are the byte-swapped ones, so these checks expect a little-endian host:
    // 0x2c010000 becomes 0x12c, which is 300, and 0xfeff becomes 0xfffe, which is -2.
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(SwapBytes32(0x01020304u), 0x04030201u);
    EXPECT_EQ(NetworkToHostU32(0x2C010000u), 300u);
    EXPECT_EQ(NetworkToHostI16(0xFEFF), -2);
}
