// Handlers whose actions are not built yet: they do nothing. Each moves to
// its feature's file when that feature is written.
#include "automation/account_worker.h"

void AccountWorker::CollectStars() {}
void AccountWorker::UpdateData() {}
void AccountWorker::UpdateFriendList() {}
void AccountWorker::UpdateStamina() {}
void AccountWorker::UnlockWine() {}
void AccountWorker::UpgradeGlass() {}
void AccountWorker::KillVampire() {}
void AccountWorker::ClaimNewbieReward() {}
void AccountWorker::DailyLottery() {}
void AccountWorker::UpgradeWines() {}
