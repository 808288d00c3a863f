/*
 * Runs each GameSession request builder against the simulated game world and checks both
 * directions of the exchange. For the request it checks the command, the sub-op and chosen body
 * fields. For the world's reply it checks the same things, and sometimes the account state the
 * world holds afterwards. The cases sit in one static table that a parameterized test walks; each
 * case has an optional prepare step that runs before the call to set up the world or session. The
 * same table is then replayed on a session without a client to show that builders send nothing,
 * and separate tests cover requests that cannot be built or packed.
 */
#include <functional>
#include <ostream>
#include <vector>

#include "records/other/cmd4.h"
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
#include "records/sent/cmd45.h"
#include "records/sent/cmd48.h"
#include "records/sent/cmd5.h"
#include "records/sent/cmd8.h"
#include "tests/support/game_world_fixture.h"

namespace {

using Reply = std::unique_ptr<GameMessage>;
using sim::GameAccount;

// One game operation: what the program sends and what the world answers.
struct BuilderCase {
    // Also the test's display name; the instantiation turns every non-alphanumeric character into
    // an underscore.
    const char* name;
    std::function<void(GameSession&, sim::GameWorld&)> prepare;  // may be empty
    // Returns an empty pointer when nothing could be sent or no reply came back.
    std::function<Reply(GameSession&)> call;
    int16_t command;
    // The sub-op that wrapperSubOp must read from the request.
    int64_t subOp;
    // Left empty where only the command and sub-op matter.
    std::function<void(GameMessage& request)> checkRequest;
    // In this table 255 appears where the world refuses the request.
    int64_t replySubOp;
    // Gets the reply and the world's copy of the account after the call; left empty to skip reply
    // checks.
    std::function<void(GameMessage& reply, const GameAccount& after)> checkReply;
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const BuilderCase& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t kStart = 1'700'000'000;  // the fixture clock's time

// Builds the guest record that ReceiveRoomGuests takes, with an id and its value list.
PrivateRoomStatePart4Item guestRecord(uint32_t id, std::vector<uint32_t> values) {
    PrivateRoomStatePart4Item guest;
    guest.guestId = id;
    guest.values = std::move(values);
    return guest;
}

// Seats guest 900 in the first room of account 10001, for actions that need a guest present; the
// session argument is ignored.
void seatGuestInFirstRoom(GameSession&, sim::GameWorld& world) {
    world.editAccount(10001, [](GameAccount& account) {
        account.rooms[0].guest = {900, {1, 1}, kStart, false, false};
    });
}

// Fills only the number and name, the fields the HireFriend cases check in the request.
FriendEntry friendEntry(uint32_t qq, std::string name) {
    FriendEntry entry;
    entry.qqNumber = qq;
    entry.name = std::move(name);
    return entry;
}

// Built once on first use and kept for the whole run, so the parameterized test and the test
// without a client walk the same cases.
const std::vector<BuilderCase>& builderCases() {
    static const std::vector<BuilderCase> cases = {
        {"GetUserInfo",
         {},
         [](GameSession& s) { return s.GetUserInfo(); },
         2,
         1,
         [](GameMessage& r) { EXPECT_EQ(r.body->case2->op->case1->request, 1); },
         2,
         [](GameMessage& r, const GameAccount&) {
             const Cmd2Op2& info = *r.body->case2->op->case2;
             ASSERT_FALSE(info.attributes->f2.empty());
             EXPECT_EQ(info.attributes->f2[0]->key, 20);
             EXPECT_EQ(info.attributes->f2[0]->value->case20, "夜店老板");
             ASSERT_EQ(info.devices->devices.size(), 3u);
             EXPECT_EQ(info.devices->devices[2]->state, 2);
             EXPECT_EQ(info.wineStore->wines.size(), 2u);
             EXPECT_EQ(info.garden->plots->plots.size(), 3u);
             EXPECT_EQ(info.privateRooms->guests->guests.size(), 2u);
             EXPECT_EQ(info.messages->lists->giftMessages->messages.size(), 2u);
             EXPECT_EQ(info.newbieReward->rewardValue, 3);
         }},
        {"CollectMoney",
         {},
         [](GameSession& s) { return s.CollectMoney(1); },
         29,
         1,
         [](GameMessage& r) {
             // CollectMoney and RepairEquipment share command 29, so each case checks that only
             // its own union member is set.
             EXPECT_EQ(r.body->case29->op->case1->deviceId, 1u);
             EXPECT_FALSE(r.body->case29->op->case3);
         },
         2,
         [](GameMessage& r, const GameAccount&) {
             const Cmd29Op2& state = *r.body->case29->op->case2;
             EXPECT_EQ(state.money, 50300u);
             EXPECT_EQ(state.secondsToNext, 3600u);
         }},
        {"CollectMoney of a device still earning is refused",
         {},
         [](GameSession& s) { return s.CollectMoney(2); },
         29,
         1,
         {},
         255,
         {}},
        {"RepairEquipment",
         {},
         [](GameSession& s) { return s.RepairEquipment(3); },
         29,
         3,
         [](GameMessage& r) {
             EXPECT_EQ(r.body->case29->op->case3->deviceId, 3u);
             EXPECT_FALSE(r.body->case29->op->case1);
         },
         2,
         [](GameMessage& r, const GameAccount& after) {
             // Repairing costs stamina: one less than the 80 that the GetStamina case reads.
             EXPECT_EQ(r.body->case29->op->case2->stamina, 79);
             // The third device, the one repaired, must no longer be broken in the world's
             // account.
             EXPECT_FALSE(after.devices[2].broken);
         }},
        {"ClaimNewbieReward",
         {},
         [](GameSession& s) { return s.ClaimNewbieReward(3); },
         27,
         1,
         [](GameMessage& r) { EXPECT_EQ(r.body->case27->op->case1->rewardValue, 3); },
         2,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case27->op->case2->gold, 5u);
         }},
        {"DrawLottery",
         {},
         [](GameSession& s) { return s.DrawLottery(); },
         24,
         1,
         [](GameMessage& r) { EXPECT_TRUE(r.body->case24->op->case1); },
         2,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case24->op->case2->moneyWon, 888u);
         }},
        {"KillVampire",
         {},
         [](GameSession& s) { return s.KillVampire(66); },
         11,
         0,
         [](GameMessage& r) { EXPECT_EQ(r.body->case11->op->case0, 66u); },
         2,
         [](GameMessage& r, const GameAccount&) {
             // Money and experience as the world reports them after killing vampire 66.
             EXPECT_EQ(r.body->case11->op->case2->money, 50100u);
             EXPECT_EQ(r.body->case11->op->case2->experience, 12365u);
         }},
        {"GetStamina",
         {},
         [](GameSession& s) { return s.GetStamina(); },
         22,
         1,
         [](GameMessage& r) { EXPECT_EQ(r.body->case22->op->case1->f1, 0); },
         2,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case22->op->case2->stamina, 80);
             EXPECT_EQ(r.body->case22->op->case2->secondsCounted, 120u);
         }},
        {"CollectTips",
         {},
         [](GameSession& s) { return s.CollectTips(); },
         23,
         5,
         [](GameMessage& r) { EXPECT_TRUE(r.body->case23->op->case5); },
         6,
         [](GameMessage& r, const GameAccount&) {
             const Cmd23Op6& tips = *r.body->case23->op->case6;
             EXPECT_EQ(tips.result, 0);
             EXPECT_EQ(tips.money, 150u);
             EXPECT_EQ(tips.collectedAt, kStart);
         }},
        {"GetFriendList",
         {},
         [](GameSession& s) { return s.GetFriendList(); },
         12,
         0,
         [](GameMessage& r) { EXPECT_EQ(r.body->case12->op->case0, 1); },
         1,
         [](GameMessage& r, const GameAccount&) {
             const auto& friends = r.body->case12->op->case1->friends;
             // Sub-op 0 lists four entries, while op 7 in the next case lists five.
             ASSERT_EQ(friends.size(), 4u);  // the player and three friends
             EXPECT_EQ(friends[1]->qqNumber, 10002u);
             EXPECT_EQ(friends[1]->name, "阿明");
             EXPECT_EQ(friends[3]->employer->Value(), 10009u);
         }},
        {"GetFriendListOp7",
         {},
         [](GameSession& s) { return s.GetFriendListOp7(); },
         12,
         7,
         [](GameMessage& r) { EXPECT_EQ(r.body->case12->op->case7, 1); },
         8,
         [](GameMessage& r, const GameAccount&) {
             // One more entry than the four that sub-op 0 returns.
             EXPECT_EQ(r.body->case12->op->case8->friends.size(), 5u);
         }},
        {"VisitFriend carries the number in the union itself",
         {},
         [](GameSession& s) { return s.VisitFriend(10002); },
         12,
         4,
         [](GameMessage& r) { EXPECT_EQ(r.body->case12->op->case4, 10002u); },
         5,
         [](GameMessage& r, const GameAccount&) {
             const Cmd12Op5& visit = *r.body->case12->op->case5;
             EXPECT_EQ(visit.money, 50u);
             EXPECT_EQ(visit.stamina, 1);
             // The visited friend's garden shows two plots, the same count WaterFriendSlot gets
             // back for that friend.
             EXPECT_EQ(visit.garden->plots->plots.size(), 2u);
         }},
        {"DeleteFriend",
         {},
         [](GameSession& s) { return s.DeleteFriend(10005); },
         12,
         9,
         [](GameMessage& r) { EXPECT_EQ(r.body->case12->op->case9->qqNumber, 10005u); },
         10,
         [](GameMessage& r, const GameAccount& after) {
             EXPECT_TRUE(r.body->case12->op->case10);
             // Read from the world's own list, so this shows the deletion took effect there and
             // not only in the reply.
             EXPECT_EQ(after.friends.size(), 3u);
         }},
        {"ProcessAllMessages",
         {},
         [](GameSession& s) { return s.ProcessAllMessages(); },
         21,
         20,
         [](GameMessage& r) { EXPECT_EQ(r.body->case21->op->case20, 0); },
         21,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case21->op->case21->experience, 20u);
             EXPECT_EQ(r.body->case21->op->case21->money, 200u);
         }},
        {"ClaimGiftPack",
         {},
         [](GameSession& s) { return s.ClaimGiftPack(31); },
         21,
         12,
         [](GameMessage& r) { EXPECT_EQ(r.body->case21->op->case12, 31); },
         13,
         [](GameMessage& r, const GameAccount&) {
             const auto& items = r.body->case21->op->case13->items;
             ASSERT_EQ(items.size(), 1u);
             EXPECT_EQ(items[0]->itemId, 4001u);
             EXPECT_EQ(items[0]->count, 2u);
         }},
        {"HireFriend as lead dancer",
         {},
         [](GameSession& s) { return s.HireFriend(friendEntry(10002, "阿明"), 4); },
         20,
         2,
         [](GameMessage& r) {
             const Cmd20Op2& hire = *r.body->case20->op->case2;
             EXPECT_EQ(hire.f1, 0);
             EXPECT_EQ(hire.roleIndex, 4);
             // The number goes out as a split 64-bit value whose high half is zero.
             EXPECT_EQ(hire.qqNumber->High(), 0u);
             EXPECT_EQ(hire.qqNumber->Low(), 10002u);
             EXPECT_EQ(hire.name, "阿明");
             // Role index 4 goes out as role code 49 and index 1 as 14. An index with no mapping
             // goes out as 0, and the world answers that with sub-op 255.
             EXPECT_EQ(hire.roleCode, 49u);
         },
         3,
         [](GameMessage& r, const GameAccount& after) {
             ASSERT_EQ(r.body->case20->op->case3->staff.size(), 1u);
             EXPECT_EQ(r.body->case20->op->case3->staff[0]->roleIndex, 4);
             // The hired friend's employer becomes 10001, the account the fixture edits.
             EXPECT_EQ(after.friends[0].employer, 10001u);
         }},
        {"HireFriend as bartender sends role code 14",
         {},
         [](GameSession& s) { return s.HireFriend(friendEntry(10003, "小红"), 1); },
         20,
         2,
         [](GameMessage& r) { EXPECT_EQ(r.body->case20->op->case2->roleCode, 14u); },
         3,
         {}},
        {"HireFriend with an unknown role sends no role code",
         {},
         [](GameSession& s) { return s.HireFriend(friendEntry(10003, "小红"), 5); },
         20,
         2,
         [](GameMessage& r) { EXPECT_EQ(r.body->case20->op->case2->roleCode, 0u); },
         255,
         {}},
        {"BuyItem",
         {},
         [](GameSession& s) { return s.BuyItem(2001, 10); },
         5,
         3,
         [](GameMessage& r) {
             const Cmd5Op3& purchase = *r.body->case5->op->case3;
             // A purchase carries one item, of kind 0 with the requested count, and an empty
             // second list.
             EXPECT_EQ(purchase.itemCount, 1);
             ASSERT_EQ(purchase.items.size(), 1u);
             EXPECT_EQ(purchase.items[0]->itemId, 2001u);
             EXPECT_EQ(purchase.items[0]->kind, 0);
             EXPECT_EQ(purchase.items[0]->count, 10);
             EXPECT_EQ(purchase.secondCount, 0);
             EXPECT_TRUE(purchase.secondItems.empty());
         },
         7,
         [](GameMessage&, const GameAccount& after) { EXPECT_EQ(after.items.at(2001), 15u); }},
        {"ClickRoomHeart counts rooms from 1 on the wire", seatGuestInFirstRoom,
         [](GameSession& s) { return s.ClickRoomHeart(0); }, 39, 14,
         [](GameMessage& r) { EXPECT_EQ(r.body->case39->op->case14->roomOrMode, 1); }, 15,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case39->op->case15->result, 0);
             // The cash gained from the heart of the guest that prepare seated.
             EXPECT_EQ(r.body->case39->op->case15->cashGained, 200u);
         }},
        {"RefreshRoomGuests",
         {},
         [](GameSession& s) { return s.RefreshRoomGuests(); },
         39,
         8,
         [](GameMessage& r) { EXPECT_EQ(r.body->case39->op->case8->roomOrMode, 0); },
         9,
         [](GameMessage& r, const GameAccount& after) {
             EXPECT_EQ(r.body->case39->op->case9->result, 0);
             // A free refresh (mode 0) stores the fixture time as the last free refresh.
             EXPECT_EQ(after.lastFreeRefresh, kStart);
         }},
        {"BuyRoomGuests",
         {},
         [](GameSession& s) { return s.BuyRoomGuests(); },
         39,
         8,
         [](GameMessage& r) { EXPECT_EQ(r.body->case39->op->case8->roomOrMode, 1); },
         9,
         [](GameMessage& r, const GameAccount& after) {
             EXPECT_EQ(r.body->case39->op->case9->result, 0);
             // Mode 1 on the same sub-op pays instead: cash drops from the 50,000 that UpdateData
             // reports to 49,000.
             EXPECT_EQ(after.cash, 49000u);
         }},
        {"ReceiveRoomGuests with two values set uses the second form",
         {},
         [](GameSession& s) {
             return s.ReceiveRoomGuests(guestRecord(3, {7, 9}), 0, 1);
         },
         39,
         24,
         [](GameMessage& r) {
             // Both request forms use the Cmd39Op12 layout; only the union member differs, 24 for
             // the second form and 12 for the first.
             const Cmd39Op12& reception = *r.body->case39->op->case24;
             EXPECT_FALSE(r.body->case39->op->case12);
             EXPECT_EQ(reception.receptionMode, 0);
             EXPECT_EQ(reception.room, 1);
             EXPECT_EQ(reception.guestId, 3u);
             EXPECT_EQ(reception.guestValues, (std::vector<uint32_t>{7, 9}));
         },
         25,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case39->op->case25->result, 0);
             EXPECT_EQ(r.body->case39->op->case25->servedGuest->guestId, 3u);
         }},
        {"ReceiveRoomGuests with a zero value uses the first form",
         {},
         [](GameSession& s) {
             return s.ReceiveRoomGuests(guestRecord(4, {0, 9}), 1, 1);
         },
         39,
         12,
         [](GameMessage& r) {
             // Here the second and third arguments are both 1, and the room goes out as 2. In the
             // second-form case above, 0 and 1 gave mode 0 and room 1.
             EXPECT_EQ(r.body->case39->op->case12->room, 2);
             EXPECT_EQ(r.body->case39->op->case12->guestValues, (std::vector<uint32_t>{0, 9}));
         },
         13,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case39->op->case13->result, 0);
         }},
        {"ReceiveRoomGuests from the order list",
         {},
         [](GameSession& s) {
             // A second argument of 2 goes out as reception mode 1.
             return s.ReceiveRoomGuests(guestRecord(6, {3, 4}), 2, 0);
         },
         39,
         24,
         [](GameMessage& r) { EXPECT_EQ(r.body->case39->op->case24->receptionMode, 1); },
         25,
         [](GameMessage& r, const GameAccount& after) {
             EXPECT_EQ(r.body->case39->op->case25->result, 0);
             // Serving the guest from the order list empties the account's order list.
             EXPECT_TRUE(after.orderList.empty());
         }},
        {"GetPrivateRoom",
         {},
         [](GameSession& s) { return s.GetPrivateRoom(2); },
         39,
         22,
         [](GameMessage& r) { EXPECT_EQ(r.body->case39->op->case22->room, 3); },
         23,
         [](GameMessage& r, const GameAccount&) {
             // The room asked for as index 2 goes out as room 3.
             EXPECT_EQ(r.body->case39->op->case23->result, 0);
             EXPECT_EQ(r.body->case39->op->case23->secondsLeft, 0u);
         }},
        {"StartDiceGame", seatGuestInFirstRoom, [](GameSession& s) { return s.StartDiceGame(0); },
         39, 18, [](GameMessage& r) { EXPECT_EQ(r.body->case39->op->case18->f1, 1); }, 19,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case39->op->case19->result, 0);
             // The simulated world is expected to roll exactly 1 to 5, so the dice can be compared
             // element by element.
             EXPECT_EQ(r.body->case39->op->case19->ownDice, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
         }},
        {"ResetDice",
         [](GameSession& s, sim::GameWorld& w) {
             // ResetDice needs a game already running, so prepare seats a guest and starts one
             // first; only the reset is checked, since lastRequest holds the latest request.
             seatGuestInFirstRoom(s, w);
             s.StartDiceGame(0);
         },
         [](GameSession& s) {
             return s.ResetDice(0, {1, 0, 0, 0, 0});
         },
         39, 20,
         [](GameMessage& r) {
             const Cmd39Op20& dice = *r.body->case39->op->case20;
             EXPECT_EQ(dice.room, 1);
             EXPECT_EQ(dice.mode, 1);
             // The flag count equals the number of flags given, five.
             EXPECT_EQ(dice.flagCount, 5);
             EXPECT_EQ(dice.flags, (std::vector<uint8_t>{1, 0, 0, 0, 0}));
         },
         21,
         [](GameMessage& r, const GameAccount&) {
             // Only the flagged first die is rolled again: 1 becomes 6 and the other four stay as
             // they were.
             EXPECT_EQ(r.body->case39->op->case21->ownDice, (std::vector<uint8_t>{6, 2, 3, 4, 5}));
             EXPECT_EQ(r.body->case39->op->case21->matchResult, 4);
         }},
        {"GetWineStore",
         {},
         [](GameSession& s) { return s.GetWineStore(); },
         14,
         24,
         [](GameMessage& r) {
             EXPECT_EQ(r.body->case14->op->case24->firstText, "0");
             EXPECT_EQ(r.body->case14->op->case24->secondText, "0");
         },
         25,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case14->op->case25->wineStore->wines.size(), 2u);
         }},
        {"UpgradeStock",
         {},
         [](GameSession& s) { return s.UpgradeStock(1); },
         14,
         0,
         [](GameMessage& r) {
             EXPECT_EQ(r.body->case14->op->case0->wineId, 1);
             EXPECT_EQ(r.body->case14->op->case0->mode, 0);
         },
         1,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case14->op->case1->secondsLeft, 3600u);
             // Upgrading stock takes 2,000 from the 50,000 starting cash and starts a one-hour
             // timer.
             EXPECT_EQ(r.body->case14->op->case1->cash, 48000u);
         }},
        {"UpgradeGlass",
         {},
         [](GameSession& s) { return s.UpgradeGlass(); },
         14,
         3,
         [](GameMessage& r) { EXPECT_EQ(r.body->case14->op->case3->value, 0); },
         4,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case14->op->case4->glassLevel, 2);
         }},
        {"MixWine",
         {},
         [](GameSession& s) {
             return s.MixWine({1, 2});
         },
         14,
         6,
         [](GameMessage& r) {
             EXPECT_EQ(r.body->case14->op->case6->wineCount, 2);
             // Wine ids go out as bytes with their count; the reply returns them as 16-bit mixing
             // ids.
             EXPECT_EQ(r.body->case14->op->case6->wineIds, (std::vector<uint8_t>{1, 2}));
         },
         7,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case14->op->case7->mixing->mixingIds, (std::vector<uint16_t>{1, 2}));
         }},
        {"UnlockWine",
         {},
         [](GameSession& s) { return s.UnlockWine(3); },
         14,
         12,
         [](GameMessage& r) { EXPECT_EQ(r.body->case14->op->case12->value, 3); },
         13,
         [](GameMessage& r, const GameAccount&) {
             // Unlocking wine 3 grows the store from the two wines GetWineStore lists to three.
             EXPECT_EQ(r.body->case14->op->case13->wineStore->wines.size(), 3u);
         }},
        {"UpgradeWine",
         {},
         [](GameSession& s) { return s.UpgradeWine(1); },
         14,
         26,
         [](GameMessage& r) { EXPECT_EQ(r.body->case14->op->case26->value, 1); },
         27,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case14->op->case27->wineLevel, 3);
         }},
        {"ClickStar",
         {},
         [](GameSession& s) { return s.ClickStar(3, 1); },
         13,
         1,
         [](GameMessage& r) {
             const Cmd13Op1& click = *r.body->case13->op->case1;
             // The request always carries one click; the two arguments become the guest type and
             // the star size.
             EXPECT_EQ(click.clicks, 1);
             EXPECT_EQ(click.guestType, 3);
             EXPECT_EQ(click.starSize, 1);
         },
         2,
         [](GameMessage& r, const GameAccount&) {
             const auto& results = r.body->case13->op->case2->results->results;
             ASSERT_EQ(results.size(), 1u);
             EXPECT_EQ(results[0]->vampireHeart, 3);
             EXPECT_EQ(results[0]->stamina, 79);
         }},
        {"CollectVampireHeart", [](GameSession& s, sim::GameWorld&) { s.ClickStar(0, 1); },
         [](GameSession& s) { return s.CollectVampireHeart(3); }, 13, 3,
         [](GameMessage& r) { EXPECT_EQ(r.body->case13->op->case3->heartValue, 3); }, 4,
         [](GameMessage& r, const GameAccount&) {
             // The case's prepare step clicks a star, for guest type 0, before the collect call.
             EXPECT_EQ(r.body->case13->op->case4->cashGained, 100u);
         }},
        {"UpdateData",
         {},
         [](GameSession& s) { return s.UpdateData(); },
         8,
         0,
         [](GameMessage& r) { EXPECT_EQ(r.body->case8->op->case0, 0); },
         1,
         [](GameMessage& r, const GameAccount&) {
             const Cmd8Op1& data = *r.body->case8->op->case1;
             EXPECT_EQ(data.cash->Value(), 50000u);
             // Vampire 66 is the one the KillVampire case targets.
             EXPECT_EQ(data.vampireId, 66u);
             ASSERT_EQ(data.vampires->vampires.size(), 1u);
             EXPECT_EQ(data.vampires->vampires[0]->ownerQq->Value(), 10002u);
             EXPECT_EQ(data.plots->plots.size(), 3u);
         }},
        {"ConfiscateVampire",
         {},
         [](GameSession& s) { return s.ConfiscateVampire(10002, 77); },
         25,
         7,
         [](GameMessage& r) {
             EXPECT_EQ(r.body->case25->op->case7->vampireId, 77u);
             EXPECT_EQ(r.body->case25->op->case7->ownerQq->High(), 0u);
             // The owner's number goes out split, with a zero high half, as in HireFriend.
             EXPECT_EQ(r.body->case25->op->case7->ownerQq->Low(), 10002u);
         },
         8,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case25->op->case8->moneyGained, 300u);
             EXPECT_EQ(r.body->case25->op->case8->ownerQq->Value(), 10002u);
         }},
        {"OperateGardenSlot plants",
         {},
         [](GameSession& s) { return s.OperateGardenSlot(3, 2001, 0, 0); },
         48,
         3,
         [](GameMessage& r) {
             const Cmd48Op3& plot = *r.body->case48->op->case3;
             // The arguments map in order to operation, item, slot and value.
             EXPECT_EQ(plot.operation, 3);
             EXPECT_EQ(plot.itemId, 2001u);
             EXPECT_EQ(plot.slot, 0);
             EXPECT_EQ(plot.value, 0);
         },
         4,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case48->op->case4->plots[0]->itemId, 2001u);
         }},
        {"OperateGardenSlot harvests",
         {},
         [](GameSession& s) { return s.OperateGardenSlot(4, 2001, 1, 0); },
         48,
         3,
         [](GameMessage& r) { EXPECT_EQ(r.body->case48->op->case3->operation, 4); },
         5,
         [](GameMessage& r, const GameAccount&) {
             // Harvesting replies on sub-op 5, not on 4 as planting does, and leaves slot 1 empty
             // with item 0.
             EXPECT_EQ(r.body->case48->op->case5->plots->plots[1]->itemId, 0u);
         }},
        {"PlantOrnamental clears a slot",
         {},
         [](GameSession& s) { return s.PlantOrnamental(5, 3001, 0, 0); },
         48,
         6,
         [](GameMessage& r) {
             // Ornamental planting goes out on sub-op 6, so the garden-plot member case3 stays
             // empty.
             EXPECT_FALSE(r.body->case48->op->case3);
             EXPECT_EQ(r.body->case48->op->case6->operation, 5);
             EXPECT_EQ(r.body->case48->op->case6->itemId, 3001u);
         },
         7,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case48->op->case7->slots[0]->itemId, 0u);
         }},
        {"WaterFriendSlot",
         {},
         [](GameSession& s) { return s.WaterFriendSlot(1, 10002, 0); },
         48,
         10,
         [](GameMessage& r) {
             const Cmd48Op10& water = *r.body->case48->op->case10;
             // The arguments (1, 10002, 0) go out as kind, friend number and slot.
             EXPECT_EQ(water.friendQq, 10002u);
             EXPECT_EQ(water.kind, 1);
             EXPECT_EQ(water.slot, 0);
         },
         11,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case48->op->case11->plots.size(), 2u);
         }},
        {"ClaimVipGift",
         {},
         [](GameSession& s) { return s.ClaimVipGift(8, 0); },
         34,
         2,
         [](GameMessage& r) {
             EXPECT_EQ(r.body->case34->op->case2->membershipKind, 8);
             EXPECT_EQ(r.body->case34->op->case2->value, 0u);
         },
         3,
         [](GameMessage& r, const GameAccount&) {
             EXPECT_EQ(r.body->case34->op->case3->result, 0);
         }},
        {"ClaimVipGift of a membership the account lacks",
         {},
         [](GameSession& s) { return s.ClaimVipGift(2, 0); },
         34,
         2,
         {},
         3,
         [](GameMessage& r, const GameAccount&) {
             // A membership the account lacks still gets a normal sub-op 3 reply; the refusal
             // shows only as result 5, against 0 for kind 8.
             EXPECT_EQ(r.body->case34->op->case3->result, 5);
         }},
    };
    return cases;
}

// Combines the world fixture with a parameter, so each table row runs as a test of its own on a
// new fixture.
class GameSessionBuildersTest : public GameWorldTest,
                                public ::testing::WithParamInterface<BuilderCase> {};

TEST_P(GameSessionBuildersTest, SendsItsRequestAndReturnsTheWorldsReply) {
    const BuilderCase& c = GetParam();
    // Prepare runs before the checked call; the request checked is only the latest one.
    if (c.prepare) c.prepare(*session, world);
    Reply reply = c.call(*session);
    // On failure, prints the session's last error.
    ASSERT_TRUE(reply) << session->lastError();

    auto request = world.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->head->commandId, c.command);
    // Read from the wrapper rather than the union member, so a wrong sub-op shows even in cases
    // without checkRequest.
    EXPECT_EQ(wrapperSubOp(*request), c.subOp);
    if (c.checkRequest) c.checkRequest(*request);

    EXPECT_EQ(reply->head->commandId, c.command);
    EXPECT_EQ(wrapperSubOp(*reply), c.replySubOp);
    // The world's account as it stands after the call.
    if (c.checkReply) c.checkReply(*reply, world.account(kQq));
}

INSTANTIATE_TEST_SUITE_P(AllOperations, GameSessionBuildersTest,
                         ::testing::ValuesIn(builderCases()),
                         [](const ::testing::TestParamInfo<BuilderCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

using GameSessionBuildersWithoutClientTest = GameWorldTest;

TEST_F(GameSessionBuildersWithoutClientTest, EveryBuilderReturnsNothingAndSendsNothing) {
    GameSession withoutClient(settings());
    // A null client is passed, and SetIdentity must still succeed.
    ASSERT_TRUE(withoutClient.SetIdentity(std::to_string(kQq), kSkey, nullptr));
    // Prepare steps are not run here; every builder must return nothing without a client.
    for (const BuilderCase& c : builderCases()) EXPECT_FALSE(c.call(withoutClient)) << c.name;
    // Not one request may reach the world.
    EXPECT_EQ(world.requestCount(), 0u);
}

using GameSessionUnsendableTest = GameWorldTest;

TEST_F(GameSessionUnsendableTest, RequestsThatCannotBeBuiltOrPackedAreNotSent) {
    // A guest with one value, four dice flags instead of five, and eleven wine ids are each
    // refused before anything is sent.
    EXPECT_FALSE(session->ReceiveRoomGuests(guestRecord(501, {7}), 0, 1));
    EXPECT_FALSE(session->ResetDice(0, {1, 0, 0, 0}));
    EXPECT_FALSE(session->MixWine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Only the last error is checked, which is the one MixWine left.
    EXPECT_EQ(session->lastError(), "request cannot be packed");
    EXPECT_EQ(world.requestCount(), 0u);
}

// The count travels in one byte: a list of 256 ids must not go out as an
// empty mix, nor one of 266 as a mix of its first ten.
TEST_F(GameSessionUnsendableTest, MixWineRefusesEveryListLongerThanTen) {
    // Covers the first length past ten, the largest one-byte value, and lengths past it; each must
    // give the same error.
    for (std::size_t length : {11u, 255u, 256u, 266u, 1000u}) {
        // A list of the given length, every id 1.
        EXPECT_FALSE(session->MixWine(std::vector<uint32_t>(length, 1))) << length;
        EXPECT_EQ(session->lastError(), "request cannot be packed") << length;
    }
    EXPECT_EQ(world.requestCount(), 0u);
}

}  // namespace
