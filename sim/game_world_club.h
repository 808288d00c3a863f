#pragma once

#include <cstdint>
#include <vector>

#include "sim/game_world_state.h"

struct ResTables;

namespace sim {

// The wines and items the world's static tables list by name; the rows of
// every other kind stay placeholders.
struct WineKind {
    uint8_t id = 0;
    uint8_t level = 0;  // the club level the wine needs
    const char* name = "";
};
struct ItemKind {
    uint32_t id = 0;
    uint8_t category = 0;  // 0 event, 1 functional, 2 material, 3 reward, 8 seed
    const char* name = "";
};
const std::vector<WineKind>& wineKinds();
const std::vector<ItemKind>& itemKinds();
void addClubRows(ResTables& tables);

// What adding a box to a wine of `boxes` boxes costs; 0 when none can be
// added. The wine rows of the tables list the same prices.
uint32_t nextBoxPrice(uint8_t boxes);
uint16_t wineCapacity(uint8_t wineId, uint8_t boxes);

// Moves the club's own timers on to `now`: a mix that has ended fills its
// wines, devices whose time has come break.
void settleClub(GameAccount& account, uint32_t now);

}  // namespace sim
