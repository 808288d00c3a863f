#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/account_state.h"
#include "wire/singleton.h"

struct ResTables;
struct ResTable5Row;
struct ResTable9Row;

// `name`, or "未知（<id>）" when it is empty: the tables are not loaded yet,
// lack the id, or give it no name.
std::string NameOrId(std::string name, std::uint32_t id);

// The game's static tables, shared by every account, and the lookups the
// actions make in them. The tables are set once they decoded and never
// change afterwards, so readers on any thread need no lock. Texts are UTF-8.
class CResManager : public CSingleton<CResManager> {
  public:
    CResManager();
    ~CResManager() override;

    // Keeps the tables; a later call replaces them, and rows handed out
    // before stay valid until the program ends.
    void SetData(std::shared_ptr<const ResTables> tables);
    bool HasData() const;

    const ResTable9Row* FindWine(std::uint32_t wineId) const;
    const ResTable9Row* FindWineLevel(std::uint32_t wineId, std::uint32_t level) const;
    std::string GetWineName(const ResTable9Row* wine) const;
    // -1 when no wine qualifies.
    std::int32_t FindNextUnlockableWine(std::uint32_t clubLevel,
                                        const std::vector<WineStoreEntry>& wines) const;
    const ResTable5Row* FindItem(std::uint32_t itemId) const;
    std::string GetItemName(const ResTable5Row* item) const;
    std::string GetItemCategoryName(const ResTable5Row* item) const;
    // Lookups by a level or id the server names; 0 where no row answers.
    std::uint32_t GetLevelUpExp(std::uint32_t clubLevel) const;
    std::uint32_t GetMaxStamina(std::uint32_t clubLevel) const;
    std::uint32_t GetRoomLevelValue(std::uint32_t roomLevel) const;
    std::uint32_t GetGuestValue(std::int32_t guestId) const;
    std::uint32_t GetGuestMinutes(std::uint32_t guestId) const;
    std::string GetSceneName(std::uint32_t sceneId) const;
    std::string GetSeedName(std::uint32_t seedId) const;
    // Names for log lines and lists, never empty: see NameOrId.
    std::string WineLabel(std::uint32_t wineId) const;
    std::string ItemLabel(std::uint32_t itemId) const;
    std::string SeedLabel(std::uint32_t seedId) const;
    // The glass level the held materials allow, or -1.
    std::int32_t CanUpgradeGlass(std::uint32_t glassLevel,
                                 const std::vector<ItemEntry>& items) const;

  private:
    std::shared_ptr<const ResTables> tables() const;

    struct State;
    std::unique_ptr<State> state_;
};
