/*
 * Tests actions::MakeDailyClaims against the simulated game world. It covers membership packs,
 * message processing and gift packs, each turned on by an option, and checks the lines the view
 * logs and the requests the world counts. SetUp turns message and gift claims off so each test
 * turns on only what it checks. claim() reads a fresh user-info answer and clears the logs first,
 * so only the claims' own lines remain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/sent/cmd21.h"
#include "tests/automation/club_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class DailyClaimsTest : public ClubTest {
  protected:
    void SetUp() override {
        makeClub();
        options().autoGetWard = 0;
        options().autoGetXCGift = 0;
    }
    // The claims with the message box of a fresh user-info answer.
    void claim() {
        // readAccount sends a user-info request of its own, so the request counts below include
        // it.
        readAccount();
        view.clearLogs();
        actions::MakeDailyClaims(worker->Context(), info->messages.get());
    }
};

TEST_F(DailyClaimsTest, EachResultCodeOfAMembershipPackHasItsLine) {
    struct Case {
        int code;
        const char* line;  // null: none
    };
    const Case cases[] = {
        {0, "QQ会员礼包领取成功"},
        {1, "当前平台无法领取该礼包"},
        {2, "礼包类型不对，无法领取礼包"},
        {3, "礼包id不对，领取失败"},
        {4, "您今天已经领取过这个礼包了"},
        {5, "您没有这个特权，无法领取礼包"},
        {6, "无法领取这个礼包"},
        {7, nullptr},
        {255, nullptr},
    };
    options().autoVipQQ = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each pass sets the world's answer code and claims again.
        world.editAccount(kQq, [&](sim::GameAccount& a) { a.membershipAnswer = c.code; });
        claim();
        Lines expected{"准备领取QQ会员礼包"};
        if (c.line) expected.push_back(c.line);
        EXPECT_EQ(view.logs(), expected);
    }
}

TEST_F(DailyClaimsTest, MembershipPacksAreAskedInTurnAndOnlyWhenSwitchedOn) {
    options().autoVipQQ = options().autoVipBlue = options().autoVipYellow = 1;
    claim();
    // The packs are asked in the order QQ, blue, yellow; with this account the QQ pack succeeds
    // and the other two answer code 5.
    EXPECT_EQ(view.logs(), (Lines{"准备领取QQ会员礼包", "QQ会员礼包领取成功", "准备领取蓝钻礼包",
                                  "您没有这个特权，无法领取礼包", "准备领取黄钻礼包",
                                  "您没有这个特权，无法领取礼包"}));

    // Every pack already claimed today: the game says so for each.
    world.editAccount(kQq, [](sim::GameAccount& a) {
        // With every membership marked as claimed, the game answers code 4 for all three packs.
        a.memberships = a.membershipsClaimed = {8, 2, 1};
    });
    claim();
    EXPECT_EQ(view.logs(), (Lines{"准备领取QQ会员礼包", "您今天已经领取过这个礼包了",
                                  "准备领取蓝钻礼包", "您今天已经领取过这个礼包了",
                                  "准备领取黄钻礼包", "您今天已经领取过这个礼包了"}));

    // The other two membership options are offered but ask for nothing.
    options().autoVipQQ = options().autoVipBlue = options().autoVipYellow = 0;
    options().autoVipQP = options().autoVipGreen = 1;
    view.clearLogs();
    const std::size_t requests = world.requestCount();
    // With a null message box and only these two options on, no request is sent and nothing is
    // logged.
    actions::MakeDailyClaims(worker->Context(), nullptr);
    EXPECT_EQ(world.requestCount(), requests);
    EXPECT_TRUE(view.logs().empty());
}

TEST_F(DailyClaimsTest, AMembershipPackWithoutAUsableAnswerLogsOnlyItsFirstLine) {
    options().autoVipYellow = 1;
    readAccount();
    view.clearLogs();
    // The world answers with another command, so only the opening line is logged.
    world.setFault(sim::GameWorld::Fault::OtherCommand);
    actions::MakeDailyClaims(worker->Context(), info->messages.get());
    EXPECT_EQ(view.logs(), Lines{"准备领取黄钻礼包"});
}

TEST_F(DailyClaimsTest, ProcessingTheMessagesLogsWhatTheyBrought) {
    options().autoGetWard = 1;
    claim();
    // All messages are processed in one request, and a line listing items follows only when items
    // came. The account's messages are then gone.
    EXPECT_EQ(view.logs(), (Lines{"一键处理了所有信息，获得经验【20】，获得钞票【200】",
                                  "获得物品： 1 个【" + itemName(4001) + "】"}));
    EXPECT_TRUE(world.account(kQq).messages.empty());

    // Messages that bring no items: the first line alone.
    world.editAccount(kQq, [](sim::GameAccount& a) {
        a.messages = {{13, 1, 0}};
        a.messageItems = {};
    });
    claim();
    // The totals in the line come from the world's answer for the single message.
    EXPECT_EQ(view.logs(), Lines{"一键处理了所有信息，获得经验【10】，获得钞票【100】"});
}

TEST_F(DailyClaimsTest, OnlyGiftMessagesAreNoReasonToProcessTheMessages) {
    options().autoGetWard = 1;
    world.editAccount(kQq, [](sim::GameAccount& a) { a.messages.clear(); });
    const std::size_t requests = world.requestCount();
    claim();
    // With no ordinary messages, the only request is readAccount's user info.
    EXPECT_EQ(world.requestCount(), requests + 1);  // the user info alone
    EXPECT_TRUE(view.logs().empty());
}

TEST_F(DailyClaimsTest, GiftPacksOfTheFirstFiveKindsAreOpened) {
    options().autoGetXCGift = 1;
    world.editAccount(kQq, [](sim::GameAccount& a) {
        a.messages.clear();
        a.giftMessages = {{40, 10, 0}, {41, 10, 1}, {42, 9, 2}, {43, 10, 5}, {44, 10, 6}};
        a.giftPackItems = {{4001, 2}, {6001, 1}};
    });
    claim();
    const std::string items = " 2 个【" + itemName(4001) + "】 1 个【" + itemName(6001) + "】";
    EXPECT_EQ(view.logs(),
              (Lines{"领取礼包！", "获得物品：" + items, "领取礼包！", "获得物品：" + items}));
    std::vector<std::uint16_t> left;
    for (const auto& message : world.account(kQq).giftMessages) left.push_back(message.id);
    // Of the five, only 41 and 43 are opened, as the ids left afterwards show. Each opened pack
    // logs its two lines with the same item list.
    EXPECT_EQ(left, (std::vector<std::uint16_t>{40, 42, 44}));

    // A pack with nothing inside still says so.
    world.editAccount(kQq, [](sim::GameAccount& a) {
        a.giftMessages = {{45, 10, 3}};
        a.giftPackItems = {};
    });
    claim();
    // An empty pack still logs "获得物品：" with nothing after it.
    EXPECT_EQ(view.logs(), (Lines{"领取礼包！", "获得物品："}));
}

TEST_F(DailyClaimsTest, AGiftPackWithoutAUsableAnswerIsPassedOver) {
    options().autoGetXCGift = 1;
    readAccount();
    view.clearLogs();
    // The game no longer has the message the box listed.
    world.editAccount(kQq, [](sim::GameAccount& a) { a.giftMessages.clear(); });
    // The box still lists a message the world no longer has, so nothing is logged.
    actions::MakeDailyClaims(worker->Context(), info->messages.get());
    EXPECT_TRUE(view.logs().empty());
}

TEST_F(DailyClaimsTest, ClaimsChangeNoStateOfTheWorker) {
    options().autoGetWard = options().autoGetXCGift = options().autoVipQQ = 1;
    readAccount();
    const PlayerState before = worker->state().player;
    const std::vector<ItemEntry> items = state->items;
    // The claims must leave money, item counts, counters and the task queue unchanged, even though
    // rewards arrive.
    actions::MakeDailyClaims(worker->Context(), info->messages.get());
    EXPECT_EQ(worker->state().player.money, before.money);
    EXPECT_EQ(state->items.size(), items.size());
    EXPECT_EQ(state->items[2].count, items[2].count);
    EXPECT_EQ(worker->state().counters.money, 0u);
    EXPECT_TRUE(queued().empty());
}

}  // namespace
