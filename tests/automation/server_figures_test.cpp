#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/automation/club_fixture.h"

namespace {

constexpr std::uint32_t kJitterMs = 777;
constexpr std::int64_t kNow = 1'700'000'000;
// The farthest the world's clock reaches from kNow: 2,594,967,295 s.
constexpr const char* kToTheEndOfTime = " 720824 小时 14 分 55 秒 ";
constexpr std::uint32_t kLast = UINT32_MAX;

// Figures at the far end of what the game's fields hold, taken through the
// actions that read them: every wait stays within its step's longest, every
// duration prints whole, no count wraps.
class ServerFiguresTest : public ClubTest {};

TEST_F(ServerFiguresTest, ExtremeFiguresKeepTheWaitsBoundedAndPrintWhole) {
    struct Case {
        const char* name;
        std::function<void(sim::GameAccount&)> edit;
        std::function<void(AccountWorker&)> act;
        // The task the action queues and its delay, jittered.
        ActionId actionId;
        std::uint32_t param;
        std::uint32_t delaySeconds;
        std::string line;  // "" when none is checked
        std::function<void(AccountState&)> check = nullptr;
    };
    const auto userInfo = [](AccountWorker& w) { actions::UpdateUserInfo(w.Context()); };
    const Case cases[] = {
        {"a stock upgrade to the end of time, read with the account",
         [](sim::GameAccount& a) { a.wines[0].upgradeEndsAt = kLast; }, userInfo,
         ActionId::UpgradeStock, 0, 3'600,
         std::string("正在升级【啤酒】库存，") + kToTheEndOfTime + "后完成"},
        {"a mix to the end of time, read with the account",
         [](sim::GameAccount& a) {
             a.mixing = {1, 2};
             a.mixingEndsAt = kLast;
         },
         userInfo, ActionId::MixWine, 0, 1'800, ""},
        {"a device due at the end of time, read with the account",
         [](sim::GameAccount& a) { a.devices[1].dueAt = kLast; }, userInfo, ActionId::CollectMoney,
         2, 9'999, ""},
        {"a guest refresh at the end of time, read with the account",
         [](sim::GameAccount& a) { a.lastFreeRefresh = kLast; }, userInfo,
         ActionId::RefreshRoomGuests, 0, 7'200, " 2 小时  刷新包房客人！"},
        {"a stamina timer of 2^31, read with the account",
         [](sim::GameAccount& a) { a.staminaCounted = 1u << 31; }, userInfo,
         ActionId::UpdateStamina, 0, 300, "体力已满，5分钟后再查看体力变化"},
        {"a stamina timer of 2^31", [](sim::GameAccount& a) { a.staminaCounted = 1u << 31; },
         [](AccountWorker& w) { actions::UpdateStamina(w.Context()); }, ActionId::UpdateStamina, 0,
         300, "体力已满，5分钟后再查看体力变化"},
        {"a stamina timer of 2^32 - 1", [](sim::GameAccount& a) { a.staminaCounted = kLast; },
         [](AccountWorker& w) { actions::UpdateStamina(w.Context()); }, ActionId::UpdateStamina, 0,
         300, "体力已满，5分钟后再查看体力变化"},
        {"a stock upgrade of 2^32 - 1 s", [](sim::GameAccount& a) { a.stockUpgradeTime = kLast; },
         [](AccountWorker& w) { actions::UpgradeStock(w.Context()); }, ActionId::UpgradeStock, 0,
         3'600, "正在升级【啤酒】库存， 1193046 小时 28 分 15 秒 后结束",
         [](AccountState& state) {
             // The wine stays out of reach until the server's end.
             EXPECT_EQ(state.wineStore[0].upgradeSeconds, kLast);
             EXPECT_GT(state.wineStore[0].upgradeDueTick, 4'000'000'000'000u);
         }},
        {"a mix of 2^32 - 1 s", [](sim::GameAccount& a) { a.mixingTime = kLast; },
         [](AccountWorker& w) { actions::MixWine(w.Context()); }, ActionId::MixWine, 0, 1'800,
         std::string("正在调制 【啤酒】【红酒】，") + kToTheEndOfTime + "后结束"},
        {"a collection wait of 2^32 - 1 s", [](sim::GameAccount& a) { a.collectInterval = kLast; },
         [](AccountWorker& w) { actions::CollectMoney(w.Context(), 1); }, ActionId::CollectMoney, 1,
         9'999, "收钱成功，目前有 50300 钞票，79 体力。9999 秒后重新查看。"},
        {"a repaired device due at the end of time",
         [](sim::GameAccount& a) { a.devices[2].dueAt = kLast; },
         [](AccountWorker& w) { actions::RepairEquipment(w.Context(), 3); }, ActionId::CollectMoney,
         3, 9'999, "维修成功，79 体力。9999 秒后重新查看。"},
        {"a glass upgrade that used more material than held",
         [](sim::GameAccount& a) {
             a.items[4001] = 5;
             a.glassMaterialUsed = 200;
         },
         [](AccountWorker& w) { actions::UpgradeGlass(w.Context()); }, ActionId::UpgradeGlass, 0,
         300, "调酒杯升级了，当前级别 2 级",
         [](AccountState& state) {
             const auto& items = state.items;
             const auto crystal = std::find_if(items.begin(), items.end(),
                                               [](const ItemEntry& i) { return i.itemId == 4001; });
             ASSERT_NE(crystal, items.end());
             EXPECT_EQ(crystal->count, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.setWallSeconds(kNow);
        world.addAccount(kQq, kSkey);
        world.editAccount(kQq, c.edit);
        makeClub();
        readAccount();
        random.value = kJitterMs;
        view.clearLogs();

        const std::uint64_t start = clock.monotonicMs();
        c.act(*worker);
        std::vector<ScheduledTask> tasks;
        for (const ScheduledTask& task : queuedOf(c.actionId))
            if (task.param == c.param) tasks.push_back(task);
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_EQ(tasks[0].dueTick - start, c.delaySeconds * 1000ull + kJitterMs);
        if (!c.line.empty()) {
            EXPECT_TRUE(view.logged(c.line)) << c.line;
        }
        if (c.check) c.check(*state);
        worker.reset();
    }
}

}  // namespace
