#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Record;
struct GameMessage;

namespace sim {

// Completes a record tree so that it packs: texts that may not be empty get
// a placeholder, fixed arrays their size, every count the size of its list,
// and the selected case of every union its record. Empty lists of records
// get `rowsPerEmptyList` fresh elements (the static tables use one).
void completeForPacking(Record& record, std::size_t rowsPerEmptyList = 0);

// One main-channel frame around `message`, carrying the given identity. Not
// bound by the client's packing buffer: real replies are larger.
std::string packGameFrame(GameMessage& message, uint32_t qq, const std::string& skey);

// A frame that decoded: its message and the identity it carried.
template <class Message>
struct DecodedFrame {
    std::unique_ptr<Message> message;
    uint32_t qq = 0;
    std::string skey;
};
using DecodedGameFrame = DecodedFrame<GameMessage>;
// False when the bytes are not one whole main-channel frame with an identity.
bool decodeGameFrame(const std::string& bytes, DecodedGameFrame& out);

// The static tables the world sends after its command-1 reply: the scripted
// rows, and one row of every other kind.
std::string packedStaticTables();

}  // namespace sim
