#include "automation/res_manager.h"

#include <atomic>

#include "records/tables/tables.h"

struct CResManager::State {
    std::atomic<std::shared_ptr<const ResTables>> tables;
};

CResManager::CResManager() : state_(std::make_unique<State>()) {}
CResManager::~CResManager() = default;

void CResManager::SetData(std::shared_ptr<const ResTables> tables) {
    state_->tables.store(std::move(tables));
}

bool CResManager::HasData() const { return tables() != nullptr; }

std::shared_ptr<const ResTables> CResManager::tables() const { return state_->tables.load(); }

namespace {

// Row `index` of a table, or null where the table has no such row.
template <class Row>
const Row* RowAt(const std::vector<std::unique_ptr<Row>>& rows, std::size_t index) {
    return index < rows.size() ? rows[index].get() : nullptr;
}

}  // namespace

std::uint32_t CResManager::GetRoomLevelValue(std::uint32_t roomLevel) const {
    const auto tables = this->tables();
    if (!tables || tables->f65.empty()) return 0;
    const auto* row = RowAt(tables->f65, std::min<std::size_t>(roomLevel, tables->f65.size() - 1));
    return row ? row->f2 : 0;
}

std::uint32_t CResManager::GetGuestValue(std::int32_t guestId) const {
    const auto tables = this->tables();
    if (!tables) return 0;
    const auto* row = RowAt(tables->f63, guestId > 0 ? static_cast<std::size_t>(guestId) - 1 : 0);
    return row ? row->f2 : 0;
}

std::uint32_t CResManager::GetGuestMinutes(std::uint32_t guestId) const {
    const auto tables = this->tables();
    if (!tables || guestId == 0) return 0;
    const auto* row = RowAt(tables->f63, guestId - 1);
    return row ? row->f5 : 0;
}

std::string CResManager::GetSeedName(std::uint32_t seedId) const {
    const auto tables = this->tables();
    if (!tables) return {};
    for (const auto& row : tables->f79)
        if (row && row->f1 == seedId) return row->f2;
    return {};
}
