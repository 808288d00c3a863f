#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "wire/singleton.h"

// The protocol's numbered constants (command ids, sub-op selectors, reply
// codes, frame head values), read by word number. Words the protocol has no
// use for hold 0. The request builders take a request's command id from the
// body case they fill (CaseSelector); the table's command ids must agree,
// which the constants test checks.
class CMacros : public CSingleton<CMacros> {
  public:
    static constexpr int kWordCount = 1526;

    // Word k, 1 <= k <= kWordCount; 0 for any other k.
    int32_t Word(int k) const {
        return k >= 1 && k <= kWordCount ? words_[static_cast<size_t>(k - 1)] : 0;
    }

    // The words the party client reads, by what they mean; each names its
    // word number.
    enum Name : int {
        // Room commands of the messages a room server sends.
        kRoomLoginCommand = 929,
        kPartyNewsCommand = 1096,    // RoomCmd5
        kErrorAnswerCommand = 1099,  // RoomCmd4
        kServerFullCommand = 1102,
        kRoomActionCommand = 1105,  // RoomCmd3
        kFriendCommand = 1106,      // RoomCmd11
        kJoinCommand = 1107,        // RoomCmd2

        // Sub-operations of received room commands.
        kRoomLoginAccepted = 941,
        kJoinedParty = 936,
        kPartyStockUpdate = 307,
        kPartyGuestArrived = 318,
        kDrinkServed = 784,
        kDanceResult = 790,
        kDanceInvitation = 793,
        kFriendAnswer = 814,
        kFriendVerdict = 815,
        kFriendRequest = 816,
        kFriendRequestSent = 817,

        // Answers to a join request.
        kJoinNoPlayer = 1370,
        kJoinNoParty = 1371,
        kJoinWrongPassword = 1373,
        kJoinServerBusy = 1375,
        kJoinCharmTooLow = 1376,
        kJoinClubLevelTooLow = 1377,
        kJoinNoMoney = 1382,
        kJoinCreatedToday = 1384,
        kJoinCreateBusy = 1385,
        kJoinBanned = 1386,
        kJoinAlreadyIn = 1387,
        kJoinAlreadyCreated = 1388,
        kJoinPartyFull = 1389,

        // Answers to a room action (drinking, dancing, liking).
        kActionDanceTaken = 1354,
        kActionDrinkTaken = 1355,
        kActionIllegal = 1357,
        kActionWrongWine = 1358,
        kActionNoMoney = 1360,
        kActionNoGold = 1361,
        kActionGiftGold = 1362,
        kActionNoStamina = 1363,
        kActionNoStock = 1364,
        kActionAlreadyLiked = 1365,
        kActionPointsCapped = 1367,
        kActionDrankTooMuch = 1368,
        kActionDrinkingTooFast = 1369,

        // The outcome of a dance the account asked for.
        kDanceNoPlace = 5,
        kDanceAlreadyDancing = 6,
        kDanceRefused = 7,

        // The verdict on a friend request the account sent.
        kFriendAlready = 1487,
        kFriendTooMany = 1488,
        kFriendPending = 1490,
        kFriendOffline = 1491,

        // "Yes" to a friend request or a dance invitation.
        kFriendAccepted = 1492,
        kDanceAccepted = 1496,
    };
    int32_t Get(Name name) const { return Word(name); }

  private:
    friend class CSingleton<CMacros>;
    CMacros();

    std::array<int32_t, kWordCount> words_{};
};
