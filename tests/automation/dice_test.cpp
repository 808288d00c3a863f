/*
 * Checks the dice game action against a simulated world. `startWith` seats a guest in the first
 * room and fixes the world's first throw. Once the action has run, `lastFlags` pulls the re-throw
 * flags out of the last request the world saw. The opponent's throw is 2, 2, 3, 3, 6 in every
 * expectation, so the logged result is the own second throw's sum minus 16.
 */
#include <Poco/Format.h>
#include <gtest/gtest.h>

#include <numeric>

#include "records/sent/cmd39.h"
#include "tests/automation/world_picture.h"

namespace {

using Strings = std::vector<std::string>;
using Dice = std::array<std::uint8_t, 5>;

class DiceTest : public WorldPictureTest {
  protected:
    // A guest served in the first room, whose first throw will be `dice`.
    void startWith(Dice dice) {
        world.addAccount(kQq, kSkey);
        world.editAccount(kQq, [&](sim::GameAccount& account) {
            account.rooms[0].guest = {3, {1, 1}, now(), false, false, 0};
            account.diceThrow = dice;
        });
        makeWorker();
    }
    // The flags of the second-throw request the world saw last.
    std::vector<std::uint8_t> lastFlags() {
        const auto request = world.lastRequest();
        const Cmd39* command = request ? request->body->case39.get() : nullptr;
        // Each step yields null if its case is absent, so a missing second-throw request gives
        // empty flags, which never equal five flags.
        const Cmd39Op20* reset = command && command->op ? command->op->case20.get() : nullptr;
        return reset ? reset->flags : std::vector<std::uint8_t>{};
    }
    static std::string ownDice(const Dice& d) {
        return Poco::format("我方：%u, %u, %u, %u, %u", unsigned{d[0]}, unsigned{d[1]},
                            unsigned{d[2]}, unsigned{d[3]}, unsigned{d[4]});
    }
};

TEST_F(DiceTest, KeepsTheCommonestFaceAndAPairBesideIt) {
    struct Case {
        const char* name;
        Dice first;
        std::vector<std::uint8_t> flags;  // 1: thrown again
    };
    // In each row, 1 marks a die thrown again and 0 a die that is kept.
    const Case cases[] = {
        {"five of a kind", {3, 3, 3, 3, 3}, {0, 0, 0, 0, 0}},
        {"four, odd die last", {6, 6, 6, 6, 5}, {0, 0, 0, 0, 1}},
        {"four, odd die first", {5, 6, 6, 6, 6}, {1, 0, 0, 0, 0}},
        {"full house", {2, 2, 5, 5, 5}, {0, 0, 0, 0, 0}},
        {"three and two singles", {4, 6, 6, 6, 5}, {1, 0, 0, 0, 1}},
        {"two pairs, smaller kept, pair of the rest", {3, 4, 4, 5, 5}, {1, 0, 0, 0, 0}},
        {"two pairs, first two of the rest match", {5, 5, 4, 4, 1}, {0, 0, 0, 0, 1}},
        {"two pairs, outer two of the rest match", {6, 1, 1, 2, 6}, {0, 0, 0, 1, 0}},
        {"one pair", {2, 3, 5, 5, 6}, {1, 1, 0, 0, 1}},
        {"all different", {6, 2, 4, 1, 3}, {1, 1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        startWith(c.first);
        // The world throws a six for every die thrown again.
        Dice second = c.first;
        // For "three and two singles", the throw 4,6,6,6,5 with flags 1,0,0,0,1 becomes 6,6,6,6,6:
        // the sum is 30, and the outcome is 30 - 16 = 14.
        for (std::size_t i = 0; i < second.size(); ++i)
            if (c.flags[i]) second[i] = 6;
        const int outcome = std::accumulate(second.begin(), second.end(), 0) - (2 + 2 + 3 + 3 + 6);

        const Strings logs = logsOf([&] { actions::PlayDice(worker->Context(), 0); });

        EXPECT_EQ(lastFlags(), c.flags) << c.name;
        EXPECT_EQ(logs, (Strings{"第一次骰子", ownDice(c.first), "对方：2, 2, 3, 3, 6", "重置骰子",
                                 ownDice(second), "对方：2, 2, 3, 3, 6",
                                 "结果：" + std::to_string(outcome)}))
            << c.name;
    }
}

TEST_F(DiceTest, AFailedFirstThrowIsReportedAndEndsTheGame) {
    struct Case {
        const char* name;
        std::function<void(sim::GameAccount&)> setUp;
    };
    const Case cases[] = {
        {"result code",
         [](sim::GameAccount& a) {
             a.roomResults = {{19, 2}};
         }},
        {"no case",
         [](sim::GameAccount& a) {
             a.refusedRequests = {{39, 18}};
         }},
        {"no guest to play", [](sim::GameAccount& a) { a.rooms[0].guest = {}; }},
        {"a face no die has",
         [](sim::GameAccount& a) {
             // Faces 7 and 0 (below) fall outside 1 to 6, and either one fails the game after the
             // first throw.
             a.diceThrow = {1, 2, 7, 4, 5};
         }},
        {"a blank face",
         [](sim::GameAccount& a) {
             a.diceThrow = {0, 2, 3, 4, 5};
         }},
    };
    for (const Case& c : cases) {
        startWith({1, 2, 3, 4, 5});
        world.editAccount(kQq, c.setUp);
        const std::size_t requests = world.requestCount();

        EXPECT_EQ(logsOf([&] { actions::PlayDice(worker->Context(), 0); }),
                  Strings{"骰子比赛失败。"})
            << c.name;
        // Exactly one request goes out, the first throw, so no second throw is tried after a
        // failure.
        EXPECT_EQ(world.requestCount() - requests, 1u) << c.name;
    }
}

TEST_F(DiceTest, AFailedSecondThrowEndsTheGameSilently) {
    // A refusal and a result code both end the game after the first-throw logs, with no failure
    // line.
    for (bool refused : {false, true}) {
        startWith({1, 2, 3, 4, 5});
        world.editAccount(kQq, [refused](sim::GameAccount& a) {
            if (refused)
                a.refusedRequests = {{39, 20}};
            else
                a.roomResults = {{21, 4}};
        });
        EXPECT_EQ(logsOf([&] { actions::PlayDice(worker->Context(), 0); }),
                  (Strings{"第一次骰子", "我方：1, 2, 3, 4, 5", "对方：2, 2, 3, 3, 6"}))
            << refused;
    }
}

}  // namespace
