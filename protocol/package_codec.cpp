/*
 * The codec for three frame channels, compiled once for each by explicit instantiation. The
 * constructor fetches the macro and error singletons and gives the head an identity. SetIdentity
 * fills that identity, FillHeads writes the fixed head values before each Pack, and Pack writes
 * head and message into the codec's own buffer. Unpack decodes into a fresh frame and hands over
 * its message.
 */
#include "protocol/package_codec.h"

#include "wire/message_frame.h"

template <class Frame, class Message>
PackageCodec<Frame, Message>::PackageCodec()
    : macros_(CMacros::GetInstance()), errors_(CErrorMap::GetInstance()) {
    CreateIdentity();
}

template <class Frame, class Message>
void PackageCodec<Frame, Message>::CreateIdentity() {
    // SetIdentity and Pack dereference this identity, so it has to exist from construction on.
    head_.core->identity->case1 = std::make_unique<FrameIdentity>();
}

template <class Frame, class Message>
void PackageCodec<Frame, Message>::SetIdentity(uint32_t qq, const std::string& skey) {
    FrameIdentity& identity = *head_.core->identity->case1;
    identity.qq = qq;
    identity.skey = skey;
}

template <class Frame, class Message>
void PackageCodec<Frame, Message>::FillHeads(Message& message) {
    auto& core = *head_.core;
    core.leadByte = static_cast<uint8_t>(macros_.Get(CMacros::kFrameLeadByte));
    core.headVersion = static_cast<uint8_t>(macros_.Get(CMacros::kFrameHeadVersion));
    core.extSelector = static_cast<uint8_t>(macros_.Get(CMacros::kFrameExtensionNone));
    core.identitySelector = static_cast<int8_t>(macros_.Get(CMacros::kFrameIdentityQqSkey));
    // Room-login heads carry no head byte.
    if constexpr (requires { message.head->headByte; }) {
        // A message without a head is packed without a head byte.
        if (message.head) message.head->headByte = static_cast<uint8_t>(GetHeadFlag());
    }
}

template <class Frame, class Message>
std::string PackageCodec<Frame, Message>::Pack(Message& message) {
    FillHeads(message);
    // Refilled with zero bytes, so nothing from the previous package remains.
    ResetBuffer();
    const int32_t res = frame::Pack(buffer_, 0, Frame::kNewest, &head_, &message);
    // An overflowed buffer holds a cut-off frame, so "" is returned even when frame::Pack reported
    // success.
    if (res != errors_.codeOk || buffer_.Overflowed()) return {};
    return buffer_.Packed();
}

template <class Frame, class Message>
std::unique_ptr<Message> PackageCodec<Frame, Message>::Unpack(PackageBuffer& buf) const {
    Frame received;
    if (received.unpack(buf, 0) != errors_.codeOk) return nullptr;
    // The message is moved out; the rest of the decoded frame is dropped here.
    return std::move(received.message);
}

// Together with the header's extern templates, these make this file the one place each codec is
// instantiated.
template class PackageCodec<MessageFrameA, RoomMessage>;
template class PackageCodec<MessageFrameB, GameMessage>;
template class PackageCodec<MessageFrameC, RoomLoginMessage>;
