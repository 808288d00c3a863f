#pragma once

#include <cstdint>

#include "sim/game_world_state.h"

struct GameMessage;

namespace sim {

// The world's answer to one request of `account`, written into `reply` as
// the game would send it, with the account's state moved on. False when the
// world does not know the request. A refused operation is answered with the
// command's wrapper under a selector that has no case.
bool answerRequest(GameAccount& account, const GameMessage& request, GameMessage& reply,
                   uint32_t now);

// A well-formed reply, but to a command other than the request's.
bool answerAnotherCommand(GameAccount& account, const GameMessage& request, GameMessage& reply,
                          uint32_t now);

}  // namespace sim
