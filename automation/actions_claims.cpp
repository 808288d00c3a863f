// The day's claims of a user-info run: the message box, the gift packs that
// came as messages, and the membership gift packs.
#include <Poco/Format.h>

#include <array>

#include "automation/actions.h"
#include "automation/reply_case.h"
#include "records/sent/cmd21.h"
#include "records/sent/cmd34.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace actions {

namespace {

// A message that brings a gift pack: its kind, and the sub-kinds that can be
// opened.
constexpr std::uint8_t kGiftPackKind = 10;
constexpr std::uint8_t kFirstGiftSubKind = 1;
constexpr std::uint8_t kLastGiftSubKind = 5;

struct MembershipPack {
    CMacros::Name kind;
    std::int32_t UserConfig::*option;
    const char* askingLine;
    const char* successLine;
};

constexpr std::array<MembershipPack, 3> kMembershipPacks{{
    {CMacros::kQqMemberPack, &UserConfig::autoVipQQ, "准备领取QQ会员礼包", "QQ会员礼包领取成功"},
    {CMacros::kBlueDiamondPack, &UserConfig::autoVipBlue, "准备领取蓝钻礼包", "蓝钻礼包领取成功"},
    {CMacros::kYellowDiamondPack, &UserConfig::autoVipYellow, "准备领取黄钻礼包",
     "黄钻礼包领取成功"},
}};

// A membership claim's second value, which the claims always leave at 0.
constexpr std::uint32_t kPackValue = 0;

// Result codes of a membership pack claim.
enum PackResult : std::uint8_t {
    kPackClaimed = 0,
    kPackWrongPlatform = 1,
    kPackWrongKind = 2,
    kPackWrongId = 3,
    kPackClaimedToday = 4,
    kPackNotEntitled = 5,
    kPackRefused = 6,
};

// What the game's result code of a membership pack means; "" for codes it
// does not name.
std::string MembershipResultLine(std::uint8_t code, const MembershipPack& pack) {
    switch (code) {
        case kPackClaimed:
            return pack.successLine;
        case kPackWrongPlatform:
            return "当前平台无法领取该礼包";
        case kPackWrongKind:
            return "礼包类型不对，无法领取礼包";
        case kPackWrongId:
            return "礼包id不对，领取失败";
        case kPackClaimedToday:
            return "您今天已经领取过这个礼包了";
        case kPackNotEntitled:
            return "您没有这个特权，无法领取礼包";
        case kPackRefused:
            return "无法领取这个礼包";
        default:
            return {};
    }
}

std::size_t MessagesIn(const std::unique_ptr<Cmd21Op3Part1Part1>& list) {
    return list ? list->messages.size() : 0;
}

}  // namespace

void MakeDailyClaims(const ActionContext& c, const Cmd21Op3* messageBox) {
    const Cmd21Op3Part1* lists = messageBox ? messageBox->lists.get() : nullptr;
    // " 2 个【name】" per item, each with its leading blank.
    const auto itemText = [&c](const auto& items, auto countOf) {
        std::string text;
        for (const auto& item : items)
            if (item)
                text += Poco::format(" %u 个【%s】", static_cast<unsigned>((*item).*countOf),
                                     ItemName(c, item->itemId));
        return text;
    };

    // The fourth list holds the gift packs and does not count as messages.
    if (c.Option(&UserConfig::autoGetWard) != 0 && lists &&
        MessagesIn(lists->second) + MessagesIn(lists->first) + MessagesIn(lists->third) > 0) {
        const auto reply = c.session.ProcessAllMessages();
        if (const Cmd21Op21* gained =
                ReplyCase<&GameMessageBody::case21, &Cmd21Union::case21>(reply.get())) {
            c.Log(Poco::format("一键处理了所有信息，获得经验【%u】，获得钞票【%u】",
                               gained->experience, gained->money));
            const std::string items = itemText(gained->items, &Cmd21Op21Item::count);
            if (!items.empty()) c.Log("获得物品：" + items);
        }
    }

    if (c.Option(&UserConfig::autoGetXCGift) != 0 && lists && lists->giftMessages) {
        for (const auto& message : lists->giftMessages->messages) {
            if (!message || message->kind != kGiftPackKind ||
                message->giftValue < kFirstGiftSubKind || message->giftValue > kLastGiftSubKind)
                continue;
            const auto reply = c.session.ClaimGiftPack(message->messageId);
            const Cmd21Op13* pack =
                ReplyCase<&GameMessageBody::case21, &Cmd21Union::case13>(reply.get());
            if (!pack) continue;
            c.Log("领取礼包！");
            c.Log("获得物品：" + itemText(pack->items, &Cmd21Op13Item::count));
        }
    }

    for (const MembershipPack& pack : kMembershipPacks) {
        if (c.Option(pack.option) == 0) continue;
        c.Log(pack.askingLine);
        const auto reply = c.session.ClaimVipGift(Get(pack.kind), kPackValue);
        if (const Cmd34Op3* result =
                ReplyCase<&GameMessageBody::case34, &Cmd34Union::case3>(reply.get()))
            c.Log(MembershipResultLine(result->result, pack));
    }
}

}  // namespace actions
