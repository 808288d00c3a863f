// The wine store: loading it, box upgrades, and keeping the mixing glass busy.
#include <Poco/Format.h>

#include <algorithm>

#include "automation/account_worker.h"
#include "automation/reply_case.h"
#include "automation/res_manager.h"
#include "automation/server_waits.h"
#include "platform/clock.h"
#include "records/sent/cmd14.h"
#include "records/sent/cmd2.h"
#include "records/tables/tables.h"
#include "services/text_utils.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace {

constexpr std::uint32_t kMostBoxes = 8;
constexpr std::uint32_t kNoBoxCost = 99'999'999;
// A mixing request carries at most this many wines, one per mixing slot.
constexpr std::size_t kMixingSlots = 10;
constexpr std::uint8_t kPurpleSlot = 4;
constexpr std::uint32_t kUpgradeRefusedWait = 600;

}  // namespace

std::string AccountWorker::WineName(std::uint32_t wineId) const {
    return resources_.WineLabel(wineId);
}

void AccountWorker::SetBoxValues(WineStoreEntry& wine) const {
    // The first eight wines come in larger boxes.
    wine.capacity = wine.boxes * (wine.wineId <= 8 ? 350 : 250);
    wine.nextBoxCost = kNoBoxCost;
    // The wine row prices the boxes from the second on, one entry each.
    const ResTable9Row* row = resources_.FindWine(wine.wineId);
    if (!row || wine.boxes < 2 || wine.boxes >= kMostBoxes) return;
    const std::size_t entry = wine.boxes - 2;
    if (entry < row->boxUpgrades.size() && row->boxUpgrades[entry])
        wine.nextBoxCost = row->boxUpgrades[entry]->cost;
}

void AccountWorker::LoadWineStore(const Cmd2Op2Part7& store) {
    wineStore_.clear();
    for (const auto& item : store.wines) {
        if (!item) continue;
        WineStoreEntry wine;
        wine.wineId = item->wineId;
        wine.boxes = item->boxes;
        wine.stock = item->stock;
        wine.upgradeSeconds = item->upgradeSecondsLeft;
        wine.level = item->level;
        wine.name = WineName(wine.wineId);
        SetBoxValues(wine);
        wineStore_.push_back(std::move(wine));
    }
}

// Also takes the ids of the wines being mixed: every caller replaces both.
void AccountWorker::SetMixingRecords(const std::shared_ptr<const GameMessage>& reply,
                                     const Cmd2Op2Part6& bar) {
    if (bar.slots)
        mixingRecords_.assign(reply, bar.slots->slots);
    else
        mixingRecords_.clear();
    mixingWineIds_.assign(bar.mixingIds.begin(), bar.mixingIds.end());
}

void AccountWorker::ClearFinishedStockUpgrades() {
    const std::uint64_t now = env_.clock.monotonicMs();
    for (WineStoreEntry& wine : wineStore_)
        if (wine.upgradeDueTick < now) wine.upgradeDueTick = wine.upgradeSeconds = 0;
}

void AccountWorker::UpdateWineStore() { session_->GetWineStore(); }

void AccountWorker::UpgradeStock() {
    ClearFinishedStockUpgrades();
    const std::uint64_t now = env_.clock.monotonicMs();
    const auto maxBoxes = static_cast<std::uint32_t>(Option(&UserConfig::maxUpStock));
    const auto wine =
        std::find_if(wineStore_.begin(), wineStore_.end(), [&](const WineStoreEntry& w) {
            return w.boxes < maxBoxes && w.upgradeDueTick < now && w.boxes < kMostBoxes &&
                   w.nextBoxCost < player_.money;
        });
    if (wine == wineStore_.end()) {
        Log("目前酒库都不能升级，1 小时后回来查看！");
        AddTask({ActionId::UpgradeStock, 0, DueTick(kStockUpgradeWait, true), 0});
        return;
    }
    const auto reply = session_->UpgradeStock(wine->wineId);
    const Cmd14Op1* result = ReplyCase<&GameMessageBody::case14, &Cmd14Union::case1>(reply.get());
    if (!result) {
        Log("库存升级失败，10 分钟后回来查看！");
        AddTask({ActionId::UpgradeStock, 0, DueTick(kUpgradeRefusedWait, true), 0});
        return;
    }
    player_.money = result->cash;
    player_.gold = result->gold;
    const std::uint32_t seconds = result->secondsLeft;
    // The wine stays out of reach until the server's end; the next look
    // comes no later than the step's longest wait.
    wine->upgradeDueTick = DueTick(seconds, true);
    wine->upgradeSeconds = seconds;
    wine->boxes += 1;
    SetBoxValues(*wine);
    AddTask({ActionId::UpgradeStock, 0,
             std::min(wine->upgradeDueTick, DueTick(kStockUpgradeWait, true)), 0});
    Log(Poco::format("正在升级【%s】库存，%s后结束", wine->name, FormatDuration(seconds)));
}

void AccountWorker::MixWine() {
    // The glass fills glassLevel + 1 slots; those mixing already count.
    const std::uint64_t places = std::uint64_t{player_.glassLevel} + 1;
    const std::uint64_t busy = player_.mixingSlotsUsed;
    const auto share = static_cast<std::uint32_t>(Option(&UserConfig::minMixing));
    std::vector<std::uint32_t> wines;
    for (const WineStoreEntry& wine : wineStore_) {
        if (wines.size() + busy >= places || wines.size() >= kMixingSlots) break;
        // The game takes the product as a signed 32-bit number.
        const auto threshold = static_cast<std::int32_t>(wine.capacity * share);
        const bool low = wine.stock < threshold / 100.0;
        const bool mixing = std::find(mixingWineIds_.begin(), mixingWineIds_.end(), wine.wineId) !=
                            mixingWineIds_.end();
        if (wine.upgradeSeconds == 0 && low && !mixing) wines.push_back(wine.wineId);
    }
    // A purple slot mixes its own target; the new wines fill the slots from
    // the first free one on.
    for (std::size_t slot = busy; slot < mixingRecords_.size() && slot - busy < wines.size();
         ++slot) {
        if (mixingRecords_[slot].kind != kPurpleSlot) continue;
        const std::uint32_t target = mixingRecords_[slot].targetWineId;
        wines[slot - busy] = target;
        Log(Poco::format("第 %d 个格子是紫色酒槽，目标是【%s】", static_cast<int>(slot + 1),
                         WineName(target)));
    }
    if (wines.empty()) {
        Log("所有酒类都已经满库，不需要调制，30 分钟后再回来查看");
        AddTask({ActionId::MixWine, 0, DueTick(kMixingWait, true), 0});
        return;
    }

    std::shared_ptr<const GameMessage> reply = session_->MixWine(wines);
    const Cmd14Op7* result = ReplyCase<&GameMessageBody::case14, &Cmd14Union::case7>(reply.get());
    if (!result || !result->mixing || !result->wineStore) return;
    const Cmd2Op2Part6& bar = *result->mixing;
    player_.mixingSlotsUsed = bar.mixingCount;
    const std::uint32_t seconds = bar.secondsLeft;
    std::string line = "正在调制 ";
    const std::size_t shown = std::min<std::size_t>(bar.mixingCount, bar.mixingIds.size());
    for (std::size_t i = 0; i < shown; ++i)
        line += Poco::format("【%s】", WineName(bar.mixingIds[i]));
    line += Poco::format("，%s后结束", FormatDuration(seconds));
    Log(line);
    LoadWineStore(*result->wineStore);
    SetMixingRecords(reply, bar);
    // The next run, due when this mix ends (or at the step's longest wait),
    // finds every slot free.
    player_.mixingSlotsUsed = 0;
    AddTask({ActionId::MixWine, 0, DueTick(ServerWait(seconds, kMixingWait), true), 0});
    counters_.AddWines(1);
}
