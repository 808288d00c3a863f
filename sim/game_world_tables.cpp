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

    struct Named {
        uint32_t id;
        uint8_t kind;
        const char* name;
    };
    // Seeds and their items come with the garden's rows (game_world_rooms).
    for (const Named& item : {Named{4001, 2, "水晶杯坯"}})
        addRow(tables.items, [&item](ResTable5Row& row) {
            row.itemId = item.id;
            row.category = item.kind;
            row.name = item.name;
        });
    // Wine id, level (the club level that unlocks it for a first row), name.
    for (const Named& wine :
         {Named{1, 1, "青柠啤酒"}, Named{1, 2, "青柠啤酒"}, Named{2, 1, "玛格丽特"},
          Named{3, 3, "蓝色夏威夷"}, Named{4, 8, "长岛冰茶"}})
        addRow(tables.wines, [&wine](ResTable9Row& row) {
            row.wineId = static_cast<uint8_t>(wine.id);
            row.level = wine.kind;
            row.name = wine.name;
        });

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
