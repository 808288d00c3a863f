// One day of an account against the local world, started as its page's start
// button starts it, with every option on and with every option off.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "tests/support/worker_fixture.h"

namespace {

using Request = sim::GameWorld::Request;

constexpr std::uint64_t kDayMs = 24ull * 3600 * 1000;
// Stretches with nothing due are crossed in steps of this size, so that a
// day takes seconds; the fifth-pass timers still run every few steps.
constexpr std::uint64_t kIdleStepMs = 5000;
// Where the requests of a pass that took no task are counted.
constexpr ActionId kNoTask{};

// Every action id with a handler.
const std::vector<ActionId> kHandledActions = {
    ActionId::UpdateClubStatus,  ActionId::UpdateUserInfo,      ActionId::CollectMoney,
    ActionId::UpdateWineStore,   ActionId::UpgradeStock,        ActionId::MixWine,
    ActionId::CollectStars,      ActionId::CollectVampireHeart, ActionId::UpdateData,
    ActionId::UpdateFriendList,  ActionId::UpdateStamina,       ActionId::UnlockWine,
    ActionId::UpgradeGlass,      ActionId::KillVampire,         ActionId::ConfiscateVampires,
    ActionId::ClaimNewbieReward, ActionId::DailyLottery,        ActionId::HireFriends,
    ActionId::VisitFriends,      ActionId::MidnightUpdate,      ActionId::RepairEquipment,
    ActionId::ReceiveRoomGuests, ActionId::RefreshRoomGuests,   ActionId::Plant,
    ActionId::Harvest,           ActionId::PlantOrnamental,     ActionId::WaterPlants,
    ActionId::UpdatePrivateRooms};
// The actions that an option gates, when queued or when due.
const std::set<ActionId> kGatedActions = {
    ActionId::CollectMoney,      ActionId::UpgradeStock,       ActionId::MixWine,
    ActionId::CollectStars,      ActionId::UnlockWine,         ActionId::UpgradeGlass,
    ActionId::KillVampire,       ActionId::ConfiscateVampires, ActionId::ClaimNewbieReward,
    ActionId::DailyLottery,      ActionId::HireFriends,        ActionId::VisitFriends,
    ActionId::RepairEquipment,   ActionId::ReceiveRoomGuests,  ActionId::Plant,
    ActionId::Harvest,           ActionId::PlantOrnamental,    ActionId::WaterPlants,
    ActionId::UpdatePrivateRooms};

std::string describe(const std::vector<Request>& requests) {
    std::string text;
    for (const Request& request : requests)
        text += std::to_string(request.command) + "/" + std::to_string(request.selector) + " ";
    return text;
}

class SimulatedDayTest : public WorkerTest {
  protected:
    // What a day brought: the actions in the order the loop took them, and
    // the requests that reached the world during each one's pass.
    struct Day {
        std::vector<ActionId> taken;
        std::map<ActionId, std::vector<Request>> requestsOf;
        std::vector<Request> all;

        bool took(ActionId actionId) const {
            return std::find(taken.begin(), taken.end(), actionId) != taken.end();
        }
    };

    // Every on/off option of the account; parties stay off (see the fixture).
    void setEveryOption(std::int32_t value) {
        UserConfig& user = options();
        for (const UserAttribute& attribute : userAttributes()) {
            const auto* field = std::get_if<std::int32_t UserConfig::*>(&attribute.field);
            const std::string_view name = attribute.name;
            if (field && (name.starts_with("auto") || name.starts_with("click")))
                user.*(*field) = value;
        }
        user.autoEnterParty = 0;
    }

    // Starts the worker on a fresh account and runs it pass by pass for 24
    // hours of game time.
    Day simulateDay() {
        world.addAccount(kQq, kSkey);
        // Vampire hearts come with big stars, which are clicked only above a
        // day's rating of 250; clicks alone would not get there in a day.
        world.editAccount(kQq, [](sim::GameAccount& account) { account.rating = 300; });
        startWorker();
        // Nothing in the game's answers sets the watering counter: the
        // watering action only counts it down. Give it some, as a page
        // would have to, so that the friends' plots get their water.
        worker->state().player.helpStamina = 50;
        // Nothing in the program queues the wine store update; the test does.
        worker->AddTask({ActionId::UpdateWineStore, 0, worker->DueTick(30, false), 0});

        Day day;
        std::size_t seen = world.requestCount();
        const std::uint64_t end = clock.monotonicMs() + kDayMs;
        while (clock.monotonicMs() < end) {
            skipIdleTime(kIdleStepMs);
            const std::optional<ScheduledTask> task = dueTask();
            worker->RunPass();
            if (world.requestCount() != seen) {
                const std::vector<Request> requests = world.requests();
                const std::vector<Request> fresh(requests.begin() + seen, requests.end());
                seen = requests.size();
                auto& of = day.requestsOf[task ? task->actionId : kNoTask];
                of.insert(of.end(), fresh.begin(), fresh.end());
                day.all.insert(day.all.end(), fresh.begin(), fresh.end());
            }
            if (task) day.taken.push_back(task->actionId);
        }
        worker->Stop();
        return day;
    }
};

TEST_F(SimulatedDayTest, EveryActionRunsAndReachesTheWorldInADayWithEveryOptionOn) {
    setEveryOption(1);
    const Day day = simulateDay();

    for (ActionId actionId : kHandledActions) {
        SCOPED_TRACE(actionId);
        EXPECT_TRUE(day.took(actionId));
        if (actionId == ActionId::MidnightUpdate) continue;
        EXPECT_FALSE(day.requestsOf.count(actionId) == 0 || day.requestsOf.at(actionId).empty());
    }
    // The midnight update asks nothing itself: it starts the account over,
    // and the club status and user info go out again.
    const auto midnight = std::find(day.taken.begin(), day.taken.end(), ActionId::MidnightUpdate);
    ASSERT_NE(midnight, day.taken.end());
    EXPECT_NE(std::find(midnight, day.taken.end(), ActionId::UpdateClubStatus), day.taken.end());
    EXPECT_NE(std::find(midnight, day.taken.end(), ActionId::UpdateUserInfo), day.taken.end());
    // Every request came from an action.
    EXPECT_EQ(day.requestsOf.count(kNoTask), 0u) << describe(
        day.requestsOf.count(kNoTask) ? day.requestsOf.at(kNoTask) : std::vector<Request>{});
}

TEST_F(SimulatedDayTest, NoGatedRequestGoesOutInADayWithEveryOptionOff) {
    // The requests that only gated actions send, as a day with every option
    // on shows them.
    setEveryOption(1);
    const Day onDay = simulateDay();
    std::set<std::pair<int, std::int64_t>> gatedOnly, ungated;
    for (const auto& [actionId, requests] : onDay.requestsOf)
        for (const Request& request : requests)
            (kGatedActions.count(actionId) ? gatedOnly : ungated)
                .insert({request.command, request.selector});
    for (const auto& key : ungated) gatedOnly.erase(key);
    ASSERT_FALSE(gatedOnly.empty());

    setEveryOption(0);
    const Day offDay = simulateDay();

    EXPECT_TRUE(offDay.took(ActionId::UpdateClubStatus));
    EXPECT_TRUE(offDay.took(ActionId::UpdateUserInfo));
    for (ActionId actionId : kGatedActions) {
        SCOPED_TRACE(actionId);
        EXPECT_EQ(offDay.requestsOf.count(actionId), 0u);
    }
    for (const Request& request : offDay.all)
        EXPECT_EQ(gatedOnly.count({request.command, request.selector}), 0u)
            << request.command << "/" << request.selector;
}

}  // namespace
