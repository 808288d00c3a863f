// Club status and user info: the static tables, and the whole account read from the
// user-info reply, which also queues the first task of almost every other
// action.
#include <Poco/Format.h>

#include <algorithm>
#include <limits>

#include "automation/account_worker.h"
#include "automation/party_client.h"
#include "automation/reply_case.h"
#include "automation/res_manager.h"
#include "automation/server_waits.h"
#include "platform/clock.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd21.h"
#include "records/sent/cmd24.h"
#include "records/sent/cmd48.h"
#include "records/tables/tables.h"
#include "services/text_utils.h"
#include "transport/game_session.h"

namespace {

constexpr std::uint32_t kTopGlassLevel = 9;
constexpr std::size_t kAllWines = 16;
constexpr std::int32_t kLongestRunSeconds = 10'800;
constexpr std::uint32_t kTablesRetrySeconds = 60;
constexpr std::uint32_t kFirstReloginWaitMinutes = 1;
constexpr std::uint32_t kLongestReloginWaitMinutes = 30;
// A guest's dice game is offered once this long has passed since its stamp.
constexpr std::int32_t kDiceWaitSeconds = 3600;

// Server figures that name a calendar second or a QQ number as u64; values
// past 32 bits have no place in the account's records.
bool FitsU32(const UInt64Value* value) {
    return value && value->Value() <= std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

void AccountWorker::UpdateClubStatus() {
    if (resources_.HasData()) return;
    bool complete = false;
    std::shared_ptr<const ResTables> tables = session_->GetResTables(&complete);
    // Tables cut short would answer every lookup wrongly for the whole run;
    // without them the account plays on and this action asks again soon.
    if (!complete) {
        Log("获取表格资源失败！");
        AddTask({ActionId::UpdateClubStatus, 0, DueTick(kTablesRetrySeconds, true), 0});
        return;
    }
    resources_.SetData(std::move(tables));
    Log("获取表格资源成功！");
}

void AccountWorker::UpdateUserInfo() {
    std::shared_ptr<const GameMessage> reply = session_->GetUserInfo();
    const Cmd2Op2* info = ReplyCase<&GameMessageBody::case2, &Cmd2Union::case2>(reply.get());
    if (!info) {
        ReloginAndRestart();
        return;
    }
    reloginUnproven_ = false;
    reloginWaitMinutes_ = 0;

    ReadAccountValues(*info);

    const NewbieRewardState& newbie = *info->newbieReward;
    newbieRewardState_ = newbie.rewardValue;
    if (newbie.claimedToday == 0)
        AddTask({ActionId::ClaimNewbieReward, 0, DueTick(5, true), 0});
    else
        Log("今天已经领过新手奖励了，明天再来查看。");
    if (info->lottery->drawnToday == 0)
        AddTask({ActionId::DailyLottery, 0, DueTick(7, true), 0});
    else
        Log("今天已经摇过奖了，明天再来查看。");

    for (const auto& item : info->items->items)
        if (item) SetItemCount(item->itemId, item->count);
    ApplyAttributes(*info->attributes);
    toView([&](AccountView& view) { view.ShowPlayerInfo(player_); });

    LoadWineStore(*info->wineStore);
    toView([&](AccountView& view) { view.ShowWines(wineStore_); });
    SetMixingRecords(reply, *info->bar);
    mixingWineIds_.assign(info->bar->mixingIds.begin(), info->bar->mixingIds.end());
    QueueBarAndStoreTasks(*info->bar);

    QueueDeviceTasks(*info->devices);
    AddTask({ActionId::UpdateData, 0, DueTick(8, true), 0});
    AddTask({ActionId::CollectStars, 0, DueTick(12, true), 0});
    if (wineStore_.size() < kAllWines)
        AddTask({ActionId::UnlockWine, 0, DueTick(16, true), 0});
    else
        Log("所有美酒都已经解锁！");
    AddTask({ActionId::UpdateFriendList, 0, DueTick(2, true), 0});

    const std::uint32_t staminaTimer = info->staminaTimer;
    if (staminaTimer > 0 && staminaTimer < kStaminaWait) {
        AddTask({ActionId::UpdateStamina, 0, DueTick(kStaminaWait - staminaTimer, false), 0});
    } else {
        Log("体力已满，5分钟后再查看体力变化");
        AddTask({ActionId::UpdateStamina, 0, DueTick(kStaminaWait, true), 0});
    }

    ReadPrivateRooms(reply, *info->privateRooms);
    const auto untilRestart = static_cast<std::uint32_t>(
        std::clamp(SecondsUntilTomorrow(env_.clock), 0, kLongestRunSeconds));
    AddTask({ActionId::MidnightUpdate, 0, DueTick(untilRestart, true), 0});

    MakeDailyClaims(info->messages.get());

    ReadGarden(reply, *info);

    StartParty();
}

void AccountWorker::ReadAccountValues(const Cmd2Op2& info) {
    const OfflineIncome& offline = *info.offlineIncome;
    Log(Poco::format("离线时收到 %u 钞票，升了 %u 级，获得经验 %u", offline.money,
                     static_cast<unsigned>(offline.levels), offline.experience));
    player_.lastTipTime = info.tips->tipsTime;

    const std::int64_t now = env_.clock.wallSeconds();
    // A server time past 32 bits is no time this program can hold: the
    // local clock stands in for it.
    serverTime_ = FitsU32(info.serverTime.get())
                      ? static_cast<std::uint32_t>(info.serverTime->Value())
                      : static_cast<std::uint32_t>(now);
    serverTimeOffset_ = static_cast<std::int32_t>(std::int64_t{serverTime_} - now);
    Log(Poco::format("本机时间与服务器相差 %d 秒", serverTimeOffset_));

    player_.sceneName = resources_.GetSceneName(info.sceneId);
    unlockedGuestTypes_.assign(info.guestTypes.begin(), info.guestTypes.end());
    ReadStaff(*info.staff);
}

void AccountWorker::ReadStaff(const Cmd2Op2Part12& staff) {
    for (const auto& entry : staff.staff) {
        if (!entry || entry->roleIndex >= StaffState::kRoles) continue;
        // A QQ number past 32 bits names no friend this program can hire or
        // show: the post counts as free.
        const bool known = FitsU32(entry->qqNumber.get());
        staff_.hiredQq[entry->roleIndex] =
            known ? static_cast<std::uint32_t>(entry->qqNumber->Value()) : 0;
        staff_.hireStart[entry->roleIndex] = known ? entry->hiredAt : 0;
    }
}

void AccountWorker::ApplyAttributes(const Cmd2Op2Part1& attributes) {
    for (const auto& entry : attributes.f2) {
        if (!entry || !entry->value) continue;
        const Cmd2Op2Part1ItemPart1& value = *entry->value;
        switch (entry->key) {
            case 2:
                player_.luxury = static_cast<std::int32_t>(value.case2);
                break;
            case 6:
                player_.clubExp = value.case6;
                break;
            case 7:
                player_.clubExpNext = value.case7;
                break;
            case 9:
                player_.clubName = value.case9;
                break;
            case 10:
                player_.clubLevel = value.case10;
                player_.clubExpNext = resources_.GetLevelUpExp(player_.clubLevel);
                break;
            case 11:
                player_.money = value.case11;
                break;
            case 12:
                player_.gold = value.case12;
                break;
            case 13:
                player_.stamina = value.case13;
                break;
            case 14:
                player_.maxStamina = value.case14;
                break;
            case 15:
                player_.playerExp = value.case15;
                break;
            case 16:
                player_.playerExpNext = value.case16;
                break;
            case 19:
                player_.playerLevel = value.case19;
                break;
            case 20:
                player_.playerName = value.case20;
                player_.playerNameUtf8 = value.case20;
                break;
            case 26:
                player_.todayRating = value.case26;
                break;
            default:
                break;
        }
    }
    partyPlayer_.publish({player_.qqNumber, player_.playerNameUtf8});
}

void AccountWorker::QueueBarAndStoreTasks(const Cmd2Op2Part6& bar) {
    // One stock upgrade runs at a time: the first wine under upgrade drives
    // the single upgrade task.
    const auto upgrading =
        std::find_if(wineStore_.begin(), wineStore_.end(),
                     [](const WineStoreEntry& w) { return w.upgradeSeconds > 0; });
    if (upgrading != wineStore_.end()) {
        Log(Poco::format("正在升级【%s】库存，%s后完成", WineName(upgrading->wineId),
                         FormatDuration(upgrading->upgradeSeconds)));
        upgrading->upgradeDueTick = DueTick(upgrading->upgradeSeconds, true);
        AddTask({ActionId::UpgradeStock, 0,
                 std::min(upgrading->upgradeDueTick, DueTick(kStockUpgradeWait, true)), 0});
    } else {
        AddTask({ActionId::UpgradeStock, 0, DueTick(8, true), 0});
    }

    player_.mixingSlotsUsed = bar.mixingCount;
    player_.glassLevel = bar.glassLevel;
    const bool slotFree = player_.mixingSlotsUsed < player_.glassLevel + 1;
    AddTask({ActionId::MixWine, 0,
             DueTick(slotFree ? 4 : ServerWait(bar.secondsLeft, kMixingWait), true), 0});
    if (player_.glassLevel < kTopGlassLevel)
        AddTask({ActionId::UpgradeGlass, 0, DueTick(12, true), 0});
    else
        Log("调酒杯已升到顶级！");
}

void AccountWorker::QueueDeviceTasks(const DeviceList& devices) {
    for (const auto& device : devices.devices) {
        if (!device) continue;
        const ActionId actionId =
            device->state == 1 ? ActionId::CollectMoney : ActionId::RepairEquipment;
        AddTask({actionId, device->deviceId,
                 DueTick(ServerWait(device->secondsToDue, kDeviceWait), true), 0});
    }
}

void AccountWorker::ReadPrivateRooms(const std::shared_ptr<const GameMessage>& reply,
                                     const PrivateRoomState& rooms) {
    roomsStopped_ = 0;
    privateRooms_.clear();
    const std::int64_t now = env_.clock.wallSeconds();
    for (const auto& room : rooms.rooms->rooms) {
        if (!room || !room->guest) continue;
        const PrivateRoomStatePart4Item& guest = *room->guest;
        auto entry = std::make_unique<PrivateRoomEntry>();
        entry->roomIndex = room->roomNumber - 1;
        entry->level = room->level;
        entry->exp = room->progress;
        entry->expNext = resources_.GetRoomLevelValue(room->level);
        entry->guestId = guest.guestId;
        if (entry->guestId > 0) {
            entry->startTime = guest.startedAt;
            entry->durationMinutes = resources_.GetGuestMinutes(entry->guestId);
            entry->remainingSeconds = entry->SecondsLeft(now);
        }
        const PrivateRoomEntry& added = *privateRooms_.emplace_back(std::move(entry));
        if (added.guestId == 0) continue;

        Log(Poco::format("包房（%u）正在接待客人，等待 %s ", added.roomIndex + 1,
                         FormatDuration(added.remainingSeconds)));
        if (guest.heartClicked == 0) ClickRoomHeart(added.roomIndex);
        const auto sinceDice = static_cast<std::int32_t>(now - std::int64_t{guest.diceAt});
        if (guest.dicePlayed == 0 && guest.diceAt > 0 && sinceDice > kDiceWaitSeconds)
            PlayDice(added.roomIndex);
    }

    lastGuestRefreshTime_ = rooms.lastFreeRefresh;
    // Reckoned on the server's clock; no refresh is further off than its
    // interval.
    const auto wait = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
        std::int64_t{lastGuestRefreshTime_} + kGuestRefreshWait - (now + serverTimeOffset_), 0,
        kGuestRefreshWait));
    AddTask({ActionId::RefreshRoomGuests, 0, DueTick(wait, true), 0});
    Log(Poco::format("%s 刷新包房客人！", FormatDuration(wait)));

    SetRoomGuests(reply, rooms);
    BuyRoomGuests();
}

void AccountWorker::ReadGarden(const std::shared_ptr<const GameMessage>& reply,
                               const Cmd2Op2& info) {
    SetGardenLists(reply, *info.garden);
    AddTask({ActionId::Harvest, 0, DueTick(7, true), 0});
    if (info.waterings->friendCount > 0) {
        SetFriendPlots(reply, *info.waterings);
        AddTask({ActionId::WaterPlants, 0, DueTick(7, true), 0});
    }
}

void AccountWorker::ReloginAndRestart() {
    // A reply cut off by the worker's stop says nothing about the session.
    if (StopSignal::currentRequested()) return;
    Log("获取用户信息失败！");
    // The game failed again right after a new login: logging in once more
    // would not help either, so the account waits, longer each time.
    if (reloginUnproven_) {
        reloginUnproven_ = false;
        reloginWaitMinutes_ = std::clamp(reloginWaitMinutes_ * 2, kFirstReloginWaitMinutes,
                                         kLongestReloginWaitMinutes);
        Log(Poco::format("重新登录未能解决问题，%u 分钟后再试。", reloginWaitMinutes_));
        AddTask({ActionId::UpdateUserInfo, 0, DueTick(reloginWaitMinutes_ * 60, true), 0});
        return;
    }
    Log("自动重登录...");
    const std::string skey = Relogin();
    if (skey.empty()) {
        Log("自动重登录失败（未知原因）。");
        return;
    }
    const std::string qqText = Poco::format("%u", player_.qqNumber);
    session_->UpdateIdentity(qqText, skey);
    partyClient_->SetAccount(qqText, skey);
    reloginUnproven_ = true;
    Restart();
}
