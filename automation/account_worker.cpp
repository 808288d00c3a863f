#include "automation/account_worker.h"

#include <Poco/NumberParser.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "automation/party_client.h"
#include "automation/res_manager.h"
#include "platform/clock.h"
#include "protocol/macros.h"
#include "services/game_config.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace {

constexpr std::uint64_t kPassMs = 200;
constexpr std::uint64_t kPassesPerRefresh = 5;
constexpr int kWorkerStackBytes = 1'024'000;

// The numbers of a comma list such as "10001,10002,"; pieces that are empty
// or no unsigned decimal number are skipped.
std::vector<std::uint32_t> ParseNumberList(const std::string& text) {
    std::vector<std::uint32_t> numbers;
    Poco::StringTokenizer pieces(
        text, ",", Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
    for (const std::string& piece : pieces) {
        unsigned value = 0;
        if (Poco::NumberParser::tryParseUnsigned(piece, value)) numbers.push_back(value);
    }
    return numbers;
}

}  // namespace

// Which handler runs for an action id, and the options that gate it when it
// is queued and when it falls due (null: no gate).
struct AccountWorker::Dispatch {
    using Option = std::int32_t UserConfig::*;
    void (*run)(AccountWorker&, std::uint32_t param) = nullptr;
    Option queueGate = nullptr;
    Option dueGate = nullptr;

    static const Dispatch* Find(std::uint32_t actionId);
};

const AccountWorker::Dispatch* AccountWorker::Dispatch::Find(std::uint32_t actionId) {
    using W = AccountWorker;
    using U = UserConfig;
#define KUVO_ACTION(call)           \
    [](W& w, std::uint32_t param) { \
        (void)param;                \
        w.call;                     \
    }
    static const std::array<Dispatch, 32> table = {{
        {},                                                                                    // 0
        {KUVO_ACTION(UpdateClubStatus()), nullptr, nullptr},                                   // 1
        {KUVO_ACTION(UpdateUserInfo()), nullptr, nullptr},                                     // 2
        {KUVO_ACTION(CollectMoney(param)), &U::autoCommercialMoney, &U::autoCommercialMoney},  // 3
        {KUVO_ACTION(UpdateWineStore()), nullptr, nullptr},                                    // 4
        {KUVO_ACTION(UpgradeStock()), &U::autoUpStock, &U::autoUpStock},                       // 5
        {KUVO_ACTION(MixWine()), &U::autoMixingWine, &U::autoMixingWine},                      // 6
        {KUVO_ACTION(CollectStars()), &U::autoCollectStar, &U::autoCollectStar},               // 7
        {KUVO_ACTION(CollectVampireHeart(param)), nullptr, nullptr},                           // 8
        {KUVO_ACTION(UpdateData()), nullptr, nullptr},                                         // 9
        {KUVO_ACTION(UpdateFriendList()), nullptr, nullptr},                                   // 10
        {KUVO_ACTION(UpdateStamina()), nullptr, nullptr},                                      // 11
        {KUVO_ACTION(UnlockWine()), &U::autoUnlockWine, &U::autoUnlockWine},                   // 12
        {KUVO_ACTION(UpgradeGlass()), &U::autoUpWineGlass, &U::autoUpWineGlass},               // 13
        {},                                                                                    // 14
        {KUVO_ACTION(KillVampire()), &U::autoVampKill, &U::autoVampKill},                      // 15
        {KUVO_ACTION(ConfiscateVampires()), &U::autoCheckVmp, nullptr},                        // 16
        {KUVO_ACTION(ClaimNewbieReward()), &U::autoGetWard, &U::autoGetWard},                  // 17
        {KUVO_ACTION(DailyLottery()), &U::autoGetWard, &U::autoGetWard},                       // 18
        {},                                                                                    // 19
        {KUVO_ACTION(HireFriends()), &U::autoHireFriend, &U::autoHireFriend},                  // 20
        {KUVO_ACTION(VisitFriends()), &U::autoVisitFriend, &U::autoVisitFriend},               // 21
        {KUVO_ACTION(MidnightUpdate()), nullptr, nullptr},                                     // 22
        {KUVO_ACTION(RepairEquipment(param)), nullptr, &U::autoCommercialMoney},               // 23
        {KUVO_ACTION(ReceiveRoomGuests()), &U::autoSrvGuest, &U::autoSrvGuest},                // 24
        {KUVO_ACTION(RefreshRoomGuests()), nullptr, nullptr},                                  // 25
        {KUVO_ACTION(Plant()), &U::autoPlant, &U::autoPlant},                                  // 26
        {KUVO_ACTION(Harvest()), &U::autoHarvest, &U::autoHarvest},                            // 27
        {KUVO_ACTION(PlantOrnamental()), &U::autoPlant2, &U::autoPlant2},                      // 28
        {KUVO_ACTION(WaterPlants()), &U::autoWater, &U::autoWater},                            // 29
        {},                                                                                    // 30
        {KUVO_ACTION(UpdatePrivateRooms()), &U::autoSrvGuest, &U::autoSrvGuest},               // 31
    }};
#undef KUVO_ACTION
    return actionId < table.size() ? &table[actionId] : nullptr;
}

AccountWorker::AccountWorker(AccountView* owner, WorkerEnvironment environment)
    : owner_(owner),
      env_(std::move(environment)),
      session_(std::make_unique<GameSession>(env_.settings)),
      macros_(CMacros::GetInstance()),
      resources_(env_.resources),
      partyClient_(std::make_unique<PartyClient>(
          owner, PartyEnvironment{env_.clock, env_.random, env_.config, env_.resources,
                                  env_.settings, env_.timeouts, env_.partyReadablePoll})) {}

AccountWorker::~AccountWorker() { Stop(); }

void AccountWorker::StartSession(const std::string& qqText, const std::string& skey,
                                 HttpClient* client) {
    session_->SetIdentity(qqText, skey, client);
    unsigned qq = 0;
    Poco::NumberParser::tryParseUnsigned(Poco::remove(qqText, ','), qq);
    player_.qqNumber = qq;
    partyPlayer_.publish({player_.qqNumber, player_.playerNameUtf8});
    config_ = env_.config.GetUser(qqText);
    partyClient_->SetAccount(qqText, skey);
    vampireCount_ = 0;
    newbieRewardState_ = 0;
    LoadVisitedFriends();
    for (std::uint32_t id : ParseNumberList(TextOption(&UserConfig::valCheckVmp)))
        checkVampireIds_.insert(id);
    Log("登录成功");
}

void AccountWorker::Start() {
    thread_.start(
        [this](const StopSignal&) {
            RunTaskLoop();
            return 0;
        },
        kWorkerStackBytes);
}

void AccountWorker::RequestStop() {
    thread_.requestStop();
    StopPartySession();
}

void AccountWorker::Join() {
    thread_.join();
    // Only the worker thread starts party threads; with it gone, the last
    // one can be ended for good.
    StopPartySession();
    partyThread_.stopAndJoin();
}

void AccountWorker::Stop() {
    StopPartySession();
    thread_.stopAndJoin();
    Join();
}

void AccountWorker::StopPartySession() {
    std::lock_guard guard(lock_);
    partyClient_->SetStopped(1);
}

void AccountWorker::RunTaskLoop() {
    const StopSignal& stop = StopSignal::currentOrNever();
    while (!stop.requested())
        if (!SkipIdlePasses()) RunPass();
}

void AccountWorker::RunPass() {
    FoldPartyStamina();
    std::optional<ScheduledTask> task;
    {
        std::lock_guard guard(lock_);
        // A task due exactly now waits one more pass.
        if (runState_ == kRunning && !taskQueue_.empty() &&
            taskQueue_.top().dueTick < env_.clock.monotonicMs()) {
            task = taskQueue_.top();
            taskQueue_.pop();
            taskGeneration_ = generation_;
            taskThread_ = std::this_thread::get_id();
        }
    }
    if (task) {
        const Dispatch* dispatch = Dispatch::Find(task->actionId);
        if (dispatch && dispatch->run && (!dispatch->dueGate || Option(dispatch->dueGate) != 0))
            dispatch->run(*this, task->param);
        std::lock_guard guard(lock_);
        taskThread_ = {};
    }
    if (Pause(kPassMs)) EndPass();
}

void AccountWorker::EndPass() {
    if (++passCount_ % kPassesPerRefresh != 0) return;

    TaskQueue tasks = QueueSnapshot();
    const std::uint64_t now = env_.clock.monotonicMs();
    toView([&](AccountView& view) { view.ShowTasks(std::move(tasks), now); });
    UpdateHireTimers();
    toView([&](AccountView& view) { view.ShowStaff(staff_); });
    CheckRoomTimers();
    toView([&](AccountView& view) { view.ShowPrivateRooms(RoomsForView()); });
}

bool AccountWorker::SkipIdlePasses() {
    const StopSignal& stop = StopSignal::currentOrNever();
    // The passes to come would begin every kPassMs from here; the one that
    // refreshes is the last slept through.
    const std::uint64_t start = env_.clock.monotonicMs();
    const std::uint64_t refreshAfter = kPassesPerRefresh - passCount_ % kPassesPerRefresh;
    std::uint64_t begun = 0;
    std::uint64_t skip = 0;
    for (;;) {
        {
            std::lock_guard guard(lock_);
            skip = std::min(FirstTakingPass(start, begun), refreshAfter);
        }
        const std::uint64_t until = start + skip * kPassMs;
        const std::uint64_t now = env_.clock.monotonicMs();
        if (now >= until) break;
        if (!env_.clock.napFor(until - now, stop)) return true;
        // What was queued meanwhile waits for a pass that had not begun.
        const std::uint64_t slept = env_.clock.monotonicMs() - start;
        begun = std::min(skip, (slept + kPassMs - 1) / kPassMs);
    }
    for (std::uint64_t pass = 0; pass < skip; ++pass) EndPass();
    return skip > 0;
}

std::uint64_t AccountWorker::FirstTakingPass(std::uint64_t startMs, std::uint64_t from) const {
    if (runState_ != kRunning || taskQueue_.empty()) return UINT64_MAX;
    const std::uint64_t due = taskQueue_.top().dueTick;
    // As in RunPass: a pass takes the task once it begins after the due tick.
    if (due < startMs + from * kPassMs) return from;
    return (due - startMs) / kPassMs + 1;
}

void AccountWorker::AddTask(ScheduledTask task) {
    const Dispatch* dispatch = Dispatch::Find(task.actionId);
    if (dispatch && dispatch->queueGate && Option(dispatch->queueGate) == 0) return;
    {
        std::lock_guard guard(lock_);
        if (InStaleTask()) return;
        taskQueue_.push(task);
    }
    thread_.nudge();
}

bool AccountWorker::InStaleTask() const {
    return taskThread_ == std::this_thread::get_id() && taskGeneration_ != generation_;
}

bool AccountWorker::PartyAllowed() const {
    return runState_ != kStopped && !InStaleTask() && !StopSignal::currentRequested();
}

std::uint64_t AccountWorker::DueTick(std::uint32_t seconds, bool jitter) {
    const std::uint64_t extra = seconds != 0 && jitter ? env_.random.next(3000) : 0;
    return env_.clock.monotonicMs() + extra + std::uint64_t{seconds} * 1000;
}

bool AccountWorker::HasTask(std::uint32_t actionId) {
    TaskQueue tasks = QueueSnapshot();
    for (; !tasks.empty(); tasks.pop())
        if (tasks.top().actionId == actionId) return true;
    return false;
}

TaskQueue AccountWorker::QueueSnapshot() {
    std::lock_guard guard(lock_);
    return taskQueue_;
}

std::set<std::uint32_t> AccountWorker::VisitedFriendsSnapshot() {
    std::lock_guard guard(lock_);
    return visitedFriends_;
}

void AccountWorker::Restart() {
    {
        std::lock_guard guard(lock_);
        while (!taskQueue_.empty()) taskQueue_.pop();
        ++generation_;
        // A task that restarts the account itself goes on in the new queue.
        if (taskThread_ == std::this_thread::get_id()) taskGeneration_ = generation_;
        // The next user-info run starts a new party thread; this one ends.
        // The flag is already set when none was started.
        partyClient_->SetStopped(1);
    }
    LoadVisitedFriends();
    for (std::uint32_t actionId : {1u, 2u}) AddTask({actionId, 0, DueTick(0, true), 0});
}

void AccountWorker::MidnightUpdate() { Restart(); }

void AccountWorker::SetRunState(std::uint32_t state) {
    {
        std::lock_guard guard(lock_);
        runState_ = state;
        if (state == kStopped) partyClient_->SetStopped(1);
    }
    // Due tasks may run now.
    if (state == kRunning) thread_.nudge();
}

std::uint32_t AccountWorker::GetRunState() {
    std::lock_guard guard(lock_);
    return runState_;
}

bool AccountWorker::SaveConfig() {
    std::string problem;
    bool saved = false;
    {
        std::lock_guard guard(lock_);
        saved = env_.config.Save(&problem);
    }
    env_.config.TellSaveProblem(problem, env_.messageBoxes,
                                [this](const std::string& line) { Log(line); });
    return saved;
}

void AccountWorker::Log(const std::string& text) {
    // Once the worker is asked to stop, its requests end unanswered; what
    // an action would say about that is no news of the account.
    if (text.empty() || StopSignal::currentRequested()) return;
    toView([&](AccountView& view) { view.AppendLog(text); });
}

std::int32_t AccountWorker::Option(std::int32_t UserConfig::*option) const {
    if (!config_) return 0;
    auto guard = env_.config.Lock();
    return config_->*option;
}

std::string AccountWorker::TextOption(std::string UserConfig::*option) const {
    if (!config_) return {};
    auto guard = env_.config.Lock();
    return config_->*option;
}

bool AccountWorker::Pause(std::uint64_t ms) {
    return env_.clock.sleepFor(ms, StopSignal::currentOrNever());
}

std::uint32_t AccountWorker::TodayStamp() const {
    const LocalTime today = env_.clock.localTime();
    return static_cast<std::uint32_t>(today.year * 1000 + today.month * 100 + today.day);
}

void AccountWorker::LoadVisitedFriends() {
    // The stamp is no calendar order across a year's turn, so only equality
    // means "today".
    const bool today =
        static_cast<std::uint32_t>(Option(&UserConfig::lastVisitFrd)) == TodayStamp();
    const std::vector<std::uint32_t> visited =
        today ? ParseNumberList(TextOption(&UserConfig::hadVisitFrd))
              : std::vector<std::uint32_t>{};
    std::lock_guard guard(lock_);
    visitedFriends_.clear();
    visitedFriends_.insert(visited.begin(), visited.end());
}

void AccountWorker::FoldPartyStamina() { player_.stamina += partyPlayer_.takeStamina(); }

std::vector<PrivateRoomEntry> AccountWorker::RoomsForView() const {
    std::vector<PrivateRoomEntry> rooms;
    rooms.reserve(privateRooms_.size());
    for (const auto& room : privateRooms_) rooms.push_back(*room);
    return rooms;
}
