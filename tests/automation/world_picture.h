#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation/reply_case.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd48.h"
#include "records/tables/tables.h"
#include "sim/game_world_rooms.h"
#include "tests/support/worker_fixture.h"
#include "transport/game_session.h"

// A worker whose picture of the account is the local world's: the rooms,
// waiting guests, garden lists and friends' plots as the user-info action
// lays them out, the friends as the friend scan lists them and the seeds in
// the bag as the item list keeps them. The game tables are the world's.
class WorldPictureTest : public WorkerTest {
  protected:
    static constexpr std::uint32_t kSeedCategory = 8;

    WorldPictureTest() {
        auto tables = std::make_shared<ResTables>();
        sim::addRoomAndGardenRows(*tables);
        resources.SetData(tables);
    }

    AccountState& state() { return worker->state(); }
    std::uint32_t now() const { return static_cast<std::uint32_t>(clock.wallSeconds()); }

    void loadPicture() {
        std::shared_ptr<const GameMessage> reply = worker->session().GetUserInfo();
        const Cmd2Op2* info = ReplyCase<&GameMessageBody::case2, &Cmd2Union::case2>(reply.get());
        ASSERT_TRUE(info);
        AccountState& picture = state();
        picture.privateRooms.clear();
        for (const auto& room : info->privateRooms->rooms->rooms) {
            PrivateRoomEntry entry;
            entry.roomIndex = room->roomNumber - 1;
            entry.level = room->level;
            entry.exp = room->progress;
            entry.guestId = room->guest->guestId;
            if (entry.guestId != 0) {
                entry.startTime = room->guest->startedAt;
                entry.durationMinutes = resources.GetGuestMinutes(entry.guestId);
                entry.remainingSeconds =
                    static_cast<std::int32_t>(entry.startTime + entry.durationMinutes * 60 - now());
            }
            picture.privateRooms.push_back(entry);
        }
        picture.SetRoomGuests(reply, *info->privateRooms);
        picture.SetGardenLists(reply, *info->garden);
        picture.SetFriendPlots(reply, *info->waterings);

        const sim::GameAccount account = world.account(kQq);
        picture.friends.clear();
        for (const auto& f : account.friends)
            picture.friends.push_back({f.qq, f.name, f.level, f.luxury, f.employer});
        picture.items.clear();
        for (const auto& [id, count] : account.items)
            if (!resources.GetSeedName(id).empty())
                picture.items.push_back(
                    {id, count, resources.GetSeedName(id), "种子", kSeedCategory});
    }

    std::vector<ScheduledTask> queuedOf(ActionId actionId) {
        std::vector<ScheduledTask> tasks;
        for (const ScheduledTask& task : queued())
            if (task.actionId == actionId) tasks.push_back(task);
        return tasks;
    }

    // What the action logged, from a clean log on.
    template <class Action>
    std::vector<std::string> logsOf(Action&& action) {
        view.clearLogs();
        action();
        return view.logs();
    }
};
