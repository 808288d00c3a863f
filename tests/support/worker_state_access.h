/*
 * Hands a test references into an AccountWorker's private state: writable ones for the account
 * state an action starts from, read-only ones for the reply lists the actions fill, and calls that
 * forward to the worker's own methods. Every edit made through it changes the worker itself.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "automation/account_worker.h"

// Reaches into a worker, so that a test can start an action from a state of
// its choosing (the state other actions would have read from the game) and
// look at what the actions keep.
class WorkerStateAccess {
  public:
    // Only a reference is kept, so the worker must outlive this object.
    explicit WorkerStateAccess(AccountWorker& worker) : worker_(worker) {}

    PlayerState& player() { return worker_.player_; }
    StaffState& staff() { return worker_.staff_; }
    std::vector<FriendEntry>& friends() { return worker_.friends_; }
    std::vector<ItemEntry>& items() { return worker_.items_; }
    std::vector<WineStoreEntry>& wineStore() { return worker_.wineStore_; }
    std::vector<std::uint32_t>& mixingWineIds() { return worker_.mixingWineIds_; }
    // Only the number of mixing records is exposed, not the records themselves.
    std::size_t mixingRecordCount() const { return worker_.mixingRecords_.size(); }
    std::vector<std::unique_ptr<PrivateRoomEntry>>& rooms() { return worker_.privateRooms_; }
    // Returned by reference, so a test can set the stopped count as well as read it.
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

    // Passes the shared reply and the records together to the list's assign, so a test can install
    // records as if they had been read from that reply.
    template <class Owned>
    void setVampireRecords(std::shared_ptr<const GameMessage> reply, const Owned& records) {
        worker_.vampireRecords_.assign(std::move(reply), records);
    }
    // Goes through the worker's own method rather than editing the item list directly, so whatever
    // that method does to the list happens here too.
    void addItemCount(std::uint32_t itemId, std::uint32_t count) {
        worker_.AddItemCount(itemId, count);
    }
    void setUnlockedGuestTypes(std::vector<std::uint32_t> types) {
        worker_.SetUnlockedGuestTypes(std::move(types));
    }
    bool hasUnlockedGuestType(std::uint32_t type) const {
        return worker_.HasUnlockedGuestType(type);
    }

  private:
    AccountWorker& worker_;
};
