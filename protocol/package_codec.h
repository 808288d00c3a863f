#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/core/frames.h"
#include "records/core/game_message.h"
#include "records/room/envelopes.h"
#include "wire/error_map.h"
#include "wire/macros.h"
#include "wire/package_buffer.h"

// Packs one message into the bytes of one frame of its channel and reads
// frames back into messages. The identity (QQ number and skey) lives in the
// codec's frame head and goes out with every package until it is set again.
template <class Frame, class Message>
class PackageCodec {
  public:
    PackageCodec();

    void SetIdentity(uint32_t qq, const std::string& skey);
    // The head byte of main and room messages.
    int32_t GetHeadFlag() const { return macros_.Get(CMacros::kMessageHeadByte); }
    void ResetBuffer() { buffer_.Reset(); }

    // The frame's bytes, or "" when the message cannot be packed. The message
    // is only borrowed.
    std::string Pack(Message& message);
    // One frame from the buffer's position; null when it does not decode.
    // Bytes after the frame stay unread in the buffer.
    std::unique_ptr<Message> Unpack(PackageBuffer& buf) const;

  private:
    void CreateIdentity();
    void FillHeads(Message& message);

    // The frame's head alone: the message packed after it is the caller's.
    using Head = typename decltype(Frame::head)::element_type;

    const CMacros& macros_;
    const CErrorMap& errors_;
    Head head_;
    PackageBuffer buffer_;
};

// Room messages on the party-room socket.
using PackageCodecA = PackageCodec<MessageFrameA, RoomMessage>;
// Main game messages in HTTP bodies.
using PackageCodecB = PackageCodec<MessageFrameB, GameMessage>;
// Room-login messages on the party-room socket.
using PackageCodecC = PackageCodec<MessageFrameC, RoomLoginMessage>;

extern template class PackageCodec<MessageFrameA, RoomMessage>;
extern template class PackageCodec<MessageFrameB, GameMessage>;
extern template class PackageCodec<MessageFrameC, RoomLoginMessage>;
