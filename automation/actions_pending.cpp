// Handlers whose actions are not built yet: they do nothing. Each moves to
// its feature's file when that feature is written.
#include "automation/account_worker.h"

void AccountWorker::UpdateClubStatus() {}
void AccountWorker::UpdateUserInfo() {}
void AccountWorker::CollectMoney(std::uint32_t) {}
void AccountWorker::UpdateWineStore() {}
void AccountWorker::UpgradeStock() {}
void AccountWorker::MixWine() {}
void AccountWorker::CollectVampireHeart(std::uint32_t) {}
void AccountWorker::ConfiscateVampires() {}
void AccountWorker::HireFriends() {}
void AccountWorker::VisitFriends() {}
void AccountWorker::RepairEquipment(std::uint32_t) {}
void AccountWorker::ReceiveRoomGuests() {}
void AccountWorker::RefreshRoomGuests() {}
void AccountWorker::Plant() {}
void AccountWorker::Harvest() {}
void AccountWorker::PlantOrnamental() {}
void AccountWorker::WaterPlants() {}
void AccountWorker::UpdatePrivateRooms() {}
void AccountWorker::UpdateHireTimers() {}
void AccountWorker::CheckRoomTimers() {}
void AccountWorker::SetItemCount(std::uint32_t, std::uint32_t) {}
void AccountWorker::LoadWineStore(const Cmd2Op2Part7&) {}
void AccountWorker::SetMixingRecords(const std::shared_ptr<const GameMessage>&, const Cmd2Op2Part6&) {}
void AccountWorker::MakeDailyClaims(const Cmd21Op3*) {}
void AccountWorker::ClickRoomHeart(std::uint32_t) {}
void AccountWorker::PlayDice(std::uint32_t) {}
void AccountWorker::BuyRoomGuests() {}
std::string AccountWorker::Relogin() { return {}; }
void AccountWorker::AddItemCount(std::uint32_t, std::uint32_t) {}
bool AccountWorker::HasUnlockedGuestType(std::uint32_t) const { return false; }
