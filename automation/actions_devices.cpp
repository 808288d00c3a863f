// The club's commercial devices: collecting their money and repairing them.
#include <Poco/Format.h>

#include "automation/account_view.h"
#include "automation/actions.h"
#include "automation/reply_case.h"
#include "automation/server_waits.h"
#include "records/sent/cmd29.h"
#include "transport/game_session.h"

namespace actions {

namespace {

// Seconds to wait when stamina is spent: 1,800 s, the 30 minutes that the log text announces.
constexpr std::uint32_t kNoStaminaWait = 1'800;

// Collection and repair replies are read as the same command 29, op 2 record. A null result is
// what both callers treat as a failed request.
const Cmd29Op2* DeviceResult(const std::unique_ptr<GameMessage>& reply) {
    return ReplyCase<&GameMessageBody::case29, &Cmd29Union::case2>(reply.get());
}

// The device's next collection after a collection or a repair.
void QueueNextCollection(const ActionContext& c, std::uint32_t deviceId,
                         std::uint32_t waitSeconds) {
    // This test reads the stamina that the caller has just stored from the reply. A collection
    // that spends the last point therefore queues the 1,800-second wait instead of the server's
    // wait.
    if (c.state.player.stamina <= 0) {
        c.Log("没有体力了，30 分钟后再来查看！");
        waitSeconds = kNoStaminaWait;
    }
    // The queued task is always CollectMoney, so a repair is followed by a collection of the same
    // device.
    c.tasks.AddTask({ActionId::CollectMoney, deviceId, c.tasks.DueTick(waitSeconds, true), 0});
}

}  // namespace

void CollectMoney(const ActionContext& c, std::uint32_t deviceId) {
    // This wait is kept when stamina is already zero or the reply has no result.
    std::uint32_t wait = kDeviceWait;
    if (c.state.player.stamina > 0) {
        const auto reply = c.session.CollectMoney(deviceId);
        if (const Cmd29Op2* result = DeviceResult(reply)) {
            wait = ServerWait(result->secondsToNext);
            c.Log(Poco::format("收钱成功，目前有 %u 钞票，%u 体力。%u 秒后重新查看。",
                               result->money, static_cast<unsigned>(result->stamina), wait));
            c.state.player.money = result->money;
            c.state.player.stamina = result->stamina;
            c.ToView([&](AccountView& view) { view.ShowPlayerInfo(c.state.player); });
        }
    }
    // The next check is queued on every path, so the cycle continues after a failed request.
    QueueNextCollection(c, deviceId, wait);
}

void RepairEquipment(const ActionContext& c, std::uint32_t deviceId) {
    std::uint32_t wait = kDeviceWait;
    if (c.state.player.stamina > 0) {
        const auto reply = c.session.RepairEquipment(deviceId);
        if (const Cmd29Op2* result = DeviceResult(reply)) {
            wait = ServerWait(result->secondsToNext);
            c.Log(Poco::format("维修成功，%u 体力。%u 秒后重新查看。",
                               static_cast<unsigned>(result->stamina), wait));
            c.state.player.stamina = result->stamina;
            c.ToView([&](AccountView& view) { view.ShowPlayerInfo(c.state.player); });
        }
    }
    // As with collection, a repair always queues the device's next collection, even when it
    // failed.
    QueueNextCollection(c, deviceId, wait);
}

}  // namespace actions
