// The wine store: loading it, box upgrades, and keeping the mixing glass busy.
#include <Poco/Format.h>

#include <algorithm>

#include "automation/actions.h"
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

namespace actions {

namespace {

constexpr std::uint32_t kMostBoxes = 8;
constexpr std::uint32_t kNoBoxCost = 99'999'999;
// A mixing request carries at most this many wines, one per mixing slot.
constexpr std::size_t kMixingSlots = 10;
constexpr std::uint8_t kPurpleSlot = 4;
constexpr std::uint32_t kUpgradeRefusedWait = 600;

// Capacity and next box cost from the wine's box count.
void SetBoxValues(const ActionContext& c, WineStoreEntry& wine) {
    // The first eight wines come in larger boxes.
    wine.capacity = wine.boxes * (wine.wineId <= 8 ? 350 : 250);
    wine.nextBoxCost = kNoBoxCost;
    // The wine row prices the boxes from the second on, one entry each.
    const ResTable9Row* row = c.resources.FindWine(wine.wineId);
    if (!row || wine.boxes < 2 || wine.boxes >= kMostBoxes) return;
    const std::size_t entry = wine.boxes - 2;
    if (entry < row->boxUpgrades.size() && row->boxUpgrades[entry])
        wine.nextBoxCost = row->boxUpgrades[entry]->cost;
}

// Forgets box upgrades whose due tick has passed.
void ClearFinishedStockUpgrades(const ActionContext& c) {
    const std::uint64_t now = c.clock.monotonicMs();
    for (WineStoreEntry& wine : c.state.wineStore)
        if (wine.upgradeDueTick < now) wine.upgradeDueTick = wine.upgradeSeconds = 0;
}

}  // namespace

std::string WineName(const ActionContext& c, std::uint32_t wineId) {
    return c.resources.WineLabel(wineId);
}

void LoadWineStore(const ActionContext& c, const Cmd2Op2Part7& store) {
    c.state.wineStore.clear();
    for (const auto& item : store.wines) {
        if (!item) continue;
        WineStoreEntry wine;
        wine.wineId = item->wineId;
        wine.boxes = item->boxes;
        wine.stock = item->stock;
        wine.upgradeSeconds = item->upgradeSecondsLeft;
        wine.level = item->level;
        wine.name = WineName(c, wine.wineId);
        SetBoxValues(c, wine);
        c.state.wineStore.push_back(std::move(wine));
    }
}

void UpdateWineStore(const ActionContext& c) { c.session.GetWineStore(); }

void UpgradeStock(const ActionContext& c) {
    ClearFinishedStockUpgrades(c);
    const std::uint64_t now = c.clock.monotonicMs();
    const auto maxBoxes = static_cast<std::uint32_t>(c.Option(&UserConfig::maxUpStock));
    const auto wine = std::find_if(
        c.state.wineStore.begin(), c.state.wineStore.end(), [&](const WineStoreEntry& w) {
            return w.boxes < maxBoxes && w.upgradeDueTick < now && w.boxes < kMostBoxes &&
                   w.nextBoxCost < c.state.player.money;
        });
    if (wine == c.state.wineStore.end()) {
        c.Log("目前酒库都不能升级，1 小时后回来查看！");
        c.tasks.AddTask({ActionId::UpgradeStock, 0, c.tasks.DueTick(kStockUpgradeWait, true), 0});
        return;
    }
    const auto reply = c.session.UpgradeStock(wine->wineId);
    const Cmd14Op1* result = ReplyCase<&GameMessageBody::case14, &Cmd14Union::case1>(reply.get());
    if (!result) {
        c.Log("库存升级失败，10 分钟后回来查看！");
        c.tasks.AddTask({ActionId::UpgradeStock, 0, c.tasks.DueTick(kUpgradeRefusedWait, true), 0});
        return;
    }
    c.state.player.money = result->cash;
    c.state.player.gold = result->gold;
    const std::uint32_t seconds = result->secondsLeft;
    // The log names the wait as held, the one the next look comes after.
    const std::uint32_t wait = ServerWait(seconds);
    // One upgrade at a time: the next look comes when this one ends.
    wine->upgradeDueTick = c.tasks.DueTick(wait, true);
    wine->upgradeSeconds = seconds;
    wine->boxes += 1;
    SetBoxValues(c, *wine);
    c.tasks.AddTask({ActionId::UpgradeStock, 0, wine->upgradeDueTick, 0});
    c.Log(Poco::format("正在升级【%s】库存，%s后结束", wine->name, FormatDuration(wait)));
}

void MixWine(const ActionContext& c) {
    // The glass fills glassLevel + 1 slots; those mixing already count.
    const std::uint64_t places = std::uint64_t{c.state.player.glassLevel} + 1;
    const std::uint64_t busy = c.state.player.mixingSlotsUsed;
    const auto share = static_cast<std::uint32_t>(c.Option(&UserConfig::minMixing));
    std::vector<std::uint32_t> wines;
    for (const WineStoreEntry& wine : c.state.wineStore) {
        if (wines.size() + busy >= places || wines.size() >= kMixingSlots) break;
        // The game takes the product as a signed 32-bit number.
        const auto threshold = static_cast<std::int32_t>(wine.capacity * share);
        const bool low = wine.stock < threshold / 100.0;
        const bool mixing = std::find(c.state.mixingWineIds.begin(), c.state.mixingWineIds.end(),
                                      wine.wineId) != c.state.mixingWineIds.end();
        if (wine.upgradeSeconds == 0 && low && !mixing) wines.push_back(wine.wineId);
    }
    // A purple slot mixes its own target; the new wines fill the slots from
    // the first free one on.
    for (std::size_t slot = busy; slot < c.state.mixingRecords.size() && slot - busy < wines.size();
         ++slot) {
        if (c.state.mixingRecords[slot].kind != kPurpleSlot) continue;
        const std::uint32_t target = c.state.mixingRecords[slot].targetWineId;
        wines[slot - busy] = target;
        c.Log(Poco::format("第 %d 个格子是紫色酒槽，目标是【%s】", static_cast<int>(slot + 1),
                           WineName(c, target)));
    }
    if (wines.empty()) {
        c.Log("所有酒类都已经满库，不需要调制，30 分钟后再回来查看");
        c.tasks.AddTask({ActionId::MixWine, 0, c.tasks.DueTick(kMixingWait, true), 0});
        return;
    }

    std::shared_ptr<const GameMessage> reply = c.session.MixWine(wines);
    const Cmd14Op7* result = ReplyCase<&GameMessageBody::case14, &Cmd14Union::case7>(reply.get());
    if (!result || !result->mixing || !result->wineStore) return;
    const Cmd2Op2Part6& bar = *result->mixing;
    c.state.player.mixingSlotsUsed = bar.mixingCount;
    const std::uint32_t wait = ServerWait(bar.secondsLeft);
    std::string line = "正在调制 ";
    const std::size_t shown = std::min<std::size_t>(bar.mixingCount, bar.mixingIds.size());
    for (std::size_t i = 0; i < shown; ++i)
        line += Poco::format("【%s】", WineName(c, bar.mixingIds[i]));
    line += Poco::format("，%s后结束", FormatDuration(wait));
    c.Log(line);
    LoadWineStore(c, *result->wineStore);
    c.state.SetMixingRecords(reply, bar);
    // The next run, due when this mix ends, finds every slot free.
    c.state.player.mixingSlotsUsed = 0;
    c.tasks.AddTask({ActionId::MixWine, 0, c.tasks.DueTick(wait, true), 0});
    c.state.counters.AddWines(1);
}

}  // namespace actions
