// The dice game with the guest of a private room: the first throw, the
// choice of dice to keep, the second throw.
#include <Poco/Format.h>

#include <algorithm>
#include <array>

#include "automation/actions.h"
#include "automation/room_reply.h"
#include "platform/clock.h"
#include "transport/game_session.h"

namespace actions {

namespace {

constexpr std::size_t kDice = 5;
constexpr std::uint8_t kThrowAgain = 1;
// The reply selectors of the first throw and of the second.
constexpr std::uint8_t kFirstThrowReply = 19;
constexpr std::uint8_t kSecondThrowReply = 21;

// Five dice, each showing a face from 1 to 6.
bool IsThrow(const std::vector<std::uint8_t>& dice) {
    return dice.size() == kDice && std::all_of(dice.begin(), dice.end(), [](std::uint8_t face) {
               return face >= 1 && face <= 6;
           });
}

// "我方：%u, %u, %u, %u, %u" and its like, with the five dice.
std::string DiceText(const char* format, const std::vector<std::uint8_t>& dice) {
    return Poco::format(format, std::uint32_t{dice[0]}, std::uint32_t{dice[1]},
                        std::uint32_t{dice[2]}, std::uint32_t{dice[3]}, std::uint32_t{dice[4]});
}

// Keeps the face thrown most often (the smallest among equals) and, where
// that leaves a pair among the rest, the pair too; every other die is
// thrown again.
std::vector<std::uint8_t> DiceToThrowAgain(const std::vector<std::uint8_t>& dice) {
    std::vector<std::uint8_t> flags(kDice, 0);
    if (!IsThrow(dice)) return flags;
    std::array<int, 7> counts{};
    for (std::uint8_t face : dice) ++counts[face];
    std::uint8_t kept = 1;
    for (std::uint8_t face = 2; face <= 6; ++face)
        if (counts[face] > counts[kept]) kept = face;

    std::vector<std::size_t> others;  // positions of the dice not showing `kept`
    for (std::size_t i = 0; i < kDice; ++i)
        if (dice[i] != kept) others.push_back(i);
    auto same = [&](std::size_t a, std::size_t b) { return dice[others[a]] == dice[others[b]]; };
    auto throwAgain = [&](std::initializer_list<std::size_t> which) {
        for (std::size_t o : which) flags[others[o]] = kThrowAgain;
    };
    switch (counts[kept]) {
        case 4:
            throwAgain({0});
            break;
        case 3:
            if (!same(0, 1)) throwAgain({0, 1});
            break;
        case 2:
            if (same(0, 1))
                throwAgain({2});
            else if (same(1, 2))
                throwAgain({0});
            else if (same(0, 2))
                throwAgain({1});
            else
                throwAgain({0, 1, 2});
            break;
        case 1:
            throwAgain({0, 1, 2, 3});
            break;
        default:  // five of a kind
            break;
    }
    return flags;
}

}  // namespace

void PlayDice(const ActionContext& c, std::uint32_t roomIndex) {
    const auto first = c.session.StartDiceGame(roomIndex);
    const Cmd39Op19* start = RoomReplyCase<&Cmd39Union::case19>(first.get(), kFirstThrowReply);
    if (!start || !Is(start->result, CMacros::kRoomSuccess) || !IsThrow(start->ownDice) ||
        start->opponentDice.size() != kDice) {
        c.Log("骰子比赛失败。");
        return;
    }
    c.Log("第一次骰子");
    c.Log(DiceText("我方：%u, %u, %u, %u, %u", start->ownDice));
    c.Log(DiceText("对方：%u, %u, %u, %u, %u", start->opponentDice));

    const auto second = c.session.ResetDice(roomIndex, DiceToThrowAgain(start->ownDice));
    const Cmd39Op21* reset = RoomReplyCase<&Cmd39Union::case21>(second.get(), kSecondThrowReply);
    if (!reset || !Is(reset->result, CMacros::kRoomSuccess) || reset->ownDice.size() != kDice ||
        reset->opponentDice.size() != kDice)
        return;
    c.Log("重置骰子");
    c.Log(DiceText("我方：%u, %u, %u, %u, %u", reset->ownDice));
    c.Log(DiceText("对方：%u, %u, %u, %u, %u", reset->opponentDice));
    c.Log(Poco::format("结果：%d", reset->matchResult));
}

}  // namespace actions
