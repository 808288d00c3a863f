// The item list, the club's guest types, vampire hearts and the vampires
// others placed in the club.
#include <Poco/Format.h>

#include <algorithm>
#include <optional>

#include "automation/account_view.h"
#include "automation/actions.h"
#include "automation/reply_case.h"
#include "automation/res_manager.h"
#include "records/sent/cmd13.h"
#include "records/sent/cmd25.h"
#include "records/tables/tables.h"
#include "transport/game_session.h"

namespace actions {

namespace {

// A QQ number carried as a 64-bit value; none when it does not fit the 32
// bits that QQ numbers have.
std::optional<std::uint32_t> QqNumberOf(const std::unique_ptr<UInt64Value>& value) {
    // A null pointer and any value with a nonzero upper half both give no number; e.g. 2^32 + 5
    // has High 1 and yields nullopt rather than 5.
    if (!value || value->High() != 0) return std::nullopt;
    return value->Low();
}

// With add set, count is added to each held entry of itemId (2 held, add 3 gives 5); without it,
// count replaces the held figure (gives 3). Every matching entry is changed, not just the first.
void ChangeItemCount(const ActionContext& c, std::uint32_t itemId, std::uint32_t count, bool add) {
    bool held = false;
    for (ItemEntry& item : c.state.items) {
        if (item.itemId != itemId) continue;
        item.count = add ? item.count + count : count;
        held = true;
    }
    // Items the tables do not know are never listed.
    if (!held) {
        // A new entry gets the table's name, or the id when NameOrId finds none, plus the
        // category's name and number.
        if (const ResTable5Row* row = c.resources.FindItem(itemId))
            c.state.items.push_back({itemId, count, NameOrId(c.resources.GetItemName(row), itemId),
                                     c.resources.GetItemCategoryName(row), row->category});
    }
    // Runs after every change, also when an unknown item left the list as it was, and before the
    // view is refreshed.
    UpgradeWines(c);
    c.ToView([&](AccountView& view) { view.ShowItems(c.state.items); });
}

}  // namespace

std::string ItemName(const ActionContext& c, std::uint32_t itemId) {
    return c.resources.ItemLabel(itemId);
}

// Overwrites the held count; the user-info reply uses this for each item it lists.
void SetItemCount(const ActionContext& c, std::uint32_t itemId, std::uint32_t count) {
    ChangeItemCount(c, itemId, count, false);
}

// Adds to the held count; the vampire heart reply uses this for each item it brings.
void AddItemCount(const ActionContext& c, std::uint32_t itemId, std::uint32_t count) {
    ChangeItemCount(c, itemId, count, true);
}

// Without a case 13 / case 4 reply nothing changes; otherwise stamina takes the reply's figure,
// each item is added and named in the log, and the counters gain one star plus the experience and
// cash.
void CollectVampireHeart(const ActionContext& c, std::uint32_t heartId) {
    const auto reply = c.session.CollectVampireHeart(heartId);
    const Cmd13Op4* heart = ReplyCase<&GameMessageBody::case13, &Cmd13Union::case4>(reply.get());
    if (!heart) return;
    c.state.player.stamina = heart->stamina;
    std::string items;
    if (heart->items) {
        for (const auto& item : heart->items->items) {
            if (!item) continue;
            AddItemCount(c, item->itemId, item->count);
            items += Poco::format(" %d 个【%s】  ", static_cast<int>(item->count),
                                  ItemName(c, item->itemId));
        }
    }
    std::string line = Poco::format("收到吸血鬼红心，增加经验 %u，增加钞票 %u",
                                    heart->experienceGained, heart->cashGained);
    if (!items.empty()) line += "，获得物品：" + items;
    c.Log(line);
    c.ToView([&](AccountView& view) { view.ShowPlayerInfo(c.state.player); });
    c.state.counters.AddStars(1);
    c.state.counters.AddExp(heart->experienceGained);
    c.state.counters.AddMoney(heart->cashGained);
}

void ConfiscateVampires(const ActionContext& c) {
    for (const Cmd25Op2Part1* vampire : c.state.vampireRecords) {
        const std::optional<std::uint32_t> owner = QqNumberOf(vampire->ownerQq);
        // Owners with no 32-bit number, and those listed in checkVampireIds, get no request.
        if (!owner || c.state.checkVampireIds.count(*owner) != 0) continue;
        const auto reply = c.session.ConfiscateVampire(*owner, vampire->vampireId);
        const Cmd25Op8* taken =
            ReplyCase<&GameMessageBody::case25, &Cmd25Union::case8>(reply.get());
        if (!taken || !taken->ownerQq) continue;
        const std::optional<std::uint32_t> placedBy = QqNumberOf(taken->ownerQq);
        bool friendOwner = false;
        for (const FriendEntry& f : c.state.friends) {
            // When placedBy is empty no friend matches, so the raw-text line below is logged; a
            // number shared by two friends logs twice.
            if (!placedBy || f.qqNumber != *placedBy) continue;
            friendOwner = true;
            c.Log(Poco::format("干掉了【%s（%u）】放的吸血鬼，获得金钱【%u】", f.name, *placedBy,
                               taken->moneyGained));
        }
        // The number as the game wrote it, also when it is no QQ number.
        if (!friendOwner)
            c.Log(Poco::format("干掉了【%s】放的吸血鬼，获得金钱【%u】", taken->ownerQq->Text(),
                               taken->moneyGained));
    }
}

}  // namespace actions
