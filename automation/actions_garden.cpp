// The garden: planting, harvesting, the ornamental area and watering
// friends' plots. Harvest, planting and the
// ornamental area follow one another in a cycle.
#include <Poco/Format.h>

#include <algorithm>

#include "automation/actions.h"
#include "automation/reply_case.h"
#include "automation/res_manager.h"
#include "platform/clock.h"
#include "records/sent/cmd12.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd48.h"
#include "records/sent/cmd5.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace actions {

namespace {

// Items in c.state.items with this category are the seeds that Plant may use.
constexpr std::uint32_t kSeedCategory = 8;
constexpr std::uint32_t kSeedsPerPurchase = 10;
// The cycle runs Harvest, then Plant 5 s later, then PlantOrnamental 5 s after that.
// PlantOrnamental queues Harvest for the next ripening.
constexpr std::uint32_t kNextStepSeconds = 5;
// The last field of a plot or slot request, which the garden always sends as 0.
constexpr std::uint32_t kGardenValue = 0;
// How far ahead the next harvest is looked for, and the horizon of the
// watering test.
constexpr std::int64_t kFarAheadSeconds = 7'200'000;

std::string SeedName(const ActionContext& c, std::uint32_t seedId) {
    return c.resources.SeedLabel(seedId);
}

// Buys ten of the seed; true when the purchase went through.
bool BuySeeds(const ActionContext& c, ItemEntry& seed) {
    const auto reply = c.session.BuyItem(seed.itemId, kSeedsPerPurchase);
    // The local count is raised only when the reply carries the purchase record. Otherwise the
    // caller skips this seed.
    if (!ReplyCase<&GameMessageBody::case5, &Cmd5Union::case7>(reply.get())) return false;
    c.Log(Poco::format("买了10个【%s】", SeedName(c, seed.itemId)));
    seed.count += kSeedsPerPurchase;
    return true;
}

}  // namespace

void Plant(const ActionContext& c) {
    const bool buySeeds = c.Option(&UserConfig::autoBuySeed) != 0;
    const std::int64_t restockBelow = c.Option(&UserConfig::valBuySeed);
    // plantedPlots points into the reply message. Moving the reply into lastPlanting keeps that
    // message alive until the state takes both.
    std::shared_ptr<const GameMessage> lastPlanting;
    const Cmd48Op4* plantedPlots = nullptr;

    for (std::size_t plot = 0; plot < c.state.gardenPlots.size(); ++plot) {
        // Only empty plots, with an item id of 0, are planted.
        if (c.state.gardenPlots[plot].itemId != 0) continue;
        for (ItemEntry& seed : c.state.items) {
            if (seed.categoryId != kSeedCategory) continue;
            // A seed at zero must first be bought. With autoBuySeed off, or a failed purchase, the
            // next seed is tried instead.
            const bool boughtForThisPlot = seed.count == 0;
            if (boughtForThisPlot && (!buySeeds || !BuySeeds(c, seed))) continue;
            std::shared_ptr<const GameMessage> reply =
                c.session.OperateGardenSlot(Get(CMacros::kPlantOperation), seed.itemId,
                                            static_cast<std::uint32_t>(plot), kGardenValue);
            const Cmd48Op4* plots =
                ReplyCase<&GameMessageBody::case48, &Cmd48Union::case4>(reply.get());
            // A refused planting tries the next seed for the same plot.
            if (!plots) continue;
            c.Log(Poco::format("种植了一个【%s】", SeedName(c, seed.itemId)));
            lastPlanting = std::move(reply);
            plantedPlots = plots;
            seed.count -= 1;
            // The stock is topped up after planting, except when it was bought for this very plot.
            // For example, with valBuySeed 3 and a count of 3, planting leaves 2, which is below
            // 3, so ten more are bought and the count becomes 12.
            if (!boughtForThisPlot && buySeeds && seed.count < restockBelow) BuySeeds(c, seed);
            // One seed per plot: the first seed that plants ends the search.
            break;
        }
    }
    // Only the plot list of the last successful planting is stored. The list is stored with the
    // message it lives in.
    if (plantedPlots) c.state.SetGardenPlots(std::move(lastPlanting), *plantedPlots);
    // PlantOrnamental is queued even when nothing was planted, so the cycle never stops here.
    c.tasks.AddTask({ActionId::PlantOrnamental, 0, c.tasks.DueTick(kNextStepSeconds, true), 0});
}

void Harvest(const ActionContext& c) {
    const std::int64_t now = c.clock.wallSeconds();
    std::shared_ptr<const GameMessage> lastHarvest;
    const Cmd48Op5* harvested = nullptr;
    for (std::size_t plot = 0; plot < c.state.gardenPlots.size(); ++plot) {
        const Cmd48Op4Item& crop = c.state.gardenPlots[plot];
        // A plot is harvested only once harvestAt is before now. A crop whose harvestAt equals now
        // waits for a later cycle.
        if (crop.itemId == 0 || crop.harvestAt >= now) continue;
        std::shared_ptr<const GameMessage> reply =
            c.session.OperateGardenSlot(Get(CMacros::kHarvestOperation), crop.itemId,
                                        static_cast<std::uint32_t>(plot), kGardenValue);
        const Cmd48Op5* result =
            ReplyCase<&GameMessageBody::case48, &Cmd48Union::case5>(reply.get());
        if (!result) continue;
        // The log numbers plots from 1.
        c.Log(Poco::format("收获了【%s】（%d）", SeedName(c, crop.itemId),
                           static_cast<int>(plot + 1)));
        lastHarvest = std::move(reply);
        harvested = result;
    }
    if (harvested) {
        // Both parts of the reply are optional, and each is stored only when the last successful
        // harvest carried it.
        if (harvested->seeds) c.state.SetGardenSeeds(*harvested->seeds);
        if (harvested->plots) c.state.SetGardenPlots(lastHarvest, *harvested->plots);
    }
    c.tasks.AddTask({ActionId::Plant, 0, c.tasks.DueTick(kNextStepSeconds, true), 0});
}

void PlantOrnamental(const ActionContext& c) {
    const std::int64_t now = c.clock.wallSeconds();
    std::shared_ptr<const GameMessage> lastRefill;
    const Cmd48Op7* refilledSlots = nullptr;

    for (std::size_t slot = 0; slot < c.state.ornamentalPlots.size(); ++slot) {
        const auto k = static_cast<std::uint32_t>(slot);
        const Cmd48Op7Item& planted = c.state.ornamentalPlots[slot];
        if (planted.itemId != 0) {
            if (planted.clearAt >= now) continue;  // not ripe yet
            const auto cleared = c.session.PlantOrnamental(Get(CMacros::kClearOperation),
                                                           planted.itemId, k, kGardenValue);
            // When clearing fails, the slot is not replanted in this pass.
            if (!ReplyCase<&GameMessageBody::case48, &Cmd48Union::case7>(cleared.get())) continue;
            c.Log(Poco::format("铲除了【%s】（%d）", SeedName(c, planted.itemId),
                               static_cast<int>(k + 1)));
        }
        // The slot gets the first garden seed with a nonzero count, and a refused planting tries
        // the next seed.
        for (GardenSeed& crop : c.state.gardenSeeds) {
            if (crop.count == 0) continue;
            std::shared_ptr<const GameMessage> reply = c.session.PlantOrnamental(
                Get(CMacros::kPlantOperation), crop.itemId, k, kGardenValue);
            const Cmd48Op7* slots =
                ReplyCase<&GameMessageBody::case48, &Cmd48Union::case7>(reply.get());
            if (!slots) continue;
            // This text counts the slots from 0.
            c.Log(Poco::format("种植了一个【%s】到观赏区（%d）", SeedName(c, crop.itemId),
                               static_cast<int>(k)));
            lastRefill = std::move(reply);
            refilledSlots = slots;
            // Only the local seed count is lowered; the stored seed list is not reread from the
            // server.
            crop.count -= 1;
            break;
        }
    }
    // As in Plant, the slot list is stored together with the message that owns it.
    if (refilledSlots) c.state.ornamentalPlots.assign(std::move(lastRefill), refilledSlots->slots);

    // The next harvest: at once when a plot is ripe, else when the first
    // one ripens; far ahead when nothing grows.
    std::int64_t nextHarvest = now + kFarAheadSeconds;
    // Ripe crops are clamped to now, so the wait becomes 0. For example, with now at 1,000 and
    // harvest times of 900 and 1,500, the result is min(1,000, 1,500) = 1,000, so Harvest is due
    // at once. With no crops, the wait is 7,200,000 s.
    for (const Cmd48Op4Item* plot : c.state.gardenPlots)
        if (plot->itemId != 0)
            nextHarvest = std::min(nextHarvest, std::max<std::int64_t>(plot->harvestAt, now));
    c.tasks.AddTask({ActionId::Harvest, 0,
                     c.tasks.DueTick(static_cast<std::uint32_t>(nextHarvest - now), true), 0});
}

void WaterPlants(const ActionContext& c) {
    for (const Cmd2Op2Part34Item* helped : c.state.friendPlots) {
        // Help stamina is checked before each friend, so every qualifying plot of the current
        // friend is still tried.
        if (c.state.player.helpStamina == 0) {
            c.Log("没有帮助体力了！");
            return;
        }
        const std::uint32_t qq = helped->qqNumber;
        const auto visit = c.session.VisitFriend(qq);
        const Cmd12Op5* garden =
            ReplyCase<&GameMessageBody::case12, &Cmd12Union::case5>(visit.get());
        // Friends whose visit reply has no garden or no plot list are passed over.
        if (!garden || !garden->garden || !garden->garden->plots) continue;
        const std::int64_t horizon = c.clock.wallSeconds() + kFarAheadSeconds;
        const auto& plots = garden->garden->plots->plots;
        for (std::size_t j = 0; j < plots.size(); ++j) {
            // Missing plot entries are skipped. A plot is watered when its waterValue lies below
            // now plus 7,200,000 s.
            if (!plots[j] || plots[j]->waterValue >= horizon) continue;
            const auto watered = c.session.WaterFriendSlot(Get(CMacros::kWaterKind), qq,
                                                           static_cast<std::uint32_t>(j));
            if (!ReplyCase<&GameMessageBody::case48, &Cmd48Union::case11>(watered.get())) continue;
            c.Log(Poco::format("帮【%u】给第【%d】个格子浇水了", qq, static_cast<int>(j + 1)));
            // The guard keeps the local count from going below zero when waterings continue at
            // zero.
            if (c.state.player.helpStamina > 0) c.state.player.helpStamina -= 1;
        }
    }
}

}  // namespace actions
