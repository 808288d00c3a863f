// The garden: planting, harvesting, the ornamental area and watering
// friends' plots. Harvest, planting and the
// ornamental area follow one another in a cycle.
#include <Poco/Format.h>

#include <algorithm>

#include "automation/account_worker.h"
#include "automation/reply_case.h"
#include "automation/res_manager.h"
#include "platform/clock.h"
#include "records/sent/cmd12.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd48.h"
#include "records/sent/cmd5.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace {

constexpr std::uint32_t kSeedCategory = 8;
constexpr std::uint32_t kSeedsPerPurchase = 10;
constexpr std::uint32_t kPlant = 3;
constexpr std::uint32_t kHarvest = 4;
constexpr std::uint32_t kClear = 5;
constexpr std::uint32_t kNextStepSeconds = 5;
// How far ahead the next harvest is looked for, and the horizon of the
// watering test.
constexpr std::int64_t kFarAheadSeconds = 7'200'000;

}  // namespace

void AccountWorker::SetGardenLists(std::shared_ptr<const GameMessage> reply,
                                   const Cmd48Op2& garden) {
    if (garden.plots)
        SetGardenPlots(reply, *garden.plots);
    else
        gardenPlots_.clear();
    if (garden.seeds) {
        SetGardenSeeds(reply, *garden.seeds);
    } else {
        gardenSeeds_.clear();
        gardenSeedCounts_.clear();
    }
    if (garden.ornamentals)
        ornamentalPlots_.assign(std::move(reply), garden.ornamentals->slots);
    else
        ornamentalPlots_.clear();
}

void AccountWorker::SetGardenPlots(std::shared_ptr<const GameMessage> reply,
                                   const Cmd48Op4& plots) {
    gardenPlots_.assign(std::move(reply), plots.plots);
}

void AccountWorker::SetGardenSeeds(std::shared_ptr<const GameMessage> reply,
                                   const Cmd48Op2Part1& seeds) {
    gardenSeeds_.assign(std::move(reply), seeds.seeds);
    gardenSeedCounts_.clear();
    for (const Cmd48Op2Part1Item* crop : gardenSeeds_) gardenSeedCounts_.push_back(crop->count);
}

void AccountWorker::SetFriendPlots(std::shared_ptr<const GameMessage> reply,
                                   const Cmd2Op2Part34& friends) {
    friendPlots_.assign(std::move(reply), friends.friends);
}

std::string AccountWorker::SeedName(std::uint32_t seedId) const {
    return resources_.SeedLabel(seedId);
}

bool AccountWorker::BuySeeds(ItemEntry& seed) {
    const auto reply = session_->BuyItem(seed.itemId, kSeedsPerPurchase);
    if (!ReplyCase<&GameMessageBody::case5, &Cmd5Union::case7>(reply.get())) return false;
    Log(Poco::format("买了10个【%s】", SeedName(seed.itemId)));
    seed.count += kSeedsPerPurchase;
    return true;
}

void AccountWorker::Plant() {
    const bool buySeeds = Option(&UserConfig::autoBuySeed) != 0;
    const std::int64_t restockBelow = Option(&UserConfig::valBuySeed);
    std::shared_ptr<const GameMessage> lastPlanting;
    const Cmd48Op4* plantedPlots = nullptr;

    for (std::size_t plot = 0; plot < gardenPlots_.size(); ++plot) {
        if (gardenPlots_[plot].itemId != 0) continue;
        for (ItemEntry& seed : items_) {
            if (seed.categoryId != kSeedCategory) continue;
            const bool boughtForThisPlot = seed.count == 0;
            if (boughtForThisPlot && (!buySeeds || !BuySeeds(seed))) continue;
            std::shared_ptr<const GameMessage> reply = session_->OperateGardenSlot(
                kPlant, seed.itemId, static_cast<std::uint32_t>(plot), 0);
            const Cmd48Op4* plots =
                ReplyCase<&GameMessageBody::case48, &Cmd48Union::case4>(reply.get());
            if (!plots) continue;
            Log(Poco::format("种植了一个【%s】", SeedName(seed.itemId)));
            lastPlanting = std::move(reply);
            plantedPlots = plots;
            seed.count -= 1;
            if (!boughtForThisPlot && buySeeds && seed.count < restockBelow) BuySeeds(seed);
            break;
        }
    }
    if (plantedPlots) SetGardenPlots(std::move(lastPlanting), *plantedPlots);
    AddTask({ActionId::PlantOrnamental, 0, DueTick(kNextStepSeconds, true), 0});
}

void AccountWorker::Harvest() {
    const std::int64_t now = env_.clock.wallSeconds();
    std::shared_ptr<const GameMessage> lastHarvest;
    const Cmd48Op5* harvested = nullptr;
    for (std::size_t plot = 0; plot < gardenPlots_.size(); ++plot) {
        const Cmd48Op4Item& crop = gardenPlots_[plot];
        if (crop.itemId == 0 || crop.harvestAt >= now) continue;
        std::shared_ptr<const GameMessage> reply =
            session_->OperateGardenSlot(kHarvest, crop.itemId, static_cast<std::uint32_t>(plot), 0);
        const Cmd48Op5* result =
            ReplyCase<&GameMessageBody::case48, &Cmd48Union::case5>(reply.get());
        if (!result) continue;
        Log(Poco::format("收获了【%s】（%d）", SeedName(crop.itemId), static_cast<int>(plot + 1)));
        lastHarvest = std::move(reply);
        harvested = result;
    }
    if (harvested) {
        if (harvested->seeds) SetGardenSeeds(lastHarvest, *harvested->seeds);
        if (harvested->plots) SetGardenPlots(lastHarvest, *harvested->plots);
    }
    AddTask({ActionId::Plant, 0, DueTick(kNextStepSeconds, true), 0});
}

void AccountWorker::PlantOrnamental() {
    const std::int64_t now = env_.clock.wallSeconds();
    std::shared_ptr<const GameMessage> lastRefill;
    const Cmd48Op7* refilledSlots = nullptr;

    for (std::size_t slot = 0; slot < ornamentalPlots_.size(); ++slot) {
        const auto k = static_cast<std::uint32_t>(slot);
        const Cmd48Op7Item& planted = ornamentalPlots_[slot];
        if (planted.itemId != 0) {
            if (planted.clearAt >= now) continue;  // not ripe yet
            const auto cleared = session_->PlantOrnamental(kClear, planted.itemId, k, 0);
            if (!ReplyCase<&GameMessageBody::case48, &Cmd48Union::case7>(cleared.get())) continue;
            Log(Poco::format("铲除了【%s】（%d）", SeedName(planted.itemId),
                             static_cast<int>(k + 1)));
        }
        for (std::size_t crop = 0; crop < gardenSeeds_.size(); ++crop) {
            if (gardenSeedCounts_[crop] == 0) continue;
            const std::uint32_t cropId = gardenSeeds_[crop].itemId;
            std::shared_ptr<const GameMessage> reply =
                session_->PlantOrnamental(kPlant, cropId, k, 0);
            const Cmd48Op7* slots =
                ReplyCase<&GameMessageBody::case48, &Cmd48Union::case7>(reply.get());
            if (!slots) continue;
            // This text counts the slots from 0.
            Log(Poco::format("种植了一个【%s】到观赏区（%d）", SeedName(cropId),
                             static_cast<int>(k)));
            lastRefill = std::move(reply);
            refilledSlots = slots;
            gardenSeedCounts_[crop] -= 1;
            break;
        }
    }
    if (refilledSlots) ornamentalPlots_.assign(std::move(lastRefill), refilledSlots->slots);

    // The next harvest: at once when a plot is ripe, else when the first
    // one ripens; far ahead when nothing grows.
    std::int64_t nextHarvest = now + kFarAheadSeconds;
    for (const Cmd48Op4Item* plot : gardenPlots_)
        if (plot->itemId != 0)
            nextHarvest = std::min(nextHarvest, std::max<std::int64_t>(plot->harvestAt, now));
    AddTask(
        {ActionId::Harvest, 0, DueTick(static_cast<std::uint32_t>(nextHarvest - now), true), 0});
}

void AccountWorker::WaterPlants() {
    for (const Cmd2Op2Part34Item* helped : friendPlots_) {
        if (player_.helpStamina == 0) {
            Log("没有帮助体力了！");
            return;
        }
        const std::uint32_t qq = helped->qqNumber;
        const auto visit = session_->VisitFriend(qq);
        const Cmd12Op5* garden =
            ReplyCase<&GameMessageBody::case12, &Cmd12Union::case5>(visit.get());
        if (!garden || !garden->garden || !garden->garden->plots) continue;
        const std::int64_t horizon = env_.clock.wallSeconds() + kFarAheadSeconds;
        const auto& plots = garden->garden->plots->plots;
        for (std::size_t j = 0; j < plots.size(); ++j) {
            if (!plots[j] || plots[j]->waterValue >= horizon) continue;
            const auto watered = session_->WaterFriendSlot(1, qq, static_cast<std::uint32_t>(j));
            if (!ReplyCase<&GameMessageBody::case48, &Cmd48Union::case11>(watered.get())) continue;
            Log(Poco::format("帮【%u】给第【%d】个格子浇水了", qq, static_cast<int>(j + 1)));
            if (player_.helpStamina > 0) player_.helpStamina -= 1;
        }
    }
}
