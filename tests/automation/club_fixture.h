#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation/reply_case.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd24.h"
#include "sim/game_world_club.h"
#include "tests/support/worker_fixture.h"
#include "transport/game_session.h"

// A worker with the world's tables loaded, whose account state is read from
// the local world's user-info answer as the user-info action reads it.
class ClubTest : public WorkerTest {
  protected:
    AccountWorker& makeClub() {
        makeWorker();
        loadWorldTables();
        state = &worker->state();
        return *worker;
    }

    // The player's figures, the items, the wine store and the bar.
    void readAccount() {
        userInfo = worker->session().GetUserInfo();
        info = ReplyCase<&GameMessageBody::case2, &Cmd2Union::case2>(userInfo.get());
        ASSERT_NE(info, nullptr);
        const sim::GameAccount account = world.account(kQq);
        PlayerState& player = state->player;
        player.money = account.cash;
        player.gold = account.gold;
        player.stamina = account.stamina;
        player.maxStamina = account.maxStamina;
        player.glassLevel = info->bar->glassLevel;
        player.mixingSlotsUsed = info->bar->mixingCount;
        for (const auto& item : info->items->items)
            actions::SetItemCount(worker->Context(), item->itemId, item->count);
        actions::LoadWineStore(worker->Context(), *info->wineStore);
        worker->state().SetMixingRecords(userInfo, *info->bar);
    }

    // One collection or repair per device, as the user-info action queues
    // them from its device list.
    void queueDevices() {
        for (const auto& device : info->devices->devices)
            worker->AddTask(
                {device->state == 1 ? ActionId::CollectMoney : ActionId::RepairEquipment,
                 device->deviceId, worker->DueTick(device->secondsToDue, true), 0});
    }

    static std::string wineName(std::uint32_t id) {
        for (const auto& kind : sim::wineKinds())
            if (kind.id == id) return kind.name;
        return {};
    }
    static std::string itemName(std::uint32_t id) {
        for (const auto& kind : sim::itemKinds())
            if (kind.id == id) return kind.name;
        return {};
    }
    // Milliseconds from now until the task falls due.
    std::int64_t dueInMs(const ScheduledTask& task) const {
        return static_cast<std::int64_t>(task.dueTick) -
               static_cast<std::int64_t>(clock.monotonicMs());
    }
    // The tasks of one action, earliest first.
    std::vector<ScheduledTask> queuedOf(ActionId actionId) {
        std::vector<ScheduledTask> tasks;
        for (const ScheduledTask& task : queued())
            if (task.actionId == actionId) tasks.push_back(task);
        return tasks;
    }

    AccountState* state = nullptr;
    std::shared_ptr<const GameMessage> userInfo;
    const Cmd2Op2* info = nullptr;
};
