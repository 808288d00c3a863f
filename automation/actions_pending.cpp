// Handlers whose actions are not built yet: they do nothing. Each moves to
// its feature's file when that feature is written.
#include "automation/account_worker.h"

// Every member here has an empty body: a call returns at once, sends nothing to the game and
// changes no state, and no parameter is named because none is read.
void AccountWorker::UpdateClubStatus() {}
void AccountWorker::UpdateUserInfo() {}
void AccountWorker::CollectMoney(std::uint32_t) {}
void AccountWorker::UpdateWineStore() {}
void AccountWorker::UpgradeStock() {}
void AccountWorker::MixWine() {}
void AccountWorker::CollectStars() {}
// Unlike actions::CollectVampireHeart, this member sends no request.
void AccountWorker::CollectVampireHeart(std::uint32_t) {}
void AccountWorker::UpdateData() {}
void AccountWorker::UpdateFriendList() {}
void AccountWorker::UpdateStamina() {}
void AccountWorker::UnlockWine() {}
void AccountWorker::UpgradeGlass() {}
void AccountWorker::KillVampire() {}
void AccountWorker::ConfiscateVampires() {}
void AccountWorker::ClaimNewbieReward() {}
void AccountWorker::DailyLottery() {}
void AccountWorker::RepairEquipment(std::uint32_t) {}
void AccountWorker::SetItemCount(std::uint32_t, std::uint32_t) {}
void AccountWorker::LoadWineStore(const Cmd2Op2Part7&) {}
void AccountWorker::SetMixingRecords(const std::shared_ptr<const GameMessage>&, const Cmd2Op2Part6&) {}
void AccountWorker::MakeDailyClaims(const Cmd21Op3*) {}
// The only member with a result, and it is always an empty string.
std::string AccountWorker::Relogin() { return {}; }
