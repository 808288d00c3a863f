// Handlers whose actions are not built yet: they do nothing. Each moves to
// its feature's file when that feature is written.
#include "automation/account_worker.h"

void AccountWorker::UpdateClubStatus() {}
void AccountWorker::UpdateUserInfo() {}
void AccountWorker::CollectStars() {}
void AccountWorker::UpdateData() {}
void AccountWorker::UpdateFriendList() {}
void AccountWorker::UpdateStamina() {}
void AccountWorker::UnlockWine() {}
void AccountWorker::UpgradeGlass() {}
void AccountWorker::KillVampire() {}
void AccountWorker::ClaimNewbieReward() {}
void AccountWorker::DailyLottery() {}
void AccountWorker::HireFriends() {}
void AccountWorker::VisitFriends() {}
void AccountWorker::ReceiveRoomGuests() {}
void AccountWorker::RefreshRoomGuests() {}
void AccountWorker::Plant() {}
void AccountWorker::Harvest() {}
void AccountWorker::PlantOrnamental() {}
void AccountWorker::WaterPlants() {}
void AccountWorker::UpdatePrivateRooms() {}
void AccountWorker::UpdateHireTimers() {}
void AccountWorker::CheckRoomTimers() {}
void AccountWorker::ClickRoomHeart(std::uint32_t) {}
void AccountWorker::PlayDice(std::uint32_t) {}
void AccountWorker::BuyRoomGuests() {}
std::string AccountWorker::Relogin() { return {}; }
void AccountWorker::UpgradeWines() {}
