#pragma once

#include <cstdint>
#include <string>

#include "automation/action_context.h"
#include "records/fwd.h"
#include "wire/macros.h"

// The game actions of an account. Each runs on the worker thread over the
// context it is given: it sends its requests, reads the replies into the
// state, logs and queues its follow-ups. The worker's dispatch table names
// the handler of each ActionId.
namespace actions {

// A protocol word as the builders and the state's arrays take it, and
// whether a value read from a reply is that word.
inline std::uint32_t Get(CMacros::Name word) {
    return static_cast<std::uint32_t>(CMacros::GetInstance().Get(word));
}
inline bool Is(std::int64_t value, CMacros::Name word) {
    return CMacros::GetInstance().Is(value, word);
}

// --- Club status and user info (actions_user_info.cpp) ---
void UpdateClubStatus(const ActionContext& c);
void UpdateUserInfo(const ActionContext& c);
void MidnightUpdate(const ActionContext& c);

// --- Devices (actions_devices.cpp) ---
void CollectMoney(const ActionContext& c, std::uint32_t deviceId);
void RepairEquipment(const ActionContext& c, std::uint32_t deviceId);

// --- Wine store and mixing (actions_wine.cpp) ---
void UpdateWineStore(const ActionContext& c);
void UpgradeStock(const ActionContext& c);
void MixWine(const ActionContext& c);
void LoadWineStore(const ActionContext& c, const Cmd2Op2Part7& store);
std::string WineName(const ActionContext& c, std::uint32_t wineId);

// --- Data refresh, stars, friends, stamina, upgrades, rewards (actions_data.cpp) ---
void UpdateData(const ActionContext& c);
void CollectStars(const ActionContext& c);
void UpdateFriendList(const ActionContext& c);
void UpdateStamina(const ActionContext& c);
void UnlockWine(const ActionContext& c);
void UpgradeGlass(const ActionContext& c);
void KillVampire(const ActionContext& c);
void ClaimNewbieReward(const ActionContext& c);
void DailyLottery(const ActionContext& c);
// Raises the level of every wine whose materials the items meet.
void UpgradeWines(const ActionContext& c);

// --- Items and vampires (actions_items.cpp) ---
void CollectVampireHeart(const ActionContext& c, std::uint32_t heartId);
void ConfiscateVampires(const ActionContext& c);
void SetItemCount(const ActionContext& c, std::uint32_t itemId, std::uint32_t count);
void AddItemCount(const ActionContext& c, std::uint32_t itemId, std::uint32_t count);
std::string ItemName(const ActionContext& c, std::uint32_t itemId);

// --- The day's claims of a user-info run (actions_claims.cpp) ---
// The message, gift-pack and membership claims.
void MakeDailyClaims(const ActionContext& c, const Cmd21Op3* messageBox);

// --- Staff (actions_hiring.cpp) ---
void HireFriends(const ActionContext& c);
// Recomputes the staff's remaining hire times and frees expired posts.
void UpdateHireTimers(const ActionContext& c);

// --- Friend visits (actions_visits.cpp) ---
void VisitFriends(const ActionContext& c);

// --- Private rooms and their dice (actions_rooms.cpp, actions_dice.cpp) ---
void UpdatePrivateRooms(const ActionContext& c);
void ReceiveRoomGuests(const ActionContext& c);
void RefreshRoomGuests(const ActionContext& c);
void ClickRoomHeart(const ActionContext& c, std::uint32_t roomIndex);
void BuyRoomGuests(const ActionContext& c);
// Counts the rooms' receptions down and queues their next steps.
void CheckRoomTimers(const ActionContext& c);
void PlayDice(const ActionContext& c, std::uint32_t roomIndex);

// --- Garden (actions_garden.cpp) ---
void Plant(const ActionContext& c);
void Harvest(const ActionContext& c);
void PlantOrnamental(const ActionContext& c);
void WaterPlants(const ActionContext& c);

}  // namespace actions
