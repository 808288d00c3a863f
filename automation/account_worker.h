#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "automation/account_state.h"
#include "automation/account_view.h"
#include "automation/action_context.h"
#include "automation/random_source.h"
#include "automation/scheduled_task.h"
#include "http/connection_timeouts.h"
#include "platform/installation_settings.h"
#include "platform/stop_signal.h"
#include "platform/stoppable_thread.h"

class CGameConfig;
class CResManager;
class Clock;
class GameSession;
class HttpClient;
class MessageBoxSeam;
class PartyClient;
struct UserConfig;

// What a worker uses of the world around it; tests substitute each part.
struct WorkerEnvironment {
    Clock& clock;
    RandomSource& random;
    CGameConfig& config;
    CResManager& resources;
    // The re-login's notices. Called on the worker thread; an implementation
    // must not hold the worker until the user answers.
    MessageBoxSeam& messageBoxes;
    InstallationSettings settings;
    ConnectionTimeouts timeouts;
    // How long the party session looks for incoming data in each pass.
    std::chrono::milliseconds partyReadablePoll{250};
};

// The automation of one logged-in account: its game session, its queue of
// timed actions and the thread that runs them, and its picture of the
// account. The page creates it, calls StartSession, then Start; the actions
// run only while the run state is `kRunning`.
//
// Ending many workers (closing the program): call RequestStop on every one
// first, then Join each. A stop reaches every wait inside the worker and
// party threads within a fraction of a second, so the joins together take
// about as long as the slowest one, not the sum.
class AccountWorker final : public TaskScheduler, public AccountHost {
  public:
    enum RunState : std::uint32_t { kRunning = 0, kStopped = 1, kPaused = 2 };

    AccountWorker(AccountView* owner, WorkerEnvironment environment);
    ~AccountWorker();  // Stop()
    AccountWorker(const AccountWorker&) = delete;
    AccountWorker& operator=(const AccountWorker&) = delete;

    // Identity, options and lists of the account; once, before Start. The
    // client is the web login's, cookies and all; it must outlive the worker.
    // False, and nothing set, for a QQ number that the game cannot carry
    // (ParseQqNumber): such a worker is not to be started.
    [[nodiscard]] bool StartSession(const std::string& qqText, const std::string& skey,
                                    HttpClient* client);

    // The worker thread: RunTaskLoop until it is asked to stop. A Start
    // after a stop runs the tasks again.
    void Start();
    // Asks the worker thread (with the request or wait in hand) and the
    // party thread to stop, and returns at once without waiting for either;
    // safe on the window's thread. A stop asked for while the worker thread
    // is not running is kept for the next Start. What a stopped request
    // would have said is neither logged nor answered with a re-login.
    void RequestStop();
    // After RequestStop: waits for the worker thread, then for the party
    // thread. Quick, as every wait inside ends soon after the request.
    void Join();
    // RequestStop and Join, leaving no stop for a later Start.
    void Stop();

    // The thread's body: passes until the thread's stop is requested, each
    // one that would take no task slept through (SkipIdlePasses). A pass
    // that throws stops the account (kStopped), logs why and tells the page;
    // the thread goes on, so that a start runs the account afresh.
    void RunTaskLoop();
    // One pass of the loop: take the earliest due task and run it, sleep
    // 200 ms, and every fifth pass refresh the task, staff and room panels.
    void RunPass();
    // Sleeps through the coming passes that would take no task, up to the
    // first that would take one or the first that refreshes the panels,
    // whose refresh it runs; each pass skipped lasts its 200 ms as before. A
    // new task, a restart or a change to running ends the sleep early (the
    // passes begun by then stay skipped), a stop at once. False when the
    // next pass would take a task at once: it sleeps not at all.
    bool SkipIdlePasses();

    // --- The queue (TaskScheduler) ---
    void AddTask(ScheduledTask task) override;
    std::uint64_t DueTick(std::uint32_t seconds, bool jitter) override;
    bool HasTask(ActionId actionId) override;
    // Empties the queue and queues the club status and user info due at
    // once. An action running meanwhile on the worker thread queues nothing
    // more and starts no party afterwards: its chains belong to the emptied
    // queue.
    void Restart() override;
    bool Pause(std::uint64_t ms) override;

    // --- The account as a whole (AccountHost) ---
    // Connects the party client to the room login service, logs in and
    // starts the party thread, once any previous party thread has ended;
    // nothing while the account is stopped, after a restart that came
    // since the running task was taken, or once the worker is stopping. A
    // session that throws closes its connection and logs why, unless a stop
    // cut it short; the next start runs a new one.
    void StartParty() override;
    std::string Relogin() override;
    void AdoptLogin(const std::string& qqText, const std::string& skey) override;
    void PublishPlayer(const PlayerState& player) override;
    std::size_t VisitedFriendCount() override;
    bool HasVisited(std::uint32_t qq) override;
    void RecordVisit(std::uint32_t qq) override;

    void SetRunState(std::uint32_t state);
    std::uint32_t GetRunState();
    // Writes config.xml; false when it could not. What it did not keep goes
    // to the account's log (and the first time in the run a message box).
    bool SaveConfig();
    // Ignores an empty text.
    void Log(const std::string& text);

    // The account's options as they are now; the settings dialog may change
    // them from the user-interface thread.
    std::int32_t Option(std::int32_t UserConfig::*option) const;
    std::string TextOption(std::string UserConfig::*option) const;

    // What the actions run with: this worker's session, state, queue and
    // surroundings.
    ActionContext Context();

    // --- State, read by tests and the page ---
    // The account as the actions see it; the worker thread writes it.
    AccountState& state() { return state_; }
    TaskQueue QueueSnapshot();
    std::set<std::uint32_t> VisitedFriendsSnapshot();
    GameSession& session() { return *session_; }
    PartyClient& partyClient() { return *partyClient_; }

  private:
    struct Dispatch;

    // Calls `show` on the page when there is one.
    template <class Show>
    void toView(Show&& show) {
        if (owner_) show(*owner_);
    }
    // The end of a pass: counts it, and every fifth runs the timers and
    // refreshes the panels.
    void EndPass();
    // Under lock_: of the passes that would begin every 200 ms from
    // `startMs`, the index of the first from `from` on that would take a
    // task; UINT64_MAX when none would.
    std::uint64_t FirstTakingPass(std::uint64_t startMs, std::uint64_t from) const;
    // Under lock_: true on the thread of a task taken before the latest
    // Restart.
    bool InStaleTask() const;
    // Under lock_: whether a party session may start now.
    bool PartyAllowed() const;
    // Sets the party client's stop flag, under lock_ so that it cannot
    // fall between StartParty's last check and its thread start.
    void StopPartySession();
    // Today's local date as year * 1000 + month * 100 + day.
    std::uint32_t TodayStamp() const;
    // visitedFriends from `hadVisitFrd` when `lastVisitFrd` is today's stamp.
    void LoadVisitedFriends();
    // Adds the stamina that parties earned since the last pass.
    void FoldPartyStamina();
    // The re-login's notice to the user.
    void Notify(const std::string& text);

    AccountView* owner_;
    WorkerEnvironment env_;
    std::unique_ptr<GameSession> session_;
    CResManager& resources_;
    AccountOptions options_;

    std::recursive_mutex lock_;  // taskQueue_, runState_, visitedFriends_, generations
    TaskQueue taskQueue_;
    std::uint32_t runState_ = kStopped;
    std::set<std::uint32_t> visitedFriends_;
    // Counts the restarts. A task remembers the count when it is taken, on
    // the thread that runs it, until it returns.
    std::uint64_t generation_ = 0;
    std::uint64_t taskGeneration_ = 0;
    std::thread::id taskThread_;

    StoppableThread thread_;
    std::uint64_t passCount_ = 0;

    // Written by the worker thread only.
    AccountState state_;
    PartyPlayerLink partyPlayer_;

    std::unique_ptr<PartyClient> partyClient_;
    StoppableThread partyThread_;
};
