// The item list, the club's guest types, vampire hearts and the vampires
// others placed in the club.
#include <Poco/Format.h>

#include <algorithm>
#include <optional>

#include "automation/account_worker.h"
#include "automation/reply_case.h"
#include "automation/res_manager.h"
#include "records/sent/cmd13.h"
#include "records/sent/cmd25.h"
#include "records/tables/tables.h"
#include "transport/game_session.h"

namespace {

// A QQ number carried as a 64-bit value; none when it does not fit the 32
// bits that QQ numbers have.
std::optional<std::uint32_t> QqNumberOf(const std::unique_ptr<UInt64Value>& value) {
    if (!value || value->High() != 0) return std::nullopt;
    return value->Low();
}

}  // namespace

std::string AccountWorker::ItemName(std::uint32_t itemId) const {
    return resources_.ItemLabel(itemId);
}

void AccountWorker::SetItemCount(std::uint32_t itemId, std::uint32_t count) {
    ChangeItemCount(itemId, count, false);
}

void AccountWorker::AddItemCount(std::uint32_t itemId, std::uint32_t count) {
    ChangeItemCount(itemId, count, true);
}

void AccountWorker::ChangeItemCount(std::uint32_t itemId, std::uint32_t count, bool add) {
    bool held = false;
    for (ItemEntry& item : items_) {
        if (item.itemId != itemId) continue;
        item.count = add ? item.count + count : count;
        held = true;
    }
    // Items the tables do not know are never listed.
    if (!held) {
        if (const ResTable5Row* row = resources_.FindItem(itemId))
            items_.push_back({itemId, count, NameOrId(resources_.GetItemName(row), itemId),
                              resources_.GetItemCategoryName(row), row->category});
    }
    UpgradeWines();
    toView([&](AccountView& view) { view.ShowItems(items_); });
}

void AccountWorker::SetUnlockedGuestTypes(std::vector<std::uint32_t> types) {
    unlockedGuestTypes_ = std::move(types);
}

bool AccountWorker::HasUnlockedGuestType(std::uint32_t type) const {
    return std::find(unlockedGuestTypes_.begin(), unlockedGuestTypes_.end(), type) !=
           unlockedGuestTypes_.end();
}

void AccountWorker::CollectVampireHeart(std::uint32_t heartId) {
    const auto reply = session_->CollectVampireHeart(heartId);
    const Cmd13Op4* heart = ReplyCase<&GameMessageBody::case13, &Cmd13Union::case4>(reply.get());
    if (!heart) return;
    player_.stamina = heart->stamina;
    std::string items;
    if (heart->items) {
        for (const auto& item : heart->items->items) {
            if (!item) continue;
            AddItemCount(item->itemId, item->count);
            items += Poco::format(" %d 个【%s】  ", static_cast<int>(item->count),
                                  ItemName(item->itemId));
        }
    }
    std::string line = Poco::format("收到吸血鬼红心，增加经验 %u，增加钞票 %u",
                                    heart->experienceGained, heart->cashGained);
    if (!items.empty()) line += "，获得物品：" + items;
    Log(line);
    toView([&](AccountView& view) { view.ShowPlayerInfo(player_); });
    counters_.AddStars(1);
    counters_.AddExp(heart->experienceGained);
    counters_.AddMoney(heart->cashGained);
}

void AccountWorker::ConfiscateVampires() {
    for (const Cmd25Op2Part1* vampire : vampireRecords_) {
        const std::optional<std::uint32_t> owner = QqNumberOf(vampire->ownerQq);
        if (!owner || checkVampireIds_.count(*owner) != 0) continue;
        const auto reply = session_->ConfiscateVampire(*owner, vampire->vampireId);
        const Cmd25Op8* taken =
            ReplyCase<&GameMessageBody::case25, &Cmd25Union::case8>(reply.get());
        if (!taken || !taken->ownerQq) continue;
        const std::optional<std::uint32_t> placedBy = QqNumberOf(taken->ownerQq);
        bool friendOwner = false;
        for (const FriendEntry& f : friends_) {
            if (!placedBy || f.qqNumber != *placedBy) continue;
            friendOwner = true;
            Log(Poco::format("干掉了【%s（%u）】放的吸血鬼，获得金钱【%u】", f.name, *placedBy,
                             taken->moneyGained));
        }
        // The number as the game wrote it, also when it is no QQ number.
        if (!friendOwner)
            Log(Poco::format("干掉了【%s】放的吸血鬼，获得金钱【%u】", taken->ownerQq->Text(),
                             taken->moneyGained));
    }
}
