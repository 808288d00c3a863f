// What accounts cost in one process: N account workers, each logged in to
// the local game world on loopback and running its loop on its own thread.
// Prints, for each N, the resident memory per account (the static tables
// and the world itself loaded before the count starts), the CPU per account
// while every task waits, and the requests per second when every account's
// session posts back to back. For scale it also prints what as many bare
// threads cost that do nothing but wake once a second, as an idle worker
// does for its panels and timers: no worker can idle for less on this
// machine.
//
//   kuvo_accounts_bench [N ...]        (default: 10 100 500)

#include <Poco/NumberParser.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "automation/account_view.h"
#include "automation/account_worker.h"
#include "automation/res_manager.h"
#include "bench/quiet_page.h"
#include "http/http_client.h"
#include "platform/clock.h"
#include "platform/seams.h"
#include "records/tables/tables.h"
#include "services/game_config.h"
#include "sim/game_world.h"
#include "sim/local_http_server.h"
#include "transport/game_session.h"

namespace {

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

constexpr std::uint32_t kFirstQq = 200'001;
// Accounts are started this far apart, as logins come one after another.
constexpr auto kStartSpacing = std::chrono::milliseconds(2);
constexpr auto kIdleWindow = std::chrono::seconds(10);
constexpr auto kLoadWindow = std::chrono::seconds(3);
// Every request takes a connection of its own, and each closed connection
// holds its loopback port for a minute; a phase starts only when no more than
// this many are held, so that ports remain for it.
constexpr long kMaxHeldPorts = 4000;
// Idle: no account has a task due within this many milliseconds.
constexpr std::uint64_t kIdleMarginMs = 15'000;

// A frame carries at most ten skey characters, as the platform's are.
std::string skeyOf(int account) { return "@skB" + std::to_string(account); }

std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

Seconds cpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return Seconds(seconds(usage.ru_utime) + seconds(usage.ru_stime));
}

// Counts what every account's page would show: reads of the account and
// failures of the user-info action.
class CountingView : public QuietPage {
  public:
    std::atomic<int> accountsRead{0};
    std::atomic<int> failures{0};

    void AppendLog(std::string text) override {
        if (text == "获取用户信息失败！") ++failures;
    }
    void ShowPlayerInfo(PlayerState) override { ++accountsRead; }
};

struct Account {
    std::unique_ptr<HttpClient> client;
    std::unique_ptr<AccountWorker> worker;
};

// Connections of this machine in TIME_WAIT.
long heldPorts() {
    std::ifstream sockstat("/proc/net/sockstat");
    for (std::string word; sockstat >> word;)
        if (word == "tw") {
            long count = 0;
            sockstat >> count;
            return count;
        }
    return 0;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    while (!done()) {
        if (SteadyClock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

void waitForFreePorts() {
    if (!waitFor([] { return heldPorts() <= kMaxHeldPorts; }, std::chrono::seconds(90)))
        std::fprintf(stderr, "loopback ports still held: %ld\n", heldPorts());
}

// The CPU of `threads` threads that each wake once a second and do nothing,
// as a share of one core, measured over the idle window.
double bareWakeCore(int threads) {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::vector<std::thread> sleepers;
    for (int i = 0; i < threads; ++i) {
        sleepers.emplace_back([&] {
            std::unique_lock lock(mutex);
            while (!stop) wake.wait_for(lock, std::chrono::seconds(1));
        });
        std::this_thread::sleep_for(kStartSpacing);
    }
    const Seconds cpuStart = cpuTime();
    const auto wallStart = SteadyClock::now();
    std::this_thread::sleep_for(kIdleWindow);
    const double core =
        (cpuTime() - cpuStart).count() / Seconds(SteadyClock::now() - wallStart).count();
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    for (std::thread& sleeper : sleepers) sleeper.join();
    return core;
}

void run(int accounts) {
    Clock& clock = systemClock();
    waitForFreePorts();
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kuvo-bench-" + std::to_string(getpid()) + "-" + std::to_string(accounts));
    std::filesystem::create_directories(folder);

    sim::LocalHttpServer server;
    sim::GameWorld world(server, clock);
    for (int i = 0; i < accounts; ++i) {
        world.addAccount(kFirstQq + i, skeyOf(i));
        // Nothing for the account to do in the idle window: without stamina
        // the stars rest for half an hour (with it they would be clicked
        // every few seconds), and without private rooms no reception ends.
        world.editAccount(kFirstQq + i, [](sim::GameAccount& account) {
            account.stamina = 0;
            account.rooms.clear();
        });
    }
    server.start();

    InstallationSettings settings = sim::settingsFor(server);
    settings.gameWebHost = "game.test";
    const ConnectionTimeouts timeouts;

    // The shared part: the static tables, the world, the configuration.
    CResManager resources;
    {
        HttpClient client(timeouts);
        GameSession session(settings);
        session.SetIdentity(std::to_string(kFirstQq), skeyOf(0), &client);
        bool complete = false;
        resources.SetData(session.GetResTables(&complete));
        if (!complete) std::fprintf(stderr, "the static tables did not decode\n");
    }
    CGameConfig config(folder / "config.xml", folder);
    TimeSeededRandom random(clock);
    SilentMessageBox boxes;
    CountingView view;
    const std::size_t residentBefore = residentBytes();

    std::vector<Account> running(accounts);
    for (int i = 0; i < accounts; ++i) {
        Account& account = running[i];
        account.client = std::make_unique<HttpClient>(timeouts);
        account.worker = std::make_unique<AccountWorker>(
            &view, WorkerEnvironment{clock, random, config, resources, boxes, settings, timeouts});
        if (!account.worker->StartSession(std::to_string(kFirstQq + i), skeyOf(i),
                                          account.client.get()))
            std::fprintf(stderr, "account %d refused its QQ number\n", i);
        account.worker->SetRunState(AccountWorker::kRunning);
        account.worker->Restart();
        account.worker->Start();
        std::this_thread::sleep_for(kStartSpacing);
    }
    if (!waitFor([&] { return view.accountsRead + view.failures >= accounts; },
                 std::chrono::seconds(120)))
        std::fprintf(stderr, "not every account got through its user info\n");

    // Idle: every account has read its state and none has a task due soon.
    auto allWaiting = [&] {
        const std::uint64_t soon = clock.monotonicMs() + kIdleMarginMs;
        for (Account& account : running) {
            const TaskQueue tasks = account.worker->QueueSnapshot();
            if (!tasks.empty() && tasks.top().dueTick < soon) return false;
        }
        return true;
    };
    if (!waitFor(allWaiting, std::chrono::seconds(60)))
        std::fprintf(stderr, "some account still had tasks due\n");
    const std::size_t residentAfter = residentBytes();

    const Seconds cpuStart = cpuTime();
    const auto wallStart = SteadyClock::now();
    std::this_thread::sleep_for(kIdleWindow);
    const double idleCore =
        (cpuTime() - cpuStart).count() / Seconds(SteadyClock::now() - wallStart).count();

    // Full load: the loops stop, and every account's session posts user-info
    // requests back to back on a thread of its own.
    for (Account& account : running) account.worker->Stop();
    waitForFreePorts();
    std::atomic<long> replies{0}, failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    const auto loadStart = SteadyClock::now();
    for (Account& account : running)
        load.emplace_back([&, session = &account.worker->session()] {
            while (!stop) (session->GetUserInfo() ? replies : failed)++;
        });
    std::this_thread::sleep_for(kLoadWindow);
    stop = true;
    for (std::thread& thread : load) thread.join();
    const double loadSeconds = Seconds(SteadyClock::now() - loadStart).count();

    const double perAccountKiB =
        (static_cast<double>(residentAfter) - static_cast<double>(residentBefore)) / accounts /
        1024;
    std::printf(
        "%4d accounts: %7.1f KiB resident per account | idle CPU %6.3f %% of a core per account, "
        "%6.2f %% in total | %8.0f requests/s at full load (%ld failed)",
        accounts, perAccountKiB, 100 * idleCore / accounts, 100 * idleCore, replies / loadSeconds,
        failed.load());
    if (view.failures > 0) std::printf(" | %d user-info failures", view.failures.load());
    std::printf(" | %d bare threads waking once a second: %.2f %%\n", accounts,
                100 * bareWakeCore(accounts));
    std::fflush(stdout);

    running.clear();
    server.stop();
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        int n = 0;
        if (!Poco::NumberParser::tryParse(argv[i], n) || n <= 0) {
            std::fprintf(stderr, "usage: kuvo_accounts_bench [N ...]\n");
            return 2;
        }
        counts.push_back(n);
    }
    if (counts.empty()) counts = {10, 100, 500};
    // Other work on the machine shows in the idle figures.
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("load average at start: %s\n", load.c_str());
    for (int n : counts) run(n);
    return 0;
}
