#pragma once

#include <cstdint>

#include "sim/game_world_state.h"

struct GameMessage;
struct ResTables;

namespace sim {

// The static-table rows that private rooms and the garden look up: guests
// 1 to 20, room levels, the seeds and their items.
void addRoomAndGardenRows(ResTables& tables);

// The guest table as the world applies it.
uint32_t guestValue(uint32_t guestId);
uint32_t guestStaySeconds(uint32_t guestId);

// Brings the account's timers up to `now`: guests whose stay is over leave
// their rooms, hires that ran out end, a new day starts a new visit count.
void advanceWorld(GameAccount& account, uint32_t now);

// Counts one more visit today; false when the day's visits are used up.
bool takeVisit(GameAccount& account, uint32_t now);

// The answers a test asked for in place of the world's own: a refusal, or a
// private-room reply with a given result code. False when none was asked.
bool answerAsAsked(const GameAccount& account, const GameMessage& request, GameMessage& reply);

}  // namespace sim
