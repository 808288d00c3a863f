#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "automation/account_state.h"
#include "automation/action_id.h"
#include "automation/random_source.h"
#include "automation/scheduled_task.h"

class AccountView;
class CGameConfig;
class CResManager;
class Clock;
class GameSession;
struct UserConfig;

// The account's task queue, as an action reaches it.
class TaskScheduler {
  public:
    virtual void AddTask(ScheduledTask task) = 0;
    // Due time `seconds` from now; a nonzero delay with jitter gets 0 to
    // 2,999 ms more.
    virtual std::uint64_t DueTick(std::uint32_t seconds, bool jitter) = 0;
    virtual bool HasTask(ActionId actionId) = 0;
    // Empties the queue and starts the account over.
    virtual void Restart() = 0;
    // Waits on the worker's clock; false when the worker is being stopped.
    virtual bool Pause(std::uint64_t ms) = 0;

  protected:
    ~TaskScheduler() = default;
};

// What the worker does for the account as a whole when an action asks.
class AccountHost {
  public:
    virtual void StartParty() = 0;
    // A new skey through the web login; "" when it failed.
    virtual std::string Relogin() = 0;
    // The game session and the party client use the new login from now on.
    virtual void AdoptLogin(const std::string& qqText, const std::string& skey) = 0;
    // Tells the party thread who the player is now.
    virtual void PublishPlayer(const PlayerState& player) = 0;
    // Today's friend visits, kept across restarts in the options.
    virtual std::size_t VisitedFriendCount() = 0;
    virtual bool HasVisited(std::uint32_t qq) = 0;
    // Adds the friend to today's visits and saves them with the options.
    virtual void RecordVisit(std::uint32_t qq) = 0;

  protected:
    ~AccountHost() = default;
};

// An account's options as they are now; the settings dialog may change them
// from the user-interface thread, so each read takes the options' lock.
class AccountOptions {
  public:
    explicit AccountOptions(CGameConfig& config) : config_(config) {}

    // The account's entry; none (every option 0) until it is set.
    void SetUser(UserConfig* user) { user_ = user; }
    UserConfig* user() const { return user_; }
    CGameConfig& config() const { return config_; }

    std::int32_t Get(std::int32_t UserConfig::*option) const;
    std::string Text(std::string UserConfig::*option) const;

  private:
    CGameConfig& config_;
    UserConfig* user_ = nullptr;
};

// Shows a line in the account's log; nothing for an empty line or once the
// thread is asked to stop, as what a cut-off request would say is no news of
// the account.
void LogLine(AccountView* view, const std::string& text);

// What an action works with: the account's session and state, its queue,
// the worker's account-wide duties, the options, the world around it and the
// page. Every member belongs to the worker (or to a test) and outlives the
// action.
struct ActionContext {
    GameSession& session;
    AccountState& state;
    TaskScheduler& tasks;
    AccountHost& account;
    const AccountOptions& options;
    Clock& clock;
    RandomSource& random;
    CResManager& resources;
    AccountView* view;  // null: no page

    void Log(const std::string& text) const { LogLine(view, text); }
    std::int32_t Option(std::int32_t UserConfig::*option) const { return options.Get(option); }
    // Calls `show` on the page when there is one.
    template <class Show>
    void ToView(Show&& show) const {
        if (view) show(*view);
    }
};
