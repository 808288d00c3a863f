/*
 * Each of the three frame types packs and unpacks by passing its own head and message to the
 * shared frame helpers, with kNewest as the newest version and the caller's cutVer. The head and
 * message stay owned by the frame.
 */
#include "records/core/frames.h"
#include "records/core/game_message.h"
#include "records/room/envelopes.h"
#include "wire/message_frame.h"

int32_t MessageFrameA::pack(PackageBuffer& buf, uint32_t cutVer) const {
    // get() hands raw pointers to the helper; the frame keeps ownership.
    return frame::Pack(buf, cutVer, kNewest, head.get(), message.get());
}
int32_t MessageFrameA::unpack(PackageBuffer& buf, uint32_t cutVer) {
    return frame::Unpack(buf, cutVer, kNewest, head.get(), message.get());
}

int32_t MessageFrameB::pack(PackageBuffer& buf, uint32_t cutVer) const {
    return frame::Pack(buf, cutVer, kNewest, head.get(), message.get());
}
int32_t MessageFrameB::unpack(PackageBuffer& buf, uint32_t cutVer) {
    return frame::Unpack(buf, cutVer, kNewest, head.get(), message.get());
}

int32_t MessageFrameC::pack(PackageBuffer& buf, uint32_t cutVer) const {
    return frame::Pack(buf, cutVer, kNewest, head.get(), message.get());
}
int32_t MessageFrameC::unpack(PackageBuffer& buf, uint32_t cutVer) {
    return frame::Unpack(buf, cutVer, kNewest, head.get(), message.get());
}
