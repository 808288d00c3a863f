#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "action_id_print.h"
#include "automation/account_worker.h"
#include "automation/actions.h"
#include "automation/res_manager.h"
#include "fake_clock.h"
#include "http/http_client.h"
#include "platform_doubles.h"
#include "recording_view.h"
#include "services/game_config.h"
#include "services/user_config.h"
#include "sim/game_world.h"
#include "sim/game_world_records.h"
#include "sim/local_http_server.h"
#include "sim/web_login_world.h"
#include "temp_dir.h"
#include "world_tables.h"

// Draws a value the test chooses.
class FixedRandom : public RandomSource {
  public:
    std::uint32_t next(std::uint32_t bound) override { return bound == 0 ? 0 : value % bound; }
    std::uint32_t value = 0;
};

// One account's worker against the local game world on loopback, its clock
// held by the test: every sleep of the worker moves the clock on at once.
class WorkerTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kQq = 10001;
    static constexpr const char* kQqText = "10001";
    static constexpr const char* kSkey = "@skTest01";

    WorkerTest() : config(dir / "config.xml", dir.path()), world(server, clock), webLogin(server) {
        world.addAccount(kQq, kSkey);
        server.start();
        // Parties have tests of their own: a party thread sleeping on the
        // shared fake clock would move it on under the worker.
        options().autoEnterParty = 0;
    }
    ~WorkerTest() override {
        if (worker) worker->Stop();
        // The worlds' handlers must not outlive them.
        server.stop();
    }

    InstallationSettings settings() const {
        InstallationSettings settings = sim::settingsFor(server);
        settings.gameWebHost = "game.test";
        settings.loginImageCacheHost = server.hostAndPort();
        return settings;
    }

    // The options of the test's account, before the worker is made.
    UserConfig& options() { return *config.GetUser(kQqText); }

    // The worker shows on `page`, or on `view` when none is given.
    AccountWorker& makeWorker(AccountView* page = nullptr) {
        worker = std::make_unique<AccountWorker>(
            page ? page : &view,
            WorkerEnvironment{clock, random, config, resources, boxes, settings(), kShortTimeouts});
        EXPECT_TRUE(worker->StartSession(kQqText, kSkey, &client));
        return *worker;
    }

    // Runs the worker the way its start button does.
    AccountWorker& startWorker() {
        makeWorker();
        worker->SetRunState(AccountWorker::kRunning);
        worker->Restart();
        return *worker;
    }

    // The game's static tables as the world sends them, without a fetch.
    void loadWorldTables() { ::loadWorldTables(resources); }

    // Runs `action` on this thread as the worker thread would, whose stop is
    // asked for as soon as the action has logged its first line.
    void runStoppedAtFirstLog(const std::function<void()>& action) {
        StopSignal stop;
        const StopSignal::Scope asWorkerThread(stop);
        view.afterEachLog([&stop] { stop.request(); });
        action();
        view.afterEachLog(nullptr);
    }

    void runPasses(int passes) {
        for (int i = 0; i < passes; ++i) worker->RunPass();
    }
    // Passes until `done` holds; false when it did not within `maxPasses`.
    bool runUntil(const std::function<bool()>& done, int maxPasses = 10'000) {
        for (int i = 0; i < maxPasses; ++i) {
            if (done()) return true;
            worker->RunPass();
        }
        return done();
    }

    std::vector<ScheduledTask> queued() {
        std::vector<ScheduledTask> tasks;
        for (TaskQueue queue = worker->QueueSnapshot(); !queue.empty(); queue.pop())
            tasks.push_back(queue.top());
        return tasks;
    }
    // Passes until the worker's clock has moved on by `seconds`.
    void runFor(std::uint64_t seconds) {
        const std::uint64_t end = clock.monotonicMs() + seconds * 1000;
        while (clock.monotonicMs() < end) worker->RunPass();
    }

    // The task that the next pass runs, when one is due.
    std::optional<ScheduledTask> dueTask() {
        if (worker->GetRunState() != AccountWorker::kRunning) return std::nullopt;
        TaskQueue queue = worker->QueueSnapshot();
        if (queue.empty() || queue.top().dueTick >= clock.monotonicMs()) return std::nullopt;
        return queue.top();
    }

    // Moves the clock on, by at most `maxMs`, to just before the earliest
    // queued task falls due: the passes skipped would have run nothing, only
    // the panel refresh of every fifth pass is left out meanwhile.
    void skipIdleTime(std::uint64_t maxMs) {
        const std::uint64_t now = clock.monotonicMs();
        std::uint64_t target = now + maxMs;
        if (TaskQueue queue = worker->QueueSnapshot(); !queue.empty())
            target = std::min(target, queue.top().dueTick);
        if (target > now) clock.advance(target - now);
    }

    // The earliest queued task of the action; dueTick 0 when there is none.
    ScheduledTask queuedTask(ActionId actionId) {
        for (const ScheduledTask& task : queued())
            if (task.actionId == actionId) return task;
        return {};
    }

    static inline const ConnectionTimeouts kShortTimeouts{std::chrono::milliseconds(500),
                                                          std::chrono::milliseconds(500),
                                                          std::chrono::milliseconds(500)};

    TempDir dir;
    FakeClock clock;
    FixedRandom random;
    CGameConfig config;
    CResManager resources;
    ScriptedMessageBox boxes;
    RecordingView view;
    sim::LocalHttpServer server;
    sim::GameWorld world;
    sim::WebLoginWorld webLogin;
    HttpClient client{kShortTimeouts};
    std::unique_ptr<AccountWorker> worker;
};
