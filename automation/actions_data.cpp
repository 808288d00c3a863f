// Data refresh and tips, stars, the friend-list scan, stamina, wine unlock,
// glass and wine upgrades, vampire kill, newbie reward and daily lottery.
#include <Poco/Format.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <algorithm>

#include "automation/account_worker.h"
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

namespace {

constexpr const char* kStaminaFull = "体力已满，5分钟后再查看体力变化";
constexpr const char* kGlassNotNow = "调酒杯目前无法升级，30 分钟候再回来检查";

struct GuestType {
    const char* name;
    std::int32_t UserConfig::*option;
    std::int32_t minimumLuxury;  // the club's luxury must be above it; type 0 needs nothing
};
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

void AccountWorker::UpdateData() {
    std::shared_ptr<const GameMessage> reply = session_->UpdateData();
    const Cmd8Op1* data = ReplyCase<&GameMessageBody::case8, &Cmd8Union::case1>(reply.get());
    if (!data) return;

    if (data->vampires) {
        const auto& vampires = data->vampires->vampires;
        const bool anyToConfiscate =
            std::any_of(vampires.begin(), vampires.end(), [&](const auto& vampire) {
                return vampire &&
                       !checkVampireIds_.count(vampire->ownerQq ? vampire->ownerQq->Low() : 0);
            });
        if (anyToConfiscate) {
            vampireRecords_.assign(reply, vampires);
            AddTask({ActionId::ConfiscateVampires, 0, DueTick(3, true), 0});
        }
    }
    vampireCount_ = data->vampireId;
    if (vampireCount_ != 0) AddTask({ActionId::KillVampire, 0, DueTick(2, true), 0});
    if (data->level > player_.clubLevel) AddTask({ActionId::UnlockWine, 0, DueTick(10, true), 0});

    if (data->wineStore) LoadWineStore(*data->wineStore);
    if (data->mixing)
        mixingWineIds_.assign(data->mixing->mixingIds.begin(), data->mixing->mixingIds.end());

    player_.luxury = static_cast<std::int32_t>(data->luxury);
    player_.stamina = data->stamina;
    player_.todayRating = data->rating;
    player_.clubExp = data->experience;
    player_.gold = data->gold ? data->gold->Low() : 0;
    player_.money = data->cash ? data->cash->Low() : 0;
    player_.clubLevel = data->level;
    player_.clubExpNext = resources_.GetLevelUpExp(player_.clubLevel);
    player_.maxStamina = static_cast<std::int32_t>(resources_.GetMaxStamina(player_.clubLevel));

    if (data->plots)
        SetGardenPlots(reply, *data->plots);
    else
        gardenPlots_.clear();

    toView([&](AccountView& view) {
        view.ShowPlayerInfo(player_);
        view.ShowWines(wineStore_);
        view.ShowCounters(counters_);
    });
    AddTask({ActionId::UpdateData, 0, DueTick(60, true), 0});

    const std::int64_t now = env_.clock.wallSeconds();
    if (player_.lastTipTime > 1000 && now - player_.lastTipTime > 3600) {
        auto tipsReply = session_->CollectTips();
        const Cmd23Op6* tips =
            ReplyCase<&GameMessageBody::case23, &Cmd23Union::case6>(tipsReply.get());
        if (tips && tips->result == 0) {
            Log(Poco::format("收小费成功，增加钞票 %u", tips->money));
            player_.lastTipTime = tips->collectedAt;
        }
    }
}

void AccountWorker::CollectStars() {
    const std::int32_t minHp = Option(&UserConfig::minHp);
    std::uint32_t chosenType = 0;
    std::uint32_t heart = 0;
    if (player_.stamina > minHp) {
        const bool large = Option(&UserConfig::clickLargeStar) != 0 && player_.todayRating > 250 &&
                           player_.stamina > minHp + 10;
        std::vector<std::uint32_t> candidates;
        for (std::uint32_t type = 0; type < std::size(kGuestTypes); ++type) {
            const GuestType& guest = kGuestTypes[type];
            if (Option(guest.option) == 0) continue;
            if (type == 0 || (HasUnlockedGuestType(type) && player_.luxury > guest.minimumLuxury))
                candidates.push_back(type);
        }
        if (!candidates.empty()) {
            chosenType =
                candidates[env_.random.next(static_cast<std::uint32_t>(candidates.size()))];
            auto reply = session_->ClickStar(chosenType, large ? 1 : 0);
            const Cmd13Op2* clicked =
                ReplyCase<&GameMessageBody::case13, &Cmd13Union::case2>(reply.get());
            // A reply without results is taken as no reply.
            if (clicked && clicked->results && !clicked->results->results.empty() &&
                clicked->results->results.back()) {
                const auto& results = clicked->results->results;
                const Cmd13Op2Part1Item& last = *results.back();
                player_.clubExp = last.experience;
                player_.clubLevel = last.level;
                player_.stamina = last.stamina;
                player_.todayRating = last.rating;
                std::string itemText;
                std::uint32_t exp = 0;
                std::uint32_t money = 0;
                for (const auto& result : results) {
                    if (!result) continue;
                    if (result->f5)
                        for (const auto& item : result->f5->items) {
                            if (!item) continue;
                            AddItemCount(item->itemId, item->count);
                            itemText +=
                                Poco::format(" %d 个【%s】  ", static_cast<int>(item->count),
                                             ItemName(item->itemId));
                        }
                    exp += result->experienceGained;
                    money += result->cashGained;
                    if (heart == 0) heart = result->vampireHeart;
                }
                std::string line = Poco::format("点击【%s】%s星星，增加经验 %u，增加钞票 %u",
                                                std::string(kGuestTypes[chosenType].name),
                                                std::string(large ? "大" : "小"), exp, money);
                if (!itemText.empty()) line += "，获得物品：" + itemText;
                Log(line);
                toView([&](AccountView& view) { view.ShowPlayerInfo(player_); });
                counters_.AddStars(1);
                counters_.AddExp(exp);
                counters_.AddMoney(money);
            }
        }
    }
    if (player_.stamina > 0 && heart > 0) {
        Log("出现吸血鬼红心！");
        AddTask({ActionId::CollectVampireHeart, heart, DueTick(env_.random.next(5), true), 0});
    }
    if (player_.stamina > minHp) {
        const std::uint32_t pause =
            chosenType == 0 ? env_.random.next(10) : 30 + env_.random.next(20);
        AddTask({ActionId::CollectStars, 0, DueTick(pause, true), 0});
    } else {
        Log("体力达到限制条件，30 分钟后再开始收集星星");
        AddTask({ActionId::CollectStars, 0, DueTick(1800, true), 0});
    }
}

void AccountWorker::UpdateFriendList() {
    Log("开始扫描好友...");
    friends_.clear();
    const auto known = [this](std::uint32_t qq) {
        return std::any_of(friends_.begin(), friends_.end(),
                           [qq](const FriendEntry& f) { return f.qqNumber == qq; });
    };
    const auto entryOf = [](const Cmd12Op1Item& record) {
        return FriendEntry{
            record.qqNumber, record.name, record.level, record.luxury, QqOf(record.employer.get()),
            record.name};
    };

    auto first = session_->GetFriendList();
    if (const Cmd12Op1* list = ReplyCase<&GameMessageBody::case12, &Cmd12Union::case1>(first.get()))
        for (const auto& record : list->friends)
            if (record && !known(record->qqNumber)) friends_.push_back(entryOf(*record));

    auto second = session_->GetFriendListOp7();
    if (const Cmd12Op1* list =
            ReplyCase<&GameMessageBody::case12, &Cmd12Union::case8>(second.get())) {
        const bool prune = Option(&UserConfig::autoDelFriend) != 0;
        const auto threshold = static_cast<std::uint32_t>(Option(&UserConfig::valDelFriendComf));
        for (const auto& record : list->friends) {
            if (!record || known(record->qqNumber)) continue;
            if (prune && record->luxury < threshold) {
                auto deleted = session_->DeleteFriend(record->qqNumber);
                if (ReplyCase<&GameMessageBody::case12, &Cmd12Union::case10>(deleted.get()))
                    Log(Poco::format("删除了好友 %s（%u），奢华度 %u", record->name,
                                     record->qqNumber, record->luxury));
                if (!Pause(env_.random.next(5000))) return;
                continue;
            }
            friends_.push_back(entryOf(*record));
        }
    }

    std::sort(friends_.begin(), friends_.end(), CompareFriendEntries);
    toView([&](AccountView& view) { view.ShowFriends(friends_); });
    Log("好友扫描完毕，查看雇佣状态...");
    AddTask({ActionId::HireFriends, 0, DueTick(5, true), 0});
    AddTask({ActionId::VisitFriends, 0, DueTick(15, true), 0});
}

void AccountWorker::UpdateStamina() {
    if (player_.stamina >= player_.maxStamina) {
        Log(kStaminaFull);
        AddTask({ActionId::UpdateStamina, 0, DueTick(kStaminaWait, true), 0});
        return;
    }
    std::uint32_t timer = 0;
    auto reply = session_->GetStamina();
    if (const Cmd22Op2* stamina =
            ReplyCase<&GameMessageBody::case22, &Cmd22Union::case2>(reply.get())) {
        player_.stamina = stamina->stamina;
        toView([&](AccountView& view) { view.ShowPlayerInfo(player_); });
        timer = stamina->secondsCounted;
    }
    // A timer at or past its end, however far, counts as full.
    if (timer < kStaminaWait) {
        AddTask({ActionId::UpdateStamina, 0, DueTick(kStaminaWait - timer, false), 0});
    } else {
        Log(kStaminaFull);
        AddTask({ActionId::UpdateStamina, 0, DueTick(kStaminaWait, true), 0});
    }
}

void AccountWorker::UnlockWine() {
    const std::int32_t wineId = resources_.FindNextUnlockableWine(player_.clubLevel, wineStore_);
    if (wineId < 0) return;
    auto reply = session_->UnlockWine(static_cast<std::uint32_t>(wineId));
    const Cmd14Op13* unlocked =
        ReplyCase<&GameMessageBody::case14, &Cmd14Union::case13>(reply.get());
    if (!unlocked) return;
    Log(Poco::format("解锁了【%s】", WineName(static_cast<std::uint32_t>(wineId))));
    if (unlocked->wineStore) LoadWineStore(*unlocked->wineStore);
    AddTask({ActionId::UnlockWine, 0, DueTick(300, true), 0});
}

void AccountWorker::UpgradeGlass() {
    const std::int32_t allowed = resources_.CanUpgradeGlass(player_.glassLevel, items_);
    if (allowed < 0 || static_cast<std::uint32_t>(allowed) <= player_.glassLevel) {
        if (player_.glassLevel >= 10) {
            Log("调酒杯已经是顶级了！");
            return;
        }
        Log(kGlassNotNow);
        AddTask({ActionId::UpgradeGlass, 0, DueTick(1800, true), 0});
        return;
    }
    auto reply = session_->UpgradeGlass();
    const Cmd14Op4* upgraded = ReplyCase<&GameMessageBody::case14, &Cmd14Union::case4>(reply.get());
    if (!upgraded) {
        Log(kGlassNotNow);
        AddTask({ActionId::UpgradeGlass, 0, DueTick(1800, true), 0});
        return;
    }
    player_.glassLevel = upgraded->glassLevel;
    // The server may report more used than this program saw held.
    for (ItemEntry& item : items_)
        if (item.itemId == upgraded->materialId)
            item.count -= std::min<std::uint32_t>(item.count, upgraded->materialCount);
    Log(Poco::format("调酒杯升级了，当前级别 %u 级", player_.glassLevel));
    AddTask({ActionId::UpgradeGlass, 0, DueTick(300, true), 0});
}

void AccountWorker::UpgradeWines() {
    if (Option(&UserConfig::autoUpWineLv) == 0) return;
    const auto held = [this](std::uint32_t itemId, std::uint32_t count) {
        return std::any_of(items_.begin(), items_.end(), [&](const ItemEntry& item) {
            return item.itemId == itemId && item.count >= count;
        });
    };
    for (WineStoreEntry& wine : wineStore_) {
        if (wine.level >= 5) continue;
        const ResTable9Row* row = resources_.FindWineLevel(wine.wineId, wine.level);
        if (!row || row->upgradeClubLevel > player_.clubLevel) continue;
        // A material slot with item id 0 holds no material.
        std::vector<const ResTable9RowItem2*> materials;
        for (const auto& material : row->upgradeMaterials)
            if (material && material->itemId != 0) materials.push_back(material.get());
        if (!std::all_of(materials.begin(), materials.end(),
                         [&](const ResTable9RowItem2* m) { return held(m->itemId, m->count); }))
            continue;

        auto reply = session_->UpgradeWine(wine.wineId);
        const std::string name = NameOrId(resources_.GetWineName(row), wine.wineId);
        const Cmd14Op27* upgraded =
            ReplyCase<&GameMessageBody::case14, &Cmd14Union::case27>(reply.get());
        if (!upgraded) {
            Log(Poco::format("【%s】升级失败", name));
            continue;
        }
        Log(Poco::format("【%s】升级了，当前级别 %u", name,
                         static_cast<unsigned>(upgraded->wineLevel)));
        wine.level = upgraded->wineLevel;
        for (const ResTable9RowItem2* material : materials)
            for (ItemEntry& item : items_)
                if (item.itemId == material->itemId && item.count >= material->count)
                    item.count -= material->count;
    }
}

void AccountWorker::KillVampire() {
    if (vampireCount_ == 0) return;
    auto reply = session_->KillVampire(vampireCount_);
    const Cmd11Op2* killed = ReplyCase<&GameMessageBody::case11, &Cmd11Union::case2>(reply.get());
    if (!killed) return;
    // Gains against totals that may be stale: a negative difference adds nothing.
    const std::int64_t money = std::int64_t{killed->money} - player_.money;
    const std::int64_t exp = std::int64_t{killed->experience} - player_.clubExp;
    if (money > 0) counters_.AddMoney(static_cast<std::uint32_t>(money));
    if (exp > 0) counters_.AddExp(static_cast<std::uint32_t>(exp));
    Log("干掉了一个吸血鬼！");
}

void AccountWorker::ClaimNewbieReward() {
    auto reply = session_->ClaimNewbieReward(newbieRewardState_);
    if (const Cmd27Op2* reward =
            ReplyCase<&GameMessageBody::case27, &Cmd27Union::case2>(reply.get()))
        Log(Poco::format("免费获得了 %u 个金币", reward->gold));
}

void AccountWorker::DailyLottery() {
    auto reply = session_->DrawLottery();
    if (const Cmd24Op2* prize =
            ReplyCase<&GameMessageBody::case24, &Cmd24Union::case2>(reply.get()))
        Log(Poco::format("摇奖获得钞票 %u", prize->moneyWon));
}
