/*
 * Unit tests pin the protocol's constant tables: the error-code texts of CErrorMap and the numeric
 * words of CMacros. Both are reached through GetInstance, and each test first checks that two
 * calls return the same object, so every caller shares one table. The selector test ties every
 * word used as a command id, sub-operation, reply or attribute key to the CaseSelector value of
 * the record case its user fills or reads. The role test checks that the five role words land on
 * the staff posts 0 to 4 with no post named twice. The record headers supply the bodies and unions
 * whose cases the selector table names.
 */
#include <gtest/gtest.h>

#include <set>

#include "records/core/game_message.h"
#include "records/room/envelopes.h"
#include "records/room/room_cmd11.h"
#include "records/room/room_cmd2.h"
#include "records/room/room_cmd3.h"
#include "records/room/room_cmd5.h"
#include "records/room/room_login_cmd1.h"
#include "records/sent/cmd11.h"
#include "records/sent/cmd12.h"
#include "records/sent/cmd13.h"
#include "records/sent/cmd14.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd20.h"
#include "records/sent/cmd21.h"
#include "records/sent/cmd22.h"
#include "records/sent/cmd23.h"
#include "records/sent/cmd24.h"
#include "records/sent/cmd25.h"
#include "records/sent/cmd27.h"
#include "records/sent/cmd29.h"
#include "records/sent/cmd34.h"
#include "records/sent/cmd39.h"
#include "records/sent/cmd48.h"
#include "records/sent/cmd5.h"
#include "records/sent/cmd8.h"
#include "records/tables/cmd1.h"
#include "wire/error_map.h"
#include "wire/macros.h"

// Pins the shared error table: code 0 is success and -10 has its own text, while -11 and 1, the
// codes just past each end of the tested span, come back as an empty string instead of failing.
TEST(CErrorMap, CodesAndTexts) {
    const CErrorMap& errors = CErrorMap::GetInstance();
    // Comparing addresses rather than contents is what shows GetInstance hands back one shared
    // object and not a fresh copy on each call.
    EXPECT_EQ(&errors, &CErrorMap::GetInstance());
    // The named fields must agree with the table's keys: codeOk is the code whose text is the
    // success message below, and codeNegativeCount is the -10 entry checked two lines later.
    EXPECT_EQ(errors.codeOk, 0);
    EXPECT_EQ(errors.codeNegativeCount, -10);
    EXPECT_EQ(errors.Message(0), "no error");
    EXPECT_EQ(errors.Message(-6), "length of string surpass customed-size");
    EXPECT_EQ(errors.Message(-10), "value of refer is minus");
    // Unlisted codes, one below and one above the tested range, yield an empty string, so Message
    // has a defined result for a code the table does not know.
    EXPECT_EQ(errors.Message(-11), "");
    EXPECT_EQ(errors.Message(1), "");
}

// Word(n) reads the table by position and Get(name) by enum name; the test checks that both views
// agree and that lookups off either end of the table return 0.
TEST(CMacros, LooksWordsUpByNumberAndByName) {
    const CMacros& words = CMacros::GetInstance();
    // Same singleton check as for the error map, so every reader sees the one word table.
    EXPECT_EQ(&words, &CMacros::GetInstance());
    // Position 0 and kWordCount + 1 both read as 0, so the lookup guards both ends of the table
    // rather than indexing past it.
    EXPECT_EQ(words.Word(0), 0);
    EXPECT_EQ(words.Word(CMacros::kWordCount + 1), 0);
    EXPECT_EQ(words.Word(1), 0);  // a word the protocol has no use for
    // A Name can be passed straight to Word, so each enum value doubles as the word's position,
    // and Get must read that same slot.
    EXPECT_EQ(words.Get(CMacros::kFrameLeadByte), words.Word(CMacros::kFrameLeadByte));
    // Is compares a received value against the named word; the value plus one must fail, so a near
    // miss is rejected rather than accepted.
    EXPECT_TRUE(words.Is(words.Get(CMacros::kFrameLeadByte), CMacros::kFrameLeadByte));
    EXPECT_FALSE(words.Is(words.Get(CMacros::kFrameLeadByte) + 1, CMacros::kFrameLeadByte));
}

// A word that selects a record case must be the selector of the case its
// user fills or reads. A command id or a sub-operation that does not would
// make a request that cannot be packed, or one that the game takes for
// another operation; a reply sub-operation or an attribute key that does not
// would make its action miss, or misread, what the game sends.
TEST(CMacros, SelectorWordsPickTheCasesTheirUsersFillOrRead) {
    const CMacros& words = CMacros::GetInstance();
    // Each row pairs a word with the selector of the case it must choose; an int64_t holds the
    // selectors of all the bodies and unions in one table.
    struct Case {
        CMacros::Name word;
        int64_t selector;
    };
    // CaseSelector<&Union::caseN>::value is read from the record type itself, so renumbering a
    // case in a header changes the expected value here without editing this table, and renaming or
    // removing a case stops this test from compiling.
    const Case cases[] = {
        // Command ids, by the body case of the builders' requests.
        {CMacros::kResTablesCommand, CaseSelector<&GameMessageBody::case1>::value},
        {CMacros::kUserInfoCommand, CaseSelector<&GameMessageBody::case2>::value},
        {CMacros::kShopCommand, CaseSelector<&GameMessageBody::case5>::value},
        {CMacros::kClubDataCommand, CaseSelector<&GameMessageBody::case8>::value},
        {CMacros::kVampireKillCommand, CaseSelector<&GameMessageBody::case11>::value},
        {CMacros::kFriendsCommand, CaseSelector<&GameMessageBody::case12>::value},
        {CMacros::kStarsCommand, CaseSelector<&GameMessageBody::case13>::value},
        {CMacros::kWineBarCommand, CaseSelector<&GameMessageBody::case14>::value},
        {CMacros::kHiringCommand, CaseSelector<&GameMessageBody::case20>::value},
        {CMacros::kMessagesCommand, CaseSelector<&GameMessageBody::case21>::value},
        {CMacros::kStaminaCommand, CaseSelector<&GameMessageBody::case22>::value},
        {CMacros::kTipsCommand, CaseSelector<&GameMessageBody::case23>::value},
        {CMacros::kLotteryCommand, CaseSelector<&GameMessageBody::case24>::value},
        {CMacros::kVampireCommand, CaseSelector<&GameMessageBody::case25>::value},
        {CMacros::kNewbieRewardCommand, CaseSelector<&GameMessageBody::case27>::value},
        {CMacros::kDeviceCommand, CaseSelector<&GameMessageBody::case29>::value},
        {CMacros::kMembershipCommand, CaseSelector<&GameMessageBody::case34>::value},
        {CMacros::kPrivateRoomCommand, CaseSelector<&GameMessageBody::case39>::value},
        {CMacros::kGardenCommand, CaseSelector<&GameMessageBody::case48>::value},
        {CMacros::kRoomLoginCommand, CaseSelector<&RoomLoginBody::case1>::value},
        {CMacros::kServerFullCommand, CaseSelector<&RoomMessageBody::case1>::value},
        {CMacros::kJoinCommand, CaseSelector<&RoomMessageBody::case2>::value},
        {CMacros::kRoomActionCommand, CaseSelector<&RoomMessageBody::case3>::value},
        {CMacros::kErrorAnswerCommand, CaseSelector<&RoomMessageBody::case4>::value},
        {CMacros::kPartyNewsCommand, CaseSelector<&RoomMessageBody::case5>::value},
        {CMacros::kHeartbeatCommand, CaseSelector<&RoomMessageBody::case10>::value},
        {CMacros::kFriendCommand, CaseSelector<&RoomMessageBody::case11>::value},

        // Sub-operations the builders set, by the union case they fill.
        {CMacros::kResTablesSubOp, CaseSelector<&Cmd1Union::case1>::value},
        {CMacros::kUserInfoSubOp, CaseSelector<&Cmd2Union::case1>::value},
        {CMacros::kBuyItemSubOp, CaseSelector<&Cmd5Union::case3>::value},
        {CMacros::kUpdateDataSubOp, CaseSelector<&Cmd8Union::case0>::value},
        {CMacros::kKillVampireSubOp, CaseSelector<&Cmd11Union::case0>::value},
        {CMacros::kFriendListSubOp, CaseSelector<&Cmd12Union::case0>::value},
        {CMacros::kVisitFriendSubOp, CaseSelector<&Cmd12Union::case4>::value},
        {CMacros::kFriendListOp7SubOp, CaseSelector<&Cmd12Union::case7>::value},
        {CMacros::kDeleteFriendSubOp, CaseSelector<&Cmd12Union::case9>::value},
        {CMacros::kClickStarSubOp, CaseSelector<&Cmd13Union::case1>::value},
        {CMacros::kCollectVampireHeartSubOp, CaseSelector<&Cmd13Union::case3>::value},
        {CMacros::kUpgradeStockSubOp, CaseSelector<&Cmd14Union::case0>::value},
        {CMacros::kUpgradeGlassSubOp, CaseSelector<&Cmd14Union::case3>::value},
        {CMacros::kMixWineSubOp, CaseSelector<&Cmd14Union::case6>::value},
        {CMacros::kUnlockWineSubOp, CaseSelector<&Cmd14Union::case12>::value},
        {CMacros::kGetWineStoreSubOp, CaseSelector<&Cmd14Union::case24>::value},
        {CMacros::kUpgradeWineSubOp, CaseSelector<&Cmd14Union::case26>::value},
        {CMacros::kHireFriendSubOp, CaseSelector<&Cmd20Union::case2>::value},
        {CMacros::kClaimGiftPackSubOp, CaseSelector<&Cmd21Union::case12>::value},
        {CMacros::kProcessAllMessagesSubOp, CaseSelector<&Cmd21Union::case20>::value},
        {CMacros::kGetStaminaSubOp, CaseSelector<&Cmd22Union::case1>::value},
        {CMacros::kCollectTipsSubOp, CaseSelector<&Cmd23Union::case5>::value},
        {CMacros::kDrawLotterySubOp, CaseSelector<&Cmd24Union::case1>::value},
        {CMacros::kConfiscateVampireSubOp, CaseSelector<&Cmd25Union::case7>::value},
        {CMacros::kClaimNewbieRewardSubOp, CaseSelector<&Cmd27Union::case1>::value},
        {CMacros::kCollectMoneySubOp, CaseSelector<&Cmd29Union::case1>::value},
        {CMacros::kRepairEquipmentSubOp, CaseSelector<&Cmd29Union::case3>::value},
        {CMacros::kClaimVipGiftSubOp, CaseSelector<&Cmd34Union::case2>::value},
        {CMacros::kGuestRefreshSubOp, CaseSelector<&Cmd39Union::case8>::value},
        {CMacros::kReceiveGuestSubOp, CaseSelector<&Cmd39Union::case12>::value},
        {CMacros::kClickRoomHeartSubOp, CaseSelector<&Cmd39Union::case14>::value},
        {CMacros::kStartDiceGameSubOp, CaseSelector<&Cmd39Union::case18>::value},
        {CMacros::kResetDiceSubOp, CaseSelector<&Cmd39Union::case20>::value},
        {CMacros::kGetPrivateRoomSubOp, CaseSelector<&Cmd39Union::case22>::value},
        {CMacros::kReceivePairedGuestSubOp, CaseSelector<&Cmd39Union::case24>::value},
        {CMacros::kOperateGardenSlotSubOp, CaseSelector<&Cmd48Union::case3>::value},
        {CMacros::kPlantOrnamentalSubOp, CaseSelector<&Cmd48Union::case6>::value},
        {CMacros::kWaterFriendSlotSubOp, CaseSelector<&Cmd48Union::case10>::value},
        {CMacros::kRoomLoginSubOp, CaseSelector<&RoomLoginCmd1Union::case0>::value},
        {CMacros::kJoinPartySubOp, CaseSelector<&RoomCmd2Union::case3>::value},
        {CMacros::kRoomCmd2Op5SubOp, CaseSelector<&RoomCmd2Union::case5>::value},
        {CMacros::kAcceptDanceSubOp, CaseSelector<&RoomCmd3Union::case11>::value},
        {CMacros::kDrinkWineSubOp, CaseSelector<&RoomCmd3Union::case17>::value},
        {CMacros::kLikePartySubOp, CaseSelector<&RoomCmd3Union::case20>::value},
        {CMacros::kAddFriendSubOp, CaseSelector<&RoomCmd11Union::case1>::value},
        {CMacros::kAcceptFriendSubOp, CaseSelector<&RoomCmd11Union::case4>::value},

        // Sub-operations of replies and received room messages, by the case
        // that the action or the party client reads.
        {CMacros::kGuestRefreshReply, CaseSelector<&Cmd39Union::case9>::value},
        {CMacros::kReceiveGuestReply, CaseSelector<&Cmd39Union::case13>::value},
        {CMacros::kClickRoomHeartReply, CaseSelector<&Cmd39Union::case15>::value},
        {CMacros::kPrivateRoomReply, CaseSelector<&Cmd39Union::case23>::value},
        {CMacros::kReceivePairedGuestReply, CaseSelector<&Cmd39Union::case25>::value},
        {CMacros::kRoomLoginAccepted, CaseSelector<&RoomLoginCmd1Union::case1>::value},
        {CMacros::kJoinedParty, CaseSelector<&RoomCmd2Union::case4>::value},
        {CMacros::kDanceResult, CaseSelector<&RoomCmd3Union::case9>::value},
        {CMacros::kDanceInvitation, CaseSelector<&RoomCmd3Union::case10>::value},
        {CMacros::kDrinkServed, CaseSelector<&RoomCmd3Union::case18>::value},
        {CMacros::kPartyGuestArrived, CaseSelector<&RoomCmd5Union::case1>::value},
        {CMacros::kPartyStockUpdate, CaseSelector<&RoomCmd5Union::case10>::value},
        {CMacros::kFriendVerdict, CaseSelector<&RoomCmd11Union::case2>::value},
        {CMacros::kFriendRequest, CaseSelector<&RoomCmd11Union::case3>::value},
        {CMacros::kFriendAnswer, CaseSelector<&RoomCmd11Union::case5>::value},

        // Attribute keys, by the value case the user-info action reads.
        {CMacros::kLuxuryKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case2>::value},
        {CMacros::kClubExpKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case6>::value},
        {CMacros::kClubExpNextKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case7>::value},
        {CMacros::kClubNameKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case9>::value},
        {CMacros::kClubLevelKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case10>::value},
        {CMacros::kMoneyKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case11>::value},
        {CMacros::kGoldKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case12>::value},
        {CMacros::kStaminaKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case13>::value},
        {CMacros::kMaxStaminaKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case14>::value},
        {CMacros::kPlayerExpKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case15>::value},
        {CMacros::kPlayerExpNextKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case16>::value},
        {CMacros::kPlayerLevelKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case19>::value},
        {CMacros::kPlayerNameKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case20>::value},
        {CMacros::kTodayRatingKey, CaseSelector<&Cmd2Op2Part1ItemPart1::case26>::value},
    };
    // Streaming the word's enum value into the failure message names the row that broke; without
    // it the loop would report only the two mismatched numbers. For example, if Get(kShopCommand)
    // returned one more than case5's selector, the failure would show the number of kShopCommand
    // next to both values.
    for (const Case& c : cases) EXPECT_EQ(words.Get(c.word), c.selector) << "word " << c.word;
}

// The role words index the posts of the account's staff (five of them) as
// well as naming the role sent: each post must be named exactly once, or a
// post is never filled and another word indexes past the end.
TEST(CMacros, RoleWordsNameEachOfTheFivePostsOnce) {
    const CMacros& words = CMacros::GetInstance();
    // A set drops duplicates, so its final size counts the distinct posts the five roles reach,
    // not how many roles were read.
    std::set<int32_t> posts;
    // The roles are listed by hand, so adding a role word means adding it here and raising the
    // post count in the bound and size checks together.
    for (CMacros::Name role : {CMacros::kDjRole, CMacros::kBartenderRole, CMacros::kWaiterRole,
                               CMacros::kGuardRole, CMacros::kLeadDancerRole}) {
        const int32_t post = words.Get(role);
        // The two bounds together keep each post a valid index into five slots, 0 through 4; a
        // negative word or one of 5 would index outside the staff.
        EXPECT_GE(post, 0) << "word " << role;
        EXPECT_LT(post, 5) << "word " << role;
        posts.insert(post);
    }
    // Five values that each lie in 0..4 and are all distinct must be exactly 0, 1, 2, 3 and 4, one
    // apiece. For example, if the waiter and guard roles both read 2, the set holds four posts,
    // the check fails, and one post would never be filled.
    EXPECT_EQ(posts.size(), 5u);
}
