/*
 * Drives one account on a worker thread, which repeatedly takes the earliest due task from a queue
 * guarded by `lock_`, finds its handler in a dispatch table and runs it with an ActionContext over
 * the session, state and options. Between tasks it sleeps in 200 ms passes, and every fifth pass
 * sends the task queue, staff and private rooms to the view. StartSession has to succeed before
 * the account plays under a real number. Restart empties the queue and raises a generation
 * counter, so a task still running from the old queue cannot queue follow-ups. The party client
 * shares the login and is stopped whenever the account stops or restarts.
 */
#include "automation/account_worker.h"

#include <Poco/Format.h>
#include <Poco/NumberParser.h>
#include <Poco/StringTokenizer.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "automation/actions.h"
#include "automation/party_client.h"
#include "automation/res_manager.h"
#include "platform/clock.h"
#include "platform/exception_text.h"
#include "services/game_config.h"
#include "services/user_config.h"
#include "transport/game_session.h"
#include "wire/qq_number.h"

namespace {

constexpr std::uint64_t kPassMs = 200;
// With 200 ms passes, the view is refreshed about once a second.
constexpr std::uint64_t kPassesPerRefresh = 5;
constexpr int kWorkerStackBytes = 1'024'000;

// The numbers of a comma list such as "10001,10002,"; pieces that are empty
// or no unsigned decimal number are skipped.
std::vector<std::uint32_t> ParseNumberList(const std::string& text) {
    std::vector<std::uint32_t> numbers;
    // TOK_TRIM lets " 10002" parse, and TOK_IGNORE_EMPTY drops the piece after a trailing comma:
    // "10001, x,10002," gives {10001, 10002}.
    Poco::StringTokenizer pieces(
        text, ",", Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
    for (const std::string& piece : pieces) {
        unsigned value = 0;
        if (Poco::NumberParser::tryParseUnsigned(piece, value)) numbers.push_back(value);
    }
    return numbers;
}

// "10001,10002": the numbers in ascending order, no trailing comma.
std::string VisitedText(const std::set<std::uint32_t>& visited) {
    std::string text;
    // The set iterates in ascending order; pop_back removes the last comma, so {10002, 10001}
    // becomes "10001,10002".
    for (std::uint32_t qq : visited) text += Poco::format("%u,", qq);
    if (!text.empty()) text.pop_back();
    return text;
}

// Adapts an action to the dispatch table's shape.
template <void (*Action)(const ActionContext&)>
void Run(const ActionContext& c, std::uint32_t) {
    // The dispatch parameter is dropped for actions that take none.
    Action(c);
}
template <void (*Action)(const ActionContext&, std::uint32_t)>
void RunWithParam(const ActionContext& c, std::uint32_t param) {
    Action(c, param);
}

}  // namespace

// Which handler runs for an action id, and the options that gate it when it
// is queued and when it falls due (null: no gate).
struct AccountWorker::Dispatch {
    using Option = std::int32_t UserConfig::*;
    ActionId actionId{};
    void (*run)(const ActionContext&, std::uint32_t param) = nullptr;
    Option queueGate = nullptr;
    Option dueGate = nullptr;

    // Null for an action without a handler.
    static const Dispatch* Find(ActionId actionId);
};

const AccountWorker::Dispatch* AccountWorker::Dispatch::Find(ActionId actionId) {
    using A = ActionId;
    using U = UserConfig;
    namespace a = actions;
    // queueGate is checked in AddTask and dueGate in RunPass. ConfiscateVampires has no due gate,
    // so once queued it runs even if its option is turned off later. RepairEquipment is always
    // queued and is only skipped when it falls due.
    static const Dispatch table[] = {
        {A::UpdateClubStatus, Run<a::UpdateClubStatus>, nullptr, nullptr},
        {A::UpdateUserInfo, Run<a::UpdateUserInfo>, nullptr, nullptr},
        {A::CollectMoney, RunWithParam<a::CollectMoney>, &U::autoCommercialMoney,
         &U::autoCommercialMoney},
        {A::UpdateWineStore, Run<a::UpdateWineStore>, nullptr, nullptr},
        {A::UpgradeStock, Run<a::UpgradeStock>, &U::autoUpStock, &U::autoUpStock},
        {A::MixWine, Run<a::MixWine>, &U::autoMixingWine, &U::autoMixingWine},
        {A::CollectStars, Run<a::CollectStars>, &U::autoCollectStar, &U::autoCollectStar},
        {A::CollectVampireHeart, RunWithParam<a::CollectVampireHeart>, nullptr, nullptr},
        {A::UpdateData, Run<a::UpdateData>, nullptr, nullptr},
        {A::UpdateFriendList, Run<a::UpdateFriendList>, nullptr, nullptr},
        {A::UpdateStamina, Run<a::UpdateStamina>, nullptr, nullptr},
        {A::UnlockWine, Run<a::UnlockWine>, &U::autoUnlockWine, &U::autoUnlockWine},
        {A::UpgradeGlass, Run<a::UpgradeGlass>, &U::autoUpWineGlass, &U::autoUpWineGlass},
        {A::KillVampire, Run<a::KillVampire>, &U::autoVampKill, &U::autoVampKill},
        {A::ConfiscateVampires, Run<a::ConfiscateVampires>, &U::autoCheckVmp, nullptr},
        {A::ClaimNewbieReward, Run<a::ClaimNewbieReward>, &U::autoGetWard, &U::autoGetWard},
        {A::DailyLottery, Run<a::DailyLottery>, &U::autoGetWard, &U::autoGetWard},
        {A::HireFriends, Run<a::HireFriends>, &U::autoHireFriend, &U::autoHireFriend},
        {A::VisitFriends, Run<a::VisitFriends>, &U::autoVisitFriend, &U::autoVisitFriend},
        {A::MidnightUpdate, Run<a::MidnightUpdate>, nullptr, nullptr},
        {A::RepairEquipment, RunWithParam<a::RepairEquipment>, nullptr, &U::autoCommercialMoney},
        {A::ReceiveRoomGuests, Run<a::ReceiveRoomGuests>, &U::autoSrvGuest, &U::autoSrvGuest},
        {A::RefreshRoomGuests, Run<a::RefreshRoomGuests>, nullptr, nullptr},
        {A::Plant, Run<a::Plant>, &U::autoPlant, &U::autoPlant},
        {A::Harvest, Run<a::Harvest>, &U::autoHarvest, &U::autoHarvest},
        {A::PlantOrnamental, Run<a::PlantOrnamental>, &U::autoPlant2, &U::autoPlant2},
        {A::WaterPlants, Run<a::WaterPlants>, &U::autoWater, &U::autoWater},
        {A::UpdatePrivateRooms, Run<a::UpdatePrivateRooms>, &U::autoSrvGuest, &U::autoSrvGuest},
    };
    // Linear scan, and the first matching entry wins. An id missing here is still queued by
    // AddTask, but RunPass drops it without running anything.
    for (const Dispatch& entry : table)
        if (entry.actionId == actionId) return &entry;
    return nullptr;
}

// The session and party client read `env_`, not `environment`, which has already been moved from.
AccountWorker::AccountWorker(AccountView* owner, WorkerEnvironment environment)
    : owner_(owner),
      env_(std::move(environment)),
      session_(std::make_unique<GameSession>(env_.settings)),
      resources_(env_.resources),
      options_(env_.config),
      partyClient_(std::make_unique<PartyClient>(
          owner, PartyEnvironment{env_.clock, env_.random, env_.config, env_.resources,
                                  env_.settings, env_.timeouts, env_.partyReadablePoll})) {}

// Stopping here keeps the worker thread from running on after the object it captured is gone.
AccountWorker::~AccountWorker() { Stop(); }

bool AccountWorker::StartSession(const std::string& qqText, const std::string& skey,
                                 HttpClient* client) {
    // Without the game's identity the account would play as number 0.
    const std::optional<std::uint32_t> qq = ParseQqNumber(qqText);
    // On a bad number or a refused identity, false is returned before any state is touched.
    if (!qq || !session_->SetIdentity(qqText, skey, client)) return false;
    state_.player.qqNumber = *qq;
    PublishPlayer(state_.player);
    options_.SetUser(env_.config.GetUser(qqText));
    partyClient_->SetAccount(qqText, skey);
    state_.vampireCount = 0;
    state_.newbieRewardState = 0;
    LoadVisitedFriends();
    // Ids from the option are merged into checkVampireIds with insert.
    for (std::uint32_t id : ParseNumberList(TextOption(&UserConfig::valCheckVmp)))
        state_.checkVampireIds.insert(id);
    Log("登录成功");
    return true;
}

void AccountWorker::Start() {
    // The lambda ignores its StopSignal argument; RunTaskLoop and Pause fetch the signal through
    // StopSignal::currentOrNever.
    thread_.start(
        [this](const StopSignal&) {
            RunTaskLoop();
            return 0;
        },
        kWorkerStackBytes);
}

// Does not wait; Join does.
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

// Ends the party session, stops and joins the worker, then lets Join end the party thread once the
// worker is gone.
void AccountWorker::Stop() {
    StopPartySession();
    thread_.stopAndJoin();
    Join();
}

void AccountWorker::StopPartySession() {
    // Taken under `lock_`, like the SetStopped calls in Restart and SetRunState.
    std::lock_guard guard(lock_);
    partyClient_->SetStopped(1);
}

void AccountWorker::RunTaskLoop() {
    const StopSignal& stop = StopSignal::currentOrNever();
    // An exception does not end the loop. The run state becomes kStopped, so later passes take no
    // task but still sleep and refresh the view.
    while (!stop.requested()) {
        try {
            if (!SkipIdlePasses()) RunPass();
        } catch (...) {
            const std::string error = CurrentExceptionText();
            {
                std::lock_guard guard(lock_);
                // The task that threw, if one did, is over.
                taskThread_ = {};
            }
            // Cut short by the stop, it is no failure of the account.
            if (stop.requested()) break;
            SetRunState(kStopped);
            Log("运行出错，已停止扫描：" + error);
            toView([](AccountView& view) { view.ShowStopped(); });
        }
    }
}

void AccountWorker::RunPass() {
    // Party stamina is folded in before the task, so the action sees it.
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
        // A task whose due gate is off is dropped, not requeued.
        if (dispatch && dispatch->run && (!dispatch->dueGate || Option(dispatch->dueGate) != 0))
            dispatch->run(Context(), task->param);
        std::lock_guard guard(lock_);
        taskThread_ = {};
    }
    // EndPass counts the pass only when Pause returns true.
    if (Pause(kPassMs)) EndPass();
}

void AccountWorker::EndPass() {
    // Example: passCount_ going from 4 to 5 refreshes, and from 5 to 6 does not.
    if (++passCount_ % kPassesPerRefresh != 0) return;

    // The snapshot is taken under the lock, and `now` is read after it, so the countdowns match
    // the copy shown.
    TaskQueue tasks = QueueSnapshot();
    const std::uint64_t now = env_.clock.monotonicMs();
    toView([&](AccountView& view) { view.ShowTasks(std::move(tasks), now); });
    actions::UpdateHireTimers(Context());
    toView([&](AccountView& view) { view.ShowStaff(state_.staff); });
    actions::CheckRoomTimers(Context());
    toView([&](AccountView& view) { view.ShowPrivateRooms(state_.privateRooms); });
}

// Instead of waking every pass, sleeps across the passes that would take no task, then replays
// their EndPass calls so the refresh rhythm holds. A true result makes the loop skip RunPass.
bool AccountWorker::SkipIdlePasses() {
    const StopSignal& stop = StopSignal::currentOrNever();
    // The passes to come would begin every kPassMs from here; the one that
    // refreshes is the last slept through.
    const std::uint64_t start = env_.clock.monotonicMs();
    // Example: with passCount_ 7, refreshAfter is 5 − 2 = 3, so at most three passes are slept and
    // the third, the refreshing one, is the last.
    const std::uint64_t refreshAfter = kPassesPerRefresh - passCount_ % kPassesPerRefresh;
    std::uint64_t begun = 0;
    std::uint64_t skip = 0;
    for (;;) {
        {
            std::lock_guard guard(lock_);
            // If the top task is due before `start`, FirstTakingPass gives 0, the loop breaks at
            // once and false sends the loop to RunPass.
            skip = std::min(FirstTakingPass(start, begun), refreshAfter);
        }
        const std::uint64_t until = start + skip * kPassMs;
        const std::uint64_t now = env_.clock.monotonicMs();
        if (now >= until) break;
        // When the nap returns false, no pass is counted, and the outer loop checks the stop
        // before anything else runs.
        if (!env_.clock.napFor(until - now, stop)) return true;
        // What was queued meanwhile waits for a pass that had not begun.
        const std::uint64_t slept = env_.clock.monotonicMs() - start;
        // Rounded up: after 450 ms, the passes at 0, 200 and 400 have begun, so (450 + 199) / 200
        // = 3 and a newly queued task waits for pass 3 or later.
        begun = std::min(skip, (slept + kPassMs - 1) / kPassMs);
    }
    // Each slept pass counts as one; because of the cap, the last call is the one that refreshes.
    for (std::uint64_t pass = 0; pass < skip; ++pass) EndPass();
    return skip > 0;
}

// Gives the index, counted from `startMs`, of the first pass that would take the top task, or
// UINT64_MAX when none would. Example: with start 1000 and due 1450, (450 / 200) + 1 = 3, since
// pass 2 begins at 1400, which is not after 1450, and pass 3 begins at 1600. With due 1400 the
// result is also 3, matching RunPass's strict comparison.
std::uint64_t AccountWorker::FirstTakingPass(std::uint64_t startMs, std::uint64_t from) const {
    if (runState_ != kRunning || taskQueue_.empty()) return UINT64_MAX;
    const std::uint64_t due = taskQueue_.top().dueTick;
    // As in RunPass: a pass takes the task once it begins after the due tick.
    if (due < startMs + from * kPassMs) return from;
    return (due - startMs) / kPassMs + 1;
}

void AccountWorker::AddTask(ScheduledTask task) {
    const Dispatch* dispatch = Dispatch::Find(task.actionId);
    // An action whose queue gate is off is dropped silently.
    if (dispatch && dispatch->queueGate && Option(dispatch->queueGate) == 0) return;
    {
        std::lock_guard guard(lock_);
        // Follow-ups from a task that began before a Restart are discarded.
        if (InStaleTask()) return;
        taskQueue_.push(task);
    }
    // The nudge, made outside the lock, wakes a sleeping worker so it recomputes its skip.
    thread_.nudge();
}

bool AccountWorker::InStaleTask() const {
    // Only true on the worker thread while a task that began before the latest Restart is still
    // running.
    return taskThread_ == std::this_thread::get_id() && taskGeneration_ != generation_;
}

bool AccountWorker::PartyAllowed() const {
    return runState_ != kStopped && !InStaleTask() && !StopSignal::currentRequested();
}

std::uint64_t AccountWorker::DueTick(std::uint32_t seconds, bool jitter) {
    // Jitter is added only when `seconds` is nonzero: DueTick(0, true) is exactly now, and
    // DueTick(10, false) is now + 10000.
    const std::uint64_t extra = seconds != 0 && jitter ? env_.random.next(3000) : 0;
    return env_.clock.monotonicMs() + extra + std::uint64_t{seconds} * 1000;
}

bool AccountWorker::HasTask(ActionId actionId) {
    std::lock_guard guard(lock_);
    return taskQueue_.contains(actionId);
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
        // Raising the generation marks any running task as stale for AddTask and PartyAllowed.
        ++generation_;
        // A task that restarts the account itself goes on in the new queue.
        if (taskThread_ == std::this_thread::get_id()) taskGeneration_ = generation_;
        // The next user-info run starts a new party thread; this one ends.
        // The flag is already set when none was started.
        partyClient_->SetStopped(1);
    }
    LoadVisitedFriends();
    // The fresh queue starts with the club status and user info, both due at once.
    for (ActionId actionId : {ActionId::UpdateClubStatus, ActionId::UpdateUserInfo})
        AddTask({actionId, 0, DueTick(0, true), 0});
}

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
        // Saved under `lock_`. The problem is reported after the lock is released, since reporting
        // may show a message box and log.
        saved = env_.config.Save(&problem);
    }
    env_.config.TellSaveProblem(problem, env_.messageBoxes,
                                [this](const std::string& line) { Log(line); });
    return saved;
}

void AccountWorker::Log(const std::string& text) {
    // Once the worker is asked to stop, its requests end unanswered; what
    // an action would say about that is no news of the account.
    LogLine(owner_, text);
}

std::int32_t AccountWorker::Option(std::int32_t UserConfig::*option) const {
    return options_.Get(option);
}

std::string AccountWorker::TextOption(std::string UserConfig::*option) const {
    return options_.Text(option);
}

ActionContext AccountWorker::Context() {
    return {*session_, state_, *this, *this, options_, env_.clock, env_.random, resources_, owner_};
}

void AccountWorker::AdoptLogin(const std::string& qqText, const std::string& skey) {
    // Both the session and the party client take the new skey, so the two stay on the same login.
    session_->UpdateIdentity(qqText, skey);
    partyClient_->SetAccount(qqText, skey);
}

void AccountWorker::PublishPlayer(const PlayerState& player) {
    // Gives the party thread its copy of the identity through the mutex in PartyPlayerLink.
    partyPlayer_.publish({player.qqNumber, player.playerName});
}

std::size_t AccountWorker::VisitedFriendCount() {
    std::lock_guard guard(lock_);
    return visitedFriends_.size();
}

bool AccountWorker::HasVisited(std::uint32_t qq) {
    std::lock_guard guard(lock_);
    return visitedFriends_.count(qq) != 0;
}

void AccountWorker::RecordVisit(std::uint32_t qq) {
    std::string visitedText;
    {
        std::lock_guard guard(lock_);
        // The text is built under the same lock as the insert, so it matches the set.
        visitedFriends_.insert(qq);
        visitedText = VisitedText(visitedFriends_);
    }
    if (UserConfig* user = options_.user()) {
        // The user's fields are written under the config's own lock; SaveConfig then takes `lock_`
        // separately.
        auto guard = env_.config.Lock();
        user->lastVisitFrd = static_cast<std::int32_t>(TodayStamp());
        user->hadVisitFrd = visitedText;
    }
    SaveConfig();
}

bool AccountWorker::Pause(std::uint64_t ms) {
    return env_.clock.sleepFor(ms, StopSignal::currentOrNever());
}

std::uint32_t AccountWorker::TodayStamp() const {
    const LocalTime today = env_.clock.localTime();
    // month * 100 + day reaches up to 1231, which overlaps the thousands place taken by the year.
    return static_cast<std::uint32_t>(today.year * 1000 + today.month * 100 + today.day);
}

void AccountWorker::LoadVisitedFriends() {
    // The stamp is no calendar order across a year's turn, so only equality
    // means "today".
    const bool today =
        static_cast<std::uint32_t>(Option(&UserConfig::lastVisitFrd)) == TodayStamp();
    // A stamp from any other day means no friends are counted as visited yet.
    const std::vector<std::uint32_t> visited =
        today ? ParseNumberList(TextOption(&UserConfig::hadVisitFrd))
              : std::vector<std::uint32_t>{};
    std::lock_guard guard(lock_);
    visitedFriends_.clear();
    visitedFriends_.insert(visited.begin(), visited.end());
}

// The exchange resets the party's tally, so each gain is added only once.
void AccountWorker::FoldPartyStamina() { state_.player.stamina += partyPlayer_.takeStamina(); }
