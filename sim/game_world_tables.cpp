#include "sim/game_world_tables.h"

#include <memory>
#include <vector>

#include "records/tables/tables.h"

namespace sim {

namespace {

template <class Row, class Fill>
void addRow(std::vector<std::unique_ptr<Row>>& rows, Fill fill) {
    rows.push_back(std::make_unique<Row>());
    fill(*rows.back());
}

constexpr int kClubLevels = 20;
constexpr int kGlassLevels = 9;

}  // namespace

void fillScriptedTables(ResTables& tables) {
    // Row n holds club level n.
    for (int level = 0; level < kClubLevels; ++level)
        addRow(tables.clubLevels, [level](ResTable1Row& row) {
            row.expToNextLevel = 1000 * static_cast<uint32_t>(level + 1);
            row.maxStamina = static_cast<uint16_t>(100 + 5 * level);
        });

    // Wines and items come with the club's rows (game_world_club), seeds
    // and guests with the garden's and rooms' (game_world_rooms).

    // Each glass level asks for more of one material.
    for (int level = 1; level <= kGlassLevels; ++level)
        addRow(tables.glassLevels, [level](ResTable10Row& row) {
            row.level = static_cast<uint8_t>(level);
            row.material1 = 4001;
            row.needed1 = static_cast<uint8_t>(level);
        });

    addRow(tables.scenes, [](ResTable19Row& row) {
        row.sceneId = 1;
        row.name = "海滨大道";
    });
}

}  // namespace sim
