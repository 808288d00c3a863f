#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/account_state.h"
#include "automation/scheduled_task.h"

// The account page as the worker and party threads see it. Every call
// carries copies of what it shows and may come from any thread; an
// implementation hands them to its own thread and never blocks the caller on
// it. Texts are UTF-8.
class AccountView {
  public:
    virtual ~AccountView() = default;

    // One line of the operation log; the page stamps the time.
    virtual void AppendLog(std::string text) = 0;

    virtual void ShowPlayerInfo(PlayerState player) = 0;
    virtual void ShowCounters(SessionCounters counters) = 0;
    // The queue as it stood at `nowMs` of the worker's monotonic clock, which
    // the countdowns are measured against.
    virtual void ShowTasks(TaskQueue tasks, std::uint64_t nowMs) = 0;
    virtual void ShowWines(std::vector<WineStoreEntry> wines) = 0;
    virtual void ShowFriends(std::vector<FriendEntry> friends) = 0;
    virtual void ShowStaff(StaffState staff) = 0;
    virtual void ShowItems(std::vector<ItemEntry> items) = 0;
    virtual void ShowPrivateRooms(std::vector<PrivateRoomEntry> rooms) = 0;
    // The worker stopped the account on its own, after a failure it logged:
    // the page shows it stopped, as after its stop button.
    virtual void ShowStopped() = 0;
};
