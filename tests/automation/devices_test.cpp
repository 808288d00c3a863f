/*
 * Checks collecting money from club devices and repairing them, against a simulated world and
 * server. SetUp builds a club worker that has read the account, fixes the random jitter at 1234 ms
 * and clears the logs, so each expected delay is a wait plus exactly 1234 ms, except a wait of 0,
 * which gets none. `run` picks the collect or repair action by id. Every outcome, whatever the
 * action, ends in a single CollectMoney task for the device. A reply's wait drives the next look,
 * 9,999,000 ms follows an unusable answer and 1,800,000 ms follows running out of stamina.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/automation/club_fixture.h"

namespace {

constexpr ActionId kCollect = ActionId::CollectMoney;
constexpr ActionId kRepair = ActionId::RepairEquipment;
// The fixture's random source returns this value, and it is added to every non-zero expected wait
// below.
constexpr std::uint32_t kJitterMs = 1234;
const std::string kNoStamina = "没有体力了，30 分钟后再来查看！";

class DevicesTest : public ClubTest {
  protected:
    void SetUp() override {
        makeClub();
        readAccount();
        random.value = kJitterMs;
        view.clearLogs();
    }
    void run(ActionId actionId, std::uint32_t deviceId) {
        if (actionId == kCollect)
            actions::CollectMoney(worker->Context(), deviceId);
        else
            actions::RepairEquipment(worker->Context(), deviceId);
    }
    std::size_t countLogs(const std::string& prefix) const {
        const auto logs = view.logs();
        // rfind with start position 0 matches only at the front of the line, so this counts the
        // lines that begin with the prefix.
        return std::count_if(logs.begin(), logs.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
};

TEST_F(DevicesTest, CollectingKeepsTheServersFiguresAndLooksAgainAfterItsWait) {
    actions::CollectMoney(worker->Context(), 1);

    EXPECT_EQ(view.logs(), std::vector<std::string>{
                               "收钱成功，目前有 50300 钞票，79 体力。3600 秒后重新查看。"});
    // The worker takes its money and stamina from the reply, and the view gets the same player
    // figures.
    EXPECT_EQ(worker->state().player.money, 50300u);
    EXPECT_EQ(worker->state().player.stamina, 79);
    ASSERT_TRUE(view.player());
    EXPECT_EQ(view.player()->money, 50300u);
    const auto next = queuedOf(kCollect);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].param, 1u);
    // The reply's 3600 s becomes 3,600,000 ms, plus the 1234 ms jitter.
    EXPECT_EQ(dueInMs(next[0]), 3'600'000 + kJitterMs);
}

TEST_F(DevicesTest, ARepairHandsTheDeviceBackToCollection) {
    // Device 3 starts out broken in the club world, as the check on devices[2] below shows.
    actions::RepairEquipment(worker->Context(), 3);

    EXPECT_EQ(view.logs(), std::vector<std::string>{"维修成功，79 体力。0 秒后重新查看。"});
    EXPECT_EQ(worker->state().player.stamina, 79);
    EXPECT_EQ(worker->state().player.money, 50000u);  // a repair reports no money
    EXPECT_FALSE(world.account(kQq).devices[2].broken);
    EXPECT_TRUE(queuedOf(kRepair).empty());
    const auto next = queuedOf(kCollect);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].param, 3u);
    EXPECT_EQ(dueInMs(next[0]), 0);  // no jitter on a wait of 0

    worker->SetRunState(AccountWorker::kRunning);
    // The handed-back collection of device 3 yields 50,000 + 200 = 50,200 money and 79 - 1 = 78
    // stamina.
    runPasses(2);
    EXPECT_TRUE(view.logged("收钱成功，目前有 50200 钞票，78 体力。3600 秒后重新查看。"));
}

TEST_F(DevicesTest, WithoutAUsableAnswerNothingChangesAndTheDeviceWaitsLong) {
    struct Case {
        const char* name;
        ActionId actionId;
        std::uint32_t deviceId;
        std::function<void()> fault;
    };
    // Each fault is set just before the action and both fault modes are reset just after it, so a
    // fault never reaches the next case.
    const Case cases[] = {
        {"collecting a device not due yet", kCollect, 2, [] {}},
        {"repairing a device that works", kRepair, 1, [] {}},
        {"collecting an unknown device", kCollect, 9, [] {}},
        {"a reply to another command", kCollect, 1,
         [this] { world.setFault(sim::GameWorld::Fault::OtherCommand); }},
        {"a truncated reply", kRepair, 3,
         [this] { world.setFault(sim::GameWorld::Fault::TruncatedFrame); }},
        {"an empty body", kCollect, 1, [this] { server.setFaultMode(sim::FaultMode::EmptyBody); }},
        {"status 500", kRepair, 3, [this] { server.setFaultMode(sim::FaultMode::Status500); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worker->Restart();
        view.clearLogs();
        c.fault();
        run(c.actionId, c.deviceId);
        world.setFault(sim::GameWorld::Fault::None);
        server.setFaultMode(sim::FaultMode::None);

        EXPECT_TRUE(view.logs().empty());
        // Money 50,000 and stamina 80 are the figures read in SetUp, left untouched.
        EXPECT_EQ(worker->state().player.money, 50000u);
        EXPECT_EQ(worker->state().player.stamina, 80);
        const auto next = queuedOf(kCollect);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].param, c.deviceId);
        // A failed repair is also retried as a collection, after the long wait plus jitter.
        EXPECT_EQ(dueInMs(next[0]), 9'999'000 + kJitterMs);
    }
}

TEST_F(DevicesTest, WithoutStaminaNoRequestGoesOutAndTheDeviceWaitsHalfAnHour) {
    for (const std::int32_t stamina : {0, -3}) {
        for (const ActionId actionId : {kCollect, kRepair}) {
            SCOPED_TRACE(testing::Message() << "stamina " << stamina << ", " << actionId);
            worker->Restart();
            view.clearLogs();
            // Only the worker's figure is lowered; the world still has stamina. The unchanged
            // request count therefore shows that the check is made on the worker's state.
            state->player.stamina = stamina;
            const std::size_t requests = world.requestCount();
            run(actionId, 3);

            EXPECT_EQ(world.requestCount(), requests);
            EXPECT_EQ(view.logs(), std::vector<std::string>{kNoStamina});
            const auto next = queuedOf(kCollect);
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(next[0].param, 3u);
            EXPECT_EQ(dueInMs(next[0]), 1'800'000 + kJitterMs);
        }
    }
}

TEST_F(DevicesTest, SpendingTheLastStaminaWaitsHalfAnHourInsteadOfTheServersWait) {
    world.editAccount(kQq, [](sim::GameAccount& a) { a.stamina = 1; });
    // The world and the worker both start with 1 stamina, so the one collection spends the last
    // point.
    state->player.stamina = 1;
    actions::CollectMoney(worker->Context(), 1);

    EXPECT_EQ(view.logs(),
              (std::vector<std::string>{"收钱成功，目前有 50300 钞票，0 体力。3600 秒后重新查看。",
                                        kNoStamina}));
    EXPECT_EQ(worker->state().player.stamina, 0);
    // The reply's 3600 s is overridden by the half-hour wait because the stamina reached 0.
    EXPECT_EQ(dueInMs(queuedTask(kCollect)), 1'800'000 + kJitterMs);
}

TEST_F(DevicesTest, WithCollectingSwitchedOffARepairFallingDueIsDropped) {
    // With collecting off, AddTask drops the collection at once, and the repair is dropped when it
    // falls due, with no request: the device stays broken and nothing is logged.
    options().autoCommercialMoney = 0;
    worker->SetRunState(AccountWorker::kRunning);
    worker->AddTask({kRepair, 3, clock.monotonicMs(), 0});
    worker->AddTask({kCollect, 1, clock.monotonicMs(), 0});
    EXPECT_EQ(queued().size(), 1u);  // the repair only

    runPasses(3);
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(world.account(kQq).devices[2].broken);
    EXPECT_TRUE(view.logs().empty());
}

// Three devices: one ready, one ready in ten minutes that breaks after its
// second collection, one broken. The worker collects each when the server
// says it is ready, repairs the broken one, and after the next user-info
// run repairs the one that broke.
TEST_F(DevicesTest, DevicesAreCollectedAndRepairedOnTheServersTimers) {
    const auto start = static_cast<std::uint32_t>(clock.wallSeconds());
    // Device 2 breaks 5000 s after the start, between its second look at 4200 s and its third at
    // 7800 s.
    world.editAccount(kQq, [start](sim::GameAccount& a) { a.devices[1].breaksAt = start + 5000; });
    worker->SetRunState(AccountWorker::kRunning);
    queueDevices();

    // That is 3 h 10 min, or 11,400 s of simulated time.
    runFor(3 * 3600 + 600);

    sim::GameAccount account = world.account(kQq);
    // Device 1 at 0 s and each hour after, device 3 once repaired and then
    // hourly, device 2 at 600 s and an hour later; its third look finds it
    // broken.
    EXPECT_EQ(countLogs("收钱成功"), 10u);
    EXPECT_EQ(countLogs("维修成功"), 1u);
    // Device 1 pays 300 and device 3 pays 200 (as the earlier tests show), four times each, and
    // device 2 pays 500 twice.
    EXPECT_EQ(account.cash, 50000u + 4 * 300 + 4 * 200 + 2 * 500);
    // Eleven points are spent: ten collections and one repair.
    EXPECT_EQ(account.stamina, 80 - 11);
    EXPECT_EQ(worker->state().player.money, account.cash);
    EXPECT_EQ(worker->state().player.stamina, account.stamina);
    EXPECT_TRUE(account.devices[1].broken);
    EXPECT_FALSE(account.devices[2].broken);

    // One look per device stays queued, each when the server will be ready
    // (plus the jitter), and the broken one after the long wait.
    const auto now = static_cast<std::int64_t>(clock.wallSeconds());
    const auto looks = queuedOf(kCollect);
    ASSERT_EQ(looks.size(), 3u);
    for (const ScheduledTask& look : looks) {
        SCOPED_TRACE(look.param);
        const sim::GameAccount::Device& device = account.devices[look.param - 1];
        // The server's own remaining wait, from the device's due time and the wall clock.
        const std::int64_t serverWaitMs = (static_cast<std::int64_t>(device.dueAt) - now) * 1000;
        // The broken one was looked at when it should have been ready, and
        // then given the long wait.
        const std::int64_t expectedMs = serverWaitMs + (device.broken ? 9'999'000 : 0) + kJitterMs;
        // The broken device gets a looser tolerance because its long wait was started at its
        // missed due time.
        EXPECT_NEAR(dueInMs(look), expectedMs, device.broken ? 3000 : 1000);
    }

    // The next user-info run finds the broken device in its list.
    readAccount();
    // This mirrors the user-info run: each listed device whose state is not 1 is queued for repair
    // at the next due tick.
    for (const auto& device : info->devices->devices)
        if (device->state != 1)
            worker->AddTask({kRepair, device->deviceId, worker->DueTick(0, true), 0});
    view.clearLogs();
    runFor(60);

    account = world.account(kQq);
    EXPECT_FALSE(account.devices[1].broken);
    EXPECT_EQ(countLogs("维修成功"), 1u);
    EXPECT_EQ(countLogs("收钱成功"), 1u);
    // 53,000 is 50,000 plus the 3000 earned above, and the 500 is one collection of device 2 after
    // its repair.
    EXPECT_EQ(account.cash, 53000u + 500);
}

}  // namespace
