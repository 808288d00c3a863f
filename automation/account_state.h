#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "automation/reply_list.h"
#include "records/fwd.h"
#include "wire/friend_entry.h"

// The worker's picture of one account. Texts are UTF-8 (names as the game
// sends them); code page 936 is used only where the program writes files.

struct PlayerState {
    std::uint32_t qqNumber = 0;
    std::string clubName;
    std::uint32_t gold = 0;
    std::uint32_t money = 0;
    std::uint32_t clubLevel = 0;
    std::uint32_t clubExp = 0;
    std::uint32_t clubExpNext = 0;
    std::int32_t luxury = 0;
    std::uint32_t playerLevel = 0;
    std::string playerName;
    std::int32_t stamina = 0;  // 0 or below: none left
    std::int32_t maxStamina = 0;
    std::uint32_t playerExp = 0;
    std::uint32_t playerExpNext = 0;
    std::int32_t todayRating = 0;
    std::string sceneName;
    std::uint32_t glassLevel = 0;
    std::uint32_t mixingSlotsUsed = 0;
    std::uint32_t helpStamina = 0;  // nothing sets it; the watering action counts it down
    std::uint32_t lastTipTime = 0;
};

// The five staff roles, in the order "DJ", "调酒师", "服务生", "保安", "领舞".
struct StaffState {
    static constexpr std::size_t kRoles = 5;
    std::array<std::uint32_t, kRoles> hiredQq{};          // 0: free
    std::array<std::int32_t, kRoles> remainingSeconds{};  // negative: expired
    std::array<std::uint32_t, kRoles> hireStart{};        // calendar seconds; 0: free
    std::array<std::string, kRoles> hiredName{};
    std::uint32_t nextExpiry = 0;
};

// Statistics of this run; they only grow. Nothing adds to `rating`.
struct SessionCounters {
    std::uint32_t money = 0;
    std::uint32_t rating = 0;
    std::uint32_t exp = 0;
    std::uint32_t stars = 0;
    std::uint32_t winesMixed = 0;

    std::uint32_t AddMoney(std::uint32_t amount) { return money += amount; }
    std::uint32_t AddExp(std::uint32_t amount) { return exp += amount; }
    std::uint32_t AddStars(std::uint32_t amount) { return stars += amount; }
    std::uint32_t AddWines(std::uint32_t amount) { return winesMixed += amount; }
};

struct WineStoreEntry {
    std::uint32_t wineId = 0;
    std::uint32_t stock = 0;
    std::uint32_t level = 0;
    std::uint32_t boxes = 0;
    std::uint32_t capacity = 0;
    std::uint32_t upgradeSeconds = 0;  // 0: no stock upgrade running
    std::string name;
    std::uint64_t upgradeDueTick = 0;  // monotonic ms, as ScheduledTask::dueTick; 0: none
    std::uint32_t nextBoxCost = 0;     // 99,999,999 once the wine has 8 boxes
};

struct ItemEntry {
    std::uint32_t itemId = 0;
    std::uint32_t count = 0;
    std::string name;
    std::string category;
    std::uint32_t categoryId = 0;  // 8: seeds
};

// One entry of the garden's seed list: a harvested crop in store.
struct GardenSeed {
    std::uint32_t itemId = 0;
    std::uint32_t count = 0;
};

struct PrivateRoomEntry {
    std::uint32_t roomIndex = 0;  // from 0; the game counts from 1
    std::uint32_t guestId = 0;    // 0: idle
    std::int32_t remainingSeconds = 0;
    std::uint32_t startTime = 0;
    std::uint32_t durationMinutes = 0;
    std::uint32_t level = 0;
    std::uint32_t exp = 0;
    std::uint32_t expNext = 0;

    // Seconds from `now` until the reception ends; the start time comes from
    // the server, so the count is kept within what remainingSeconds holds.
    std::int32_t SecondsLeft(std::int64_t now) const {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            std::int64_t{startTime} + std::int64_t{durationMinutes} * 60 - now, INT32_MIN,
            INT32_MAX));
    }
};

// Everything the actions know of the account: what the game last reported
// and what the actions keep between runs. Written by the worker thread only;
// tests build one to start an action from a state of their choosing.
struct AccountState {
    PlayerState player;
    StaffState staff;
    SessionCounters counters;
    std::vector<WineStoreEntry> wineStore;
    std::vector<FriendEntry> friends;
    std::vector<ItemEntry> items;
    std::vector<PrivateRoomEntry> privateRooms;
    // The crops in store as the latest garden or harvest reply listed them;
    // planting the ornamental area counts them down.
    std::vector<GardenSeed> gardenSeeds;
    // The ids of the wines being mixed: set with the mixing slots from the
    // bar state of a user-info or mix reply (SetMixingRecords), and alone
    // from a data refresh (SetMixingWineIds), which leaves the slots as
    // they were.
    std::vector<std::uint32_t> mixingWineIds;
    std::vector<std::uint32_t> unlockedGuestTypes;
    // Owners whose vampires are left alone (an option of the account).
    std::set<std::uint32_t> checkVampireIds;
    std::uint32_t vampireCount = 0;
    std::uint32_t newbieRewardState = 0;
    std::uint32_t lastGuestRefreshTime = 0;
    std::uint32_t roomsStopped = 0;
    std::uint32_t serverTime = 0;
    std::int32_t serverTimeOffset = 0;
    // A re-login awaits its first user-info answer; the wait in minutes
    // after the last re-login that did not help (0: none yet).
    bool reloginUnproven = false;
    std::uint32_t reloginWaitMinutes = 0;

    // Records of replies, each list kept with the reply that owns it.
    // The ten mixing slots of the latest wine bar state.
    ReplyList<Cmd2Op2Part6Part1Item> mixingRecords;
    // The vampires others placed in the club, as the latest data refresh
    // reported them.
    ReplyList<Cmd25Op2Part1> vampireRecords;
    // The waiting guests and orders of the private rooms.
    ReplyList<PrivateRoomStatePart4Item> roomGuestList;
    ReplyList<PrivateRoomStatePart4Item> roomGuestOrders;
    // The garden's plots and ornamental slots.
    ReplyList<Cmd48Op4Item> gardenPlots;
    ReplyList<Cmd48Op7Item> ornamentalPlots;
    // Friends whose plots can be watered.
    ReplyList<Cmd2Op2Part34Item> friendPlots;

    // Each call replaces the lists' whole content; `reply` owns the records.
    // Also takes the ids of the wines being mixed (SetMixingWineIds).
    void SetMixingRecords(const std::shared_ptr<const GameMessage>& reply, const Cmd2Op2Part6& bar);
    void SetMixingWineIds(const Cmd2Op2Part6& bar);
    void SetRoomGuests(std::shared_ptr<const GameMessage> reply, const PrivateRoomState& rooms);
    void SetGardenLists(std::shared_ptr<const GameMessage> reply, const Cmd48Op2& garden);
    void SetGardenPlots(std::shared_ptr<const GameMessage> reply, const Cmd48Op4& plots);
    void SetGardenSeeds(const Cmd48Op2Part1& seeds);
    void SetFriendPlots(std::shared_ptr<const GameMessage> reply, const Cmd2Op2Part34& friends);

    bool HasUnlockedGuestType(std::uint32_t type) const;
};

// What the party thread may see of the player, apart from the worker's own
// PlayerState: a snapshot of who the player is, which the worker publishes,
// and the stamina that drinking at parties gained, which the worker folds
// into its PlayerState on its own thread.
class PartyPlayerLink {
  public:
    struct Identity {
        std::uint32_t qqNumber = 0;
        std::string nameUtf8;
    };

    void publish(Identity identity) {
        std::lock_guard lock(mutex_);
        identity_ = std::move(identity);
    }
    Identity identity() const {
        std::lock_guard lock(mutex_);
        return identity_;
    }
    // Party thread.
    void addStamina(std::int32_t gained) { staminaGained_.fetch_add(gained); }
    // Worker thread: what was gained since the last call.
    std::int32_t takeStamina() { return staminaGained_.exchange(0); }

  private:
    mutable std::mutex mutex_;
    Identity identity_;
    std::atomic<std::int32_t> staminaGained_{0};
};
