/*
 * Tests of the wine-store actions: loading the store, stock upgrades and wine mixing. Each test
 * starts from ClubTest's club and simulated game world, sets the worker's state fields directly,
 * and runs one action through the worker's context. It then checks the requests the world
 * received, the logged lines, the player and store state, and the task queued next. SetUp fixes
 * the random draw so every rescheduled delay can be compared exactly. The helpers build store
 * entries by the same capacity and cost rules the loader is expected to apply, and read back what
 * the last sent request asked for.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/sent/cmd14.h"
#include "tests/automation/club_fixture.h"

namespace {

// SetUp makes the random source return this, so each rescheduled due time is the base delay plus
// 777 ms; an hour's wait comes out as 3,600,777 ms.
constexpr std::uint32_t kJitterMs = 777;
// The next box cost of an entry with no further box priced: fewer than two boxes, eight or more,
// or a wine the tables lack.
constexpr std::uint32_t kNoBoxCost = 99'999'999;
// The only line expected when no wine qualifies for an upgrade; those cases also expect the
// upgrade task back in 3,600,777 ms.
const std::string kNothingToUpgrade = "目前酒库都不能升级，1 小时后回来查看！";
// The only line expected when no wine needs mixing; those cases also expect the mix task back in
// 1,800,777 ms.
const std::string kNothingToMix = "所有酒类都已经满库，不需要调制，30 分钟后再回来查看";

class WineStoreTest : public ClubTest {
  protected:
    // The logs are cleared last, after the club is made and the account read, so each test sees
    // only the lines its own action writes.
    void SetUp() override {
        makeClub();
        readAccount();
        random.value = kJitterMs;
        view.clearLogs();
    }

    // A wine with its capacity and next box cost as the store gives them.
    WineStoreEntry wine(std::uint32_t id, std::uint32_t boxes, std::uint32_t stock) {
        WineStoreEntry entry;
        entry.wineId = id;
        entry.boxes = boxes;
        entry.stock = stock;
        // Ids up to 8 hold 350 per box and the rest 250: wine 8 with 3 boxes gives 1050, wine 9
        // with 3 boxes gives 750.
        entry.capacity = boxes * (id <= 8 ? 350 : 250);
        // The cost doubles per box already owned: 2 boxes cost 1000 << 1 = 2000, 3 cost 4000, 7
        // cost 64000; 1 box or 8 boxes get kNoBoxCost.
        entry.nextBoxCost = boxes >= 2 && boxes < 8 ? 1000u << (boxes - 1) : kNoBoxCost;
        entry.name = wineName(id);
        return entry;
    }

    // The wine ids of the last request when it was a mixing request.
    std::optional<std::vector<std::uint8_t>> lastMixRequest() const {
        // Yields a value only when the last request carries case14 with op case6; any other
        // request, or none, gives nullopt.
        const auto request = world.lastRequest();
        if (!request || !request->body->case14 || !request->body->case14->op->case6)
            return std::nullopt;
        return request->body->case14->op->case6->wineIds;
    }
    // The same check for op case0, which carries a single wine id.
    std::optional<std::uint32_t> lastStockUpgradeRequest() const {
        const auto request = world.lastRequest();
        if (!request || !request->body->case14 || !request->body->case14->op->case0)
            return std::nullopt;
        return request->body->case14->op->case0->wineId;
    }
};

TEST_F(WineStoreTest, LoadingTheStoreDerivesCapacityAndTheNextBoxCostFromTheBoxes) {
    struct Case {
        std::uint8_t wineId;
        std::uint8_t boxes;
        std::uint32_t capacity;
        std::uint32_t nextBoxCost;
    };
    const Case cases[] = {
        {8, 3, 1050, 4000},       {9, 3, 750, 4000},        {1, 2, 700, 2000},
        {1, 7, 2450, 64000},      {1, 8, 2800, kNoBoxCost}, {2, 1, 350, kNoBoxCost},
        {40, 3, 750, kNoBoxCost},  // a wine the tables lack
    };
    // Every item has stock 123, level 4 and 60 seconds left, so only the id and boxes differ from
    // row to row.
    Cmd2Op2Part7 store;
    for (const Case& c : cases) {
        store.wines.push_back(std::make_unique<Cmd2Op2Part7Item>());
        auto& item = *store.wines.back();
        item.wineId = c.wineId;
        item.boxes = c.boxes;
        item.stock = 123;
        item.upgradeSecondsLeft = 60;
        item.level = 4;
    }
    // An entry that is not among the loaded items; the size check below shows the load replaces
    // the store rather than appending to it.
    state->wineStore.push_back(wine(5, 2, 0));  // replaced whole
    actions::LoadWineStore(worker->Context(), store);

    const auto& loaded = state->wineStore;
    ASSERT_EQ(loaded.size(), std::size(cases));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "wine " << int{c.wineId} << ", boxes " << int{c.boxes});
        EXPECT_EQ(loaded[i].wineId, c.wineId);
        EXPECT_EQ(loaded[i].name, c.wineId == 40 ? "未知（40）" : wineName(c.wineId));
        EXPECT_EQ(loaded[i].capacity, c.capacity);
        EXPECT_EQ(loaded[i].nextBoxCost, c.nextBoxCost);
        EXPECT_EQ(loaded[i].stock, 123u);
        EXPECT_EQ(loaded[i].level, 4u);
        EXPECT_EQ(loaded[i].upgradeSeconds, 60u);
        // The loader leaves the due tick at 0 even when seconds are left; the upgrade tests read 0
        // as an upgrade with no known end.
        EXPECT_EQ(loaded[i].upgradeDueTick, 0u);
    }
}

// The default store's first wine has 2 boxes: its upgrade costs 2000 of the 50000 money and none
// of the gold. It leaves 3 × 350 = 1050 capacity and a next cost of 4000.
TEST_F(WineStoreTest, AStockUpgradeAddsABoxAndComesBackWhenItEnds) {
    actions::UpgradeStock(worker->Context());

    EXPECT_EQ(view.logs(), std::vector<std::string>{"正在升级【啤酒】库存， 1 小时 后结束"});
    EXPECT_EQ(worker->state().player.money, 48000u);
    EXPECT_EQ(worker->state().player.gold, 200u);
    const WineStoreEntry& upgraded = state->wineStore[0];
    EXPECT_EQ(upgraded.boxes, 3u);
    EXPECT_EQ(upgraded.capacity, 1050u);
    EXPECT_EQ(upgraded.nextBoxCost, 4000u);
    EXPECT_EQ(upgraded.upgradeSeconds, 3600u);
    const auto next = queuedOf(ActionId::UpgradeStock);
    ASSERT_EQ(next.size(), 1u);
    // The queued follow-up and the entry share one due tick, an hour plus the jitter ahead.
    EXPECT_EQ(next[0].dueTick, upgraded.upgradeDueTick);
    EXPECT_EQ(dueInMs(next[0]), 3'600'000 + kJitterMs);
    EXPECT_EQ(world.account(kQq).wines[0].boxes, 3);
}

// The cases pin the selection rules. Boxes must be below maxUpStock, and eight boxes never
// qualify. Money must exceed the cost strictly: 4000 is refused and 4001 is enough. The first wine
// that qualifies in store order is taken, and a wine still under upgrade is skipped.
TEST_F(WineStoreTest, OnlyAWineBelowTheBoxLimitThatTheMoneyAffordsIsUpgraded) {
    // A minute ahead, so an entry given this due tick is still upgrading when the action runs.
    const std::uint64_t later = clock.monotonicMs() + 60'000;
    struct Case {
        const char* name;
        std::int32_t maxUpStock;
        std::uint32_t money;
        std::vector<WineStoreEntry> store;
        std::optional<std::uint32_t> upgraded;
    };
    auto upgrading = [&](WineStoreEntry entry, std::uint64_t dueTick) {
        entry.upgradeSeconds = 60;
        entry.upgradeDueTick = dueTick;
        return entry;
    };
    const Case cases[] = {
        {"at the box limit", 4, 50000, {wine(1, 4, 0)}, std::nullopt},
        {"below the box limit", 4, 50000, {wine(1, 3, 0)}, 1},
        {"money equal to the cost", 8, 4000, {wine(1, 3, 0)}, std::nullopt},
        {"money just above the cost", 8, 4001, {wine(1, 3, 0)}, 1},
        {"eight boxes", 10, 500000, {wine(1, 8, 0)}, std::nullopt},
        {"the first in store order", 8, 50000, {wine(2, 2, 0), wine(1, 2, 0)}, 2},
        {"one under upgrade", 8, 50000, {upgrading(wine(1, 2, 0), later), wine(2, 2, 0)}, 2},
        // Shown under upgrade by the store, but with no known end: it is
        // taken as finished.
        {"under upgrade without a due tick", 8, 50000, {upgrading(wine(1, 2, 0), 0)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarting per case drops the task the previous case queued, so queuedTask finds this
        // case's own.
        worker->Restart();
        view.clearLogs();
        options().maxUpStock = c.maxUpStock;
        state->player.money = c.money;
        state->wineStore = c.store;
        const std::size_t requests = world.requestCount();
        actions::UpgradeStock(worker->Context());

        if (c.upgraded) {
            EXPECT_EQ(lastStockUpgradeRequest(), c.upgraded);
            EXPECT_EQ(world.requestCount(), requests + 1);
        } else {
            EXPECT_EQ(world.requestCount(), requests);
            EXPECT_EQ(view.logs(), std::vector<std::string>{kNothingToUpgrade});
            EXPECT_EQ(dueInMs(queuedTask(ActionId::UpgradeStock)), 3'600'000 + kJitterMs);
        }
    }
}

TEST_F(WineStoreTest, ARefusedUpgradeChangesNothingAndTriesAgainInTenMinutes) {
    for (const bool otherCommand : {false, true}) {
        SCOPED_TRACE(otherCommand ? "a reply to another command" : "refused");
        worker->Restart();
        view.clearLogs();
        // The game knows of an upgrade that the store did not show.
        world.editAccount(kQq, [this](sim::GameAccount& a) {
            // The upgrade ends 100 s after the wall clock in the world's account only, so the
            // store state still offers the wine and the game refuses the request.
            a.wines[0].upgradeEndsAt = static_cast<std::uint32_t>(clock.wallSeconds()) + 100;
        });
        if (otherCommand) world.setFault(sim::GameWorld::Fault::OtherCommand);
        actions::UpgradeStock(worker->Context());
        // Cleared at once so the fault cannot reach the next case's requests.
        world.setFault(sim::GameWorld::Fault::None);

        EXPECT_EQ(view.logs(), std::vector<std::string>{"库存升级失败，10 分钟后回来查看！"});
        EXPECT_EQ(state->wineStore[0].boxes, 2u);
        EXPECT_EQ(worker->state().player.money, 50000u);
        // A refusal and a reply to another command look alike: the money and boxes stay unchanged,
        // and the retry comes after 600,777 ms.
        EXPECT_EQ(dueInMs(queuedTask(ActionId::UpgradeStock)), 600'000 + kJitterMs);
    }
}

TEST_F(WineStoreTest, BoxesAreAddedOneUpgradeAfterTheOtherUpToTheLimit) {
    worker->SetRunState(AccountWorker::kRunning);
    worker->AddTask({ActionId::UpgradeStock, 0, clock.monotonicMs(), 0});
    // Over three simulated hours the first wine goes from 2 to 3 to 4 boxes, an hour apart. The
    // third attempt hits the default limit of 4 and logs that nothing can be upgraded.
    runFor(3 * 3600);

    const sim::GameAccount account = world.account(kQq);
    EXPECT_EQ(account.wines[0].boxes, 4);  // the default limit
    EXPECT_EQ(account.wines[1].boxes, 1);  // its row prices no box from one
    // Both upgrades are paid from the account: 2000 for the third box and 4000 for the fourth.
    EXPECT_EQ(account.cash, 50000u - 2000 - 4000);
    const auto logs = view.logs();
    ASSERT_GE(logs.size(), 3u);
    EXPECT_EQ(logs[0], "正在升级【啤酒】库存， 1 小时 后结束");
    EXPECT_EQ(logs[1], "正在升级【啤酒】库存， 1 小时 后结束");
    EXPECT_EQ(logs[2], kNothingToUpgrade);
    EXPECT_EQ(queuedOf(ActionId::UpgradeStock).size(), 1u);
}

// A wine is mixed while its stock is below 60 % of capacity: 599 of 1000 is, 600 is not. With
// capacity 99 the threshold is 59.4, so 59 qualifies. The slot cases fit glassLevel + 1 slots,
// capped at ten. Slots already used, wines already mixing and wines whose stock is upgrading are
// not filled.
TEST_F(WineStoreTest, LowWinesFillTheFreeSlotsOfTheGlass) {
    const WineStoreEntry low = wine(3, 1, 0);
    // Replaces the derived capacity so the 60 % boundary can be set with round numbers.
    auto withStock = [&](std::uint8_t id, std::uint32_t capacity, std::uint32_t stock) {
        WineStoreEntry entry = wine(id, 1, stock);
        entry.capacity = capacity;
        return entry;
    };
    WineStoreEntry upgrading = wine(4, 2, 0);
    upgrading.upgradeSeconds = 30;
    struct Case {
        const char* name;
        std::uint32_t glassLevel;
        std::uint32_t slotsUsed;
        std::vector<std::uint32_t> mixing;
        std::vector<WineStoreEntry> store;
        std::vector<std::uint8_t> mixed;  // empty: nothing to mix
    };
    const Case cases[] = {
        {"below 60 % of its capacity", 1, 0, {}, {withStock(3, 1000, 599)}, {3}},
        {"at 60 % of its capacity", 1, 0, {}, {withStock(3, 1000, 600)}, {}},
        {"below a fractional threshold", 1, 0, {}, {withStock(3, 99, 59)}, {3}},
        {"glass level 0", 0, 0, {}, {low, wine(5, 1, 0), wine(6, 1, 0)}, {3}},
        {"glass level 2 with two mixing", 2, 2, {7, 8}, {low, wine(5, 1, 0)}, {3}},
        {"a glass above ten slots",
         14,
         0,
         {},
         {wine(1, 1, 0), wine(2, 1, 0), wine(3, 1, 0), wine(4, 1, 0), wine(5, 1, 0), wine(6, 1, 0),
          wine(7, 1, 0), wine(8, 1, 0), wine(9, 1, 0), wine(10, 1, 0), wine(11, 1, 0),
          wine(12, 1, 0)},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"every slot busy", 1, 2, {7, 8}, {low}, {}},
        {"one whose stock is being upgraded", 1, 0, {}, {upgrading, low}, {3}},
        {"one already mixing", 1, 0, {3}, {low, wine(5, 1, 0)}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worker->Restart();
        view.clearLogs();
        state->player.glassLevel = c.glassLevel;
        state->player.mixingSlotsUsed = c.slotsUsed;
        state->mixingWineIds = c.mixing;
        state->wineStore = c.store;
        const std::size_t requests = world.requestCount();
        actions::MixWine(worker->Context());

        if (c.mixed.empty()) {
            EXPECT_EQ(world.requestCount(), requests);
            EXPECT_EQ(view.logs(), std::vector<std::string>{kNothingToMix});
            EXPECT_EQ(dueInMs(queuedTask(ActionId::MixWine)), 1'800'000 + kJitterMs);
        } else {
            EXPECT_EQ(lastMixRequest(), c.mixed);
        }
    }
}

TEST_F(WineStoreTest, APurpleSlotMixesItsOwnTarget) {
    struct Case {
        const char* name;
        std::uint32_t glassLevel;
        std::uint32_t slotsUsed;
        std::vector<std::uint8_t> mixed;
    };
    // Slot 2 is purple; the new wines fill the slots from the first free
    // one on, so with one slot busy the first new wine lands in it.
    const Case cases[] = {
        {"no slot busy", 1, 0, {3, 7}},
        {"one slot busy", 2, 1, {7, 5}},
    };
    // The second slot entry names wine 7. The action mixes it as that slot's target alongside the
    // store's low wines, and logs it as slot 2's target.
    world.editAccount(kQq, [](sim::GameAccount& a) { a.mixingSlots = {{0, 0}, {7, 4}}; });
    // Rereads the account so the worker's state holds the edited slots before the cases run.
    readAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.clearLogs();
        state->player.glassLevel = c.glassLevel;
        state->player.mixingSlotsUsed = c.slotsUsed;
        state->mixingWineIds.clear();
        state->wineStore = {wine(3, 1, 0), wine(5, 1, 0)};
        actions::MixWine(worker->Context());

        EXPECT_EQ(lastMixRequest(), c.mixed);
        ASSERT_FALSE(view.logs().empty());
        EXPECT_EQ(view.logs()[0], "第 2 个格子是紫色酒槽，目标是【龙舌兰】");
    }
}

// The mix replaces the bar state with the one the reply returns. The used-slot count becomes 0,
// wines 1 and 2 become mixing, and ten mixing records are kept. The action counter rises by one.
TEST_F(WineStoreTest, AMixTakesTheNewBarStateAndComesBackWhenItEnds) {
    actions::MixWine(worker->Context());

    EXPECT_EQ(view.logs(), std::vector<std::string>{"正在调制 【啤酒】【红酒】， 30 分 后结束"});
    EXPECT_EQ(worker->state().counters.winesMixed, 1u);
    EXPECT_EQ(worker->state().player.mixingSlotsUsed, 0u);
    EXPECT_EQ(state->mixingWineIds, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(state->mixingRecords.size(), 10u);
    EXPECT_EQ(dueInMs(queuedTask(ActionId::MixWine)), 1'800'000 + kJitterMs);

    // When the mix has ended the wines are full, and the next look finds
    // nothing to mix.
    clock.advance(1'800'000 + kJitterMs + 1);
    readAccount();
    EXPECT_EQ(state->wineStore[0].stock, state->wineStore[0].capacity);
    EXPECT_TRUE(state->mixingWineIds.empty());
    view.clearLogs();
    actions::MixWine(worker->Context());
    EXPECT_EQ(view.logs(), std::vector<std::string>{kNothingToMix});
}

// Wine 12 is requested, but the game refuses it or answers another command. The action then logs
// nothing, counts nothing and queues no further mix.
TEST_F(WineStoreTest, ARefusedMixIsSilentAndEndsTheChain) {
    for (const bool otherCommand : {false, true}) {
        SCOPED_TRACE(otherCommand ? "a reply to another command" : "refused");
        worker->Restart();
        view.clearLogs();
        state->wineStore = {wine(12, 1, 0)};  // the game has no such wine yet
        if (otherCommand) world.setFault(sim::GameWorld::Fault::OtherCommand);
        actions::MixWine(worker->Context());
        world.setFault(sim::GameWorld::Fault::None);

        EXPECT_EQ(lastMixRequest(), std::vector<std::uint8_t>{12});
        EXPECT_TRUE(view.logs().empty());
        EXPECT_FALSE(worker->HasTask(ActionId::MixWine));
        EXPECT_EQ(worker->state().counters.winesMixed, 0u);
    }
}

TEST_F(WineStoreTest, AskingForTheStoreChangesNothing) {
    const std::vector<WineStoreEntry> before = state->wineStore;
    worker->Restart();
    // This only asks for the store: the request is case14 with subOp 24, and the queue keeps just
    // the restart's two tasks.
    actions::UpdateWineStore(worker->Context());

    const auto request = world.lastRequest();
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->body->case14);
    EXPECT_EQ(request->body->case14->subOp, 24);
    EXPECT_TRUE(view.logs().empty());
    EXPECT_EQ(queued().size(), 2u);  // the two of the restart
    EXPECT_EQ(state->wineStore.size(), before.size());
}

}  // namespace
