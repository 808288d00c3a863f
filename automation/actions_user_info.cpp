// Club status and user info: the static tables, and the whole account read from the
// user-info reply, which also queues the first task of almost every other
// action.
#include <Poco/Format.h>

#include <algorithm>
#include <limits>

#include "automation/account_view.h"
#include "automation/actions.h"
#include "automation/party_client.h"
#include "automation/reply_case.h"
#include "automation/res_manager.h"
#include "automation/server_waits.h"
#include "platform/clock.h"
#include "platform/stop_signal.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd21.h"
#include "records/sent/cmd24.h"
#include "records/sent/cmd48.h"
#include "records/tables/tables.h"
#include "services/text_utils.h"
#include "transport/game_session.h"

namespace actions {

namespace {

constexpr std::uint32_t kTopGlassLevel = 9;
constexpr std::size_t kAllWines = 16;
constexpr std::int32_t kLongestRunSeconds = 10'800;
constexpr std::uint32_t kTablesRetrySeconds = 60;
constexpr std::uint32_t kFirstReloginWaitMinutes = 1;
constexpr std::uint32_t kLongestReloginWaitMinutes = 30;
// A guest's dice game is offered once this long has passed since its stamp.
constexpr std::int32_t kDiceWaitSeconds = 3600;
// A device's state when its money is ready to collect; any other asks for a
// repair.
constexpr std::uint8_t kDeviceReady = 1;

// Server figures that name a calendar second or a QQ number as u64; values
// past 32 bits have no place in the account's records.
bool FitsU32(const UInt64Value* value) {
    return value && value->Value() <= std::numeric_limits<std::uint32_t>::max();
}

// The steps of the user-info action (UpdateUserInfo, below).

void ReadStaff(const ActionContext& c, const Cmd2Op2Part12& staff) {
    for (const auto& entry : staff.staff) {
        if (!entry || entry->roleIndex >= StaffState::kRoles) continue;
        // A QQ number past 32 bits names no friend this program can hire or
        // show: the post counts as free.
        const bool known = FitsU32(entry->qqNumber.get());
        c.state.staff.hiredQq[entry->roleIndex] =
            known ? static_cast<std::uint32_t>(entry->qqNumber->Value()) : 0;
        c.state.staff.hireStart[entry->roleIndex] = known ? entry->hiredAt : 0;
    }
}

void ReadAccountValues(const ActionContext& c, const Cmd2Op2& info) {
    const OfflineIncome& offline = *info.offlineIncome;
    c.Log(Poco::format("离线时收到 %u 钞票，升了 %u 级，获得经验 %u", offline.money,
                       static_cast<unsigned>(offline.levels), offline.experience));
    c.state.player.lastTipTime = info.tips->tipsTime;

    const std::int64_t now = c.clock.wallSeconds();
    // A server time past 32 bits is no time this program can hold: the
    // local clock stands in for it.
    c.state.serverTime = FitsU32(info.serverTime.get())
                             ? static_cast<std::uint32_t>(info.serverTime->Value())
                             : static_cast<std::uint32_t>(now);
    c.state.serverTimeOffset = static_cast<std::int32_t>(std::int64_t{c.state.serverTime} - now);
    c.Log(Poco::format("本机时间与服务器相差 %d 秒", c.state.serverTimeOffset));

    c.state.player.sceneName = c.resources.GetSceneName(info.sceneId);
    c.state.unlockedGuestTypes.assign(info.guestTypes.begin(), info.guestTypes.end());
    ReadStaff(c, *info.staff);
}

// What each attribute key that the action knows sets in the player state;
// the value's case is the one its key selects.
using Value = Cmd2Op2Part1ItemPart1;
struct AttributeRule {
    CMacros::Name key;
    void (*apply)(const ActionContext& c, const Value& value);
};
constexpr AttributeRule kAttributeRules[] = {
    {CMacros::kLuxuryKey,
     [](const ActionContext& c, const Value& v) {
         c.state.player.luxury = static_cast<std::int32_t>(v.case2);
     }},
    {CMacros::kClubExpKey,
     [](const ActionContext& c, const Value& v) { c.state.player.clubExp = v.case6; }},
    {CMacros::kClubExpNextKey,
     [](const ActionContext& c, const Value& v) { c.state.player.clubExpNext = v.case7; }},
    {CMacros::kClubNameKey,
     [](const ActionContext& c, const Value& v) { c.state.player.clubName = v.case9; }},
    // The level also brings the experience goal of the level table; a goal
    // entry later in the list overrides it.
    {CMacros::kClubLevelKey,
     [](const ActionContext& c, const Value& v) {
         c.state.player.clubLevel = v.case10;
         c.state.player.clubExpNext = c.resources.GetLevelUpExp(c.state.player.clubLevel);
     }},
    {CMacros::kMoneyKey,
     [](const ActionContext& c, const Value& v) { c.state.player.money = v.case11; }},
    {CMacros::kGoldKey,
     [](const ActionContext& c, const Value& v) { c.state.player.gold = v.case12; }},
    {CMacros::kStaminaKey,
     [](const ActionContext& c, const Value& v) { c.state.player.stamina = v.case13; }},
    {CMacros::kMaxStaminaKey,
     [](const ActionContext& c, const Value& v) { c.state.player.maxStamina = v.case14; }},
    {CMacros::kPlayerExpKey,
     [](const ActionContext& c, const Value& v) { c.state.player.playerExp = v.case15; }},
    {CMacros::kPlayerExpNextKey,
     [](const ActionContext& c, const Value& v) { c.state.player.playerExpNext = v.case16; }},
    {CMacros::kPlayerLevelKey,
     [](const ActionContext& c, const Value& v) { c.state.player.playerLevel = v.case19; }},
    {CMacros::kPlayerNameKey,
     [](const ActionContext& c, const Value& v) { c.state.player.playerName = v.case20; }},
    {CMacros::kTodayRatingKey,
     [](const ActionContext& c, const Value& v) { c.state.player.todayRating = v.case26; }},
};

// The entries in list order, so that a later one overrides an earlier one;
// keys without a rule change nothing.
void ApplyAttributes(const ActionContext& c, const Cmd2Op2Part1& attributes) {
    for (const auto& entry : attributes.f2) {
        if (!entry || !entry->value) continue;
        for (const AttributeRule& rule : kAttributeRules) {
            if (!Is(entry->key, rule.key)) continue;
            rule.apply(c, *entry->value);
            break;
        }
    }
    c.account.PublishPlayer(c.state.player);
}

void QueueBarAndStoreTasks(const ActionContext& c, const Cmd2Op2Part6& bar) {
    // One stock upgrade runs at a time: the first wine under upgrade drives
    // the single upgrade task.
    const auto upgrading =
        std::find_if(c.state.wineStore.begin(), c.state.wineStore.end(),
                     [](const WineStoreEntry& w) { return w.upgradeSeconds > 0; });
    if (upgrading != c.state.wineStore.end()) {
        const std::uint32_t wait = ServerWait(upgrading->upgradeSeconds);
        c.Log(Poco::format("正在升级【%s】库存，%s后完成", WineName(c, upgrading->wineId),
                           FormatDuration(wait)));
        upgrading->upgradeDueTick = c.tasks.DueTick(wait, true);
        c.tasks.AddTask({ActionId::UpgradeStock, 0, upgrading->upgradeDueTick, 0});
    } else {
        c.tasks.AddTask({ActionId::UpgradeStock, 0, c.tasks.DueTick(8, true), 0});
    }

    c.state.player.mixingSlotsUsed = bar.mixingCount;
    c.state.player.glassLevel = bar.glassLevel;
    const bool slotFree = c.state.player.mixingSlotsUsed < c.state.player.glassLevel + 1;
    c.tasks.AddTask({ActionId::MixWine, 0,
                     c.tasks.DueTick(slotFree ? 4 : ServerWait(bar.secondsLeft), true), 0});
    if (c.state.player.glassLevel < kTopGlassLevel)
        c.tasks.AddTask({ActionId::UpgradeGlass, 0, c.tasks.DueTick(12, true), 0});
    else
        c.Log("调酒杯已升到顶级！");
}

void QueueDeviceTasks(const ActionContext& c, const DeviceList& devices) {
    for (const auto& device : devices.devices) {
        if (!device) continue;
        const ActionId actionId =
            device->state == kDeviceReady ? ActionId::CollectMoney : ActionId::RepairEquipment;
        c.tasks.AddTask({actionId, device->deviceId,
                         c.tasks.DueTick(ServerWait(device->secondsToDue), true), 0});
    }
}

void ReadPrivateRooms(const ActionContext& c, const std::shared_ptr<const GameMessage>& reply,
                      const PrivateRoomState& rooms) {
    c.state.roomsStopped = 0;
    c.state.privateRooms.clear();
    const std::int64_t now = c.clock.wallSeconds();
    for (const auto& room : rooms.rooms->rooms) {
        if (!room || !room->guest) continue;
        const PrivateRoomStatePart4Item& guest = *room->guest;
        PrivateRoomEntry entry;
        entry.roomIndex = room->roomNumber - 1;
        entry.level = room->level;
        entry.exp = room->progress;
        entry.expNext = c.resources.GetRoomLevelValue(room->level);
        entry.guestId = guest.guestId;
        if (entry.guestId > 0) {
            entry.startTime = guest.startedAt;
            entry.durationMinutes = c.resources.GetGuestMinutes(entry.guestId);
            entry.remainingSeconds = entry.SecondsLeft(now);
        }
        const PrivateRoomEntry& added = c.state.privateRooms.emplace_back(entry);
        if (added.guestId == 0) continue;

        c.Log(Poco::format("包房（%u）正在接待客人，等待 %s ", added.roomIndex + 1,
                           FormatDuration(added.remainingSeconds)));
        if (guest.heartClicked == 0) ClickRoomHeart(c, added.roomIndex);
        const auto sinceDice = static_cast<std::int32_t>(now - std::int64_t{guest.diceAt});
        if (guest.dicePlayed == 0 && guest.diceAt > 0 && sinceDice > kDiceWaitSeconds)
            PlayDice(c, added.roomIndex);
    }

    c.state.lastGuestRefreshTime = rooms.lastFreeRefresh;
    // Reckoned on the server's clock; at once when the refresh is due.
    const std::uint32_t wait = ServerWait(static_cast<std::uint64_t>(
        std::max<std::int64_t>(std::int64_t{c.state.lastGuestRefreshTime} + kGuestRefreshWait -
                                   (now + c.state.serverTimeOffset),
                               0)));
    c.tasks.AddTask({ActionId::RefreshRoomGuests, 0, c.tasks.DueTick(wait, true), 0});
    c.Log(Poco::format("%s 刷新包房客人！", FormatDuration(wait)));

    c.state.SetRoomGuests(reply, rooms);
    BuyRoomGuests(c);
}

void ReadGarden(const ActionContext& c, const std::shared_ptr<const GameMessage>& reply,
                const Cmd2Op2& info) {
    c.state.SetGardenLists(reply, *info.garden);
    c.tasks.AddTask({ActionId::Harvest, 0, c.tasks.DueTick(7, true), 0});
    if (info.waterings->friendCount > 0) {
        c.state.SetFriendPlots(reply, *info.waterings);
        c.tasks.AddTask({ActionId::WaterPlants, 0, c.tasks.DueTick(7, true), 0});
    }
}

// No usable user-info reply: log in again and restart, or give up; or,
// when the last re-login did not help, ask again after a wait.
void ReloginAndRestart(const ActionContext& c) {
    // A reply cut off by the worker's stop says nothing about the session.
    if (StopSignal::currentRequested()) return;
    c.Log("获取用户信息失败！");
    // The game failed again right after a new login: logging in once more
    // would not help either, so the account waits, longer each time.
    if (c.state.reloginUnproven) {
        c.state.reloginUnproven = false;
        c.state.reloginWaitMinutes = std::clamp(
            c.state.reloginWaitMinutes * 2, kFirstReloginWaitMinutes, kLongestReloginWaitMinutes);
        c.Log(Poco::format("重新登录未能解决问题，%u 分钟后再试。", c.state.reloginWaitMinutes));
        c.tasks.AddTask({ActionId::UpdateUserInfo, 0,
                         c.tasks.DueTick(c.state.reloginWaitMinutes * 60, true), 0});
        return;
    }
    c.Log("自动重登录...");
    const std::string skey = c.account.Relogin();
    if (skey.empty()) {
        c.Log("自动重登录失败（未知原因）。");
        return;
    }
    const std::string qqText = Poco::format("%u", c.state.player.qqNumber);
    c.account.AdoptLogin(qqText, skey);
    c.state.reloginUnproven = true;
    c.tasks.Restart();
}

}  // namespace

void UpdateClubStatus(const ActionContext& c) {
    if (c.resources.HasData()) return;
    bool complete = false;
    std::shared_ptr<const ResTables> tables = c.session.GetResTables(&complete);
    // Tables cut short would answer every lookup wrongly for the whole run;
    // without them the account plays on and this action asks again soon.
    if (!complete) {
        c.Log("获取表格资源失败！");
        c.tasks.AddTask(
            {ActionId::UpdateClubStatus, 0, c.tasks.DueTick(kTablesRetrySeconds, true), 0});
        return;
    }
    c.resources.SetData(std::move(tables));
    c.Log("获取表格资源成功！");
}

void UpdateUserInfo(const ActionContext& c) {
    std::shared_ptr<const GameMessage> reply = c.session.GetUserInfo();
    const Cmd2Op2* info = ReplyCase<&GameMessageBody::case2, &Cmd2Union::case2>(reply.get());
    if (!info) {
        ReloginAndRestart(c);
        return;
    }
    c.state.reloginUnproven = false;
    c.state.reloginWaitMinutes = 0;

    ReadAccountValues(c, *info);

    const NewbieRewardState& newbie = *info->newbieReward;
    c.state.newbieRewardState = newbie.rewardValue;
    if (newbie.claimedToday == 0)
        c.tasks.AddTask({ActionId::ClaimNewbieReward, 0, c.tasks.DueTick(5, true), 0});
    else
        c.Log("今天已经领过新手奖励了，明天再来查看。");
    if (info->lottery->drawnToday == 0)
        c.tasks.AddTask({ActionId::DailyLottery, 0, c.tasks.DueTick(7, true), 0});
    else
        c.Log("今天已经摇过奖了，明天再来查看。");

    for (const auto& item : info->items->items)
        if (item) SetItemCount(c, item->itemId, item->count);
    ApplyAttributes(c, *info->attributes);
    c.ToView([&](AccountView& view) { view.ShowPlayerInfo(c.state.player); });

    LoadWineStore(c, *info->wineStore);
    c.ToView([&](AccountView& view) { view.ShowWines(c.state.wineStore); });
    c.state.SetMixingRecords(reply, *info->bar);
    QueueBarAndStoreTasks(c, *info->bar);

    QueueDeviceTasks(c, *info->devices);
    c.tasks.AddTask({ActionId::UpdateData, 0, c.tasks.DueTick(8, true), 0});
    c.tasks.AddTask({ActionId::CollectStars, 0, c.tasks.DueTick(12, true), 0});
    if (c.state.wineStore.size() < kAllWines)
        c.tasks.AddTask({ActionId::UnlockWine, 0, c.tasks.DueTick(16, true), 0});
    else
        c.Log("所有美酒都已经解锁！");
    c.tasks.AddTask({ActionId::UpdateFriendList, 0, c.tasks.DueTick(2, true), 0});

    const std::uint32_t staminaTimer = info->staminaTimer;
    if (staminaTimer > 0 && staminaTimer < kStaminaWait) {
        c.tasks.AddTask(
            {ActionId::UpdateStamina, 0, c.tasks.DueTick(kStaminaWait - staminaTimer, false), 0});
    } else {
        c.Log("体力已满，5分钟后再查看体力变化");
        c.tasks.AddTask({ActionId::UpdateStamina, 0, c.tasks.DueTick(kStaminaWait, true), 0});
    }

    ReadPrivateRooms(c, reply, *info->privateRooms);
    const auto untilRestart = static_cast<std::uint32_t>(
        std::clamp(SecondsUntilTomorrow(c.clock), 0, kLongestRunSeconds));
    c.tasks.AddTask({ActionId::MidnightUpdate, 0, c.tasks.DueTick(untilRestart, true), 0});

    MakeDailyClaims(c, info->messages.get());

    ReadGarden(c, reply, *info);

    c.account.StartParty();
}

// The day's new start: the account begins again as when it logged in.
void MidnightUpdate(const ActionContext& c) { c.tasks.Restart(); }

}  // namespace actions
