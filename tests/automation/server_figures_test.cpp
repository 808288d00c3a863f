/*
 * Checks how actions turn the server's time figures into scheduled tasks. Each case seeds the
 * world account, opens the club with the jitter fixed, and runs one action. It then expects
 * exactly one queued task with the case's id and param, due delaySeconds × 1000 + kJitterMs ms
 * later, plus an optional log line and state check. A wait beyond what the fields can mean is held
 * to kLongestServerWait, which is 2,592,000 s (720 hours). The second test runs the worker loop
 * across a long wait and expects one request before the wait ends and one more once it has ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "automation/server_waits.h"
#include "tests/automation/club_fixture.h"

namespace {

// Fixed random value. It shows up as the extra milliseconds on every due tick the cases check.
constexpr std::uint32_t kJitterMs = 777;
// Wall-clock seconds set before each case. The value fits in 32 bits, so kNowOnTheWire carries it
// exactly.
constexpr std::int64_t kNow = 1'700'000'000;
// kLongestServerWait as the log prints it.
constexpr const char* kHeldWait = " 720 小时 ";
// The largest value a 32-bit field holds. The cases use it as a time or wait at the end of time.
constexpr std::uint32_t kLast = UINT32_MAX;
constexpr auto kNowOnTheWire = static_cast<std::uint32_t>(kNow);

// The server's figures taken through the actions that read them: a wait is
// followed as the server names it, and only one that no game gives (up to
// the far end of what the fields hold) is held to the bound, which is then
// the wait the log names; no count wraps.
class ServerFiguresTest : public ClubTest {
  protected:
    // A club of the world's account as `edit` leaves it, read by the worker,
    // with the jitter fixed and the log empty.
    void openClub(const std::function<void(sim::GameAccount&)>& edit) {
        world.addAccount(kQq, kSkey);
        world.editAccount(kQq, edit);
        makeClub();
        readAccount();
        // The jitter is fixed after the account is read, so each task the action queues carries
        // exactly kJitterMs. Clearing the logs leaves only the action's own lines.
        random.value = kJitterMs;
        view.clearLogs();
    }
};

TEST_F(ServerFiguresTest, WaitsFollowTheServerUpToTheBoundAndTheLogNamesTheWait) {
    struct Case {
        const char* name;
        std::function<void(sim::GameAccount&)> edit;
        std::function<void(AccountWorker&)> act;
        // The task the action queues and its delay, jittered.
        ActionId actionId;
        std::uint32_t param;
        std::uint32_t delaySeconds;
        std::string line;  // "" when none is checked
        // An optional extra check that gets the worker's state and the one matching task.
        std::function<void(const AccountState&, const ScheduledTask&)> check = nullptr;
    };
    // Many cases read their figure through UpdateUserInfo instead of the action that owns it.
    const auto userInfo = [](AccountWorker& w) { actions::UpdateUserInfo(w.Context()); };
    const Case cases[] = {
        {"a stock upgrade of two hours, read with the account",
         [](sim::GameAccount& a) { a.wines[0].upgradeEndsAt = kNowOnTheWire + 7'200; }, userInfo,
         ActionId::UpgradeStock, 0, 7'200, "正在升级【啤酒】库存， 2 小时 后完成"},
        {"a mix of two hours, read with the account",
         [](sim::GameAccount& a) {
             a.mixing = {1, 2};
             a.mixingEndsAt = kNowOnTheWire + 7'200;
         },
         userInfo, ActionId::MixWine, 0, 7'200, ""},
        {"a device due in 20,000 s, read with the account",
         [](sim::GameAccount& a) { a.devices[1].dueAt = kNowOnTheWire + 20'000; }, userInfo,
         ActionId::CollectMoney, 2, 20'000, ""},
        {"a guest refresh 100 s ahead of the server's clock, read with the account",
         [](sim::GameAccount& a) { a.lastFreeRefresh = kNowOnTheWire + 100; }, userInfo,
         ActionId::RefreshRoomGuests, 0, 7'300, " 2 小时 1 分 40 秒  刷新包房客人！"},
        {"a stock upgrade to the end of time, read with the account",
         [](sim::GameAccount& a) { a.wines[0].upgradeEndsAt = kLast; }, userInfo,
         ActionId::UpgradeStock, 0, kLongestServerWait,
         std::string("正在升级【啤酒】库存，") + kHeldWait + "后完成"},
        {"a mix to the end of time, read with the account",
         [](sim::GameAccount& a) {
             a.mixing = {1, 2};
             a.mixingEndsAt = kLast;
         },
         userInfo, ActionId::MixWine, 0, kLongestServerWait, ""},
        {"a device due at the end of time, read with the account",
         [](sim::GameAccount& a) { a.devices[1].dueAt = kLast; }, userInfo, ActionId::CollectMoney,
         2, kLongestServerWait, ""},
        {"a guest refresh at the end of time, read with the account",
         [](sim::GameAccount& a) { a.lastFreeRefresh = kLast; }, userInfo,
         ActionId::RefreshRoomGuests, 0, kLongestServerWait, " 720 小时  刷新包房客人！"},
        {"a stamina timer of 2^31, read with the account",
         [](sim::GameAccount& a) { a.staminaCounted = 1u << 31; }, userInfo,
         ActionId::UpdateStamina, 0, 300, "体力已满，5分钟后再查看体力变化"},
        {"a collection wait of 20,000 s", [](sim::GameAccount& a) { a.collectInterval = 20'000; },
         [](AccountWorker& w) { actions::CollectMoney(w.Context(), 1); }, ActionId::CollectMoney, 1,
         20'000, "收钱成功，目前有 50300 钞票，79 体力。20000 秒后重新查看。"},
        {"a stamina timer of 2^31", [](sim::GameAccount& a) { a.staminaCounted = 1u << 31; },
         [](AccountWorker& w) { actions::UpdateStamina(w.Context()); }, ActionId::UpdateStamina, 0,
         300, "体力已满，5分钟后再查看体力变化"},
        {"a stamina timer of 2^32 - 1", [](sim::GameAccount& a) { a.staminaCounted = kLast; },
         [](AccountWorker& w) { actions::UpdateStamina(w.Context()); }, ActionId::UpdateStamina, 0,
         300, "体力已满，5分钟后再查看体力变化"},
        {"a stock upgrade of 2^32 - 1 s", [](sim::GameAccount& a) { a.stockUpgradeTime = kLast; },
         [](AccountWorker& w) { actions::UpgradeStock(w.Context()); }, ActionId::UpgradeStock, 0,
         kLongestServerWait, std::string("正在升级【啤酒】库存，") + kHeldWait + "后结束",
         [](const AccountState& state, const ScheduledTask& next) {
             // The wine stays out of reach until the next look.
             EXPECT_EQ(state.wineStore[0].upgradeSeconds, kLast);
             // The wine's own due tick matches the queued task, so the wine and the task come back
             // together.
             EXPECT_EQ(state.wineStore[0].upgradeDueTick, next.dueTick);
         }},
        {"a mix of 2^32 - 1 s", [](sim::GameAccount& a) { a.mixingTime = kLast; },
         [](AccountWorker& w) { actions::MixWine(w.Context()); }, ActionId::MixWine, 0,
         kLongestServerWait, std::string("正在调制 【啤酒】【红酒】，") + kHeldWait + "后结束"},
        {"a collection wait of 2^32 - 1 s", [](sim::GameAccount& a) { a.collectInterval = kLast; },
         [](AccountWorker& w) { actions::CollectMoney(w.Context(), 1); }, ActionId::CollectMoney, 1,
         kLongestServerWait, "收钱成功，目前有 50300 钞票，79 体力。2592000 秒后重新查看。"},
        {"a repaired device due at the end of time",
         [](sim::GameAccount& a) { a.devices[2].dueAt = kLast; },
         [](AccountWorker& w) { actions::RepairEquipment(w.Context(), 3); }, ActionId::CollectMoney,
         3, kLongestServerWait, "维修成功，79 体力。2592000 秒后重新查看。"},
        {"a glass upgrade that used more material than held",
         [](sim::GameAccount& a) {
             a.items[4001] = 5;
             a.glassMaterialUsed = 200;
         },
         [](AccountWorker& w) { actions::UpgradeGlass(w.Context()); }, ActionId::UpgradeGlass, 0,
         300, "调酒杯升级了，当前级别 2 级",
         [](const AccountState& state, const ScheduledTask&) {
             const auto& items = state.items;
             const auto crystal = std::find_if(items.begin(), items.end(),
                                               [](const ItemEntry& i) { return i.itemId == 4001; });
             ASSERT_NE(crystal, items.end());
             // 200 used against 5 held is expected to leave 0, not a wrapped count.
             EXPECT_EQ(crystal->count, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wall clock is reset before each case because the previous one may have moved it.
        clock.setWallSeconds(kNow);
        openClub(c.edit);

        const std::uint64_t start = clock.monotonicMs();
        c.act(*worker);
        std::vector<ScheduledTask> tasks;
        // Filtered by param because an action may queue the same id for several devices.
        for (const ScheduledTask& task : queuedOf(c.actionId))
            if (task.param == c.param) tasks.push_back(task);
        ASSERT_EQ(tasks.size(), 1u);
        // For a two-hour wait: 7,200 × 1000 + 777 = 7,200,777 ms. The product is taken in unsigned
        // long long so it cannot wrap in 32 bits.
        EXPECT_EQ(tasks[0].dueTick - start, c.delaySeconds * 1000ull + kJitterMs);
        if (!c.line.empty()) {
            EXPECT_TRUE(view.logged(c.line)) << c.line;
        }
        if (c.check) c.check(*state, tasks[0]);
        // Dropping the worker lets the next case's openClub build a fresh one.
        worker.reset();
    }
}

// A mix, a stock upgrade or a device wait far longer than the waits the
// actions keep of their own: the action asks nothing more until the server's
// time is up, and comes back once it is.
TEST_F(ServerFiguresTest, ALongServerWaitIsFollowedOnceAndTheActionComesBackAtItsEnd) {
    using Request = sim::GameWorld::Request;
    struct Case {
        const char* name;
        std::function<void(sim::GameAccount&)> edit;
        ActionId actionId;
        std::uint32_t param;
        Request request;
        // The server's end of the wait, Unix seconds on the world's clock.
        std::function<std::uint32_t(const sim::GameAccount&)> end;
        std::string firstLine;
        std::string success;  // how every success line begins
    };
    const Case cases[] = {
        {"a mix of two hours, with a wine left for the next one",
         [](sim::GameAccount& a) {
             a.mixingTime = 7'200;
             // A wine left over gives the mix a reason to run again once the first one ends.
             a.wines.push_back({3, 1, 0, 1, 0});
         },
         ActionId::MixWine, 0, Request{14, 6},
         [](const sim::GameAccount& a) { return a.mixingEndsAt; },
         "正在调制 【啤酒】【红酒】， 2 小时 后结束", "正在调制"},
        {"a stock upgrade of two hours, with a second wine to upgrade",
         [](sim::GameAccount& a) {
             a.stockUpgradeTime = 7'200;
             // A second wine with boxes gives the stock upgrade another target after the first one
             // finishes.
             a.wines[1].boxes = 2;
         },
         ActionId::UpgradeStock, 0, Request{14, 0},
         [](const sim::GameAccount& a) { return a.wines[0].upgradeEndsAt; },
         "正在升级【啤酒】库存， 2 小时 后结束", "正在升级"},
        {"a device wait of 20,000 s", [](sim::GameAccount& a) { a.collectInterval = 20'000; },
         ActionId::CollectMoney, 1, Request{29, 1},
         [](const sim::GameAccount& a) { return a.devices[0].dueAt; },
         "收钱成功，目前有 50300 钞票，79 体力。20000 秒后重新查看。", "收钱成功"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openClub(c.edit);
        const std::size_t requestsBefore = world.requests().size();
        // Counts only the case's request sent after openClub, so requests made while reading the
        // account are not included.
        const auto sent = [&] {
            const std::vector<Request> requests = world.requests();
            return std::count(requests.begin() + static_cast<std::ptrdiff_t>(requestsBefore),
                              requests.end(), c.request);
        };
        const auto successes = [&] {
            const std::vector<std::string> logs = view.logs();
            return std::count_if(logs.begin(), logs.end(), [&](const std::string& line) {
                return line.starts_with(c.success);
            });
        };

        worker->SetRunState(AccountWorker::kRunning);
        worker->AddTask({c.actionId, c.param, clock.monotonicMs(), 0});
        // The first pass must send the request once and log only the expected first line.
        ASSERT_TRUE(runUntil([&] { return sent() == 1; }, 10));
        EXPECT_EQ(view.logs(), std::vector<std::string>{c.firstLine});
        // The end is read from the world after the request, since the request is what set it.
        const std::int64_t end = c.end(world.account(kQq));

        // Up to the last second before the end, idle time skipped.
        while (clock.wallSeconds() < end - 1) {
            // Jumps straight to the last second before the end while the worker keeps running
            // passes. The request must not be repeated, and the action's task must still be
            // queued.
            skipIdleTime(static_cast<std::uint64_t>(end - 1 - clock.wallSeconds()) * 1000);
            worker->RunPass();
        }
        EXPECT_EQ(sent(), 1);
        EXPECT_TRUE(worker->HasTask(c.actionId));

        // Once the end is reached, the request goes out a second time and a second success line
        // follows.
        ASSERT_TRUE(runUntil([&] { return sent() == 2; }, 10));
        EXPECT_GE(clock.wallSeconds(), end);
        EXPECT_EQ(successes(), 2) << ::testing::PrintToString(view.logs());
        worker.reset();
    }
}

}  // namespace
