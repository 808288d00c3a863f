// What the party session does with each message a room server sends.
#include <Poco/Format.h>

#include <algorithm>
#include <limits>

#include "automation/account_state.h"
#include "automation/code_texts.h"
#include "automation/party_client.h"
#include "automation/res_manager.h"
#include "platform/clock.h"
#include "records/room/envelopes.h"
#include "records/room/room_cmd11.h"
#include "records/room/room_cmd2.h"
#include "records/room/room_cmd3.h"
#include "records/room/room_cmd4.h"
#include "records/room/room_cmd5.h"
#include "services/user_config.h"
#include "transport/game_session.h"
#include "wire/macros.h"

namespace {

// Drink tick value that stops further drink requests.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
// How long the session stays in a joined party: 600,000 ms, ten minutes.
constexpr std::uint64_t kStayMs = 600'000;
constexpr std::uint64_t kHeartbeatMs = 5'000;
// The first drink request goes out one second after joining.
constexpr std::uint64_t kFirstDrinkMs = 1'000;
// The wait after a served drink or a too-fast answer, to which Random(10000) ms is added.
constexpr std::uint64_t kDrinkAnswerWaitMs = 35'000;
// ShowStock logs only when some wine has this many left or fewer.
constexpr std::uint32_t kLowStock = 5;

// Answers to the join request.
constexpr CodeText kJoinErrors[] = {
    {CMacros::kJoinNoPlayer, "找不到玩家"},
    {CMacros::kJoinNoParty, "找不到派对"},
    {CMacros::kJoinAlreadyCreated, "您已经创建了派对哦"},
    {CMacros::kJoinPartyFull, "派对已经人满，请尝试其他派对哦"},
    {CMacros::kJoinAlreadyIn, "您已经在派对里了哦"},
    {CMacros::kJoinBanned, "您被房主禁止进入派对哦"},
    {CMacros::kJoinNoMoney, "钞票不够哦"},
    {CMacros::kJoinClubLevelTooLow, "夜店等级不够哦"},
    {CMacros::kJoinCreatedToday, "今天已经创建过派对了哦"},
    {CMacros::kJoinWrongPassword, "密码不对哦"},
    {CMacros::kJoinCharmTooLow, "魅力等级不够哦"},
    {CMacros::kJoinCreateBusy, "游戏太火爆了，暂时无法创建房间,请稍后再试"},
    {CMacros::kJoinServerBusy, "游戏太火爆了，暂时无法创建房间,请稍后再试"},
};

// Answers to a room action (drinking, dancing, liking).
constexpr CodeText kActionErrors[] = {
    {CMacros::kActionDanceTaken, "不能再邀请他跳舞，你今天已经被邀请过其他玩家跳舞了"},
    {CMacros::kActionDrinkTaken, "不能再邀请他喝酒，你今天已经被邀请过其他玩家喝酒了"},
    {CMacros::kActionNoStamina, "没有足够的体力"},
    {CMacros::kActionNoStock, "没有酒水可供销售了"},
    {CMacros::kActionDrankTooMuch, "饮酒要适量哦，您今天已经喝太多了"},
    {CMacros::kActionDrinkingTooFast, "您喝的太快了，请稍等再买酒"},
    {CMacros::kActionNoMoney, "钞票不够"},
    {CMacros::kActionNoGold, "金币不够"},
    {CMacros::kActionIllegal, "非法行为"},
    {CMacros::kActionWrongWine, "错误的酒水id"},
    {CMacros::kActionPointsCapped, "每日被请喝西瓜汁或跳舞最多获得派对积分300，超过后不再增加"},
    {CMacros::kActionAlreadyLiked, "之前已经赞过了，无法再赞一个"},
    {CMacros::kActionGiftGold, "您不能使用赠送的金币购买酒水哦~!"},
};

// The outcome of a dance the account asked for.
constexpr CodeText kDanceResults[] = {
    {CMacros::kDanceAlreadyDancing, "他已经开始跳舞了"},
    {CMacros::kDanceNoPlace, "找不到合适的位置跳舞，请稍后重新尝试"},
    {CMacros::kDanceRefused, "对方拒绝和你一起跳舞"},
};

// The room server's verdict on a friend request the account sent.
constexpr CodeText kFriendVerdicts[] = {
    {CMacros::kFriendAlready, "已经是你好友了哦！"},
    {CMacros::kFriendPending, "不要重复添加哦，请等待朋友回复"},
    {CMacros::kFriendOffline, "对方不在线"},
    {CMacros::kFriendTooMany, "添加对方的人数太多了,请稍后"},
};

// QQ numbers travel as 64-bit values; the account's is the low half.
std::uint32_t QqOf(const std::unique_ptr<UInt64Value>& value) { return value ? value->Low() : 0; }

}  // namespace

PartyClient::Next PartyClient::React(const RoomMessage& message, const PartyInfo& party) {
    // The checks are not exclusive: a message is tested against every command in turn, and only an
    // error answer or a join that asks to start over stops the rest.
    const std::int16_t command = message.head->commandId;
    const RoomMessageBody& body = *message.body;
    if (Is(command, CMacros::kErrorAnswerCommand) && body.case4) {
        const RoomCmd4& answer = *body.case4;
        if (OnErrorAnswer(answer.answeredCommand, answer.resultCode, party) == Next::kStartOver)
            return Next::kStartOver;
    }
    if (Is(command, CMacros::kServerFullCommand)) Log("派对服务器人数已满，请稍后再");
    if (Is(command, CMacros::kJoinCommand) && body.case2 &&
        Is(body.case2->subOp, CMacros::kJoinedParty) &&
        OnJoined(message, party) == Next::kStartOver)
        return Next::kStartOver;
    if (Is(command, CMacros::kPartyNewsCommand)) OnPartyNews(message);
    if (Is(command, CMacros::kRoomActionCommand)) OnRoomAction(message);
    if (Is(command, CMacros::kFriendCommand)) OnFriendMessage(message);
    return Next::kGoOn;
}

PartyClient::Next PartyClient::OnErrorAnswer(std::uint32_t answeredCommand, std::uint32_t code,
                                             const PartyInfo& party) {
    // Any failed join gives up that party for good and starts over with a new login.
    if (Is(answeredCommand, CMacros::kJoinCommand)) {
        Log(TextOf(kJoinErrors, code, "其他错误"));
        GiveUpParty(party);
        return Next::kStartOver;
    }
    // Error answers to any other command are ignored.
    if (!Is(answeredCommand, CMacros::kRoomActionCommand)) return Next::kGoOn;
    Log(TextOf(kActionErrors, code, "未知玩家错误"));
    // A sold-out party is left and never chosen again. Once drankTooMuch_ is set, the session
    // stays in its loop instead, and the stop set with that flag ends the loop at its next check.
    if (Is(code, CMacros::kActionNoStock)) {
        GiveUpParty(party);
        // Once the day's drinking is over, a party without stock is no
        // reason to look for another.
        if (!drankTooMuch_) return Next::kStartOver;
    } else if (Is(code, CMacros::kActionDrankTooMuch)) {
        // Drinking too much ends drinking and stops the client, so the session leaves at its next
        // ShouldEnd; drankTooMuch() then reads true.
        nextDrinkTick_ = kNever;
        drankTooMuch_ = true;
        SetStopped(1);
    } else if (Is(code, CMacros::kActionDrinkingTooFast)) {
        // Too fast: the next try waits kDrinkAnswerWaitMs plus Random(10000) ms.
        nextDrinkTick_ = env_.clock.monotonicMs() + kDrinkAnswerWaitMs + Random(10000);
    } else if (Is(code, CMacros::kActionWrongWine)) {
        // A rejected wine id stops drink requests in this party; the next OnJoined sets the tick
        // again.
        nextDrinkTick_ = kNever;
    }
    return Next::kGoOn;
}

PartyClient::Next PartyClient::OnJoined(const RoomMessage& message, const PartyInfo& party) {
    const RoomCmd2& command = *message.body->case2;
    // A join answer without its body is ignored, and the account is not counted as joined.
    const RoomCmd2Op4* answer = command.op ? command.op->case4.get() : nullptr;
    if (!answer) return Next::kGoOn;
    joined_ = true;
    Log("加入了派对");
    SetStock(answer->party ? answer->party->stock.get() : nullptr);
    ShowStock();
    // Only whether a wanted wine is listed counts here, not its quantity; Drink skips wines at
    // zero.
    const bool anyWanted = std::any_of(partyStock_.begin(), partyStock_.end(),
                                       [&](const StockEntry& e) { return WineWanted(e.wineId); });
    // Once the day's drinking is over, the account stays even without a wanted wine.
    if (!anyWanted && !drankTooMuch_) {
        Log("派对中没有需要的酒，换一个派对……");
        triedParties_.insert(party.roomNumber);
        Reconnect();
        return Next::kStartOver;
    }
    const std::uint64_t now = env_.clock.monotonicMs();
    // Joining replaces Login's long deadline with a ten-minute stay and starts the heartbeat and
    // drink timers.
    partyDeadline_ = now + kStayMs;
    nextHeartbeatTick_ = now + kHeartbeatMs;
    nextDrinkTick_ = now + kFirstDrinkMs;
    ShowStock();
    if (Option(&UserConfig::autoGreat) != 0) {
        // A stop during the pause skips the like.
        if (!Sleep(Random(1000) + 1000)) return Next::kGoOn;
        Send(WithSession([](GameSession& session) { return session.BuildLikeParty(); }));
        Log("给派对赞了一个！！！");
    }
    return Next::kGoOn;
}

void PartyClient::OnPartyNews(const RoomMessage& message) {
    const RoomCmd5* news = message.body->case5.get();
    if (!news || !news->op) return;
    // A stock update replaces the list; only a guest arrival goes on to the friend request.
    if (Is(news->subOp, CMacros::kPartyStockUpdate)) {
        if (news->op->case10) UpdateStock(*news->op->case10);
        return;
    }
    if (!Is(news->subOp, CMacros::kPartyGuestArrived) || !news->op->case1 ||
        !news->op->case1->guest)
        return;
    const RoomCmd2Op2Part1Part3Item& guest = *news->op->case1->guest;
    const std::uint32_t guestQq = QqOf(guest.qqNumber);
    PartyPlayerLink* player = player_;
    const std::uint32_t myQq = player ? player->identity().qqNumber : 0;
    // Skips the account itself (and, with no player published, any guest whose number reads 0),
    // and sends only when Random(500) is a multiple of 3.
    if (guestQq == myQq || Option(&UserConfig::autoAddFriend) == 0 || Random(500) % 3 != 0) return;
    Send(WithSession([&](GameSession& session) { return session.BuildAddFriend(guestQq); }));
    Log(Poco::format("向【%s】请求添加好友！", guest.name));
}

void PartyClient::OnRoomAction(const RoomMessage& message) {
    const RoomCmd3* action = message.body->case3.get();
    if (!action || !action->op) return;
    if (Is(action->subOp, CMacros::kDrinkServed)) {
        if (!action->op->case18) return;
        const RoomCmd3Op18& drink = *action->op->case18;
        std::string reward;
        if (drink.rewardCount > 0)
            reward = Poco::format("，获得 %u 个【%s】", static_cast<unsigned>(drink.rewardCount),
                                  env_.resources.ItemLabel(drink.rewardItemId));
        // The stamina gained is added to the published player, when there is one.
        if (PartyPlayerLink* player = player_) player->addStamina(drink.staminaGained);
        const std::uint32_t wait = Random(10000) + kDrinkAnswerWaitMs;
        // The next drink waits kDrinkAnswerWaitMs plus a random part; the log shows this in whole
        // seconds, so 41,234 ms appears as 41.
        nextDrinkTick_ = env_.clock.monotonicMs() + wait;
        Log(Poco::format(
            "喝了【%s】，增加体力 %u，增加积分 %u%s，等待 %d 秒后再喝",
            env_.resources.WineLabel(drink.wineId), static_cast<unsigned>(drink.staminaGained),
            static_cast<unsigned>(drink.partyPoints), reward, static_cast<int>(wait / 1000)));
    } else if (Is(action->subOp, CMacros::kDanceInvitation)) {
        if (!action->op->case10 || Option(&UserConfig::autoAcceptDance) == 0) return;
        const std::uint32_t inviter = QqOf(action->op->case10->inviterQq);
        Log(Poco::format("%u 邀请你跳舞。已经向Ta发送同意请求。", inviter));
        // The reply carries the protocol's kDanceAccepted value together with the inviter's
        // number.
        const auto yes = static_cast<std::uint32_t>(macros_.Get(CMacros::kDanceAccepted));
        Send(WithSession(
            [&](GameSession& session) { return session.BuildAcceptDance(inviter, yes); }));
    } else if (Is(action->subOp, CMacros::kDanceResult)) {
        if (!action->op->case9) return;
        Log(TextOf(kDanceResults, action->op->case9->result, "无法跳舞，其他错误"));
    }
}

void PartyClient::OnFriendMessage(const RoomMessage& message) {
    const RoomCmd11* friends = message.body->case11.get();
    if (!friends || !friends->op) return;
    const RoomCmd11Union& op = *friends->op;
    // An answer to the account's own friend request is only logged; an incoming request is
    // accepted when autoAcceptFriend is on.
    if (Is(friends->subOp, CMacros::kFriendAnswer)) {
        if (!op.case5) return;
        const std::uint32_t other = QqOf(op.case5->qqNumber);
        Log(Is(op.case5->answer, CMacros::kFriendAccepted)
                ? Poco::format("%u 和你成为好友", other)
                : Poco::format("%u 拒绝和你成为好友", other));
    } else if (Is(friends->subOp, CMacros::kFriendRequest)) {
        if (!op.case3 || Option(&UserConfig::autoAcceptFriend) == 0) return;
        const std::uint32_t requester = QqOf(op.case3->qqNumber);
        const auto yes = static_cast<std::uint32_t>(macros_.Get(CMacros::kFriendAccepted));
        Send(WithSession(
            [&](GameSession& session) { return session.BuildAcceptFriend(requester, yes); }));
        Log(Poco::format("%u 请求和你成为好友。已经向Ta发送同意请求。", requester));
    } else if (Is(friends->subOp, CMacros::kFriendRequestSent)) {
        Log("添加好友请求发送成功！");
    } else if (Is(friends->subOp, CMacros::kFriendVerdict)) {
        if (!op.case2) return;
        // Verdicts outside the list say nothing.
        Log(TextOf(kFriendVerdicts, op.case2->answer, ""));
    }
}

void PartyClient::UpdateStock(const RoomCmd5Op10& update) {
    SetStock(update.stock.get());
    // Unlike the join answer, an update drops wines at zero, so an empty list in StayInParty means
    // the party has sold out.
    std::erase_if(partyStock_, [](const StockEntry& entry) { return entry.quantity == 0; });
    ShowStock();
}

void PartyClient::SetStock(const RoomCmd5Op10Part1* stock) {
    // Replaces the whole list: a missing stock record leaves it empty, and null entries are
    // skipped.
    partyStock_.clear();
    if (!stock) return;
    for (const auto& entry : stock->entries)
        if (entry) partyStock_.push_back({entry->wineId, entry->drinkValue, entry->quantity});
}

void PartyClient::ShowStock() {
    std::string text;
    bool low = false;
    // The full list is logged only when some wine is at kLowStock or below: quantities 12 and 4
    // log both, and an empty list logs nothing.
    for (const StockEntry& entry : partyStock_) {
        text += Poco::format("%s%u, ", env_.resources.WineLabel(entry.wineId),
                             static_cast<unsigned>(entry.quantity));
        low = low || entry.quantity <= kLowStock;
    }
    if (low) Log(Poco::format("当前派对库存：%s", text));
}
