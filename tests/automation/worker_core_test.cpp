#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "automation/party_client.h"
#include "platform/clock.h"
#include "tests/support/worker_fixture.h"
#include "transport/game_session.h"

namespace {

using namespace std::chrono_literals;
using U = UserConfig;

class WorkerCoreTest : public WorkerTest {
  protected:
    // Waits in real time for what a worker thread does.
    static bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

// A page on which, the first time an action shows the player, the user
// presses buttons: on a thread of their own, as the window's thread would,
// while the action still runs.
class PressingView : public RecordingView {
  public:
    void ShowPlayerInfo(PlayerState player) override {
        RecordingView::ShowPlayerInfo(std::move(player));
        if (auto press = std::exchange(press_, nullptr)) std::thread(press).join();
    }
    void pressDuringNextShow(std::function<void()> press) { press_ = std::move(press); }
    bool pressed() const { return !press_; }

  private:
    std::function<void()> press_;
};

// A page whose first showing of the player throws what the test chose: the
// action that shows it fails half-way.
class FailingView : public RecordingView {
  public:
    explicit FailingView(std::function<void()> fail) : fail_(std::move(fail)) {}
    void ShowPlayerInfo(PlayerState player) override {
        RecordingView::ShowPlayerInfo(std::move(player));
        ++shows_;
        if (auto fail = std::exchange(fail_, nullptr)) fail();
    }
    int shows() const { return shows_; }

  private:
    std::function<void()> fail_;  // the worker thread's only
    std::atomic<int> shows_{0};
};

// The worker goes before the page or clock that the test made for it,
// however the test ends.
struct EndWorker {
    std::unique_ptr<AccountWorker>& worker;
    ~EndWorker() { worker.reset(); }
};

TEST_F(WorkerCoreTest, DueTickAddsJitterOnlyToANonzeroDelay) {
    makeWorker();
    const std::uint64_t now = clock.monotonicMs();
    random.value = 5999;  // draws 5999 % 3000
    EXPECT_EQ(worker->DueTick(0, true), now);
    EXPECT_EQ(worker->DueTick(600, false), now + 600'000);
    EXPECT_EQ(worker->DueTick(600, true), now + 602'999);
    // Seven days ahead comes out exactly; nothing wraps at 32 bits.
    EXPECT_EQ(worker->DueTick(7'200'000, false), now + 7'200'000'000ull);
}

TEST_F(WorkerCoreTest, QueueTimeGatesDropTasksOfActionsSwitchedOff) {
    struct Case {
        ActionId actionId;
        std::int32_t U::*gate;  // null: always queued
    };
    const Case cases[] = {{ActionId::UpdateClubStatus, nullptr},
                          {ActionId::CollectMoney, &U::autoCommercialMoney},
                          {ActionId::UpgradeStock, &U::autoUpStock},
                          {ActionId::MixWine, &U::autoMixingWine},
                          {ActionId::CollectStars, &U::autoCollectStar},
                          {ActionId::CollectVampireHeart, nullptr},
                          {ActionId::UnlockWine, &U::autoUnlockWine},
                          {ActionId::UpgradeGlass, &U::autoUpWineGlass},
                          {ActionId::KillVampire, &U::autoVampKill},
                          {ActionId::ConfiscateVampires, &U::autoCheckVmp},
                          {ActionId::ClaimNewbieReward, &U::autoGetWard},
                          {ActionId::DailyLottery, &U::autoGetWard},
                          {ActionId::HireFriends, &U::autoHireFriend},
                          {ActionId::VisitFriends, &U::autoVisitFriend},
                          {ActionId::RepairEquipment, nullptr},
                          {ActionId::ReceiveRoomGuests, &U::autoSrvGuest},
                          {ActionId::Plant, &U::autoPlant},
                          {ActionId::Harvest, &U::autoHarvest},
                          {ActionId::PlantOrnamental, &U::autoPlant2},
                          {ActionId::WaterPlants, &U::autoWater},
                          {ActionId::UpdatePrivateRooms, &U::autoSrvGuest},
                          {ActionId{40}, nullptr}};
    makeWorker();
    for (const Case& c : cases) {
        if (c.gate) options().*c.gate = 0;
        worker->AddTask({c.actionId, 0, clock.monotonicMs() + 1000, 0});
        EXPECT_EQ(worker->HasTask(c.actionId), c.gate == nullptr) << c.actionId;
        if (c.gate) {
            options().*c.gate = 1;
            worker->AddTask({c.actionId, 0, clock.monotonicMs() + 1000, 0});
            EXPECT_TRUE(worker->HasTask(c.actionId)) << c.actionId;
        }
    }
}

TEST_F(WorkerCoreTest, HasTaskRemovesNothing) {
    makeWorker();
    for (ActionId id :
         {ActionId::UpdateUserInfo, ActionId::UpdatePrivateRooms, ActionId::CollectStars})
        worker->AddTask({id, 0, clock.monotonicMs() + 1000, 0});
    EXPECT_TRUE(worker->HasTask(ActionId::UpdatePrivateRooms));
    EXPECT_FALSE(worker->HasTask(ActionId::UpdateData));
    EXPECT_EQ(queued().size(), 3u);
}

TEST_F(WorkerCoreTest, ATaskDueExactlyNowWaitsOnePass) {
    makeWorker();
    worker->SetRunState(AccountWorker::kRunning);
    worker->AddTask(
        {ActionId::GetMaterialList, 0, clock.monotonicMs(), 0});  // an id without a handler
    worker->RunPass();
    EXPECT_TRUE(worker->HasTask(ActionId::GetMaterialList));
    worker->RunPass();
    EXPECT_FALSE(worker->HasTask(ActionId::GetMaterialList));
}

TEST_F(WorkerCoreTest, DueTasksWaitWhilePausedOrStoppedAndThenRunOnePerPass) {
    makeWorker();
    // Ids without a handler, due in the order 14, 19, 30.
    for (ActionId id :
         {ActionId::UpdateMessageList, ActionId::ClaimTaskReward, ActionId::GetMaterialList})
        worker->AddTask({id, 0, clock.monotonicMs() + static_cast<std::uint32_t>(id), 0});
    for (std::uint32_t state : {AccountWorker::kStopped, AccountWorker::kPaused}) {
        worker->SetRunState(state);
        runPasses(5);
        EXPECT_EQ(queued().size(), 3u);
    }
    worker->SetRunState(AccountWorker::kRunning);
    for (ActionId next : {ActionId::ClaimTaskReward, ActionId::UpdateMessageList}) {
        worker->RunPass();
        EXPECT_EQ(queued().front().actionId, next);
    }
    worker->RunPass();
    EXPECT_TRUE(queued().empty());
}

TEST_F(WorkerCoreTest, RestartLeavesExactlyTheTwoStartingActionsDueAtOnce) {
    makeWorker();
    for (ActionId id : {ActionId::CollectMoney, ActionId::UpdateData, ActionId::RefreshRoomGuests})
        worker->AddTask({id, 0, clock.monotonicMs() + 5000, 0});
    worker->Restart();
    const auto tasks = queued();
    ASSERT_EQ(tasks.size(), 2u);
    for (const ScheduledTask& task : tasks) {
        EXPECT_TRUE(task.actionId == ActionId::UpdateClubStatus ||
                    task.actionId == ActionId::UpdateUserInfo);
        EXPECT_EQ(task.dueTick, clock.monotonicMs());
    }
}

TEST_F(WorkerCoreTest, MidnightUpdateRestartsTheAccount) {
    makeWorker();
    worker->SetRunState(AccountWorker::kRunning);
    worker->AddTask({ActionId::UpdateData, 0, clock.monotonicMs() + 60'000, 0});
    worker->AddTask({ActionId::MidnightUpdate, 0, clock.monotonicMs() + 1, 0});
    runPasses(2);
    EXPECT_FALSE(worker->HasTask(ActionId::UpdateData));
    EXPECT_TRUE(worker->HasTask(ActionId::UpdateClubStatus));
    EXPECT_TRUE(worker->HasTask(ActionId::UpdateUserInfo));
}

TEST_F(WorkerCoreTest, FriendsVisitedTodayAreThoseStampedWithTodaysDateOnly) {
    // 1 January 2025: under the year-day stamp last year's 31 December
    // (2,025,231) is greater than today (2,025,101) but is not today.
    clock.setWallSeconds(fromLocalTime({2025, 1, 1, 12, 0, 0}));
    struct Case {
        std::int32_t lastVisitFrd;
        bool loaded;
    };
    for (const Case& c : {Case{2'025'101, true}, Case{2'025'231, false}, Case{0, false}}) {
        options().lastVisitFrd = c.lastVisitFrd;
        options().hadVisitFrd = "10001,10002,";
        makeWorker();
        const std::set<std::uint32_t> expected =
            c.loaded ? std::set<std::uint32_t>{10001, 10002} : std::set<std::uint32_t>{};
        EXPECT_EQ(worker->VisitedFriendsSnapshot(), expected) << c.lastVisitFrd;
    }
}

TEST_F(WorkerCoreTest, LogsItsStartAndDropsEmptyTexts) {
    makeWorker();
    worker->Log("");
    EXPECT_EQ(view.logs(), std::vector<std::string>{"登录成功"});
}

// The game carries a QQ number in 32 bits: a larger one starts nothing,
// rather than an account without a game client playing as number 0.
TEST_F(WorkerCoreTest, StartSessionRefusesANumberTheGameCannotCarry) {
    const struct {
        const char* qq;
        bool started;
    } cases[] = {
        {"4294967295", true},
        {"4294967296", false},
        {"18446744073709551615", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qq);
        view.clearLogs();
        AccountWorker account(&view, WorkerEnvironment{clock, random, config, resources, boxes,
                                                       settings(), kShortTimeouts});
        EXPECT_EQ(account.StartSession(c.qq, kSkey, &client), c.started);
        EXPECT_EQ(account.session().httpClient(), c.started ? &client : nullptr);
        EXPECT_EQ(account.state().player.qqNumber, c.started ? 4'294'967'295u : 0u);
        EXPECT_EQ(view.logged("登录成功"), c.started);
    }
}

TEST_F(WorkerCoreTest, EveryFifthPassRefreshesTheTaskStaffAndRoomPanels) {
    makeWorker();
    worker->AddTask({ActionId::UpdateFriendList, 0, clock.monotonicMs() + 90'500, 0});
    runPasses(4);
    EXPECT_FALSE(view.tasks());
    worker->RunPass();
    ASSERT_TRUE(view.tasks());
    EXPECT_EQ(view.tasks()->size(), 1u);
    EXPECT_EQ(view.tasksAtMs(), clock.monotonicMs());
    EXPECT_TRUE(view.staff());
    EXPECT_TRUE(view.rooms());
}

TEST_F(WorkerCoreTest, AnIdleWorkerSleepsUntilThePassThatTakesTheEarliestTaskOrRefreshes) {
    struct Case {
        const char* name;
        int passesBefore;
        std::int64_t dueInMs;  // 0 and below: due by now
        std::uint32_t state;
        std::uint64_t sleepMs;
        bool refreshes;
    };
    constexpr std::int64_t kNothing = INT64_MAX;
    const Case cases[] = {
        {"nothing queued: through the fifth pass", 0, kNothing, AccountWorker::kRunning, 1000,
         true},
        {"the refresh two passes on", 3, kNothing, AccountWorker::kRunning, 400, true},
        {"the pass after the due tick", 0, 300, AccountWorker::kRunning, 400, false},
        {"due at a pass's start waits one more", 0, 400, AccountWorker::kRunning, 600, false},
        {"due exactly now", 0, 0, AccountWorker::kRunning, 200, false},
        {"due before now: no sleep", 0, -1, AccountWorker::kRunning, 0, false},
        {"taken by the pass after the refresh", 0, 900, AccountWorker::kRunning, 1000, true},
        {"paused", 0, -1, AccountWorker::kPaused, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorker();
        worker->SetRunState(c.state);
        runPasses(c.passesBefore);
        const std::uint64_t start = clock.monotonicMs();
        const std::uint64_t refreshedBefore = view.tasksAtMs();
        if (c.dueInMs != kNothing)
            worker->AddTask(
                {ActionId::GetMaterialList, 0, static_cast<std::uint64_t>(start + c.dueInMs), 0});
        EXPECT_EQ(worker->SkipIdlePasses(), c.sleepMs > 0);
        EXPECT_EQ(clock.monotonicMs() - start, c.sleepMs);
        EXPECT_EQ(view.tasksAtMs() != refreshedBefore, c.refreshes);
        EXPECT_EQ(worker->HasTask(ActionId::GetMaterialList), c.dueInMs != kNothing);
    }
}

TEST_F(WorkerCoreTest, SkippingIdlePassesKeepsWhenTasksRunAndPanelsRefresh) {
    // Tasks due around the passes' starts, a few in a row, and some far apart.
    const std::int64_t dues[] = {-5, 0, 1, 199, 200, 201, 999, 1000, 1001, 3333, 3334, 7000};
    constexpr std::uint64_t kSpanMs = 10'000;
    // What happened, in ms from the start: 'T' a task taken, 'R' the refresh.
    using Events = std::vector<std::pair<std::uint64_t, char>>;
    auto run = [&](bool skipIdle) {
        makeWorker();
        worker->SetRunState(AccountWorker::kRunning);
        const std::uint64_t start = clock.monotonicMs();
        for (std::int64_t due : dues)
            worker->AddTask(
                {ActionId::GetMaterialList, 0, static_cast<std::uint64_t>(start + due), 0});
        Events events;
        while (clock.monotonicMs() < start + kSpanMs) {
            const bool skipped = skipIdle && worker->SkipIdlePasses();
            if (!skipped) {
                const std::uint64_t at = clock.monotonicMs() - start;
                const std::size_t before = queued().size();
                worker->RunPass();
                if (queued().size() < before) events.emplace_back(at, 'T');
            }
            if (view.tasksAtMs() == clock.monotonicMs())
                events.emplace_back(clock.monotonicMs() - start, 'R');
        }
        return events;
    };
    const Events passes = run(false);
    EXPECT_EQ(run(true), passes);

    // Every task taken, and a refresh every second while they run as well.
    std::vector<std::uint64_t> refreshes;
    std::size_t taken = 0;
    for (const auto& [at, kind] : passes) kind == 'R' ? refreshes.push_back(at) : void(++taken);
    EXPECT_EQ(taken, std::size(dues));
    EXPECT_EQ(refreshes, (std::vector<std::uint64_t>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000,
                                                     9000, 10000}));
}

// A clock whose naps last until the worker is nudged or stopped, and whose
// time stands still meanwhile.
class NapUntilNudgedClock : public FakeClock {
  public:
    bool napFor(std::uint64_t, const StopSignal& stop) override {
        ++naps;
        return !stop.napFor(30s);
    }
    std::atomic<int> naps{0};
};

TEST_F(WorkerCoreTest, ANewTaskOrAStartEndsTheIdleSleepAndAStopEndsItAtOnce) {
    NapUntilNudgedClock napping;
    const EndWorker endWorker{worker};
    worker = std::make_unique<AccountWorker>(
        &view,
        WorkerEnvironment{napping, random, config, resources, boxes, settings(), kShortTimeouts});
    ASSERT_TRUE(worker->StartSession(kQqText, kSkey, &client));
    worker->SetRunState(AccountWorker::kPaused);
    worker->Start();
    ASSERT_TRUE(waitFor([&] { return napping.naps == 1; }));

    // Due before now, but paused: the worker looks and sleeps on.
    worker->AddTask({ActionId::GetMaterialList, 0, napping.monotonicMs() - 1, 0});  // no handler
    ASSERT_TRUE(waitFor([&] { return napping.naps == 2; }));
    EXPECT_TRUE(worker->HasTask(ActionId::GetMaterialList));
    worker->SetRunState(AccountWorker::kRunning);
    EXPECT_TRUE(waitFor([&] { return !worker->HasTask(ActionId::GetMaterialList); }));

    ASSERT_TRUE(waitFor([&] { return napping.naps == 3; }));
    worker->AddTask({ActionId::ClaimTaskReward, 0, napping.monotonicMs() - 1, 0});
    EXPECT_TRUE(waitFor([&] { return !worker->HasTask(ActionId::ClaimTaskReward); }));

    ASSERT_TRUE(waitFor([&] { return napping.naps == 4; }));
    const auto asked = std::chrono::steady_clock::now();
    worker->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
}

struct MidActionCase {
    const char* name;
    bool startAgain;  // the start button follows the stop button
};

void PrintTo(const MidActionCase& c, std::ostream* os) { *os << c.name; }

class MidActionTest : public WorkerCoreTest, public ::testing::WithParamInterface<MidActionCase> {};

// The user-info action shows the player before it queues the chains and
// starts the party.
TEST_P(MidActionTest, StopAndStartWhileTheUserInfoActionRuns) {
    loadWorldTables();
    PressingView page;
    makeWorker(&page);
    worker->SetRunState(AccountWorker::kRunning);
    worker->Restart();
    page.pressDuringNextShow([&] {
        worker->SetRunState(AccountWorker::kStopped);
        if (!GetParam().startAgain) return;
        worker->Restart();
        worker->SetRunState(AccountWorker::kRunning);
    });
    ASSERT_TRUE(runUntil([&] { return page.pressed(); }, 100));

    // No party was started for the stopped account.
    EXPECT_EQ(worker->partyClient().IsStopped(), 1u);
    if (!GetParam().startAgain) {
        // The stop keeps what the action queued.
        EXPECT_TRUE(worker->HasTask(ActionId::UpdateData));
        return;
    }
    // The restart's two tasks, and nothing the older action queued after it.
    std::multiset<ActionId> ids;
    for (const ScheduledTask& task : queued()) ids.insert(task.actionId);
    EXPECT_EQ(ids, (std::multiset<ActionId>{ActionId::UpdateClubStatus, ActionId::UpdateUserInfo}));

    // From here one set of chains: one data refresh a minute.
    int refreshes = 0;
    const std::uint64_t end = clock.monotonicMs() + 600'000;
    while (clock.monotonicMs() < end) {
        std::map<ActionId, int> repeating;
        for (const ScheduledTask& task : queued())
            if (task.actionId == ActionId::CollectStars || task.actionId == ActionId::UpdateData ||
                task.actionId == ActionId::UpdateStamina ||
                task.actionId == ActionId::MidnightUpdate)
                ++repeating[task.actionId];
        for (const auto& [id, count] : repeating) ASSERT_EQ(count, 1) << id;
        if (const auto task = dueTask(); task && task->actionId == ActionId::UpdateData)
            ++refreshes;
        worker->RunPass();
    }
    EXPECT_GE(refreshes, 9);
    EXPECT_LE(refreshes, 11);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MidActionTest,
                         ::testing::Values(MidActionCase{"Stop", false},
                                           MidActionCase{"StopThenStart", true}),
                         [](const ::testing::TestParamInfo<MidActionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WorkerCoreTest, AWorkerStartedAgainAfterAStopRunsItsTasks) {
    makeWorker();
    worker->SetRunState(AccountWorker::kRunning);
    worker->Start();
    // Asked, then joined, as the window does for many accounts at once.
    worker->RequestStop();
    worker->Join();
    for (int run = 0; run < 2; ++run) {
        worker->AddTask(
            {ActionId::GetMaterialList, 0, clock.monotonicMs(), 0});  // an id without a handler
        worker->Start();
        EXPECT_TRUE(waitFor([&] { return !worker->HasTask(ActionId::GetMaterialList); })) << run;
        worker->Stop();
    }
}

// However the stops before came (before the thread ran, twice, after it
// ended), Stop uses them up: the next Start takes its task.
TEST_F(WorkerCoreTest, AStartAfterStopTakesItsTaskWhateverStopsCameBefore) {
    struct Case {
        const char* name;
        std::function<void(AccountWorker&)> stops;
    };
    const Case cases[] = {
        {"asked before the thread ran", [](AccountWorker& w) { w.RequestStop(); }},
        {"asked twice before the thread ran",
         [](AccountWorker& w) {
             w.RequestStop();
             w.RequestStop();
         }},
        {"asked twice while it ran",
         [](AccountWorker& w) {
             w.Start();
             w.RequestStop();
             w.RequestStop();
         }},
        {"asked again after it ended",
         [](AccountWorker& w) {
             w.Start();
             w.RequestStop();
             w.Join();
             w.RequestStop();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorker();
        worker->SetRunState(AccountWorker::kRunning);
        c.stops(*worker);
        worker->Stop();
        worker->AddTask(
            {ActionId::GetMaterialList, 0, clock.monotonicMs(), 0});  // an id without a handler
        worker->Start();
        EXPECT_TRUE(waitFor([&] { return !worker->HasTask(ActionId::GetMaterialList); }));
        worker->Stop();
    }
}

// Whatever an action throws stops the account, with one line saying why;
// the thread waits on, and a start runs the account afresh.
TEST_F(WorkerCoreTest, AnActionThatThrowsStopsTheAccountWithALineAndAStartRunsItAgain) {
    loadWorldTables();  // the user-info action shows the player
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* line;
    };
    const Case cases[] = {
        {"a standard exception", [] { throw std::runtime_error("表格坏了"); },
         "运行出错，已停止扫描：表格坏了"},
        {"a POCO exception", [] { throw Poco::DataFormatException("列数不对"); },
         "运行出错，已停止扫描：Bad data format: 列数不对"},
        {"anything else", [] { throw 42; }, "运行出错，已停止扫描：unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingView page(c.fail);
        const EndWorker endWorker{worker};
        makeWorker(&page);
        worker->SetRunState(AccountWorker::kRunning);
        worker->Restart();
        worker->Start();
        ASSERT_TRUE(waitFor([&] { return page.stopsShown() == 1; }));
        EXPECT_EQ(worker->GetRunState(), AccountWorker::kStopped);
        EXPECT_TRUE(page.logged(c.line));
        const std::vector<std::string> logs = page.logs();
        EXPECT_EQ(
            std::count_if(logs.begin(), logs.end(),
                          [](const std::string& line) { return line.starts_with("运行出错"); }),
            1);

        // As the start button does it.
        worker->Restart();
        worker->SetRunState(AccountWorker::kRunning);
        EXPECT_TRUE(waitFor([&] { return page.shows() >= 2; }));
    }
}

TEST_F(WorkerCoreTest, AStopEndsAStalledRequestAtOnceAsAStopNotAFailure) {
    client = HttpClient(ConnectionTimeouts{});  // the program's own: 30 s a step
    loadWorldTables();                          // the first request is the user-info action's
    startWorker();
    server.setFaultMode(sim::FaultMode::Silent);
    worker->Start();
    ASSERT_TRUE(waitFor([&] { return world.requestCount() == 1; }));
    std::this_thread::sleep_for(200ms);  // the worker now waits for the reply
    view.clearLogs();

    const auto asked = std::chrono::steady_clock::now();
    worker->RequestStop();
    worker->Join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);

    // No failure line, no re-login, nothing for the user to answer.
    EXPECT_TRUE(view.logs().empty()) << view.logs().front();
    EXPECT_TRUE(boxes.shown().empty());
    for (const sim::HttpExchange& request : server.receivedRequests())
        EXPECT_EQ(request.path, "/data/webpkg");
}

// A page that notes when the thread that refreshes its task list has ended:
// a thread-local object of that thread, destroyed as the thread exits, sets
// the flag. It waits a moment first, so that a Stop which did not wait for
// the thread's end returns while the flag is still down.
class ThreadEndView : public RecordingView {
  public:
    void ShowTasks(TaskQueue tasks, std::uint64_t nowMs) override {
        thread_local ExitWitness witness;
        witness.ended = &ended_;
        shown_ = true;
        RecordingView::ShowTasks(std::move(tasks), nowMs);
    }
    bool shown() const { return shown_; }
    bool threadEnded() const { return ended_; }

  private:
    struct ExitWitness {
        std::atomic<bool>* ended = nullptr;
        ~ExitWitness() {
            if (!ended) return;
            std::this_thread::sleep_for(200ms);
            *ended = true;
        }
    };
    std::atomic<bool> shown_{false};
    std::atomic<bool> ended_{false};
};

TEST_F(WorkerCoreTest, StopEndsTheThreadAndJoinsIt) {
    ThreadEndView page;
    const EndWorker endWorker{worker};
    makeWorker(&page);
    worker->SetRunState(AccountWorker::kRunning);
    worker->Start();
    ASSERT_TRUE(waitFor([&] { return page.shown(); }));
    EXPECT_FALSE(page.threadEnded());

    worker->Stop();
    EXPECT_TRUE(page.threadEnded());
    const std::size_t before = page.logs().size();
    worker->Log("after");
    EXPECT_EQ(page.logs().size(), before + 1);  // still usable, and nothing else writes
}

}  // namespace
