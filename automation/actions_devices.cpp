// The club's commercial devices: collecting their money and repairing them.
#include <Poco/Format.h>

#include "automation/account_worker.h"
#include "automation/reply_case.h"
#include "automation/server_waits.h"
#include "records/sent/cmd29.h"
#include "transport/game_session.h"

namespace {

constexpr std::uint32_t kNoStaminaWait = 1'800;

const Cmd29Op2* DeviceResult(const std::unique_ptr<GameMessage>& reply) {
    return ReplyCase<&GameMessageBody::case29, &Cmd29Union::case2>(reply.get());
}

}  // namespace

void AccountWorker::CollectMoney(std::uint32_t deviceId) {
    std::uint32_t wait = kDeviceWait;
    if (player_.stamina > 0) {
        const auto reply = session_->CollectMoney(deviceId);
        if (const Cmd29Op2* result = DeviceResult(reply)) {
            wait = ServerWait(result->secondsToNext, kDeviceWait);
            Log(Poco::format("收钱成功，目前有 %u 钞票，%u 体力。%u 秒后重新查看。", result->money,
                             static_cast<unsigned>(result->stamina), wait));
            player_.money = result->money;
            player_.stamina = result->stamina;
            toView([&](AccountView& view) { view.ShowPlayerInfo(player_); });
        }
    }
    QueueNextCollection(deviceId, wait);
}

void AccountWorker::RepairEquipment(std::uint32_t deviceId) {
    std::uint32_t wait = kDeviceWait;
    if (player_.stamina > 0) {
        const auto reply = session_->RepairEquipment(deviceId);
        if (const Cmd29Op2* result = DeviceResult(reply)) {
            wait = ServerWait(result->secondsToNext, kDeviceWait);
            Log(Poco::format("维修成功，%u 体力。%u 秒后重新查看。",
                             static_cast<unsigned>(result->stamina), wait));
            player_.stamina = result->stamina;
            toView([&](AccountView& view) { view.ShowPlayerInfo(player_); });
        }
    }
    QueueNextCollection(deviceId, wait);
}

void AccountWorker::QueueNextCollection(std::uint32_t deviceId, std::uint32_t waitSeconds) {
    if (player_.stamina <= 0) {
        Log("没有体力了，30 分钟后再来查看！");
        waitSeconds = kNoStaminaWait;
    }
    AddTask({ActionId::CollectMoney, deviceId, DueTick(waitSeconds, true), 0});
}
