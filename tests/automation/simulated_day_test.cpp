// One day of an account against the local world, started as its page's start
// button starts it, with every option on and with every option off.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "tests/support/worker_fixture.h"
#include "tests/support/worker_state_access.h"

namespace {

using Request = sim::GameWorld::Request;

constexpr std::uint64_t kDayMs = 24ull * 3600 * 1000;
// Stretches with nothing due are crossed in steps of this size, so that a
// day takes seconds; the fifth-pass timers still run every few steps.
constexpr std::uint64_t kIdleStepMs = 5000;
constexpr std::uint32_t kUpdateWineStore = 4;
constexpr std::uint32_t kMidnightUpdate = 22;

// Every action id with a handler.
const std::vector<std::uint32_t> kHandledActions = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                    11, 12, 13, 15, 16, 17, 18, 20, 21, 22,
                                                    23, 24, 25, 26, 27, 28, 29, 31};
// The actions that an option gates, when queued or when due.
const std::set<std::uint32_t> kGatedActions = {3,  5,  6,  7,  12, 13, 15, 16, 17, 18,
                                               20, 21, 23, 24, 26, 27, 28, 29, 31};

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
        std::vector<std::uint32_t> taken;
        std::map<std::uint32_t, std::vector<Request>> requestsOf;
        std::vector<Request> all;

        bool took(std::uint32_t actionId) const {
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
        WorkerStateAccess(*worker).player().helpStamina = 50;
        // Nothing in the program queues the wine store update; the test does.
        worker->AddTask({kUpdateWineStore, 0, worker->DueTick(30, false), 0});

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
                auto& of = day.requestsOf[task ? task->actionId : 0];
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

    for (std::uint32_t actionId : kHandledActions) {
        SCOPED_TRACE(actionId);
        EXPECT_TRUE(day.took(actionId));
        if (actionId == kMidnightUpdate) continue;
        EXPECT_FALSE(day.requestsOf.count(actionId) == 0 || day.requestsOf.at(actionId).empty());
    }
    // The midnight update asks nothing itself: it starts the account over,
    // and the club status and user info go out again.
    const auto midnight = std::find(day.taken.begin(), day.taken.end(), kMidnightUpdate);
    ASSERT_NE(midnight, day.taken.end());
    EXPECT_NE(std::find(midnight, day.taken.end(), 1u), day.taken.end());
    EXPECT_NE(std::find(midnight, day.taken.end(), 2u), day.taken.end());
    // Every request came from an action.
    EXPECT_EQ(day.requestsOf.count(0), 0u)
        << describe(day.requestsOf.count(0) ? day.requestsOf.at(0) : std::vector<Request>{});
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

    EXPECT_TRUE(offDay.took(1));
    EXPECT_TRUE(offDay.took(2));
    for (std::uint32_t actionId : kGatedActions) {
        SCOPED_TRACE(actionId);
        EXPECT_EQ(offDay.requestsOf.count(actionId), 0u);
    }
    for (const Request& request : offDay.all)
        EXPECT_EQ(gatedOnly.count({request.command, request.selector}), 0u)
            << request.command << "/" << request.selector;
}

}  // namespace
