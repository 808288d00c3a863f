// Private rooms: room status, guest reception, the free guest refresh, the
// paid refresh, the red heart and the room timers.
#include <Poco/Format.h>

#include <algorithm>

#include "automation/actions.h"
#include "automation/code_texts.h"
#include "automation/res_manager.h"
#include "automation/room_reply.h"
#include "automation/server_waits.h"
#include "platform/clock.h"
#include "records/sent/cmd2.h"
#include "services/text_utils.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace actions {

namespace {

// An idle room gets this figure as both its remaining seconds and its length in minutes until a
// guest is received.
constexpr std::uint32_t kFreeRoomTimes = 999'999;
// Dice are played for a served guest only when more than this many seconds have passed since its
// dice stamp.
constexpr std::int64_t kDiceWaitSeconds = 3600;

constexpr CodeText kReceptionFailures[] = {
    {CMacros::kReceptionWrongGuest, "接待失败，错误的客人ID"},
    {CMacros::kReceptionGuestInRoom, "客人已经在房间，接待失败"},
    {CMacros::kReceptionInvalidRoom, "无效的房间，接待失败"},
    {CMacros::kReceptionInvalidWay, "无效的接待方式，接待失败"},
};

// A listed code gives its fixed text; any other, say 7, gives 包房接待失败（7）.
std::string ReceptionFailure(std::uint8_t result) {
    if (const char* text = TextOf(kReceptionFailures, result, nullptr)) return text;
    return Poco::format("包房接待失败（%u）", static_cast<std::uint32_t>(result));
}

}  // namespace

// Asks for each room in turn; a room whose reply lacks case 23 is skipped and keeps its old
// figures.
void UpdatePrivateRooms(const ActionContext& c) {
    for (PrivateRoomEntry& room : c.state.privateRooms) {
        const auto reply = c.session.GetPrivateRoom(room.roomIndex);
        const Cmd39Op23* status =
            RoomReplyCase<&Cmd39Union::case23>(reply.get(), CMacros::kPrivateRoomReply);
        if (!status) continue;
        const std::uint32_t number = room.roomIndex + 1;
        if (!Is(status->result, CMacros::kRoomSuccess)) {
            c.Log("包房刷新失败，停止包房功能！");
            // The flag stops CheckRoomTimers from queuing updates, but the loop still asks for the
            // remaining rooms.
            c.state.roomsStopped = 1;
        } else if (status->secondsLeft == 0) {
            c.Log(Poco::format("包房（%u）空闲，准备开始接待……", number));
            room.guestId = 0;
            room.startTime = static_cast<std::uint32_t>(c.clock.wallSeconds());
            room.remainingSeconds = static_cast<std::int32_t>(kFreeRoomTimes);
            room.durationMinutes = kFreeRoomTimes;
            // Each idle room found queues its own reception task, about 2 seconds on.
            c.tasks.AddTask({ActionId::ReceiveRoomGuests, 0, c.tasks.DueTick(2, true), 0});
        } else {
            c.Log(Poco::format("包房（%u）正在接待，等待 %s ", number,
                               FormatDuration(status->secondsLeft)));
        }
    }
}

void ReceiveRoomGuests(const ActionContext& c) {
    using Guest = PrivateRoomStatePart4Item;
    // The first waiting guest in a queue whose guest value is positive.
    auto choose = [&c](const ReplyList<Guest>& queue) -> const Guest* {
        for (const Guest* guest : queue) {
            // The table value is read as signed, so one with its top bit set counts as negative
            // and the guest is passed over, as is any guest with id 0.
            const auto value = static_cast<std::int32_t>(
                c.resources.GetGuestValue(static_cast<std::int32_t>(guest->guestId)));
            if (guest->guestId != 0 && value > 0) return guest;
        }
        return nullptr;
    };

    for (PrivateRoomEntry& room : c.state.privateRooms) {
        if (room.guestId != 0) continue;
        // A nonzero autoSrvOrder tries orders first and the guest list second; fromGuestList
        // records which queue the chosen guest came from and is sent as 1 or 0, so a listed guest
        // picked after no order qualified goes with 1.
        const bool ordersFirst = c.Option(&UserConfig::autoSrvOrder) != 0;
        const auto& firstQueue = ordersFirst ? c.state.roomGuestOrders : c.state.roomGuestList;
        const auto& secondQueue = ordersFirst ? c.state.roomGuestList : c.state.roomGuestOrders;
        const Guest* guest = choose(firstQueue);
        bool fromGuestList = !ordersFirst;
        if (!guest) {
            guest = choose(secondQueue);
            fromGuestList = ordersFirst;
        }
        // With no guest in either queue the room stays idle this run and a paid refresh may be
        // bought.
        if (!guest) {
            BuyRoomGuests(c);
            continue;
        }

        std::shared_ptr<const GameMessage> reply =
            c.session.ReceiveRoomGuests(*guest, room.roomIndex, fromGuestList ? 1 : 0);
        guest = nullptr;  // it points into a list that a success replaces
        const Cmd39* command = RoomCommand(reply.get());
        // -3 marks a reply with no room command, -2 one whose sub-op is neither reception reply.
        if (!command) {
            c.Log("包房接待失败（-3）");
            continue;
        }
        const Cmd39Op13* answer = nullptr;
        if (command->op && Is(command->subOp, CMacros::kReceiveGuestReply))
            answer = command->op->case13.get();
        if (command->op && Is(command->subOp, CMacros::kReceivePairedGuestReply))
            answer = command->op->case25.get();
        if (!answer) {
            c.Log("包房接待失败（-2）");
            continue;
        }
        if (!Is(answer->result, CMacros::kRoomSuccess)) {
            c.Log(ReceptionFailure(answer->result));
            // A wrong guest id restarts the task list, yet the loop still goes on to the next
            // room.
            if (Is(answer->result, CMacros::kReceptionWrongGuest)) c.tasks.Restart();
            continue;
        }

        // The queues are replaced only by the lists the reply carries, each assigned together with
        // the reply they point into.
        if (answer->guests) c.state.roomGuestList.assign(reply, answer->guests->guests);
        if (answer->orders) c.state.roomGuestOrders.assign(reply, answer->orders->guests);
        const PrivateRoomStatePart4Item& served = *answer->servedGuest;
        const std::int64_t now = c.clock.wallSeconds();
        room.guestId = served.guestId;
        room.startTime = served.startedAt;
        // The length comes from the guest table, and the time left is then reckoned from it and
        // the reply's start time.
        room.durationMinutes = c.resources.GetGuestMinutes(served.guestId);
        room.remainingSeconds = room.SecondsLeft(now);
        c.Log(Poco::format("包房（%u）接待成功！等待 %s", room.roomIndex + 1,
                           FormatDuration(room.remainingSeconds)));
        // E.g. diceAt 1000 and now 4700: 3700 > 3600 and no game yet, so dice are played.
        if (served.dicePlayed == 0 && now - std::int64_t{served.diceAt} > kDiceWaitSeconds)
            PlayDice(c, room.roomIndex);
        // A false Pause ends the whole loop, leaving later rooms for another run.
        if (!c.tasks.Pause(c.random.next(5000))) return;
        ClickRoomHeart(c, room.roomIndex);
        BuyRoomGuests(c);
    }
}

void ClickRoomHeart(const ActionContext& c, std::uint32_t roomIndex) {
    const auto reply = c.session.ClickRoomHeart(roomIndex);
    const Cmd39Op15* heart =
        RoomReplyCase<&Cmd39Union::case15>(reply.get(), CMacros::kClickRoomHeartReply);
    if (!heart) return;
    if (!Is(heart->result, CMacros::kRoomSuccess)) {
        if (Is(heart->result, CMacros::kHeartAlreadyClicked))
            c.Log("点红心失败，已经点过红心了");
        else if (Is(heart->result, CMacros::kHeartNoGuest))
            c.Log("点红心失败，没有客人在房间里");
        else
            c.Log("点包房红心失败（-1）");
        return;
    }
    // On success the money takes the reply's cash; a room index not in the list changes nothing
    // else.
    c.state.player.money = heart->cash;
    const auto room = std::find_if(
        c.state.privateRooms.begin(), c.state.privateRooms.end(),
        [roomIndex](const PrivateRoomEntry& entry) { return entry.roomIndex == roomIndex; });
    if (room != c.state.privateRooms.end()) {
        room->exp = heart->progress;
        room->level = heart->roomLevel;
        // The next goal is looked up for the level the reply reports, not the held one.
        room->expNext = c.resources.GetRoomLevelValue(heart->roomLevel);
    }
    c.Log(Poco::format("点包房红心成功（Lv %u），增加经验 %u，钞票 %u",
                       static_cast<std::uint32_t>(heart->roomLevel), heart->experienceGained,
                       heart->cashGained));
}

void BuyRoomGuests(const ActionContext& c) {
    auto waiting = [](const ReplyList<PrivateRoomStatePart4Item>& queue) {
        return std::any_of(queue.begin(), queue.end(), [](const PrivateRoomStatePart4Item* guest) {
            return guest->guestId != 0;
        });
    };
    // Any waiting guest with a nonzero id, in either queue, means no purchase.
    if (waiting(c.state.roomGuestList) || waiting(c.state.roomGuestOrders)) return;
    if (c.Option(&UserConfig::autoSrvMoneyFresh) == 0) return;
    std::shared_ptr<const GameMessage> reply = c.session.BuyRoomGuests();
    const Cmd39Op9* refresh =
        RoomReplyCase<&Cmd39Union::case9>(reply.get(), CMacros::kGuestRefreshReply);
    if (!refresh) return;
    if (!Is(refresh->result, CMacros::kRoomSuccess)) {
        c.Log("用钞票刷新包房客人失败！");
        return;
    }
    // Only the guest list is replaced; the orders queue keeps its entries.
    if (refresh->guests) c.state.roomGuestList.assign(reply, refresh->guests->guests);
    c.Log("列表和订单中都没有客人，使用钞票刷新了客人列表。");
}

void RefreshRoomGuests(const ActionContext& c) {
    std::shared_ptr<const GameMessage> reply = c.session.RefreshRoomGuests();
    const Cmd39Op9* refresh =
        RoomReplyCase<&Cmd39Union::case9>(reply.get(), CMacros::kGuestRefreshReply);
    // Only a success queues the next timed refresh; too early and failed replies leave none queued
    // by this call.
    if (!refresh || Is(refresh->result, CMacros::kGuestRefreshTooEarly)) return;
    if (!Is(refresh->result, CMacros::kRoomSuccess)) {
        c.Log("按时刷新包房客人失败！");
        return;
    }
    if (refresh->guests) c.state.roomGuestList.assign(reply, refresh->guests->guests);
    c.tasks.AddTask({ActionId::RefreshRoomGuests, 0, c.tasks.DueTick(kGuestRefreshWait, true), 0});
}

// Scans rooms in order and stops at the first that is idle or whose time has run out; an empty
// room list leaves needsService false and queues nothing.
void CheckRoomTimers(const ActionContext& c) {
    const std::int64_t now = c.clock.wallSeconds();
    bool needsService = false;
    for (PrivateRoomEntry& room : c.state.privateRooms) {
        if (room.guestId != 0) {
            room.remainingSeconds = room.SecondsLeft(now);
            needsService = room.remainingSeconds <= 0;
        } else {
            needsService = true;
        }
        if (needsService) break;
    }
    // Existing update or reception tasks block a new one, so repeated checks do not stack them.
    if (!needsService || c.state.roomsStopped != 0 ||
        c.tasks.HasTask(ActionId::UpdatePrivateRooms) ||
        c.tasks.HasTask(ActionId::ReceiveRoomGuests))
        return;
    c.tasks.AddTask({ActionId::UpdatePrivateRooms, 0, c.tasks.DueTick(c.random.next(5), true), 0});
}

}  // namespace actions
