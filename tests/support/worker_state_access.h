#pragma once

#include <memory>
#include <vector>

#include "automation/account_worker.h"

// A worker's picture of its account, open to a test that starts an action
// from a state of its choosing.
class WorkerStateAccess {
  public:
    explicit WorkerStateAccess(AccountWorker& worker) : worker_(worker) {}

    PlayerState& player() { return worker_.player_; }
    StaffState& staff() { return worker_.staff_; }
    std::vector<FriendEntry>& friends() { return worker_.friends_; }
    std::vector<ItemEntry>& items() { return worker_.items_; }
    std::vector<std::unique_ptr<PrivateRoomEntry>>& rooms() { return worker_.privateRooms_; }
    std::uint32_t& roomsStopped() { return worker_.roomsStopped_; }

    const ReplyList<PrivateRoomStatePart4Item>& roomGuestList() { return worker_.roomGuestList_; }
    const ReplyList<PrivateRoomStatePart4Item>& roomGuestOrders() {
        return worker_.roomGuestOrders_;
    }
    const ReplyList<Cmd48Op4Item>& gardenPlots() { return worker_.gardenPlots_; }
    const ReplyList<Cmd48Op2Part1Item>& gardenSeeds() { return worker_.gardenSeeds_; }
    const std::vector<std::uint32_t>& gardenSeedCounts() { return worker_.gardenSeedCounts_; }
    const ReplyList<Cmd48Op7Item>& ornamentalPlots() { return worker_.ornamentalPlots_; }
    const ReplyList<Cmd2Op2Part34Item>& friendPlots() { return worker_.friendPlots_; }

  private:
    AccountWorker& worker_;
};
