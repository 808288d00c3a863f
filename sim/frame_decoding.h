#pragma once

#include <string>

#include "records/core/frames.h"
#include "sim/game_world_records.h"
#include "wire/package_buffer.h"

namespace sim {

// Decodes one whole frame of a channel; false without a message or an
// identity.
template <class Frame, class Message>
bool decodeFrame(const std::string& bytes, DecodedFrame<Message>& out) {
    PackageBuffer buffer;
    buffer.Load(bytes);
    Frame received;
    if (received.unpack(buffer, 0) != 0 || !received.message) return false;
    const FrameIdentity* identity = received.head->core->identity->case1.get();
    if (!identity) return false;
    out.qq = identity->qq;
    out.skey = identity->skey;
    out.message = std::move(received.message);
    return true;
}

}  // namespace sim
