#include "automation/res_manager.h"

#include <mutex>

#include "records/tables/tables.h"

namespace {

// The first row of `rows` whose key is `id`, or null.
template <class Row, class Key>
const Row* FindRow(const std::vector<std::unique_ptr<Row>>& rows, Key Row::*key, std::uint32_t id) {
    for (const auto& row : rows)
        if (row && row.get()->*key == id) return row.get();
    return nullptr;
}

}  // namespace

struct CResManager::State {
    mutable std::mutex mutex;  // guards the pointers, not the tables
    std::shared_ptr<const ResTables> tables;
    // Replaced tables stay, so that rows handed out from them stay valid.
    std::vector<std::shared_ptr<const ResTables>> replaced;
};

CResManager::CResManager() : state_(std::make_unique<State>()) {}
CResManager::~CResManager() = default;

void CResManager::SetData(std::shared_ptr<const ResTables> tables) {
    std::lock_guard lock(state_->mutex);
    if (state_->tables) state_->replaced.push_back(std::move(state_->tables));
    state_->tables = std::move(tables);
}

bool CResManager::HasData() const { return tables() != nullptr; }

std::shared_ptr<const ResTables> CResManager::tables() const {
    std::lock_guard lock(state_->mutex);
    return state_->tables;
}

const ResTable9Row* CResManager::FindWine(std::uint32_t wineId) const {
    const auto held = tables();
    return held ? FindRow(held->wines, &ResTable9Row::wineId, wineId) : nullptr;
}

std::string CResManager::GetWineName(const ResTable9Row* wine) const {
    return wine ? wine->name : std::string();
}

const ResTable5Row* CResManager::FindItem(std::uint32_t itemId) const {
    const auto held = tables();
    return held ? FindRow(held->items, &ResTable5Row::itemId, itemId) : nullptr;
}

std::string CResManager::GetItemName(const ResTable5Row* item) const {
    return item ? item->name : std::string();
}

std::string CResManager::GetItemCategoryName(const ResTable5Row* item) const {
    if (!item) return {};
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
