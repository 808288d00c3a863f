// The world's clockwork for staff, friend visits, private rooms and the
// garden, the table rows they rest on, and the answers tests can ask for.
#include "sim/game_world_rooms.h"

#include <algorithm>
#include <optional>

#include "platform/clock.h"
#include "records/core/game_message.h"
#include "records/sent/cmd12.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd20.h"
#include "records/sent/cmd39.h"
#include "records/sent/cmd48.h"
#include "records/sent/cmd5.h"
#include "records/tables/tables.h"

namespace sim {

namespace {

// Guest ids run from 1 to this count: the table gets one row per id, and guestValue answers 0 for
// any id outside that range.
constexpr uint32_t kGuestKinds = 20;
// The level table holds rows 0 to 9, and row level needs 100 * (level + 1) experience, so level 0
// needs 100 and level 9 needs 1000.
constexpr uint32_t kRoomLevels = 10;
// A staff post lapses in advanceWorld once hiredAt + 43200 is at or before now, which is twelve
// hours after hiring.
constexpr uint32_t kHireSeconds = 43200;
constexpr uint32_t kVisitsPerDay = 30;
// A selector no reply union has a case for.
constexpr uint8_t kRefused = 255;

struct Seed {
    uint16_t id;
    const char* name;
};
// Each entry becomes one row of the seed table, in this order.
constexpr Seed kSeeds[] = {{2001, "玫瑰"}, {3001, "郁金香"}};

// Packs the local date into one number as year * 10000 + month * 100 + day, so month 3, day 7 adds
// 307. advanceWorld compares these numbers to notice a new day.
uint32_t localDay(uint32_t now) {
    const LocalTime day = toLocalTime(now);
    return static_cast<uint32_t>(day.year * 10000 + day.month * 100 + day.day);
}

// The wrapper of `command` under `selector`, with its union.
template <class Wrapper>
auto& wrapperOf(GameMessage& reply, int16_t command,
                std::unique_ptr<Wrapper> GameMessageBody::*slot, uint8_t selector) {
    // Sets the command id, then puts a fresh wrapper in the body slot. Any wrapper already there
    // is replaced, and the union that comes back belongs to the new wrapper.
    reply.head->commandId = command;
    auto& wrapper = reply.body.get()->*slot = std::make_unique<Wrapper>();
    wrapper->subOp = selector;
    return *wrapper->op;
}

// The selector of the request's command, for the commands tests may have
// refused.
std::optional<uint8_t> requestSelector(const GameMessage& request) {
    // Answers nullopt for a command outside these six, or when that command's slot in the body is
    // empty.
    const GameMessageBody& body = *request.body;
    switch (request.head->commandId) {
        case 2:
            return body.case2 ? std::optional<uint8_t>(body.case2->subOp) : std::nullopt;
        case 5:
            return body.case5 ? std::optional<uint8_t>(body.case5->subOp) : std::nullopt;
        case 12:
            return body.case12 ? std::optional<uint8_t>(body.case12->subOp) : std::nullopt;
        case 20:
            return body.case20 ? std::optional<uint8_t>(body.case20->subOp) : std::nullopt;
        case 39:
            return body.case39 ? std::optional<uint8_t>(body.case39->subOp) : std::nullopt;
        case 48:
            return body.case48 ? std::optional<uint8_t>(body.case48->subOp) : std::nullopt;
        default:
            return std::nullopt;
    }
}

// Commands other than these six leave the reply untouched. answerAsAsked only calls this after
// requestSelector found a selector, so it always passes one of the six.
void refuse(int16_t command, GameMessage& reply) {
    switch (command) {
        case 2:
            wrapperOf(reply, 2, &GameMessageBody::case2, kRefused);
            break;
        case 5:
            wrapperOf(reply, 5, &GameMessageBody::case5, kRefused);
            break;
        case 12:
            wrapperOf(reply, 12, &GameMessageBody::case12, kRefused);
            break;
        case 20:
            wrapperOf(reply, 20, &GameMessageBody::case20, kRefused);
            break;
        case 39:
            wrapperOf(reply, 39, &GameMessageBody::case39, kRefused);
            break;
        case 48:
            wrapperOf(reply, 48, &GameMessageBody::case48, kRefused);
            break;
    }
}

// A private-room reply under `selector` that carries only `result`; false
// for selectors the program never reads.
bool roomResultReply(uint8_t selector, uint8_t result, GameMessage& reply) {
    // These are the only selectors that get a reply. Any other selector returns false before the
    // reply is touched.
    constexpr uint8_t kRead[] = {9, 13, 15, 19, 21, 23, 25};
    if (std::find(std::begin(kRead), std::end(kRead), selector) == std::end(kRead)) return false;
    auto& op = wrapperOf(reply, 39, &GameMessageBody::case39, selector);
    switch (selector) {
        case 9:
            (op.case9 = std::make_unique<Cmd39Op9>())->result = result;
            return true;
        case 13:
            (op.case13 = std::make_unique<Cmd39Op13>())->result = result;
            return true;
        // Selector 25 fills its own slot but uses the same op type as selector 13.
        case 25:
            (op.case25 = std::make_unique<Cmd39Op13>())->result = result;
            return true;
        case 15:
            (op.case15 = std::make_unique<Cmd39Op15>())->result = result;
            return true;
        case 19:
            (op.case19 = std::make_unique<Cmd39Op19>())->result = result;
            return true;
        case 21:
            (op.case21 = std::make_unique<Cmd39Op21>())->result = result;
            return true;
        // Because of the filter above, only selector 23 can reach this branch.
        default:
            (op.case23 = std::make_unique<Cmd39Op23>())->result = result;
            return true;
    }
}

}  // namespace

// Rows are appended and nothing is cleared first, so a second call duplicates every row. Guest 4
// stays 1800 seconds, so its row gets 30 service minutes.
void addRoomAndGardenRows(ResTables& tables) {
    for (uint32_t id = 1; id <= kGuestKinds; ++id) {
        auto guest = std::make_unique<ResTable31Row>();
        guest->f1 = static_cast<uint16_t>(id);
        guest->value = guestValue(id);
        guest->serviceMinutes = guestStaySeconds(id) / 60;
        tables.roomGuests.push_back(std::move(guest));
    }
    for (uint32_t level = 0; level < kRoomLevels; ++level) {
        auto row = std::make_unique<ResTable32Row>();
        row->f1 = level;
        row->levelExp = 100 * (level + 1);
        tables.roomLevels.push_back(std::move(row));
    }
    for (const Seed& seed : kSeeds) {
        auto row = std::make_unique<ResTable39Row>();
        row->seedId = seed.id;
        row->name = seed.name;
        tables.seeds.push_back(std::move(row));
    }
}

// Every fifth kind of guest is worth nothing to the club.
uint32_t guestValue(uint32_t guestId) {
    if (guestId == 0 || guestId > kGuestKinds) return 0;
    // For example, guest 7 is worth 170, while guests 5, 10, 15 and 20 are worth 0.
    return guestId % 5 == 0 ? 0 : 100 + 10 * guestId;
}

// The id is not range-checked. Stays cycle through 20, 30 and 40 minutes as the id modulo 3 is 0,
// 1 or 2, so guest 0 gives 1200 seconds.
uint32_t guestStaySeconds(uint32_t guestId) { return (20 + 10 * (guestId % 3)) * 60; }

void advanceWorld(GameAccount& account, uint32_t now) {
    for (GameAccount::Room& room : account.rooms) {
        // A guest leaves once its stay has fully elapsed. The room's dice flag is reset together
        // with the guest.
        if (room.guest.id != 0 && room.guest.startedAt + guestStaySeconds(room.guest.id) <= now) {
            room.guest = {};
            room.diceStarted = false;
        }
    }
    // Each expired post also clears the matching friend's employer, but only where that employer
    // is this account.
    std::erase_if(account.staff, [&account, now](const GameAccount::Staff& post) {
        if (post.hiredAt + kHireSeconds > now) return false;
        for (GameAccount::Friend& f : account.friends)
            if (f.qq == post.qq && f.employer == account.qq) f.employer = 0;
        return true;
    });
    const uint32_t today = localDay(now);
    if (account.visitDay != today) {
        account.visitDay = today;
        account.visitsToday = 0;
    }
}

// The world is advanced first so that a day rollover resets the count before the limit is checked.
// After 30 visits yesterday, the first call today resets the count to 0 and leaves it at 1.
bool takeVisit(GameAccount& account, uint32_t now) {
    advanceWorld(account, now);
    if (account.visitsToday >= kVisitsPerDay) return false;
    ++account.visitsToday;
    return true;
}

// A refusal set by a test takes priority over any forced private-room result. A false return
// always leaves the reply untouched.
bool answerAsAsked(const GameAccount& account, const GameMessage& request, GameMessage& reply) {
    const int16_t command = request.head->commandId;
    const std::optional<uint8_t> selector = requestSelector(request);
    if (!selector) return false;
    if (account.refusedRequests.count({command, *selector}) != 0) {
        refuse(command, reply);
        return true;
    }
    if (command != 39) return false;
    // Each private-room reply answers under the request's selector plus one.
    const auto forced = account.roomResults.find(static_cast<uint8_t>(*selector + 1));
    return forced != account.roomResults.end() &&
           roomResultReply(forced->first, forced->second, reply);
}

}  // namespace sim
