/*
 * Checks the garden actions against a simulated world: planting seeds, harvesting, clearing and
 * refilling ornamental slots, scheduling the next harvest and watering friends' plots. `startWith`
 * gives a new account the given plots, bag items, ornamental slots and stored crops, then builds a
 * worker and loads its picture of the world. `cropsInStore` and `seedsInBag` read the worker's
 * state, not the world's. In the shown expectations, a harvest queues planting 5 s later, planting
 * queues the ornamental step 5 s later, and that step queues the next harvest for when the first
 * plot ripens.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/automation/world_picture.h"

namespace {

using Strings = std::vector<std::string>;
using Plot = sim::GameAccount::Plot;
using Crops = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // item id, count

class GardenTest : public WorldPictureTest {
  protected:
    static constexpr std::uint32_t kRose = 2001;
    static constexpr std::uint32_t kTulip = 3001;

    // A world with this garden and these seeds in the bag and crops in
    // store, and a worker that has read it.
    void startWith(std::vector<Plot> plots, std::map<std::uint32_t, std::uint32_t> bag,
                   std::vector<Plot> ornamentals = {},
                   std::map<std::uint32_t, std::uint32_t> store = {}) {
        world.addAccount(kQq, kSkey);
        world.editAccount(kQq, [&](sim::GameAccount& account) {
            account.plots = std::move(plots);
            account.items = std::move(bag);
            account.ornamentals = std::move(ornamentals);
            account.seeds = std::move(store);
        });
        makeWorker();
        loadPicture();
    }
    Crops cropsInStore() {
        Crops crops;
        // The pairs keep the order of the worker's garden-seed list.
        for (const GardenSeed& crop : state().gardenSeeds)
            crops.emplace_back(crop.itemId, crop.count);
        return crops;
    }
    std::uint32_t seedsInBag(std::uint32_t id) {
        for (const ItemEntry& item : state().items)
            if (item.itemId == id) return item.count;
        // An item not in the bag counts as 0.
        return 0;
    }
};

TEST_F(GardenTest, SeedsAreBoughtWhenNoneAreLeftOrFewerThanTheRestockMark) {
    struct Case {
        const char* name;
        std::int32_t autoBuy;
        std::uint32_t held;
        bool purchaseRefused;
        Strings logged;
        std::uint32_t left;
        bool planted;
    };
    const Case cases[] = {
        {"last seed planted, then restocked",
         1,
         1,
         false,
         {"种植了一个【玫瑰】", "买了10个【玫瑰】"},
         10,
         true},
        {"enough left", 1, 3, false, {"种植了一个【玫瑰】"}, 2, true},
        {"none left: bought, then planted",
         1,
         0,
         false,
         {"买了10个【玫瑰】", "种植了一个【玫瑰】"},
         9,
         true},
        {"none left, buying off", 0, 0, false, {}, 0, false},
        {"last seed, buying off", 0, 1, false, {"种植了一个【玫瑰】"}, 0, true},
        {"none left, purchase refused", 1, 0, true, {}, 0, false},
    };
    for (const Case& c : cases) {
        options().autoBuySeed = c.autoBuy;
        // The restock mark is 2. Holding 1 and planting it leaves 0, which is below 2, so 10 are
        // bought. Holding 3 leaves 2, which is not below the mark, so none are bought. Holding 0
        // buys 10 first and then plants one, leaving 9.
        options().valBuySeed = 2;
        startWith({{0, 0}}, {{kRose, c.held}});
        if (c.purchaseRefused)
            world.editAccount(kQq, [](sim::GameAccount& a) { a.refusedRequests = {{5, 3}}; });

        EXPECT_EQ(logsOf([&] { actions::Plant(worker->Context()); }), c.logged) << c.name;
        EXPECT_EQ(seedsInBag(kRose), c.left) << c.name;
        EXPECT_EQ(state().gardenPlots[0].itemId, c.planted ? kRose : 0u) << c.name;
        EXPECT_EQ(world.account(kQq).plots[0].itemId, c.planted ? kRose : 0u) << c.name;
        // The ornamental step is queued exactly 5 s later in every case, even when nothing was
        // planted.
        EXPECT_EQ(queuedTask(ActionId::PlantOrnamental).dueTick, clock.monotonicMs() + 5000)
            << c.name;
    }
}

TEST_F(GardenTest, PlantingTriesTheNextSeedWhenOneFails) {
    // Plot 1 is still growing while plots 0 and 2 are empty, and the world's bag holds only one
    // tulip seed.
    startWith({{0, 0}, {kRose, now() + 60}, {0, 0}}, {{kTulip, 1}});
    // The bag claims a rose seed the game does not see; 4001 is no seed.
    state().items.insert(state().items.begin(), {ItemEntry{4001, 3, "材料", "材料", 2},
                                                 ItemEntry{kRose, 1, "玫瑰种子", "种子", 8}});
    options().autoBuySeed = 0;

    EXPECT_EQ(logsOf([&] { actions::Plant(worker->Context()); }), Strings{"种植了一个【郁金香】"});
    EXPECT_EQ(seedsInBag(kTulip), 0u);
    EXPECT_EQ(seedsInBag(kRose), 1u);
    // The plot list is the last planting reply's.
    EXPECT_EQ(state().gardenPlots[0].itemId, kTulip);
    EXPECT_EQ(state().gardenPlots[2].itemId, 0u);
}

TEST_F(GardenTest, RipePlotsAreHarvestedAndTheListsTakenFromTheLastHarvest) {
    // Plot 1 ripens exactly now and is not harvested. The store starts with 5 roses and ends with
    // 7.
    startWith({{kRose, now() - 1}, {kRose, now()}, {kTulip, now() - 30}, {0, 0}}, {}, {},
              {{kRose, 5}});

    EXPECT_EQ(logsOf([&] { actions::Harvest(worker->Context()); }),
              (Strings{"收获了【玫瑰】（1）", "收获了【郁金香】（3）"}));
    ASSERT_EQ(state().gardenPlots.size(), 4u);
    EXPECT_EQ(state().gardenPlots[0].itemId, 0u);
    EXPECT_EQ(state().gardenPlots[1].itemId, kRose);  // ripe only from now on
    EXPECT_EQ(state().gardenPlots[2].itemId, 0u);
    EXPECT_EQ(cropsInStore(), (Crops{{kRose, 7}, {kTulip, 2}}));
    EXPECT_EQ(queuedTask(ActionId::Plant).dueTick, clock.monotonicMs() + 5000);
}

TEST_F(GardenTest, AFailedHarvestLeavesTheListsAndStillQueuesPlanting) {
    startWith({{kRose, now() - 1}}, {});
    // The refused harvest logs nothing and leaves the plots alone, and planting is still queued.
    world.editAccount(kQq, [](sim::GameAccount& a) { a.refusedRequests = {{48, 3}}; });

    EXPECT_EQ(logsOf([&] { actions::Harvest(worker->Context()); }), Strings{});
    EXPECT_EQ(state().gardenPlots[0].itemId, kRose);
    EXPECT_EQ(queuedTask(ActionId::Plant).dueTick, clock.monotonicMs() + 5000);
}

TEST_F(GardenTest, RipeOrnamentsAreClearedAndEmptySlotsRefilledFromTheStore) {
    // Slot 0 is ripe and gets cleared, slot 1 is empty, and slot 2 is still growing. The single
    // stored rose refills slot 0, and slot 1 stays empty.
    startWith({}, {}, {{kTulip, now() - 60}, {0, 0}, {kRose, now() + 100}}, {{kRose, 1}});

    EXPECT_EQ(logsOf([&] { actions::PlantOrnamental(worker->Context()); }),
              (Strings{"铲除了【郁金香】（1）", "种植了一个【玫瑰】到观赏区（0）"}));
    EXPECT_EQ(cropsInStore(), (Crops{{kRose, 0}}));
    ASSERT_EQ(state().ornamentalPlots.size(), 3u);
    EXPECT_EQ(state().ornamentalPlots[0].itemId, kRose);
    EXPECT_EQ(state().ornamentalPlots[1].itemId, 0u);
}

TEST_F(GardenTest, AClearedSlotWithNothingInStoreStaysEmpty) {
    startWith({}, {}, {{kTulip, now() - 60}}, {});

    EXPECT_EQ(logsOf([&] { actions::PlantOrnamental(worker->Context()); }),
              Strings{"铲除了【郁金香】（1）"});
    EXPECT_EQ(world.account(kQq).ornamentals[0].itemId, 0u);
    // Only a refill's reply replaces the slots.
    EXPECT_EQ(state().ornamentalPlots[0].itemId, kTulip);
}

TEST_F(GardenTest, TheNextHarvestIsDueWhenTheFirstPlotRipens) {
    struct Case {
        const char* name;
        std::vector<Plot> plots;
        std::uint64_t dueInMs;
    };
    const std::uint32_t t = now();
    // With nothing growing the wait is 7,200,000 s. A plot ripening exactly now gives 0 here.
    // Otherwise the earliest plot, at t + 50, gives 50,000 ms.
    const Case cases[] = {
        {"nothing grows: 7,200,000 s exactly", {{0, 0}, {0, 0}}, 7'200'000'000ull},
        {"a plot is ripe", {{kRose, t + 100}, {kRose, t}}, 0},
        {"the earliest ripening", {{kRose, t + 100}, {0, 0}, {kTulip, t + 50}}, 50'000},
    };
    for (const Case& c : cases) {
        startWith(c.plots, {});
        actions::PlantOrnamental(worker->Context());
        EXPECT_EQ(queuedTask(ActionId::Harvest).dueTick, clock.monotonicMs() + c.dueInMs) << c.name;
    }
}

TEST_F(GardenTest, WateringStopsWhenTheHelpStaminaIsUsedUp) {
    const std::uint32_t t = now();
    startWith({}, {});
    world.editAccount(kQq, [t](sim::GameAccount& a) {
        // Of 10002's three values, the expected log waters only the first two plots.
        a.friends[0].plotWaterValues = {t, t + 7'199'999, t + 7'200'000};
        a.friends[1].plotWaterValues = {t};
    });
    loadPicture();
    ASSERT_EQ(state().friendPlots.size(), 2u);

    // Nothing sets the help stamina; with none, nothing is watered.
    const std::size_t requests = world.requestCount();
    EXPECT_EQ(logsOf([&] { actions::WaterPlants(worker->Context()); }),
              Strings{"没有帮助体力了！"});
    EXPECT_EQ(world.requestCount(), requests);

    // One point still waters every plot of the friend being helped.
    state().player.helpStamina = 1;
    EXPECT_EQ(logsOf([&] { actions::WaterPlants(worker->Context()); }),
              (Strings{"帮【10002】给第【1】个格子浇水了", "帮【10002】给第【2】个格子浇水了",
                       "没有帮助体力了！"}));
    // Three requests go out in all for this second call, and the one help point is spent.
    EXPECT_EQ(world.requestCount() - requests, 3u);
    EXPECT_EQ(worker->state().player.helpStamina, 0u);
}

TEST_F(GardenTest, AFriendWhoseGardenCannotBeVisitedIsPassedOver) {
    startWith({}, {});
    // 10002 left the game after the list was read.
    world.editAccount(kQq, [](sim::GameAccount& a) { a.friends.erase(a.friends.begin()); });
    state().player.helpStamina = 5;

    EXPECT_EQ(logsOf([&] { actions::WaterPlants(worker->Context()); }),
              Strings{"帮【10003】给第【1】个格子浇水了"});
    EXPECT_EQ(worker->state().player.helpStamina, 4u);
}

TEST_F(GardenTest, HarvestPlantingAndOrnamentsFollowOneAnotherThroughTheLoop) {
    startWorker();
    loadPicture();
    const std::uint32_t growingUntil = world.account(kQq).plots[2].readyAt;
    // Harvest is due 1 ms from now, and the running loop carries the chain until the ornament log,
    // for at most 200 of whatever runUntil counts.
    worker->AddTask({ActionId::Harvest, 0, clock.monotonicMs() + 1, 0});

    ASSERT_TRUE(runUntil([&] { return view.logged("种植了一个【玫瑰】到观赏区（1）"); }, 200));
    for (const char* text : {"收获了【玫瑰】（2）", "种植了一个【玫瑰】", "铲除了【郁金香】（1）",
                             "种植了一个【玫瑰】到观赏区（0）"})
        EXPECT_TRUE(view.logged(text)) << text;
    // Every plot grows now; the first ripens with the plot that grew all
    // along. The pass has slept since the task was queued.
    const std::int64_t due = static_cast<std::int64_t>(queuedTask(ActionId::Harvest).dueTick);
    // The next harvest should fall when plot 2 finishes growing, within 1 s, because the clock has
    // moved on while the loop ran.
    const std::int64_t expected =
        static_cast<std::int64_t>(clock.monotonicMs()) + 1000ll * (growingUntil - now());
    EXPECT_NEAR(due, expected, 1000);
}

}  // namespace
