// 100 account pages on one user-interface thread, offscreen: how busy the
// thread is and how long an event posted to it waits before it runs.
//
// Each page runs its own worker thread against the local game world, whose
// loop refreshes the task, staff and room lists every second. A feeder
// thread stands in for the actions, at steady rates: per page a log line
// every second, the player and statistics every 5 s, a queue of 25
// tasks and 6 rooms every second, 20 wines and 40 items every 30 s and 200
// friends every 60 s. One page is shown, as on the desktop; the others are
// hidden.
#include <unistd.h>

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "automation/random_source.h"
#include "automation/res_manager.h"
#include "gui/account_page/wrap_dlg.h"
#include "http/http_client.h"
#include "platform/clock.h"
#include "platform/reaper.h"
#include "services/game_config.h"
#include "sim/game_world.h"
#include "sim/local_http_server.h"
#include "ui/qt_seams.h"
#include "ui/tab_sheet.h"

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kPages = 100;
constexpr auto kWarmUp = std::chrono::seconds(5);
constexpr auto kMeasure = std::chrono::seconds(30);
constexpr auto kProbeEvery = milliseconds(5);

// Adds up the time the user-interface thread spends handling events, from
// the outermost delivery of each.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0 || !measuring) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const auto start = Steady::now();
        const bool handled = QApplication::notify(receiver, event);
        busy += Steady::now() - start;
        --depth_;
        return handled;
    }

    bool measuring = false;
    Steady::duration busy{};

  private:
    int depth_ = 0;
};

struct Sample {
    std::vector<WineStoreEntry> wines;
    std::vector<FriendEntry> friends;
    std::vector<ItemEntry> items;
    std::vector<PrivateRoomEntry> rooms;
    PlayerState player;
    SessionCounters counters;

    Sample() {
        for (std::uint32_t i = 0; i < 20; ++i)
            wines.push_back({i, 40 + i, 3, 2, 120, 0, "莫吉托" + std::to_string(i), 0, 900});
        for (std::uint32_t i = 0; i < 200; ++i)
            friends.push_back({20000 + i, "好友" + std::to_string(i), 10 + i % 30, 300 + i, 0});
        for (std::uint32_t i = 0; i < 40; ++i)
            items.push_back({i, i + 1, "玫瑰种子" + std::to_string(i), "种子", 8});
        for (std::uint32_t i = 0; i < 6; ++i)
            rooms.push_back({i, i % 2, static_cast<std::int32_t>(600 - i * 50), 0, 30, 2, 10, 90});
        player.playerName = "夜猫";
        player.clubName = "星光俱乐部";
        player.sceneName = "海滨";
    }
};

TaskQueue sampleTasks(std::uint64_t nowMs) {
    TaskQueue tasks;
    // The actions in turn, from the first on.
    for (std::uint32_t i = 0; i < 25; ++i)
        tasks.push(
            {static_cast<ActionId>(static_cast<std::uint32_t>(ActionId::UpdateClubStatus) + i), 0,
             nowMs + i * 37'000, 0});
    return tasks;
}

// Calls the pages as their actions would, each at its own phase.
void feed(const std::vector<CWrapDlg*>& pages, const std::atomic<bool>& stop) {
    const Sample sample;
    const auto tick = milliseconds(10);
    auto next = Steady::now();
    for (std::uint64_t slot = 0; !stop; ++slot) {
        // Slots of 10 ms: 100 a second.
        for (int i = 0; i < kPages; ++i) {
            CWrapDlg& page = *pages[i];
            const std::uint64_t phase = slot + static_cast<std::uint64_t>(i) * 7;
            if (phase % 100 == 0) {
                page.AppendLog("收钱成功，目前有 12345 钞票，80 体力。300 秒后重新查看。");
                const std::uint64_t now = systemClock().monotonicMs();
                page.ShowTasks(sampleTasks(now), now);
                page.ShowPrivateRooms(sample.rooms);
            }
            if (phase % 500 == 50) {
                page.ShowPlayerInfo(sample.player);
                page.ShowCounters(sample.counters);
            }
            if (phase % 3000 == 250) {
                page.ShowWines(sample.wines);
                page.ShowItems(sample.items);
            }
            if (phase % 6000 == 3250) page.ShowFriends(sample.friends);
        }
        next += tick;
        std::this_thread::sleep_until(next);
    }
}

// Posts a stamped event to the user-interface thread every few
// milliseconds; the event notes how long it waited.
void probe(QObject* target, std::vector<double>* delaysMs, const std::atomic<bool>& stop) {
    while (!stop) {
        const auto posted = Steady::now();
        QMetaObject::invokeMethod(
            target,
            [posted, delaysMs] {
                delaysMs->push_back(
                    std::chrono::duration<double, std::milli>(Steady::now() - posted).count());
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(kProbeEvery);
    }
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

void runFor(Steady::duration span) {
    const auto end = Steady::now() + span;
    while (Steady::now() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("kuvo-ui-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);

    sim::LocalHttpServer server;
    sim::GameWorld world(server, systemClock());
    for (int i = 0; i < kPages; ++i) world.addAccount(10001 + i, "@sk" + std::to_string(10001 + i));
    server.start();
    const InstallationSettings settings = sim::settingsFor(server);

    CGameConfig config(work / "config.xml", work);
    CResManager resources;
    TimeSeededRandom random(systemClock());
    QtMessageBox boxes;
    std::vector<std::unique_ptr<HttpClient>> clients;
    // Ends the pages' workers once the pages went.
    auto reaper = std::make_unique<Reaper>();
    std::vector<std::unique_ptr<CWrapDlg>> pages;
    std::vector<CWrapDlg*> targets;
    for (int i = 0; i < kPages; ++i) {
        const std::string qq = std::to_string(10001 + i);
        clients.push_back(std::make_unique<HttpClient>());
        pages.push_back(std::make_unique<CWrapDlg>(
            nullptr,
            WorkerEnvironment{systemClock(), random, config, resources, boxes, settings, {}},
            desktopWebPageOpener(), *reaper));
        if (!pages.back()->Start(qq, "@sk" + qq, clients.back().get()))
            std::fprintf(stderr, "page %s did not start\n", qq.c_str());
        pages.back()->OnBnClickedStartScan();
        targets.push_back(pages.back().get());
    }
    // The selected account's page, on its task list.
    pages.front()->tabs()->setCurrentIndex(1);
    pages.front()->show();

    QObject probeTarget;
    std::vector<double> delaysMs;
    std::atomic<bool> stop{false};
    std::thread feeder(feed, std::cref(targets), std::cref(stop));
    runFor(kWarmUp);

    std::thread prober(probe, &probeTarget, &delaysMs, std::cref(stop));
    application.measuring = true;
    const auto start = Steady::now();
    runFor(kMeasure);
    const auto elapsed = Steady::now() - start;
    application.measuring = false;
    stop = true;
    feeder.join();
    prober.join();
    QCoreApplication::processEvents();

    const double busy = std::chrono::duration<double>(application.busy).count() /
                        std::chrono::duration<double>(elapsed).count();
    std::printf("pages: %d, measured: %.1f s, probe events: %zu\n", kPages,
                std::chrono::duration<double>(elapsed).count(), delaysMs.size());
    std::printf("user-interface thread busy: %.1f %% (target: under 25 %%)\n", busy * 100);
    std::printf(
        "posted event delay: p50 %.2f ms, p99 %.2f ms, max %.2f ms (target: p99 under 50 ms)\n",
        percentile(delaysMs, 0.5), percentile(delaysMs, 0.99), percentile(delaysMs, 1.0));

    pages.clear();
    reaper.reset();
    server.stop();
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(work, ignored);
    return 0;
}
