#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "automation/account_worker.h"

// Reaches into a worker, so that a test can set up the account state that
// other actions would have read from the game, and look at what they keep.
class AccountWorkerProbe {
  public:
    explicit AccountWorkerProbe(AccountWorker& worker) : worker_(worker) {}

    PlayerState& player() { return worker_.player_; }
    std::vector<WineStoreEntry>& wineStore() { return worker_.wineStore_; }
    std::vector<ItemEntry>& items() { return worker_.items_; }
    std::vector<FriendEntry>& friends() { return worker_.friends_; }
    std::vector<std::uint32_t>& mixingWineIds() { return worker_.mixingWineIds_; }
    std::size_t mixingRecordCount() const { return worker_.mixingRecords_.size(); }

    template <class Owned>
    void setVampireRecords(std::shared_ptr<const GameMessage> reply, const Owned& records) {
        worker_.vampireRecords_.assign(std::move(reply), records);
    }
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
