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
#include "automation/random_source.h"
#include "automation/reply_list.h"
#include "automation/scheduled_task.h"
#include "platform/installation_settings.h"
#include "platform/stop_signal.h"
#include "platform/stoppable_thread.h"
#include "records/fwd.h"
#include "transport/connection_timeouts.h"

class CGameConfig;
class CMacros;
class CResManager;
class Clock;
class GameSession;
class HttpClient;
class MessageBoxSeam;
class PartyClient;
struct Cmd21Op3;
struct Cmd2Op2;
struct Cmd2Op2Part1;
struct Cmd2Op2Part12;
struct Cmd2Op2Part34Item;
struct Cmd25Op2Part1;
struct Cmd2Op2Part6;
struct Cmd2Op2Part6Part1Item;
struct Cmd2Op2Part7;
struct Cmd48Op2Part1Item;
struct Cmd48Op4Item;
struct Cmd48Op7Item;
struct DeviceList;
struct GameMessage;
struct PrivateRoomState;
struct PrivateRoomStatePart4Item;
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
class AccountWorker {
  public:
    enum RunState : std::uint32_t { kRunning = 0, kStopped = 1, kPaused = 2 };

    AccountWorker(AccountView* owner, WorkerEnvironment environment);
    ~AccountWorker();  // Stop()
    AccountWorker(const AccountWorker&) = delete;
    AccountWorker& operator=(const AccountWorker&) = delete;

    // Identity, options and lists of the account; once, before Start. The
    // client is the web login's, cookies and all; it must outlive the worker.
    void StartSession(const std::string& qqText, const std::string& skey, HttpClient* client);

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
    // one that would take no task slept through (SkipIdlePasses).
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

    void AddTask(ScheduledTask task);
    // Due time `seconds` from now; a nonzero delay with jitter gets 0 to
    // 2,999 ms more.
    std::uint64_t DueTick(std::uint32_t seconds, bool jitter);
    bool HasTask(std::uint32_t actionId);
    // Empties the queue and queues actions 1 and 2 due at once. An action
    // running meanwhile on the worker thread queues nothing more and starts
    // no party afterwards: its chains belong to the emptied queue.
    void Restart();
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

    // --- Actions, by action id (see the dispatch table) ---
    void UpdateClubStatus();                          // 1
    void UpdateUserInfo();                            // 2
    void CollectMoney(std::uint32_t deviceId);        // 3
    void UpdateWineStore();                           // 4
    void UpgradeStock();                              // 5
    void MixWine();                                   // 6
    void CollectStars();                              // 7
    void CollectVampireHeart(std::uint32_t heartId);  // 8
    void UpdateData();                                // 9
    void UpdateFriendList();                          // 10
    void UpdateStamina();                             // 11
    void UnlockWine();                                // 12
    void UpgradeGlass();                              // 13
    void KillVampire();                               // 15
    void ConfiscateVampires();                        // 16
    void ClaimNewbieReward();                         // 17
    void DailyLottery();                              // 18
    void HireFriends();                               // 20
    void VisitFriends();                              // 21
    void MidnightUpdate();                            // 22
    void RepairEquipment(std::uint32_t deviceId);     // 23
    void ReceiveRoomGuests();                         // 24
    void RefreshRoomGuests();                         // 25
    void Plant();                                     // 26
    void Harvest();                                   // 27
    void PlantOrnamental();                           // 28
    void WaterPlants();                               // 29
    void UpdatePrivateRooms();                        // 31

    // --- Operations the user-info action calls into ---
    void SetItemCount(std::uint32_t itemId, std::uint32_t count);
    void LoadWineStore(const Cmd2Op2Part7& store);
    void SetMixingRecords(const std::shared_ptr<const GameMessage>& reply, const Cmd2Op2Part6& bar);
    // The day's message, gift-pack and membership claims.
    void MakeDailyClaims(const Cmd21Op3* messageBox);
    void ClickRoomHeart(std::uint32_t roomIndex);
    void PlayDice(std::uint32_t roomIndex);
    void BuyRoomGuests();
    // A new skey through the web login; "" when it failed.
    std::string Relogin();
    // Connects the party client to the room login service, logs in and
    // starts the party thread, once any previous party thread has ended;
    // nothing while the account is stopped, after a restart that came
    // since the running task was taken, or once the worker is stopping.
    void StartParty();

    // --- Lists of reply records that the user-info and data actions fill ---
    // Each call replaces the lists' whole content; `reply` owns the records.
    // The waiting guests and orders of the private rooms.
    void SetRoomGuests(std::shared_ptr<const GameMessage> reply, const PrivateRoomState& rooms);
    // The garden's plots, crops in store and ornamental slots.
    void SetGardenLists(std::shared_ptr<const GameMessage> reply, const Cmd48Op2& garden);
    void SetGardenPlots(std::shared_ptr<const GameMessage> reply, const Cmd48Op4& plots);
    // Friends whose plots can be watered.
    void SetFriendPlots(std::shared_ptr<const GameMessage> reply, const Cmd2Op2Part34& friends);

    // --- Every fifth pass (about once a second) ---
    // Recomputes the staff's remaining hire times and frees expired posts.
    void UpdateHireTimers();
    // Counts the rooms' receptions down and queues their next steps.
    void CheckRoomTimers();

    // --- State, read by tests and the page ---
    const PlayerState& player() const { return player_; }
    const SessionCounters& counters() const { return counters_; }
    const StaffState& staff() const { return staff_; }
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
    // Waits on the worker's clock; false when the worker is being stopped.
    bool Pause(std::uint64_t ms);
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
    std::vector<PrivateRoomEntry> RoomsForView() const;

    AccountView* owner_;
    WorkerEnvironment env_;
    std::unique_ptr<GameSession> session_;
    const CMacros& macros_;
    CResManager& resources_;
    UserConfig* config_ = nullptr;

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

    // --- Account state; written by the worker thread only ---
    PlayerState player_;
    PartyPlayerLink partyPlayer_;
    StaffState staff_;
    SessionCounters counters_;
    std::uint32_t vampireCount_ = 0;
    std::uint32_t newbieRewardState_ = 0;
    std::uint32_t lastGuestRefreshTime_ = 0;
    std::uint32_t roomsStopped_ = 0;
    std::uint32_t serverTime_ = 0;
    // A re-login awaits its first user-info answer; the wait in minutes
    // after the last re-login that did not help (0: none yet).
    bool reloginUnproven_ = false;
    std::uint32_t reloginWaitMinutes_ = 0;
    std::int32_t serverTimeOffset_ = 0;
    std::set<std::uint32_t> checkVampireIds_;
    std::vector<std::uint32_t> mixingWineIds_;
    std::vector<std::uint32_t> unlockedGuestTypes_;
    std::vector<WineStoreEntry> wineStore_;
    std::vector<FriendEntry> friends_;
    std::vector<ItemEntry> items_;
    std::vector<std::unique_ptr<PrivateRoomEntry>> privateRooms_;

    // --- Staff, friend visits, private rooms, dice and garden ---
    friend class WorkerStateAccess;  // tests start actions from a given state
    // Walks the friends until one takes the free post.
    void HireForRole(std::uint32_t role);
    // Completes the staff's names, runs the timers, refreshes the hire panel.
    void UpdateStaff();
    void SetGardenSeeds(std::shared_ptr<const GameMessage> reply, const Cmd48Op2Part1& seeds);
    // Buys ten of the seed; true when the purchase went through.
    bool BuySeeds(ItemEntry& seed);
    std::string SeedName(std::uint32_t seedId) const;

    // --- Club status, user info and re-login ---
    // The steps of the user-info action, in the order it takes them.
    void ReadAccountValues(const Cmd2Op2& info);
    void ReadStaff(const Cmd2Op2Part12& staff);
    void ApplyAttributes(const Cmd2Op2Part1& attributes);
    void QueueBarAndStoreTasks(const Cmd2Op2Part6& bar);
    void QueueDeviceTasks(const DeviceList& devices);
    void ReadPrivateRooms(const std::shared_ptr<const GameMessage>& reply,
                          const PrivateRoomState& rooms);
    void ReadGarden(const std::shared_ptr<const GameMessage>& reply, const Cmd2Op2& info);
    // No usable user-info reply: log in again and restart, or give up; or,
    // when the last re-login did not help, ask again after a wait.
    void ReloginAndRestart();
    void Notify(const std::string& text);

    ReplyList<PrivateRoomStatePart4Item> roomGuestList_;
    ReplyList<PrivateRoomStatePart4Item> roomGuestOrders_;
    ReplyList<Cmd48Op4Item> gardenPlots_;
    ReplyList<Cmd48Op2Part1Item> gardenSeeds_;
    // The counts of gardenSeeds_, drawn down as the ornamental area is planted.
    std::vector<std::uint32_t> gardenSeedCounts_;
    ReplyList<Cmd48Op7Item> ornamentalPlots_;
    ReplyList<Cmd2Op2Part34Item> friendPlots_;

    // --- Party client ---
    std::unique_ptr<PartyClient> partyClient_;
    StoppableThread partyThread_;

    // --- Devices, wine store and mixing, items, vampires ---
    // Forgets box upgrades whose due tick has passed.
    void ClearFinishedStockUpgrades();
    // Capacity and next box cost from the wine's box count.
    void SetBoxValues(WineStoreEntry& wine) const;
    std::string WineName(std::uint32_t wineId) const;
    std::string ItemName(std::uint32_t itemId) const;
    // The device's next collection after a collection or a repair.
    void QueueNextCollection(std::uint32_t deviceId, std::uint32_t waitSeconds);
    void AddItemCount(std::uint32_t itemId, std::uint32_t count);
    void ChangeItemCount(std::uint32_t itemId, std::uint32_t count, bool add);
    // Raises the level of every wine whose materials the items meet.
    void UpgradeWines();
    void SetUnlockedGuestTypes(std::vector<std::uint32_t> types);
    bool HasUnlockedGuestType(std::uint32_t type) const;
    // The ten mixing slots of the latest wine bar state.
    ReplyList<Cmd2Op2Part6Part1Item> mixingRecords_;
    // The vampires others placed in the club, as the latest data refresh
    // reported them.
    ReplyList<Cmd25Op2Part1> vampireRecords_;
};
