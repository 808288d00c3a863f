// Resident memory per account with every account's worker thread and party
// thread running against the local room servers. The room servers run in a
// child process, so that only the accounts' side is measured; the shared
// tables and singletons are made before the baseline is read.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "automation/account_worker.h"
#include "automation/party_client.h"
#include "automation/random_source.h"
#include "automation/res_manager.h"
#include "bench/quiet_page.h"
#include "platform/clock.h"
#include "platform/seams.h"
#include "services/game_config.h"
#include "sim/room_world.h"
#include "wire/error_map.h"
#include "wire/macros.h"

namespace {

constexpr std::uint32_t kFirstQq = 10001;

std::string skeyOf(std::uint32_t qq) { return "@sk" + std::to_string(qq); }

// VmRSS of this process in KiB.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The room servers, in a child process until the parent closes the pipe.
class RoomServerProcess {
  public:
    explicit RoomServerProcess(std::uint32_t accounts) {
        int toParent[2];
        int fromParent[2];
        if (::pipe(toParent) != 0 || ::pipe(fromParent) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toParent[0]);
            ::close(fromParent[1]);
            serve(accounts, toParent[1], fromParent[0]);
            ::_exit(0);
        }
        ::close(toParent[1]);
        ::close(fromParent[0]);
        keepAlive_ = fromParent[1];
        if (::read(toParent[0], &ports_, sizeof ports_) != sizeof ports_) ports_ = {};
        ::close(toParent[0]);
    }
    ~RoomServerProcess() {
        if (pid_ <= 0) return;
        ::close(keepAlive_);
        ::waitpid(pid_, nullptr, 0);
    }

    const sim::RoomWorld::Ports& ports() const { return ports_; }

  private:
    static void serve(std::uint32_t accounts, int toParent, int fromParent) {
        sim::RoomWorld rooms(systemClock());
        // More parties than the client's random start index can skip.
        std::vector<sim::RoomWorld::Party> parties(32);
        for (std::uint32_t i = 0; i < parties.size(); ++i) {
            parties[i].roomNumber = 900 + i;
            parties[i].stock = {{1, 11, 60000}, {2, 12, 60000}, {3, 13, 60000}};
        }
        rooms.setParties(parties);
        for (std::uint32_t qq = kFirstQq; qq < kFirstQq + accounts; ++qq)
            rooms.addAccount(qq, skeyOf(qq));
        rooms.start();
        const sim::RoomWorld::Ports ports = rooms.ports();
        if (::write(toParent, &ports, sizeof ports) != sizeof ports) return;
        char end;
        while (::read(fromParent, &end, 1) > 0) {
        }
    }

    pid_t pid_ = -1;
    int keepAlive_ = -1;
    sim::RoomWorld::Ports ports_;
};

// Counts how many accounts have joined a party.
class JoinCountingView : public QuietPage {
  public:
    explicit JoinCountingView(std::atomic<int>& joined) : joined_(joined) {}
    void AppendLog(std::string text) override {
        if (text == "加入了派对" && !counted_.exchange(true)) ++joined_;
    }

  private:
    std::atomic<int>& joined_;
    std::atomic<bool> counted_{false};
};

void PartyAccounts(benchmark::State& state) {
    const auto accounts = static_cast<std::uint32_t>(state.range(0));
    RoomServerProcess server(accounts);
    if (server.ports().login == 0) {
        state.SkipWithError("room servers did not start");
        return;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kuvo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    CGameConfig config(folder / "config.xml", folder);
    CResManager resources;
    CMacros::GetInstance();
    CErrorMap::GetInstance();
    TimeSeededRandom random(systemClock());
    SilentMessageBox boxes;
    InstallationSettings settings;
    settings.roomLoginHost = "127.0.0.1";
    settings.roomLoginPort = server.ports().login;
    settings.roomPolicyPort = server.ports().policy;
    for (std::uint32_t qq = kFirstQq; qq < kFirstQq + accounts; ++qq)
        config.GetUser(std::to_string(qq));

    for (auto _ : state) {
        std::atomic<int> joined{0};
        std::vector<std::unique_ptr<JoinCountingView>> views;
        std::vector<std::unique_ptr<AccountWorker>> workers;
        views.reserve(accounts);
        workers.reserve(accounts);
        const long baseline = residentKiB();
        for (std::uint32_t qq = kFirstQq; qq < kFirstQq + accounts; ++qq) {
            views.push_back(std::make_unique<JoinCountingView>(joined));
            workers.push_back(std::make_unique<AccountWorker>(
                views.back().get(), WorkerEnvironment{systemClock(), random, config, resources,
                                                      boxes, settings, ConnectionTimeouts{}}));
            if (!workers.back()->StartSession(std::to_string(qq), skeyOf(qq), nullptr))
                std::fprintf(stderr, "account %u refused its QQ number\n", qq);
            // Running, with nothing queued: a stopped account starts no party.
            workers.back()->SetRunState(AccountWorker::kRunning);
            workers.back()->Start();
        }
        // Each worker starts its party from its own thread; the login pauses
        // up to 2 s, so one after the other would take minutes.
        std::vector<std::thread> starts;
        for (auto& worker : workers) starts.emplace_back([&worker] { worker->StartParty(); });
        for (std::thread& start : starts) start.join();
        // Every account in a party, and some drinking and heartbeats done.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (joined < static_cast<int>(accounts) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const long loaded = residentKiB();
        state.counters["accounts_joined"] = joined.load();
        state.counters["rss_KiB_per_account"] =
            static_cast<double>(loaded - baseline) / static_cast<double>(accounts);
        for (auto& worker : workers) worker->Stop();
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(PartyAccounts)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
