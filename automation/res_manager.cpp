/*
 * Answers the actions' lookups in the game's static tables. SetData stores a shared set of tables
 * under the mutex and also appends it to a list that is never emptied, so row pointers returned
 * earlier still point into a live set. Each lookup takes one snapshot of the current set through
 * tables(), which copies the shared pointer under the lock. It then searches that snapshot without
 * the lock, either by a linear scan for the first matching row or by indexing directly with a
 * level or id. When no tables are loaded or no row answers, lookups give null, an empty string, 0
 * or -1.
 */
#include "automation/res_manager.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "records/tables/tables.h"

// Reached only through state_, so the header needs neither the mutex nor the table definitions;
// the mutex guards both current and kept.
struct CResManager::State {
    // Mutable so that const readers such as tables() can lock it.
    mutable std::mutex mutex;
    // Null until the first SetData that is given non-null tables.
    std::shared_ptr<const ResTables> current;
    // Every set of tables ever held, so that rows handed out stay valid
    // after a later SetData.
    std::vector<std::shared_ptr<const ResTables>> kept;
};

namespace {

// The first row that `matches`, or null; rows missing from a list are
// skipped.
template <class Row, class Match>
const Row* FindRow(const std::vector<std::unique_ptr<Row>>& rows, Match matches) {
    // The scan runs in table order, so among rows with the same key the earliest one wins.
    for (const auto& row : rows)
        if (row && matches(*row)) return row.get();
    return nullptr;
}

// Row `index` of a table, or null when the table has no such row: levels
// and ids come from the server.
template <class Row>
const Row* RowAt(const std::vector<std::unique_ptr<Row>>& rows, std::size_t index) {
    // An index inside the table that holds a null entry also yields null.
    return index < rows.size() ? rows[index].get() : nullptr;
}

}  // namespace

std::string NameOrId(std::string name, std::uint32_t id) {
    // For example, an empty name with id 42 gives "未知（42）"; any non-empty name is returned
    // unchanged.
    return name.empty() ? "未知（" + std::to_string(id) + "）" : name;
}

CResManager::CResManager() : state_(std::make_unique<State>()) {}
CResManager::~CResManager() = default;

void CResManager::SetData(std::shared_ptr<const ResTables> tables) {
    // Null tables are ignored, and the current set stays as it was.
    if (!tables) return;
    std::lock_guard guard(state_->mutex);
    // Each call adds a set and none is ever removed, so memory grows with every SetData.
    state_->kept.push_back(tables);
    state_->current = std::move(tables);
}

bool CResManager::HasData() const { return tables() != nullptr; }

// Returns a copy of the pointer, so the caller's snapshot stays alive even if SetData replaces
// current in the meantime.
std::shared_ptr<const ResTables> CResManager::tables() const {
    std::lock_guard guard(state_->mutex);
    return state_->current;
}

const ResTable9Row* CResManager::FindWine(std::uint32_t wineId) const {
    const auto data = tables();
    if (!data) return nullptr;
    // Returns the first row with the id at whatever level it has; FindWineLevel narrows the match
    // to a single level.
    return FindRow(data->wines, [&](const ResTable9Row& row) { return row.wineId == wineId; });
}

const ResTable9Row* CResManager::FindWineLevel(std::uint32_t wineId, std::uint32_t level) const {
    const auto data = tables();
    if (!data) return nullptr;
    return FindRow(data->wines, [&](const ResTable9Row& row) {
        return row.wineId == wineId && row.level == level;
    });
}

std::string CResManager::GetWineName(const ResTable9Row* wine) const {
    return wine ? wine->name : std::string();
}

std::int32_t CResManager::FindNextUnlockableWine(std::uint32_t clubLevel,
                                                 const std::vector<WineStoreEntry>& wines) const {
    const auto data = tables();
    if (!data || wines.empty()) return -1;
    // Only the id of the last store entry is compared. For example, with last id 3 and club level
    // 5, rows (id 4, level 7) and (id 5, level 2) give 5.
    const std::uint32_t lastId = wines.back().wineId;
    const ResTable9Row* next = FindRow(data->wines, [&](const ResTable9Row& row) {
        return row.wineId > lastId && row.level <= clubLevel;
    });
    return next ? next->wineId : -1;
}

const ResTable5Row* CResManager::FindItem(std::uint32_t itemId) const {
    const auto data = tables();
    if (!data) return nullptr;
    return FindRow(data->items, [&](const ResTable5Row& row) { return row.itemId == itemId; });
}

std::string CResManager::GetItemName(const ResTable5Row* item) const {
    return item ? item->name : std::string();
}

std::string CResManager::GetItemCategoryName(const ResTable5Row* item) const {
    if (!item) return {};
    // Category numbers not listed here give an empty name.
    switch (item->category) {
        case 0:
            return "活动道具";
        case 1:
            return "功能道具";
        case 2:
            return "材料";
        case 3:
            return "奖励";
        case 8:
            return "种子";
        default:
            return {};
    }
}

std::uint32_t CResManager::GetLevelUpExp(std::uint32_t clubLevel) const {
    const auto data = tables();
    // The club level is used directly as a row index, so level 3 reads row 3 and level 0 reads the
    // first row.
    const ResTable1Row* row = data ? RowAt(data->clubLevels, clubLevel) : nullptr;
    return row ? row->expToNextLevel : 0;
}

std::uint32_t CResManager::GetMaxStamina(std::uint32_t clubLevel) const {
    const auto data = tables();
    const ResTable1Row* row = data ? RowAt(data->clubLevels, clubLevel) : nullptr;
    return row ? row->maxStamina : 0;
}

std::uint32_t CResManager::GetRoomLevelValue(std::uint32_t roomLevel) const {
    const auto data = tables();
    if (!data || data->roomLevels.empty()) return 0;
    // Levels past the table read its last row.
    const std::size_t last = data->roomLevels.size() - 1;
    // For example, with 5 rows, a room level of 9 reads index 4.
    const ResTable32Row* row = RowAt(data->roomLevels, std::min<std::size_t>(roomLevel, last));
    return row ? row->levelExp : 0;
}

std::uint32_t CResManager::GetGuestValue(std::int32_t guestId) const {
    const auto data = tables();
    if (!data) return 0;
    // Guest ids count from 1; 0 and below read the first row, as id 1 does.
    const std::size_t index = guestId > 0 ? static_cast<std::size_t>(guestId) - 1 : 0;
    const ResTable31Row* row = RowAt(data->roomGuests, index);
    return row ? row->value : 0;
}

std::uint32_t CResManager::GetGuestMinutes(std::uint32_t guestId) const {
    const auto data = tables();
    // Unlike GetGuestValue, an id of 0 gives 0 here rather than the first row; id 1 reads row 0.
    if (!data || guestId == 0) return 0;
    const ResTable31Row* row = RowAt(data->roomGuests, std::size_t{guestId} - 1);
    return row ? row->serviceMinutes : 0;
}

std::string CResManager::GetSceneName(std::uint32_t sceneId) const {
    const auto data = tables();
    if (!data) return {};
    const ResTable19Row* row =
        FindRow(data->scenes, [&](const ResTable19Row& scene) { return scene.sceneId == sceneId; });
    return row ? row->name : std::string();
}

std::string CResManager::GetSeedName(std::uint32_t seedId) const {
    const auto data = tables();
    if (!data) return {};
    const ResTable39Row* row =
        FindRow(data->seeds, [&](const ResTable39Row& seed) { return seed.seedId == seedId; });
    return row ? row->name : std::string();
}

std::string CResManager::WineLabel(std::uint32_t wineId) const {
    // Chains FindWine, GetWineName and NameOrId, so a missing row and an empty name both give the
    // placeholder.
    return NameOrId(GetWineName(FindWine(wineId)), wineId);
}

std::string CResManager::ItemLabel(std::uint32_t itemId) const {
    return NameOrId(GetItemName(FindItem(itemId)), itemId);
}

std::string CResManager::SeedLabel(std::uint32_t seedId) const {
    return NameOrId(GetSeedName(seedId), seedId);
}

std::int32_t CResManager::CanUpgradeGlass(std::uint32_t glassLevel,
                                          const std::vector<ItemEntry>& items) const {
    const auto data = tables();
    if (!data) return -1;
    const auto& rows = data->glassLevels;
    // A row is accepted when some held item is one of its materials in
    // sufficient count and no held material falls short; materials not held
    // at all do not count against it. The answer is the level after the
    // accepted row.
    for (std::size_t index = glassLevel; index < rows.size(); ++index) {
        // The scan starts at the row indexed by the current glass level and moves to higher rows
        // while none is accepted.
        const ResTable10Row* row = rows[index].get();
        if (!row) continue;
        const std::array<std::pair<std::uint32_t, std::uint32_t>, 4> materials{{
            {row->material1, row->needed1},
            {row->material2, row->needed2},
            {row->material3, row->needed3},
            {row->material4, row->needed4},
        }};
        // Stays false when no held item is a material of the row, so such a row is rejected.
        bool accepted = false;
        for (const ItemEntry& item : items) {
            const auto material =
                std::find_if(materials.begin(), materials.end(),
                             [&](const auto& m) { return m.first == item.itemId; });
            if (material == materials.end()) continue;
            // For example, a row needing material 7 ×3 and material 9 ×2: holdings {7:5, 9:1}
            // break at 9 and reject the row, while holdings {7:5} accept it.
            accepted = material->second <= item.count;
            if (!accepted) break;
        }
        if (accepted) {
            // The last row has no level after it.
            const ResTable10Row* next = RowAt(rows, index + 1);
            // Gives the next row's level field, not the number index + 1.
            return next ? next->level : -1;
        }
    }
    return -1;
}
