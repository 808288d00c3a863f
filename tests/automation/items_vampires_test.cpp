/*
 * Tests item count bookkeeping, the collection of a vampire heart and the confiscation of vampires
 * others placed in the club, each on a club that SetUp builds first. Item tests drive SetItemCount
 * and AddItemCount and read both the state and the item page of the view. Heart tests set a
 * pending heart and a stamina value in the world, then check the single log line, the counters and
 * the player's stamina. Confiscation tests send UpdateData first and store the vampire list from
 * the reply in state->vampireRecords, because ConfiscateVampires works from those records and the
 * friend list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/sent/cmd12.h"
#include "records/sent/cmd25.h"
#include "records/sent/cmd8.h"
#include "tests/automation/club_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class ItemsTest : public ClubTest {
  protected:
    void SetUp() override { makeClub(); }
};

TEST_F(ItemsTest, CountsAreSetOrAddedAndNewKindsTakeTheirTableRow) {
    // 4001 is set to 3, then 2 is added, giving 5. A count is only set or added where the item is
    // already listed or is named in the item tables.
    actions::SetItemCount(worker->Context(), 4001, 3);
    actions::SetItemCount(worker->Context(), 2001, 7);
    actions::AddItemCount(worker->Context(), 4001, 2);

    ASSERT_EQ(state->items.size(), 2u);
    const ItemEntry& crystal = state->items[0];
    EXPECT_EQ(crystal.itemId, 4001u);
    EXPECT_EQ(crystal.count, 5u);
    // A new entry takes its name, category and category id from the item tables: 4001 is 材料 (2),
    // 2001 is 种子 (8).
    EXPECT_EQ(crystal.name, itemName(4001));
    EXPECT_EQ(crystal.category, "材料");
    EXPECT_EQ(crystal.categoryId, 2u);
    EXPECT_EQ(state->items[1].category, "种子");
    EXPECT_EQ(state->items[1].categoryId, 8u);
    // The item page is refreshed with the same entries.
    ASSERT_TRUE(view.items());
    EXPECT_EQ(view.items()->size(), 2u);
    EXPECT_EQ((*view.items())[0].count, 5u);

    // A kind held twice is set in both entries.
    state->items.push_back(state->items[0]);
    actions::SetItemCount(worker->Context(), 4001, 9);
    EXPECT_EQ(state->items[0].count, 9u);
    EXPECT_EQ(state->items[2].count, 9u);
}

TEST_F(ItemsTest, AnItemTheTablesLackIsNeverListedButThePageIsRefreshed) {
    // Ids 9999 and 9998 are in no table, so no entry is made for them, yet the item page is still
    // published, empty.
    actions::AddItemCount(worker->Context(), 9999, 4);
    actions::SetItemCount(worker->Context(), 9998, 1);
    EXPECT_TRUE(state->items.empty());
    ASSERT_TRUE(view.items());
    EXPECT_TRUE(view.items()->empty());
}

TEST_F(ItemsTest, GuestTypesAreReplacedWhole) {
    state->unlockedGuestTypes = {0, 3};
    EXPECT_TRUE(state->HasUnlockedGuestType(3));
    EXPECT_FALSE(state->HasUnlockedGuestType(1));
    // Assigning replaces the whole set, so 3 is no longer unlocked once only 1 is given.
    state->unlockedGuestTypes = {1};
    EXPECT_FALSE(state->HasUnlockedGuestType(3));
    EXPECT_TRUE(state->HasUnlockedGuestType(1));
}

class VampireHeartTest : public ClubTest {
  protected:
    void SetUp() override {
        makeClub();
        // The account is read before the world's heart and stamina are changed, so the worker's
        // state still holds the old stamina (80) until a heart answer comes.
        readAccount();
        world.editAccount(kQq, [](sim::GameAccount& a) {
            a.pendingHeart = 3;
            a.stamina = 61;
        });
        // Clearing the logs leaves only the action's own lines to compare.
        view.clearLogs();
    }
};

TEST_F(VampireHeartTest, AHeartBooksItsRewardsInOneLine) {
    actions::CollectVampireHeart(worker->Context(), 3);

    EXPECT_EQ(view.logs(), Lines{"收到吸血鬼红心，增加经验 30，增加钞票 100"});
    // The stamina of 61 comes from the heart's answer, not from adding to the 80 held before.
    EXPECT_EQ(worker->state().player.stamina, 61);
    ASSERT_TRUE(view.player());
    EXPECT_EQ(view.player()->stamina, 61);
    // One heart adds one star, 30 exp and 100 money, and queues no further task.
    EXPECT_EQ(worker->state().counters.stars, 1u);
    EXPECT_EQ(worker->state().counters.exp, 30u);
    EXPECT_EQ(worker->state().counters.money, 100u);
    EXPECT_TRUE(queued().empty());
}

TEST_F(VampireHeartTest, ItemsOfAHeartAreCountedAndNamedAtTheEndOfTheLine) {
    world.editAccount(kQq, [](sim::GameAccount& a) { a.heartItems = {{4001, 2}, {6001, 1}}; });
    // The entry at index 2, filled by the account read, is taken as the crystal (4001) count
    // before the heart.
    const std::uint32_t crystals = state->items[2].count;
    actions::CollectVampireHeart(worker->Context(), 3);

    // Each item is appended as " N 个【name】" and then spaces: three spaces after the first item and
    // two after the last.
    EXPECT_EQ(view.logs(), Lines{"收到吸血鬼红心，增加经验 30，增加钞票 100，获得物品： 2 个【" +
                                 itemName(4001) + "】   1 个【" + itemName(6001) + "】  "});
    EXPECT_EQ(state->items[2].count, crystals + 2);
    // 6001 was not held before, so a new entry is appended at the end with the heart's count.
    EXPECT_EQ(state->items.back().itemId, 6001u);
    EXPECT_EQ(state->items.back().count, 1u);
}

TEST_F(VampireHeartTest, AHeartWithoutAUsableAnswerChangesNothing) {
    for (const bool otherCommand : {false, true}) {
        SCOPED_TRACE(otherCommand ? "a reply to another command" : "refused");
        if (otherCommand) world.setFault(sim::GameWorld::Fault::OtherCommand);
        // Heart 2 differs from the pending heart 3, so the game refuses it. With the fault set,
        // the answer is a reply to another command instead.
        actions::CollectVampireHeart(worker->Context(), 2);  // not the heart the game turned up
        // The fault is cleared at once, so the next case and the checks see a normal world.
        world.setFault(sim::GameWorld::Fault::None);
        EXPECT_TRUE(view.logs().empty());
        EXPECT_EQ(worker->state().counters.stars, 0u);
        EXPECT_EQ(worker->state().player.stamina, 80);
    }
}

// Vampires others placed in the club, as the data refresh keeps them: one
// of a friend, one of a stranger, one of an owner the user exempted.
class ConfiscationTest : public ClubTest {
  protected:
    void SetUp() override {
        // The owner list "30001," exempts owner 30001 from confiscation.
        options().valCheckVmp = "30001,";
        makeClub();
        world.editAccount(kQq, [](sim::GameAccount& a) {
            // Vampire 77 belongs to the friend 10002, 78 to the stranger 20001, and 79 to the
            // exempt owner 30001.
            a.placedVampires = {{77, 10002}, {78, 20001}, {79, 30001}};
        });
        FriendEntry friendEntry;
        friendEntry.qqNumber = 10002;
        friendEntry.name = "阿明";
        state->friends = {friendEntry};
        readVampires();
        view.clearLogs();
    }
    void readVampires() {
        // The shared reply is handed to assign together with its vampire list, so the entries are
        // stored along with the message they come from.
        std::shared_ptr<const GameMessage> reply = worker->session().UpdateData();
        const Cmd8Op1* data = ReplyCase<&GameMessageBody::case8, &Cmd8Union::case1>(reply.get());
        ASSERT_NE(data, nullptr);
        state->vampireRecords.assign(reply, data->vampires->vampires);
    }
    std::vector<std::uint32_t> vampiresLeft() const {
        std::vector<std::uint32_t> ids;
        // Ids of the vampires the world still has placed, in the world's order.
        for (const auto& vampire : world.account(kQq).placedVampires) ids.push_back(vampire.id);
        return ids;
    }
};

TEST_F(ConfiscationTest, VampiresOfOthersAreTakenAndTheExemptOnesLeft) {
    actions::ConfiscateVampires(worker->Context());

    // A friend is named with name and number, a stranger by number alone, and each confiscation
    // yields 300 money.
    EXPECT_EQ(view.logs(), (Lines{"干掉了【阿明（10002）】放的吸血鬼，获得金钱【300】",
                                  "干掉了【20001】放的吸血鬼，获得金钱【300】"}));
    // Only the exempt owner's vampire 79 is left in the world.
    EXPECT_EQ(vampiresLeft(), std::vector<std::uint32_t>{79});
    EXPECT_TRUE(queued().empty());
}

TEST_F(ConfiscationTest, AFriendListedTwiceIsNamedTwice) {
    state->friends.push_back(state->friends[0]);
    actions::ConfiscateVampires(worker->Context());
    // The friend's vampire line is written once for each matching friend entry, here twice.
    EXPECT_EQ(view.logs(), (Lines{"干掉了【阿明（10002）】放的吸血鬼，获得金钱【300】",
                                  "干掉了【阿明（10002）】放的吸血鬼，获得金钱【300】",
                                  "干掉了【20001】放的吸血鬼，获得金钱【300】"}));
}

TEST_F(ConfiscationTest, ARefusedConfiscationIsPassedOverSilently) {
    // The friend took the vampire back before the worker came to it.
    world.editAccount(
        kQq, [](sim::GameAccount& a) { a.placedVampires.erase(a.placedVampires.begin()); });
    actions::ConfiscateVampires(worker->Context());
    EXPECT_EQ(view.logs(), Lines{"干掉了【20001】放的吸血鬼，获得金钱【300】"});
}

TEST_F(ConfiscationTest, AnOwnerBeyondThirtyTwoBitsIsNoQqNumberToAskFor) {
    // A hand-built reply holds one vampire, 80, whose owner value is built from 1 and 20001 and
    // not from a single number.
    auto reply = std::make_shared<GameMessage>();
    auto& data = reply->body->case8 = std::make_unique<Cmd8>();
    data->op->case1 = std::make_unique<Cmd8Op1>();
    auto& vampires = data->op->case1->vampires->vampires;
    vampires.push_back(std::make_unique<Cmd25Op2Part1>());
    vampires.back()->vampireId = 80;
    vampires.back()->ownerQq = std::make_unique<UInt64Value>(1, 20001);
    state->vampireRecords.assign(reply, vampires);
    const std::size_t requests = world.requestCount();
    actions::ConfiscateVampires(worker->Context());
    // No request goes out for that owner and nothing is logged.
    EXPECT_EQ(world.requestCount(), requests);
    EXPECT_TRUE(view.logs().empty());
}

}  // namespace
