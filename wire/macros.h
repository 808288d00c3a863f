#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "wire/singleton.h"

// The protocol's numbered constants (command ids, sub-op selectors, values
// the requests carry, reply codes, frame head values), each known by its
// word number. Product code reads them by name, Get(kName); Word(k) looks a
// word up by its number. Words the protocol has no use for hold 0.
class CMacros : public CSingleton<CMacros> {
  public:
    static constexpr int kWordCount = 1526;

    // Word k, 1 <= k <= kWordCount; 0 for any other k.
    int32_t Word(int k) const {
        return k >= 1 && k <= kWordCount ? words_[static_cast<size_t>(k - 1)] : 0;
    }

    // The words by what they mean; each enumerator is its word number.
    enum Name : int {
        // The frame head, which every codec fills in before it packs.
        kFrameExtensionNone = 1511,   // extension selector: no extension
        kFrameLeadByte = 1519,        // the first byte of every frame
        kFrameIdentityQqSkey = 1524,  // identity selector: QQ number and skey
        kFrameHeadVersion = 1526,
        // The head byte of main and room messages (PackageCodec::GetHeadFlag).
        kMessageHeadByte = 274,

        // The session's second room-login value, which every login request carries.
        kRoomLoginValue2 = 1505,

        // Command ids of the main-protocol requests, by the builders that send
        // them. A builder takes its command id from the body case it fills
        // (CaseSelector), so no code reads these; the constants test holds
        // each to its case.
        kUserInfoCommand = 134,      // GetUserInfo
        kDeviceCommand = 136,        // CollectMoney, RepairEquipment
        kNewbieRewardCommand = 137,  // ClaimNewbieReward
        kLotteryCommand = 138,       // DrawLottery
        kGardenCommand = 145,        // OperateGardenSlot, PlantOrnamental, WaterFriendSlot
        kFriendsCommand = 146,       // GetFriendList, GetFriendListOp7, VisitFriend, DeleteFriend
        kStarsCommand = 149,         // ClickStar, CollectVampireHeart
        kHiringCommand = 150,        // HireFriend
        kTipsCommand = 151,          // CollectTips
        kVampireKillCommand = 152,   // KillVampire
        kMessagesCommand = 154,      // ProcessAllMessages, ClaimGiftPack
        kClubDataCommand = 157,      // UpdateData
        kResTablesCommand = 162,     // GetResTables
        kPrivateRoomCommand = 163,   // the private-room and dice builders
        kShopCommand = 164,          // BuyItem
        kVampireCommand = 166,       // ConfiscateVampire
        kStaminaCommand = 167,       // GetStamina
        kMembershipCommand = 173,    // ClaimVipGift
        kWineBarCommand = 175,       // the wine-store and wine-bar builders

        // Room command ids. The room builders take theirs from the body case
        // as well; the party client compares received messages with them.
        kRoomLoginCommand = 929,     // RoomLoginCmd1, the room-login exchange
        kServerFullCommand = 1102,   // RoomCmd1: sent first; received, the server is full
        kJoinCommand = 1107,         // RoomCmd2
        kRoomActionCommand = 1105,   // RoomCmd3
        kErrorAnswerCommand = 1099,  // RoomCmd4
        kPartyNewsCommand = 1096,    // RoomCmd5
        kHeartbeatCommand = 1101,    // RoomCmd10; only sent, so nothing compares with it
        kFriendCommand = 1106,       // RoomCmd11

        // Sub-operation selectors the main-protocol builders set, each named
        // after its builder.
        kUserInfoSubOp = 123,
        kClickStarSubOp = 183,
        kCollectMoneySubOp = 193,
        kRepairEquipmentSubOp = 195,
        kClaimNewbieRewardSubOp = 199,
        kDrawLotterySubOp = 201,
        kWaterFriendSlotSubOp = 373,
        kOperateGardenSlotSubOp = 375,
        kPlantOrnamentalSubOp = 377,
        kDeleteFriendSubOp = 403,
        kVisitFriendSubOp = 410,
        kFriendListOp7SubOp = 414,
        kFriendListSubOp = 416,
        kHireFriendSubOp = 493,
        kCollectTipsSubOp = 529,
        kKillVampireSubOp = 564,
        kProcessAllMessagesSubOp = 618,
        kClaimGiftPackSubOp = 622,
        kUpdateDataSubOp = 715,
        kResTablesSubOp = 848,
        kStartDiceGameSubOp = 952,
        kClickRoomHeartSubOp = 954,
        kResetDiceSubOp = 960,
        kGuestRefreshSubOp = 993,        // RefreshRoomGuests and BuyRoomGuests
        kReceivePairedGuestSubOp = 995,  // ReceiveRoomGuests, both of the guest's values set
        kReceiveGuestSubOp = 997,        // ReceiveRoomGuests, a 0 among them
        kGetPrivateRoomSubOp = 1003,
        kBuyItemSubOp = 1015,
        kConfiscateVampireSubOp = 1051,
        kGetStaminaSubOp = 1093,
        kCollectVampireHeartSubOp = 1195,
        kClaimVipGiftSubOp = 1213,
        kUpgradeStockSubOp = 1282,
        kMixWineSubOp = 1298,
        kGetWineStoreSubOp = 1300,
        kUpgradeGlassSubOp = 1303,
        kUnlockWineSubOp = 1306,
        kUpgradeWineSubOp = 1309,
        // Sub-operation selectors the room builders set.
        kDrinkWineSubOp = 785,
        kAcceptDanceSubOp = 792,
        kLikePartySubOp = 810,
        kAddFriendSubOp = 812,
        kAcceptFriendSubOp = 813,
        kJoinPartySubOp = 935,
        kRoomCmd2Op5SubOp = 940,
        kRoomLoginSubOp = 942,

        // Values the builders put into request fields.
        kResetDiceMode = 271,          // ResetDice
        kPaidGuestRefresh = 922,       // BuyRoomGuests: the refresh paid with money
        kFreeGuestRefresh = 923,       // RefreshRoomGuests: the timed free refresh
        kReceiveFromGuestList = 1008,  // ReceiveRoomGuests' mode for a guest of the guest list
        kReceiveFromOrders = 1009,     // ReceiveRoomGuests' mode for a guest of the order list
        kBuyItemKind = 1011,           // BuyItem
        kUpgradeStockMode = 1274,      // UpgradeStock
        kJoinPartyFlag = 1499,         // BuildJoinParty

        // Operation codes the garden actions pass to OperateGardenSlot and
        // PlantOrnamental, and the kind the watering action passes to
        // WaterFriendSlot.
        kClearOperation = 372,  // clears an ornamental slot
        kHarvestOperation = 382,
        kPlantOperation = 387,
        kWaterKind = 389,

        // Staff role indexes: the posts of StaffState, the role the hiring
        // action sends, and what HireFriend maps to the game's role code.
        kBartenderRole = 514,
        kDjRole = 515,
        kLeadDancerRole = 516,
        kGuardRole = 518,
        kWaiterRole = 519,

        // Membership kinds the daily claims pass to ClaimVipGift.
        kBlueDiamondPack = 1254,
        kQqMemberPack = 1261,
        kYellowDiamondPack = 1264,

        // Sub-operations of the private-room replies the room actions accept.
        kGuestRefreshReply = 994,  // to either guest refresh
        // The answers to the two reception selectors; ReceiveRoomGuests
        // takes either.
        kReceivePairedGuestReply = 996,
        kReceiveGuestReply = 998,
        kClickRoomHeartReply = 955,
        kPrivateRoomReply = 1004,  // to GetPrivateRoom
        // The wine store's reply; UpdateWineStore leaves its reply unread.
        kWineStoreReply = 1301,

        // Result codes of the private-room replies and the dice game.
        kRoomSuccess = 985,
        kReceptionWrongGuest = 962,  // ReceiveRoomGuests restarts the account on it
        kReceptionGuestInRoom = 963,
        kReceptionInvalidRoom = 966,
        kReceptionInvalidWay = 971,
        kHeartNoGuest = 983,
        kHeartAlreadyClicked = 964,
        kGuestRefreshTooEarly = 988,  // RefreshRoomGuests passes over it in silence

        // Attribute keys of the user-info reply (Cmd2Op2Part1Item), each the
        // selector of its value's case. The user-info action applies these:
        kLuxuryKey = 534,
        kClubExpKey = 535,
        kClubLevelKey = 536,
        kClubExpNextKey = 537,
        kClubNameKey = 540,
        kTodayRatingKey = 542,
        kPlayerExpKey = 552,
        kPlayerLevelKey = 553,
        kPlayerExpNextKey = 554,
        kMaxStaminaKey = 556,
        kMoneyKey = 557,
        kPlayerNameKey = 558,
        kGoldKey = 560,
        kStaminaKey = 561,
        // Attribute keys the user-info action passes over; what they mean is
        // not known here.
        kAttributeKey27 = 533,
        kAttributeKey4 = 539,
        kAttributeKey3 = 544,
        kAttributeKey5 = 545,

        // Sub-operations of the room messages the party client receives
        // (kRoomLoginAccepted: of the room-login reply).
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

        // "Yes": compared with a friend's answer and sent to accept a friend
        // request (kFriendAccepted) or a dance invitation (kDanceAccepted).
        kFriendAccepted = 1492,
        kDanceAccepted = 1496,
    };
    int32_t Get(Name name) const { return Word(name); }
    // Whether a value read from a message is the word.
    bool Is(int64_t value, Name name) const { return value == Get(name); }

  private:
    friend class CSingleton<CMacros>;
    CMacros();

    std::array<int32_t, kWordCount> words_{};
};
