// Lookups the party client calls whose table reading is not built yet: they
// find nothing. Removed when the game-data lookups are written.
#include "automation/res_manager.h"

const ResTable9Row* CResManager::FindWine(std::uint32_t) const { return nullptr; }
std::string CResManager::GetWineName(const ResTable9Row*) const { return {}; }
const ResTable5Row* CResManager::FindItem(std::uint32_t) const { return nullptr; }
std::string CResManager::GetItemName(const ResTable5Row*) const { return {}; }
