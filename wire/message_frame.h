#pragma once

#include <cstdint>

#include "wire/package_buffer.h"
#include "wire/record_codec.h"

// The frame around one message: the head (lead byte, total and message
// lengths, head version, selectors, identity), then the message. The lengths
// are filled in once the message has been written.
namespace frame {

inline constexpr uint32_t kTotalLengthAt = 1;
inline constexpr uint32_t kMessageLengthAt = 5;

// Packs a head and a message as one frame; the message may belong to someone
// else (the codecs pack a caller's message through their own head).
template <class Head, class Message>
int32_t Pack(PackageBuffer& buf, uint32_t cutVer, uint32_t newest, const Head* head,
             const Message* message) {
    const uint32_t cut = wire::ClampCut(cutVer, newest);
    const uint32_t start = buf.Position();
    if (!head) return rc::kNullReference;
    if (int32_t res = head->pack(buf, cut)) return res;
    const uint32_t messageStart = buf.Position();
    if (!message) return rc::kNullReference;
    if (int32_t res = message->pack(buf, cut)) return res;
    buf.WriteU32At(start + kMessageLengthAt, buf.Position() - messageStart);
    if (buf.Position() < start + kMessageLengthAt) return rc::kBadSizePosition;
    buf.WriteU32At(start + kTotalLengthAt, buf.Position() - start);
    return rc::kOk;
}

// The announced lengths are only checked against the bytes at hand; after a
// successful read the position stands right after the message, so whatever
// follows the frame stays for the caller.
template <class Head, class Message>
int32_t Unpack(PackageBuffer& buf, uint32_t cutVer, uint32_t newest, Head* head, Message* message) {
    const uint32_t cut = wire::ClampCut(cutVer, newest);
    if (buf.Remaining() < 5) return rc::kShortBuffer;
    const uint32_t start = buf.Position();
    if (buf.PeekU32At(start + kTotalLengthAt) > buf.Remaining()) return rc::kShortBuffer;
    if (!head) return rc::kNullReference;
    if (int32_t res = head->unpack(buf, cut)) return res;
    if (buf.PeekU32At(start + kMessageLengthAt) > buf.Remaining()) return rc::kShortBuffer;
    if (!message) return rc::kNullReference;
    return message->unpack(buf, cut);
}

}  // namespace frame
