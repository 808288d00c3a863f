// Data refresh and tips, stars, the friend-list scan, stamina, wine unlock,
// glass and wine upgrades, vampire kill, newbie reward and daily lottery.
#include <Poco/Format.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <algorithm>

#include "automation/account_view.h"
#include "automation/actions.h"
#include "automation/reply_case.h"
#include "automation/res_manager.h"
#include "automation/server_waits.h"
#include "platform/clock.h"
#include "records/sent/cmd11.h"
#include "records/sent/cmd12.h"
#include "records/sent/cmd13.h"
#include "records/sent/cmd14.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd22.h"
#include "records/sent/cmd23.h"
#include "records/sent/cmd24.h"
#include "records/sent/cmd25.h"
#include "records/sent/cmd27.h"
#include "records/sent/cmd48.h"
#include "records/sent/cmd8.h"
#include "records/tables/tables.h"
#include "services/text_utils.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace actions {

namespace {

constexpr const char* kStaminaFull = "体力已满，5分钟后再查看体力变化";
constexpr const char* kGlassNotNow = "调酒杯目前无法升级，30 分钟候再回来检查";
// The tips reply's result on success.
constexpr std::uint8_t kTipsCollected = 0;
// Star sizes as a click request carries them.
constexpr std::uint32_t kSmallStar = 0;
constexpr std::uint32_t kLargeStar = 1;
// The guest type whose stars need nothing unlocked and no luxury.
constexpr std::uint32_t kOrdinaryGuests = 0;

struct GuestType {
    const char* name;
    std::int32_t UserConfig::*option;
    std::int32_t minimumLuxury;  // the club's luxury must be above it (not for ordinary guests)
};
// By guest type, from kOrdinaryGuests on.
constexpr GuestType kGuestTypes[] = {
    {"普通客人", &UserConfig::clickGuest0, 0},   {"风骚女", &UserConfig::clickGuest1, 5500},
    {"流氓", &UserConfig::clickGuest2, 6500},    {"富婆", &UserConfig::clickGuest3, 8000},
    {"上班族", &UserConfig::clickGuest4, 10000},
};

// A QQ number carried as u64 decimal text, read back as 32 bits; 0 when it
// does not fit.
std::uint32_t QqOf(const UInt64Value* value) {
    if (!value) return 0;
    unsigned qq = 0;
    return Poco::NumberParser::tryParseUnsigned(Poco::remove(value->Text(), ','), qq) ? qq : 0;
}

}  // namespace

void UpdateData(const ActionContext& c) {
    std::shared_ptr<const GameMessage> reply = c.session.UpdateData();
    const Cmd8Op1* data = ReplyCase<&GameMessageBody::case8, &Cmd8Union::case1>(reply.get());
    if (!data) return;

    if (data->vampires) {
        const auto& vampires = data->vampires->vampires;
        const bool anyToConfiscate =
            std::any_of(vampires.begin(), vampires.end(), [&](const auto& vampire) {
                return vampire && !c.state.checkVampireIds.count(
                                      vampire->ownerQq ? vampire->ownerQq->Low() : 0);
            });
        if (anyToConfiscate) {
            c.state.vampireRecords.assign(reply, vampires);
            c.tasks.AddTask({ActionId::ConfiscateVampires, 0, c.tasks.DueTick(3, true), 0});
        }
    }
    c.state.vampireCount = data->vampireId;
    if (c.state.vampireCount != 0)
        c.tasks.AddTask({ActionId::KillVampire, 0, c.tasks.DueTick(2, true), 0});
    if (data->level > c.state.player.clubLevel)
        c.tasks.AddTask({ActionId::UnlockWine, 0, c.tasks.DueTick(10, true), 0});

    if (data->wineStore) LoadWineStore(c, *data->wineStore);
    if (data->mixing) c.state.SetMixingWineIds(*data->mixing);

    c.state.player.luxury = static_cast<std::int32_t>(data->luxury);
    c.state.player.stamina = data->stamina;
    c.state.player.todayRating = data->rating;
    c.state.player.clubExp = data->experience;
    c.state.player.gold = data->gold ? data->gold->Low() : 0;
    c.state.player.money = data->cash ? data->cash->Low() : 0;
    c.state.player.clubLevel = data->level;
    c.state.player.clubExpNext = c.resources.GetLevelUpExp(c.state.player.clubLevel);
    c.state.player.maxStamina =
        static_cast<std::int32_t>(c.resources.GetMaxStamina(c.state.player.clubLevel));

    if (data->plots)
        c.state.SetGardenPlots(reply, *data->plots);
    else
        c.state.gardenPlots.clear();

    c.ToView([&](AccountView& view) {
        view.ShowPlayerInfo(c.state.player);
        view.ShowWines(c.state.wineStore);
        view.ShowCounters(c.state.counters);
    });
    c.tasks.AddTask({ActionId::UpdateData, 0, c.tasks.DueTick(60, true), 0});

    const std::int64_t now = c.clock.wallSeconds();
    if (c.state.player.lastTipTime > 1000 && now - c.state.player.lastTipTime > 3600) {
        auto tipsReply = c.session.CollectTips();
        const Cmd23Op6* tips =
            ReplyCase<&GameMessageBody::case23, &Cmd23Union::case6>(tipsReply.get());
        if (tips && tips->result == kTipsCollected) {
            c.Log(Poco::format("收小费成功，增加钞票 %u", tips->money));
            c.state.player.lastTipTime = tips->collectedAt;
        }
    }
}

void CollectStars(const ActionContext& c) {
    const std::int32_t minHp = c.Option(&UserConfig::minHp);
    std::uint32_t chosenType = 0;
    std::uint32_t heart = 0;
    if (c.state.player.stamina > minHp) {
        const bool large = c.Option(&UserConfig::clickLargeStar) != 0 &&
                           c.state.player.todayRating > 250 && c.state.player.stamina > minHp + 10;
        std::vector<std::uint32_t> candidates;
        for (std::uint32_t type = kOrdinaryGuests; type < std::size(kGuestTypes); ++type) {
            const GuestType& guest = kGuestTypes[type];
            if (c.Option(guest.option) == 0) continue;
            if (type == kOrdinaryGuests ||
                (c.state.HasUnlockedGuestType(type) && c.state.player.luxury > guest.minimumLuxury))
                candidates.push_back(type);
        }
        if (!candidates.empty()) {
            chosenType = candidates[c.random.next(static_cast<std::uint32_t>(candidates.size()))];
            auto reply = c.session.ClickStar(chosenType, large ? kLargeStar : kSmallStar);
            const Cmd13Op2* clicked =
                ReplyCase<&GameMessageBody::case13, &Cmd13Union::case2>(reply.get());
            // A reply without results is taken as no reply.
            if (clicked && clicked->results && !clicked->results->results.empty() &&
                clicked->results->results.back()) {
                const auto& results = clicked->results->results;
                const Cmd13Op2Part1Item& last = *results.back();
                c.state.player.clubExp = last.experience;
                c.state.player.clubLevel = last.level;
                c.state.player.stamina = last.stamina;
                c.state.player.todayRating = last.rating;
                std::string itemText;
                std::uint32_t exp = 0;
                std::uint32_t money = 0;
                for (const auto& result : results) {
                    if (!result) continue;
                    if (result->f5)
                        for (const auto& item : result->f5->items) {
                            if (!item) continue;
                            AddItemCount(c, item->itemId, item->count);
                            itemText +=
                                Poco::format(" %d 个【%s】  ", static_cast<int>(item->count),
                                             ItemName(c, item->itemId));
                        }
                    exp += result->experienceGained;
                    money += result->cashGained;
                    if (heart == 0) heart = result->vampireHeart;
                }
                std::string line = Poco::format("点击【%s】%s星星，增加经验 %u，增加钞票 %u",
                                                std::string(kGuestTypes[chosenType].name),
                                                std::string(large ? "大" : "小"), exp, money);
                if (!itemText.empty()) line += "，获得物品：" + itemText;
                c.Log(line);
                c.ToView([&](AccountView& view) { view.ShowPlayerInfo(c.state.player); });
                c.state.counters.AddStars(1);
                c.state.counters.AddExp(exp);
                c.state.counters.AddMoney(money);
            }
        }
    }
    if (c.state.player.stamina > 0 && heart > 0) {
        c.Log("出现吸血鬼红心！");
        c.tasks.AddTask(
            {ActionId::CollectVampireHeart, heart, c.tasks.DueTick(c.random.next(5), true), 0});
    }
    if (c.state.player.stamina > minHp) {
        const std::uint32_t pause =
            chosenType == kOrdinaryGuests ? c.random.next(10) : 30 + c.random.next(20);
        c.tasks.AddTask({ActionId::CollectStars, 0, c.tasks.DueTick(pause, true), 0});
    } else {
        c.Log("体力达到限制条件，30 分钟后再开始收集星星");
        c.tasks.AddTask({ActionId::CollectStars, 0, c.tasks.DueTick(1800, true), 0});
    }
}

void UpdateFriendList(const ActionContext& c) {
    c.Log("开始扫描好友...");
    c.state.friends.clear();
    const auto known = [&c](std::uint32_t qq) {
        return std::any_of(c.state.friends.begin(), c.state.friends.end(),
                           [qq](const FriendEntry& f) { return f.qqNumber == qq; });
    };
    const auto entryOf = [](const Cmd12Op1Item& record) {
        return FriendEntry{record.qqNumber, record.name, record.level, record.luxury,
                           QqOf(record.employer.get())};
    };

    auto first = c.session.GetFriendList();
    if (const Cmd12Op1* list = ReplyCase<&GameMessageBody::case12, &Cmd12Union::case1>(first.get()))
        for (const auto& record : list->friends)
            if (record && !known(record->qqNumber)) c.state.friends.push_back(entryOf(*record));

    auto second = c.session.GetFriendListOp7();
    if (const Cmd12Op1* list =
            ReplyCase<&GameMessageBody::case12, &Cmd12Union::case8>(second.get())) {
        const bool prune = c.Option(&UserConfig::autoDelFriend) != 0;
        const auto threshold = static_cast<std::uint32_t>(c.Option(&UserConfig::valDelFriendComf));
        for (const auto& record : list->friends) {
            if (!record || known(record->qqNumber)) continue;
            if (prune && record->luxury < threshold) {
                auto deleted = c.session.DeleteFriend(record->qqNumber);
                if (ReplyCase<&GameMessageBody::case12, &Cmd12Union::case10>(deleted.get()))
                    c.Log(Poco::format("删除了好友 %s（%u），奢华度 %u", record->name,
                                       record->qqNumber, record->luxury));
                if (!c.tasks.Pause(c.random.next(5000))) return;
                continue;
            }
            c.state.friends.push_back(entryOf(*record));
        }
    }

    std::sort(c.state.friends.begin(), c.state.friends.end(), CompareFriendEntries);
    c.ToView([&](AccountView& view) { view.ShowFriends(c.state.friends); });
    c.Log("好友扫描完毕，查看雇佣状态...");
    c.tasks.AddTask({ActionId::HireFriends, 0, c.tasks.DueTick(5, true), 0});
    c.tasks.AddTask({ActionId::VisitFriends, 0, c.tasks.DueTick(15, true), 0});
}

void UpdateStamina(const ActionContext& c) {
    if (c.state.player.stamina >= c.state.player.maxStamina) {
        c.Log(kStaminaFull);
        c.tasks.AddTask({ActionId::UpdateStamina, 0, c.tasks.DueTick(kStaminaWait, true), 0});
        return;
    }
    std::uint32_t timer = 0;
    auto reply = c.session.GetStamina();
    if (const Cmd22Op2* stamina =
            ReplyCase<&GameMessageBody::case22, &Cmd22Union::case2>(reply.get())) {
        c.state.player.stamina = stamina->stamina;
        c.ToView([&](AccountView& view) { view.ShowPlayerInfo(c.state.player); });
        timer = stamina->secondsCounted;
    }
    // A timer at or past its end, however far, counts as full.
    if (timer < kStaminaWait) {
        c.tasks.AddTask(
            {ActionId::UpdateStamina, 0, c.tasks.DueTick(kStaminaWait - timer, false), 0});
    } else {
        c.Log(kStaminaFull);
        c.tasks.AddTask({ActionId::UpdateStamina, 0, c.tasks.DueTick(kStaminaWait, true), 0});
    }
}

void UnlockWine(const ActionContext& c) {
    const std::int32_t wineId =
        c.resources.FindNextUnlockableWine(c.state.player.clubLevel, c.state.wineStore);
    if (wineId < 0) return;
    auto reply = c.session.UnlockWine(static_cast<std::uint32_t>(wineId));
    const Cmd14Op13* unlocked =
        ReplyCase<&GameMessageBody::case14, &Cmd14Union::case13>(reply.get());
    if (!unlocked) return;
    c.Log(Poco::format("解锁了【%s】", WineName(c, static_cast<std::uint32_t>(wineId))));
    if (unlocked->wineStore) LoadWineStore(c, *unlocked->wineStore);
    c.tasks.AddTask({ActionId::UnlockWine, 0, c.tasks.DueTick(300, true), 0});
}

void UpgradeGlass(const ActionContext& c) {
    const std::int32_t allowed =
        c.resources.CanUpgradeGlass(c.state.player.glassLevel, c.state.items);
    if (allowed < 0 || static_cast<std::uint32_t>(allowed) <= c.state.player.glassLevel) {
        if (c.state.player.glassLevel >= 10) {
            c.Log("调酒杯已经是顶级了！");
            return;
        }
        c.Log(kGlassNotNow);
        c.tasks.AddTask({ActionId::UpgradeGlass, 0, c.tasks.DueTick(1800, true), 0});
        return;
    }
    auto reply = c.session.UpgradeGlass();
    const Cmd14Op4* upgraded = ReplyCase<&GameMessageBody::case14, &Cmd14Union::case4>(reply.get());
    if (!upgraded) {
        c.Log(kGlassNotNow);
        c.tasks.AddTask({ActionId::UpgradeGlass, 0, c.tasks.DueTick(1800, true), 0});
        return;
    }
    c.state.player.glassLevel = upgraded->glassLevel;
    // The server may report more used than this program saw held.
    for (ItemEntry& item : c.state.items)
        if (item.itemId == upgraded->materialId)
            item.count -= std::min<std::uint32_t>(item.count, upgraded->materialCount);
    c.Log(Poco::format("调酒杯升级了，当前级别 %u 级", c.state.player.glassLevel));
    c.tasks.AddTask({ActionId::UpgradeGlass, 0, c.tasks.DueTick(300, true), 0});
}

void UpgradeWines(const ActionContext& c) {
    if (c.Option(&UserConfig::autoUpWineLv) == 0) return;
    const auto held = [&c](std::uint32_t itemId, std::uint32_t count) {
        return std::any_of(c.state.items.begin(), c.state.items.end(), [&](const ItemEntry& item) {
            return item.itemId == itemId && item.count >= count;
        });
    };
    for (WineStoreEntry& wine : c.state.wineStore) {
        if (wine.level >= 5) continue;
        const ResTable9Row* row = c.resources.FindWineLevel(wine.wineId, wine.level);
        if (!row || row->upgradeClubLevel > c.state.player.clubLevel) continue;
        // A material slot with item id 0 holds no material.
        std::vector<const ResTable9RowItem2*> materials;
        for (const auto& material : row->upgradeMaterials)
            if (material && material->itemId != 0) materials.push_back(material.get());
        if (!std::all_of(materials.begin(), materials.end(),
                         [&](const ResTable9RowItem2* m) { return held(m->itemId, m->count); }))
            continue;

        auto reply = c.session.UpgradeWine(wine.wineId);
        const std::string name = NameOrId(c.resources.GetWineName(row), wine.wineId);
        const Cmd14Op27* upgraded =
            ReplyCase<&GameMessageBody::case14, &Cmd14Union::case27>(reply.get());
        if (!upgraded) {
            c.Log(Poco::format("【%s】升级失败", name));
            continue;
        }
        c.Log(Poco::format("【%s】升级了，当前级别 %u", name,
                           static_cast<unsigned>(upgraded->wineLevel)));
        wine.level = upgraded->wineLevel;
        for (const ResTable9RowItem2* material : materials)
            for (ItemEntry& item : c.state.items)
                if (item.itemId == material->itemId && item.count >= material->count)
                    item.count -= material->count;
    }
}

void KillVampire(const ActionContext& c) {
    if (c.state.vampireCount == 0) return;
    auto reply = c.session.KillVampire(c.state.vampireCount);
    const Cmd11Op2* killed = ReplyCase<&GameMessageBody::case11, &Cmd11Union::case2>(reply.get());
    if (!killed) return;
    // Gains against totals that may be stale: a negative difference adds nothing.
    const std::int64_t money = std::int64_t{killed->money} - c.state.player.money;
    const std::int64_t exp = std::int64_t{killed->experience} - c.state.player.clubExp;
    if (money > 0) c.state.counters.AddMoney(static_cast<std::uint32_t>(money));
    if (exp > 0) c.state.counters.AddExp(static_cast<std::uint32_t>(exp));
    c.Log("干掉了一个吸血鬼！");
}

void ClaimNewbieReward(const ActionContext& c) {
    auto reply = c.session.ClaimNewbieReward(c.state.newbieRewardState);
    if (const Cmd27Op2* reward =
            ReplyCase<&GameMessageBody::case27, &Cmd27Union::case2>(reply.get()))
        c.Log(Poco::format("免费获得了 %u 个金币", reward->gold));
}

void DailyLottery(const ActionContext& c) {
    auto reply = c.session.DrawLottery();
    if (const Cmd24Op2* prize =
            ReplyCase<&GameMessageBody::case24, &Cmd24Union::case2>(reply.get()))
        c.Log(Poco::format("摇奖获得钞票 %u", prize->moneyWon));
}

}  // namespace actions
