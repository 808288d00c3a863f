// The game's side of every request the program sends. Command ids and
// selectors are written out as the game numbers them, independent of the
// program's constant table, so a wrong constant on either side shows.
#include "sim/game_world_replies.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "records/core/game_message.h"
#include "records/other/cmd4.h"
#include "records/sent/cmd11.h"
#include "records/sent/cmd12.h"
#include "records/sent/cmd13.h"
#include "records/sent/cmd14.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd20.h"
#include "records/sent/cmd21.h"
#include "records/sent/cmd22.h"
#include "records/sent/cmd23.h"
#include "records/sent/cmd24.h"
#include "records/sent/cmd25.h"
#include "records/sent/cmd27.h"
#include "records/sent/cmd29.h"
#include "records/sent/cmd34.h"
#include "records/sent/cmd39.h"
#include "records/sent/cmd45.h"
#include "records/sent/cmd48.h"
#include "records/sent/cmd5.h"
#include "records/sent/cmd8.h"
#include "records/tables/cmd1.h"
#include "sim/game_world_club.h"
#include "sim/game_world_rooms.h"

namespace sim {

namespace {

// A selector that no union of the world's replies has a case for: the
// game's way of saying no without a result code.
constexpr uint8_t kRefused = 255;

// Times are in seconds and prices in cash. A free guest refresh is allowed every 7200 s and a paid
// one costs 1000. Every purchased item costs 10 whatever its id, plots ripen after 3600 s,
// ornamentals bloom after 7200 s, and tips can be collected every 600 s.
constexpr uint32_t kFreeRefreshInterval = 7200;
constexpr uint32_t kPaidRefreshPrice = 1000;
constexpr uint32_t kSeedPrice = 10;
constexpr uint32_t kPlantGrowth = 3600;
constexpr uint32_t kOrnamentalBloom = 7200;
constexpr uint32_t kTipsInterval = 600;
// A glass level of 9 gives answerMix 10 mixing places, which matches the 10 bar slots fillBar
// always writes.
constexpr uint8_t kTopGlassLevel = 9;
constexpr uint8_t kTopWineLevel = 10;
constexpr uint8_t kBigStarHeart = 3;
// User info lists at most this many friends whose plots can be watered, taken in friend order.
constexpr std::size_t kWateringFriends = 5;
// Role index -> the role code the game expects with it.
constexpr std::array<uint32_t, 5> kRoleCodes{1, 14, 5, 3, 49};

// Gives the seconds remaining, or 0 once the time is reached or passed; unsigned subtraction is
// only done when time > now. Example: time 100 and now 130 give 0, while time 130 and now 100 give
// 30.
uint32_t secondsUntil(uint32_t time, uint32_t now) { return time > now ? time - now : 0; }
// `seconds` after `now`, or the last second there is.
uint32_t timeAfter(uint32_t now, uint32_t seconds) {
    // Saturates instead of wrapping. For example, now = UINT32_MAX - 5 and seconds = 10 give
    // UINT32_MAX.
    return seconds < UINT32_MAX - now ? now + seconds : UINT32_MAX;
}

// Head command id, the wrapper in its body slot and its selector; gives back
// the wrapper's union.
template <class Wrapper>
auto& replyWith(GameMessage& reply, int16_t command,
                std::unique_ptr<Wrapper> GameMessageBody::*slot, uint8_t selector) {
    // Replaces any wrapper already in the body slot with a fresh one, sets its subOp to the reply
    // selector and returns the union that the new wrapper's op points to.
    reply.head->commandId = command;
    auto& wrapper = reply.body.get()->*slot = std::make_unique<Wrapper>();
    wrapper->subOp = selector;
    return *wrapper->op;
}

template <class Union, class Case>
Case& caseOf(Union& op, std::unique_ptr<Case> Union::*slot) {
    // Replaces the named union case with a default record and returns it. Callers pair each case
    // with the selector they gave replyWith, for example selector 2 with case2.
    return *(op.*slot = std::make_unique<Case>());
}

template <class Wrapper>
bool refuse(GameMessage& reply, int16_t command, std::unique_ptr<Wrapper> GameMessageBody::*slot) {
    // Returns true because a refusal is still an answer; answer functions return false only for
    // requests they do not handle.
    replyWith(reply, command, slot, kRefused);
    return true;
}

template <class Element, class Source, class Fill>
void fillList(std::vector<std::unique_ptr<Element>>& list, const Source& source, Fill fill) {
    // Clears the list first, so filling the same list twice never leaves entries from an earlier
    // fill.
    list.clear();
    for (const auto& entry : source) {
        list.push_back(std::make_unique<Element>());
        fill(*list.back(), entry);
    }
}

void fillWineStore(Cmd2Op2Part7& store, const GameAccount& account, uint32_t now) {
    fillList(store.wines, account.wines,
             [now](Cmd2Op2Part7Item& item, const GameAccount::Wine& wine) {
                 item.wineId = wine.id;
                 item.boxes = wine.boxes;
                 item.stock = wine.stock;
                 // Gives the time left on a box upgrade, which is 0 when none is running or it has
                 // already ended.
                 item.upgradeSecondsLeft = secondsUntil(wine.upgradeEndsAt, now);
                 item.level = wine.level;
             });
}

void fillBar(Cmd2Op2Part6& bar, const GameAccount& account, uint32_t now) {
    bar.glassLevel = account.glassLevel;
    bar.secondsLeft = secondsUntil(account.mixingEndsAt, now);
    bar.mixingIds = account.mixing;
    auto& slots = bar.slots->slots;
    slots.clear();
    // Always writes 10 slots. Slots beyond account.mixingSlots stay at their defaults, so the bar
    // has the same shape whatever the account holds.
    for (std::size_t i = 0; i < 10; ++i) {
        slots.push_back(std::make_unique<Cmd2Op2Part6Part1Item>());
        if (i >= account.mixingSlots.size()) continue;
        slots.back()->targetWineId = account.mixingSlots[i].targetWineId;
        slots.back()->kind = account.mixingSlots[i].kind;
    }
}

void fillGuest(PrivateRoomStatePart4Item& item, const GameAccount::Guest& guest) {
    item.guestId = guest.id;
    item.startedAt = guest.startedAt;
    item.values = {guest.values[0], guest.values[1]};
    // The flags go over the wire as 0 or 1.
    item.heartClicked = guest.heartClicked ? 1 : 0;
    item.dicePlayed = guest.dicePlayed ? 1 : 0;
    item.diceAt = guest.diceAt;
}

template <class GuestList>
void fillGuests(GuestList& list, const std::vector<GameAccount::Guest>& guests) {
    fillList(list.guests, guests, fillGuest);
}

void fillPlots(Cmd48Op4& plots, const std::vector<GameAccount::Plot>& source) {
    fillList(plots.plots, source, [](Cmd48Op4Item& item, const GameAccount::Plot& plot) {
        item.itemId = plot.itemId;
        // The plot's readyAt is sent as harvestAt here, while fillOrnamentals sends the same field
        // as clearAt.
        item.harvestAt = plot.readyAt;
    });
}

void fillOrnamentals(Cmd48Op7& slots, const std::vector<GameAccount::Plot>& source) {
    fillList(slots.slots, source, [](Cmd48Op7Item& item, const GameAccount::Plot& slot) {
        item.itemId = slot.itemId;
        item.clearAt = slot.readyAt;
    });
}

void fillSeeds(Cmd48Op2Part1& seeds, const GameAccount& account) {
    fillList(seeds.seeds, account.seeds, [](Cmd48Op2Part1Item& item, const auto& seed) {
        item.itemId = seed.first;
        item.count = seed.second;
    });
}

void fillStaff(std::vector<std::unique_ptr<Cmd2Op2Part12Item>>& list, const GameAccount& account) {
    fillList(list, account.staff, [](Cmd2Op2Part12Item& item, const GameAccount::Staff& staff) {
        item.roleIndex = staff.roleIndex;
        item.qqNumber->SetValue(staff.qq);
        item.hiredAt = staff.hiredAt;
    });
}

void fillVampires(Cmd12Op5Part4& vampires, const GameAccount& account) {
    fillList(vampires.vampires, account.placedVampires,
             [](Cmd25Op2Part1& item, const GameAccount::Vampire& v) {
                 item.vampireId = v.id;
                 item.ownerQq->SetValue(v.ownerQq);
             });
}

void fillMessages(Cmd21Op3Part1Part1& list, const std::vector<GameAccount::Message>& messages) {
    fillList(list.messages, messages,
             [](Cmd21Op3Part1Part1Item& item, const GameAccount::Message& message) {
                 item.messageId = message.id;
                 item.kind = message.kind;
                 item.giftValue = message.giftValue;
             });
}

GameAccount::Friend* findFriend(GameAccount& account, uint32_t qq) {
    const auto found = std::find_if(account.friends.begin(), account.friends.end(),
                                    [qq](const GameAccount::Friend& f) { return f.qq == qq; });
    // The pointer points into account.friends, so any push_back or erase on that vector makes it
    // invalid.
    return found == account.friends.end() ? nullptr : &*found;
}

GameAccount::Wine* findWine(GameAccount& account, uint32_t id) {
    const auto found = std::find_if(account.wines.begin(), account.wines.end(),
                                    [id](const GameAccount::Wine& w) { return w.id == id; });
    return found == account.wines.end() ? nullptr : &*found;
}

GameAccount::Room* findRoom(GameAccount& account, uint32_t numberFromOne) {
    // Room numbers count from 1: number 1 is rooms[0], and 0 or anything past the end gives null.
    if (numberFromOne == 0 || numberFromOne > account.rooms.size()) return nullptr;
    return &account.rooms[numberFromOne - 1];
}

// ---- command 1: the static tables (they follow the frame) ----

bool answerTables(const Cmd1& request, GameMessage& reply) {
    if (request.subOp != 1) return false;
    // Only subOp 1 is answered. The reply uses selector 2 with case2 set to 0.
    replyWith(reply, 1, &GameMessageBody::case1, 2).case2 = 0;
    return true;
}

// ---- command 2: user info ----

void addAttributes(Cmd2Op2Part1& attributes, const GameAccount& account) {
    // Appends one attribute and returns its value union. Each call pairs key N with caseN, so the
    // selected case always matches its key.
    auto add = [&attributes](uint8_t key) -> Cmd2Op2Part1ItemPart1& {
        attributes.f2.push_back(std::make_unique<Cmd2Op2Part1Item>());
        attributes.f2.back()->key = key;
        return *attributes.f2.back()->value;
    };
    add(20).case20 = account.name;
    add(19).case19 = account.level;
    add(9).case9 = account.clubName;
    add(10).case10 = account.clubLevel;
    add(11).case11 = account.cash;
    add(12).case12 = account.gold;
    add(13).case13 = account.stamina;
    add(14).case14 = account.maxStamina;
    add(15).case15 = account.experience;
    add(2).case2 = account.luxury;
    add(26).case26 = account.rating;
}

bool answerUserInfo(GameAccount& account, const Cmd2& request, GameMessage& reply, uint32_t now) {
    if (request.subOp != 1) return false;
    // Reply selector 2 with case2 carries the whole user-info snapshot. Nothing in the account is
    // changed apart from the timer settling answerRequest did beforehand.
    auto& info = caseOf(replyWith(reply, 2, &GameMessageBody::case2, 2), &Cmd2Union::case2);
    addAttributes(*info.attributes, account);
    fillList(info.items->items, account.items, [](Cmd2Op2Part4Item& item, const auto& held) {
        item.itemId = held.first;
        // The count is narrowed to 16 bits, so only its low 16 bits are sent.
        item.count = static_cast<uint16_t>(held.second);
    });
    fillBar(*info.bar, account, now);
    fillWineStore(*info.wineStore, account, now);
    fillStaff(info.staff->staff, account);
    fillMessages(*info.messages->lists->first, account.messages);
    fillMessages(*info.messages->lists->giftMessages, account.giftMessages);
    info.newbieReward->claimedToday = account.newbieClaimedToday ? 1 : 0;
    info.newbieReward->rewardValue = account.newbieValue;
    fillList(info.devices->devices, account.devices,
             [now](DeviceInfo& item, const GameAccount::Device& device) {
                 item.deviceId = device.id;
                 // A broken device reports 0 seconds left and state 2; a working one reports state
                 // 1 and the time left until it is due.
                 item.secondsToDue = device.broken ? 0 : secondsUntil(device.dueAt, now);
                 item.state = device.broken ? 2 : 1;
             });
    info.lottery->drawnToday = account.lotteryDrawnToday ? 1 : 0;

    auto& rooms = *info.privateRooms;
    // Numbers rooms from 1 in vector order, the same numbering findRoom uses for requests.
    uint32_t number = 0;
    fillList(rooms.rooms->rooms, account.rooms,
             [&number](PrivateRoomStatePart1Item& item, const GameAccount::Room& room) {
                 item.roomNumber = ++number;
                 item.level = room.level;
                 item.progress = room.progress;
                 fillGuest(*item.guest, room.guest);
             });
    fillGuests(*rooms.guests, account.guestList);
    fillGuests(*rooms.orders, account.orderList);
    rooms.lastFreeRefresh = account.lastFreeRefresh;

    fillSeeds(*info.garden->seeds, account);
    fillOrnamentals(*info.garden->ornamentals, account.ornamentals);
    fillPlots(*info.garden->plots, account.plots);
    for (const auto& f : account.friends)
        if (!f.plotWaterValues.empty() && info.waterings->friends.size() < kWateringFriends) {
            info.waterings->friends.push_back(std::make_unique<Cmd2Op2Part34Item>());
            info.waterings->friends.back()->qqNumber = f.qq;
        }

    // The offset is signed and may be negative, so the sum is done in 64 bits before it is sent.
    info.serverTime->SetValue(static_cast<uint64_t>(int64_t{now} + account.serverClockOffset));
    info.staminaTimer = account.staminaCounted;
    info.tips->tipsTime = account.lastTips;
    info.offlineIncome->money = account.offlineMoney;
    info.offlineIncome->experience = account.offlineExperience;
    info.offlineIncome->levels = account.offlineLevels;
    info.sceneId = account.sceneId;
    info.guestTypes = account.guestTypes;
    return true;
}

// ---- command 29: devices ----

bool answerDevice(GameAccount& account, const Cmd29& request, GameMessage& reply, uint32_t now) {
    // SubOp 1 collects income and subOp 3 repairs; each one reads its own union case.
    const bool collect = request.subOp == 1;
    if (!collect && request.subOp != 3) return false;
    const auto& asked = collect ? request.op->case1 : request.op->case3;
    const auto device = std::find_if(
        account.devices.begin(), account.devices.end(),
        [&asked](const GameAccount::Device& d) { return asked && d.id == asked->deviceId; });
    // Both take one stamina.
    if (device == account.devices.end() || device->broken == collect ||
        (collect && device->dueAt > now) || account.stamina == 0)
        return refuse(reply, 29, &GameMessageBody::case29);
    account.stamina -= 1;
    if (collect) {
        account.cash += device->income;
        // Collecting restarts the device's timer. A repair leaves dueAt as it is, so secondsToNext
        // may already be 0.
        device->dueAt = timeAfter(now, account.collectInterval);
    } else {
        device->broken = false;
    }
    auto& state = caseOf(replyWith(reply, 29, &GameMessageBody::case29, 2), &Cmd29Union::case2);
    state.stamina = account.stamina;
    state.money = account.cash;
    state.secondsToNext = secondsUntil(device->dueAt, now);
    return true;
}

// ---- commands 27, 24, 11, 22, 23: newbie reward, lottery, vampire kill, stamina, tips ----

bool answerNewbieReward(GameAccount& account, const Cmd27& request, GameMessage& reply) {
    if (request.subOp != 1) return false;
    // The request has to echo the account's current newbieValue. newbieClaimedToday allows one
    // claim until something resets it.
    if (account.newbieClaimedToday || !request.op->case1 ||
        request.op->case1->rewardValue != account.newbieValue)
        return refuse(reply, 27, &GameMessageBody::case27);
    constexpr uint32_t kReward = 5;
    account.newbieClaimedToday = true;
    account.gold += kReward;
    caseOf(replyWith(reply, 27, &GameMessageBody::case27, 2), &Cmd27Union::case2).gold = kReward;
    return true;
}

bool answerLottery(GameAccount& account, const Cmd24& request, GameMessage& reply) {
    if (request.subOp != 1) return false;
    // One draw per flag: once lotteryDrawnToday is set, further draws are refused.
    if (account.lotteryDrawnToday) return refuse(reply, 24, &GameMessageBody::case24);
    constexpr uint32_t kPrize = 888;
    account.lotteryDrawnToday = true;
    account.cash += kPrize;
    caseOf(replyWith(reply, 24, &GameMessageBody::case24, 2), &Cmd24Union::case2).moneyWon = kPrize;
    return true;
}

bool answerVampireKill(GameAccount& account, const Cmd11& request, GameMessage& reply) {
    if (request.subOp != 0) return false;
    // An id of 0 means there is no vampire. The kill clears the id, so a repeated kill is refused.
    if (account.clubVampireId == 0 || request.op->case0 != account.clubVampireId)
        return refuse(reply, 11, &GameMessageBody::case11);
    account.clubVampireId = 0;
    account.cash += 100;
    account.experience += 20;
    auto& result = caseOf(replyWith(reply, 11, &GameMessageBody::case11, 2), &Cmd11Union::case2);
    // The reply carries the new totals, not the 100 cash and 20 experience gained.
    result.money = account.cash;
    result.experience = account.experience;
    return true;
}

bool answerStamina(GameAccount& account, const Cmd22& request, GameMessage& reply) {
    if (request.subOp != 1) return false;
    // Only reports the current state; stamina is not changed here.
    auto& stamina = caseOf(replyWith(reply, 22, &GameMessageBody::case22, 2), &Cmd22Union::case2);
    stamina.stamina = account.stamina;
    stamina.secondsCounted = account.staminaCounted;
    return true;
}

bool answerTips(GameAccount& account, const Cmd23& request, GameMessage& reply, uint32_t now) {
    if (request.subOp != 5) return false;
    // Request subOp 5 is answered with selector 6 and case6.
    auto& tips = caseOf(replyWith(reply, 23, &GameMessageBody::case23, 6), &Cmd23Union::case6);
    // Result 1 means too early. Example: with lastTips 1000, a request at now 1500 gets 1, while
    // one at 1600 pays 150 and moves lastTips to 1600.
    if (now < account.lastTips + kTipsInterval) {
        tips.result = 1;
        return true;
    }
    constexpr uint32_t kTips = 150;
    account.cash += kTips;
    account.lastTips = now;
    tips.money = kTips;
    tips.result = 0;
    tips.collectedAt = now;
    return true;
}

// ---- command 12: friends ----

void fillFriendList(Cmd12Op1& list, const GameAccount& account, bool withSecondList) {
    // The game lists the player among its own friends; that entry carries
    // the player's state text.
    auto self = std::make_unique<Cmd12Op1Item>();
    // The player's own entry always comes first and is the only one with playerText, which is
    // "club:" followed by the account's qq.
    self->qqNumber = account.qq;
    self->level = account.level;
    self->luxury = account.luxury;
    self->name = account.name;
    self->playerText = "club:" + std::to_string(account.qq);
    list.friends.push_back(std::move(self));
    for (const auto& f : account.friends) {
        // Friends marked secondListOnly appear only in the subOp 7 list.
        if (f.secondListOnly && !withSecondList) continue;
        auto item = std::make_unique<Cmd12Op1Item>();
        item->qqNumber = f.qq;
        item->level = f.level;
        item->luxury = f.luxury;
        item->employer->SetValue(f.employer);
        item->name = f.name;
        list.friends.push_back(std::move(item));
    }
}

bool answerFriends(GameAccount& account, const Cmd12& request, GameMessage& reply, uint32_t now) {
    const auto& op = *request.op;
    switch (request.subOp) {
        case 0:
        case 7: {
            const bool second = request.subOp == 7;
            // SubOp 0 is answered with selector 1 and case1, and subOp 7 with selector 8 and
            // case8.
            auto& union12 = replyWith(reply, 12, &GameMessageBody::case12, second ? 8 : 1);
            fillFriendList(caseOf(union12, second ? &Cmd12Union::case8 : &Cmd12Union::case1),
                           account, second);
            return true;
        }
        case 4: {
            GameAccount::Friend* visited = findFriend(account, op.case4);
            // Refused when the qq is not a friend or when takeVisit turns the visit down.
            if (!visited || !takeVisit(account, now))
                return refuse(reply, 12, &GameMessageBody::case12);
            constexpr uint32_t kVisitMoney = 50;
            account.cash += kVisitMoney;
            auto& visit =
                caseOf(replyWith(reply, 12, &GameMessageBody::case12, 5), &Cmd12Union::case5);
            visit.money = kVisitMoney;
            visit.stamina = 1;
            fillVampires(*visit.vampires, account);
            // Shows the visited friend's garden as one plot per water value, each holding item
            // 2001 and ripening kPlantGrowth after now.
            fillList(visit.garden->plots->plots, visited->plotWaterValues,
                     [now](Cmd48Op4Item& item, uint32_t water) {
                         item.itemId = 2001;
                         item.harvestAt = now + kPlantGrowth;
                         item.waterValue = water;
                     });
            return true;
        }
        case 9: {
            // A missing body gives qq 0, which is refused unless a friend has that number.
            const uint32_t qq = op.case9 ? op.case9->qqNumber : 0;
            if (!findFriend(account, qq)) return refuse(reply, 12, &GameMessageBody::case12);
            // Removes every friend entry with that qq.
            std::erase_if(account.friends,
                          [qq](const GameAccount::Friend& f) { return f.qq == qq; });
            caseOf(replyWith(reply, 12, &GameMessageBody::case12, 10), &Cmd12Union::case10);
            return true;
        }
        default:
            return false;
    }
}

// ---- command 21: messages and gift packs ----

bool answerMessages(GameAccount& account, const Cmd21& request, GameMessage& reply) {
    // SubOp 20 claims all ordinary messages at once, giving 10 experience and 100 cash for each.
    // For example, 3 messages give 30 and 300. The messageItems are granted once per claim, not
    // once per message, and gift messages are left alone.
    if (request.subOp == 20) {
        if (account.messages.empty()) return refuse(reply, 21, &GameMessageBody::case21);
        auto& gained =
            caseOf(replyWith(reply, 21, &GameMessageBody::case21, 21), &Cmd21Union::case21);
        const auto count = static_cast<uint32_t>(account.messages.size());
        gained.experience = 10 * count;
        gained.money = 100 * count;
        for (const auto& [itemId, itemCount] : account.messageItems) {
            gained.items.push_back(std::make_unique<Cmd21Op21Item>());
            gained.items.back()->itemId = itemId;
            gained.items.back()->count = static_cast<uint16_t>(itemCount);
            account.items[itemId] += itemCount;
        }
        account.experience += gained.experience;
        account.cash += gained.money;
        account.messages.clear();
        return true;
    }
    if (request.subOp == 12) {
        const uint16_t id = request.op->case12;
        const auto gift = std::find_if(
            account.giftMessages.begin(), account.giftMessages.end(),
            [id](const GameAccount::Message& m) { return m.id == id && m.kind == 10; });
        if (gift == account.giftMessages.end()) return refuse(reply, 21, &GameMessageBody::case21);
        account.giftMessages.erase(gift);
        auto& pack =
            caseOf(replyWith(reply, 21, &GameMessageBody::case21, 13), &Cmd21Union::case13);
        for (const auto& [itemId, itemCount] : account.giftPackItems) {
            pack.items.push_back(std::make_unique<Cmd21Op13Item>());
            pack.items.back()->itemId = itemId;
            pack.items.back()->count = itemCount;
            account.items[itemId] += itemCount;
        }
        return true;
    }
    return false;
}

// ---- command 20: hiring staff ----

bool answerHire(GameAccount& account, const Cmd20& request, GameMessage& reply, uint32_t now) {
    if (request.subOp != 2) return false;
    const Cmd20Op2* hire = request.op->case2.get();
    // The friend is looked up by the low part of the 64-bit qq in the request.
    GameAccount::Friend* hired = hire ? findFriend(account, hire->qqNumber->Low()) : nullptr;
    // All of these must hold: the friend exists, is not employed by anyone, has exactly the
    // requested name, and the role code matches kRoleCodes for the role index. For example, index
    // 2 needs code 5, and an index of 5 or more is refused.
    if (!hired || hired->employer != 0 || hired->name != hire->name ||
        hire->roleIndex >= kRoleCodes.size() || kRoleCodes[hire->roleIndex] != hire->roleCode)
        return refuse(reply, 20, &GameMessageBody::case20);
    hired->employer = account.qq;
    // Hiring for a role replaces any staff member already in that role. The friend entry of the
    // replaced staff keeps its employer value.
    std::erase_if(account.staff,
                  [hire](const GameAccount::Staff& s) { return s.roleIndex == hire->roleIndex; });
    account.staff.push_back({hire->roleIndex, hired->qq, now});
    fillStaff(caseOf(replyWith(reply, 20, &GameMessageBody::case20, 3), &Cmd20Union::case3).staff,
              account);
    return true;
}

// ---- command 5: shop ----

bool answerPurchase(GameAccount& account, const Cmd5& request, GameMessage& reply) {
    if (request.subOp != 3) return false;
    const Cmd5Op3* purchase = request.op->case3.get();
    if (!purchase || purchase->items.empty()) return refuse(reply, 5, &GameMessageBody::case5);
    uint32_t price = 0;
    // The price is the sum of count times 10 for each item, whatever the item id. For example,
    // counts 3 and 4 cost 70.
    for (const auto& item : purchase->items) price += item->count * kSeedPrice;
    if (price > account.cash) return refuse(reply, 5, &GameMessageBody::case5);
    account.cash -= price;
    // Bought items go into items, which is where planting takes seeds from.
    for (const auto& item : purchase->items) account.items[item->itemId] += item->count;
    caseOf(replyWith(reply, 5, &GameMessageBody::case5, 7), &Cmd5Union::case7);
    return true;
}

// ---- command 39: private rooms ----

void newGuestList(GameAccount& account, uint32_t now) {
    // The first guest id falls between 1 and 18 depending on now. For example, now 100 gives 100 %
    // 18 = 10, so the first guest is 11 with values {11, 1} and the second is 12 with values {0,
    // 2}. Only the first has both values set, which is what the subOp 24 form of reception needs.
    const uint32_t first = 1 + now % 18;
    account.guestList = {{first, {first, 1}, 0, false, false},
                         {first + 1, {0, 2}, 0, false, false}};
}

bool answerRefresh(GameAccount& account, const Cmd39Op0& refresh, GameMessage& reply,
                   uint32_t now) {
    auto& result = caseOf(replyWith(reply, 39, &GameMessageBody::case39, 9), &Cmd39Union::case9);
    // A roomOrMode of 1 means a paid refresh. Result 19 means the free refresh is not due yet, and
    // result 2 means too little cash. The guest list is sent even when the refresh is turned down.
    const bool paid = refresh.roomOrMode == 1;
    if (!paid && now < account.lastFreeRefresh + kFreeRefreshInterval)
        result.result = 19;
    else if (paid && account.cash < kPaidRefreshPrice)
        result.result = 2;
    else {
        if (paid)
            account.cash -= kPaidRefreshPrice;
        else
            account.lastFreeRefresh = now;
        newGuestList(account, now);
        result.result = 0;
    }
    fillGuests(*result.guests, account.guestList);
    return true;
}

uint8_t receive(GameAccount& account, const Cmd39Op12& reception, bool bothValuesSet,
                uint32_t now) {
    // Result codes: 18 for a bad mode or a request form that does not fit the guest, 10 for a
    // missing or occupied room, 7 for an unknown guest or values that differ from the guest's, and
    // 0 for success.
    if (reception.receptionMode > 1) return 18;
    GameAccount::Room* room = findRoom(account, reception.room);
    if (!room || room->guest.id != 0) return 10;
    // Mode 0 takes guests from guestList and mode 1 from orderList.
    auto& list = reception.receptionMode == 0 ? account.guestList : account.orderList;
    const auto guest = std::find_if(
        list.begin(), list.end(),
        [&reception](const GameAccount::Guest& g) { return g.id == reception.guestId; });
    if (guest == list.end() || reception.guestValues.size() != 2 ||
        guest->values[0] != reception.guestValues[0] ||
        guest->values[1] != reception.guestValues[1])
        return 7;
    // Each form of the request belongs to one kind of guest.
    if (bothValuesSet != (guest->values[0] != 0 && guest->values[1] != 0)) return 18;
    // The guest is copied into the room before it is erased, because erasing invalidates the
    // iterator.
    room->guest = *guest;
    room->guest.startedAt = now;
    list.erase(guest);
    return 0;
}

bool answerReception(GameAccount& account, const Cmd39& request, GameMessage& reply, uint32_t now) {
    // SubOp 24 reads case24 and replies with 25; subOp 12 reads case12 and replies with 13.
    const bool secondForm = request.subOp == 24;
    const Cmd39Op12* reception = secondForm ? request.op->case24.get() : request.op->case12.get();
    if (!reception) return refuse(reply, 39, &GameMessageBody::case39);
    const uint8_t result = receive(account, *reception, secondForm, now);
    auto& op = replyWith(reply, 39, &GameMessageBody::case39, secondForm ? 25 : 13);
    auto& answer = caseOf(op, secondForm ? &Cmd39Union::case25 : &Cmd39Union::case13);
    answer.result = result;
    fillGuests(*answer.guests, account.guestList);
    fillGuests(*answer.orders, account.orderList);
    // The served guest is filled in only when the reception succeeded.
    if (const GameAccount::Room* room = result == 0 ? findRoom(account, reception->room) : nullptr)
        fillGuest(*answer.servedGuest, room->guest);
    return true;
}

bool answerHeart(GameAccount& account, const Cmd39Op0& click, GameMessage& reply) {
    auto& result = caseOf(replyWith(reply, 39, &GameMessageBody::case39, 15), &Cmd39Union::case15);
    // Here roomOrMode is a room number counted from 1. Result 6 means no guest is in the room and
    // 9 means the heart was already clicked, so each guest's heart pays out only once and adds 10
    // progress.
    GameAccount::Room* room = findRoom(account, click.roomOrMode);
    if (!room || room->guest.id == 0) {
        result.result = 6;
        return true;
    }
    if (room->guest.heartClicked) {
        result.result = 9;
        return true;
    }
    constexpr uint32_t kHeartCash = 200;
    constexpr uint32_t kHeartExperience = 15;
    room->guest.heartClicked = true;
    room->progress += 10;
    account.cash += kHeartCash;
    account.experience += kHeartExperience;
    result.result = 0;
    result.cashGained = kHeartCash;
    result.cash = account.cash;
    result.progress = room->progress;
    result.experienceGained = kHeartExperience;
    result.roomLevel = room->level;
    return true;
}

bool answerDiceStart(GameAccount& account, const Cmd4Op3& start, GameMessage& reply) {
    auto& throwResult =
        caseOf(replyWith(reply, 39, &GameMessageBody::case39, 19), &Cmd39Union::case19);
    // f1 is the room number. Result 1 refuses a dice start for an empty room or a guest who
    // already played.
    GameAccount::Room* room = findRoom(account, start.f1);
    if (!room || room->guest.id == 0 || room->guest.dicePlayed) {
        throwResult.result = 1;
        return true;
    }
    // The account's scripted throw is copied into the room; the opponent's dice are fixed at {2,
    // 2, 3, 3, 6}.
    room->dice = account.diceThrow;
    room->diceStarted = true;
    throwResult.result = 0;
    throwResult.ownDice.assign(room->dice.begin(), room->dice.end());
    throwResult.opponentDice = {2, 2, 3, 3, 6};
    return true;
}

bool answerDiceReset(GameAccount& account, const Cmd39Op20& reset, GameMessage& reply,
                     uint32_t now) {
    auto& throwResult =
        caseOf(replyWith(reply, 39, &GameMessageBody::case39, 21), &Cmd39Union::case21);
    GameAccount::Room* room = findRoom(account, reset.room);
    // Needs a started game and exactly one flag per die.
    if (!room || !room->diceStarted || reset.flags.size() != room->dice.size()) {
        throwResult.result = 1;
        return true;
    }
    // Every die thrown again comes up six.
    for (std::size_t i = 0; i < room->dice.size(); ++i)
        if (reset.flags[i]) room->dice[i] = 6;
    // The opponent's dice add up to 16.
    const std::vector<uint8_t> opponent{2, 2, 3, 3, 6};
    // Ending the game and marking the guest as played makes any later dice start for this guest
    // get result 1.
    room->diceStarted = false;
    room->guest.dicePlayed = true;
    room->guest.diceAt = now;
    throwResult.result = 0;
    throwResult.ownDice.assign(room->dice.begin(), room->dice.end());
    throwResult.opponentDice = opponent;
    // matchResult is the own sum minus 16. Example: a throw of {1, 2, 3, 4, 5} with the first two
    // dice flagged becomes {6, 6, 3, 4, 5}, which sums to 24 and gives 8.
    throwResult.matchResult = std::accumulate(room->dice.begin(), room->dice.end(), 0) -
                              std::accumulate(opponent.begin(), opponent.end(), 0);
    return true;
}

bool answerRoomStatus(GameAccount& account, const Cmd39Op22& ask, GameMessage& reply,
                      uint32_t now) {
    auto& status = caseOf(replyWith(reply, 39, &GameMessageBody::case39, 23), &Cmd39Union::case23);
    const GameAccount::Room* room = findRoom(account, ask.room);
    status.result = room ? 0 : 10;
    // secondsLeft is set only when a guest is present. It counts down to startedAt plus the stay
    // length that guestStaySeconds gives for that guest id.
    if (room && room->guest.id != 0)
        status.secondsLeft =
            secondsUntil(room->guest.startedAt + guestStaySeconds(room->guest.id), now);
    return true;
}

bool answerPrivateRooms(GameAccount& account, const Cmd39& request, GameMessage& reply,
                        uint32_t now) {
    const auto& op = *request.op;
    switch (request.subOp) {
        case 8:
            // Each subOp needs its own op case: a missing case is refused, and an unknown subOp
            // returns false.
            return op.case8 ? answerRefresh(account, *op.case8, reply, now)
                            : refuse(reply, 39, &GameMessageBody::case39);
        case 12:
        case 24:
            return answerReception(account, request, reply, now);
        case 14:
            return op.case14 ? answerHeart(account, *op.case14, reply)
                             : refuse(reply, 39, &GameMessageBody::case39);
        case 18:
            return op.case18 ? answerDiceStart(account, *op.case18, reply)
                             : refuse(reply, 39, &GameMessageBody::case39);
        case 20:
            return op.case20 ? answerDiceReset(account, *op.case20, reply, now)
                             : refuse(reply, 39, &GameMessageBody::case39);
        case 22:
            return op.case22 ? answerRoomStatus(account, *op.case22, reply, now)
                             : refuse(reply, 39, &GameMessageBody::case39);
        default:
            return false;
    }
}

// ---- command 14: wine bar ----

bool answerStockUpgrade(GameAccount& account, const Cmd14Op0& upgrade, GameMessage& reply,
                        uint32_t now) {
    GameAccount::Wine* wine = findWine(account, upgrade.wineId);
    // A wine with no next price, such as one at 8 boxes, gets price 0 and is refused. For example,
    // a wine at 3 boxes costs 4000 to upgrade.
    const uint32_t price = wine ? nextBoxPrice(wine->boxes) : 0;
    if (!wine || wine->upgradeEndsAt > now || price == 0 || account.cash < price)
        return refuse(reply, 14, &GameMessageBody::case14);
    account.cash -= price;
    wine->boxes += 1;
    wine->upgradeEndsAt = timeAfter(now, account.stockUpgradeTime);
    auto& result = caseOf(replyWith(reply, 14, &GameMessageBody::case14, 1), &Cmd14Union::case1);
    // Reports the full upgrade time, since the upgrade has just started.
    result.secondsLeft = account.stockUpgradeTime;
    result.gold = account.gold;
    result.cash = account.cash;
    return true;
}

bool answerGlassUpgrade(GameAccount& account, GameMessage& reply) {
    // The glass level cannot go past 9. The material count reported comes from
    // account.glassMaterialUsed, and no item is taken from the account.
    if (account.glassLevel >= kTopGlassLevel) return refuse(reply, 14, &GameMessageBody::case14);
    account.glassLevel += 1;
    auto& result = caseOf(replyWith(reply, 14, &GameMessageBody::case14, 4), &Cmd14Union::case4);
    result.glassLevel = account.glassLevel;
    result.materialId = 4001;
    result.materialCount = account.glassMaterialUsed;
    return true;
}

bool answerMix(GameAccount& account, const Cmd14Op6& mix, GameMessage& reply, uint32_t now) {
    // The number of places is the glass level plus one; for example, glass level 2 allows 3 wines
    // mixing at once.
    const std::size_t places = account.glassLevel + 1u;
    bool mixed = false;
    for (uint8_t id : mix.wineIds) {
        const bool busy =
            std::find(account.mixing.begin(), account.mixing.end(), id) != account.mixing.end();
        // An id is added only if there is a free place, the wine exists and it is not already
        // mixing; any other id is skipped without notice.
        if (account.mixing.size() < places && findWine(account, id) && !busy) {
            account.mixing.push_back(id);
            mixed = true;
        }
    }
    // Refused only when not a single id could be added.
    if (!mixed) return refuse(reply, 14, &GameMessageBody::case14);
    // Adding any wine restarts the end time for the whole mix.
    account.mixingEndsAt = timeAfter(now, account.mixingTime);
    auto& result = caseOf(replyWith(reply, 14, &GameMessageBody::case14, 7), &Cmd14Union::case7);
    fillBar(*result.mixing, account, now);
    fillWineStore(*result.wineStore, account, now);
    return true;
}

bool answerUnlock(GameAccount& account, uint8_t wineId, GameMessage& reply, uint32_t now) {
    // Only a wine that is listed as locked can be unlocked. It moves into the wine store as a new
    // entry.
    const auto locked = std::find(account.lockedWines.begin(), account.lockedWines.end(), wineId);
    if (locked == account.lockedWines.end()) return refuse(reply, 14, &GameMessageBody::case14);
    account.lockedWines.erase(locked);
    account.wines.push_back({wineId, 1, 0, 1, 0});
    fillWineStore(
        *caseOf(replyWith(reply, 14, &GameMessageBody::case14, 13), &Cmd14Union::case13).wineStore,
        account, now);
    return true;
}

bool answerWineUpgrade(GameAccount& account, uint8_t wineId, GameMessage& reply) {
    GameAccount::Wine* wine = findWine(account, wineId);
    // A wine's level cannot go past 10.
    if (!wine || wine->level >= kTopWineLevel) return refuse(reply, 14, &GameMessageBody::case14);
    wine->level += 1;
    caseOf(replyWith(reply, 14, &GameMessageBody::case14, 27), &Cmd14Union::case27).wineLevel =
        wine->level;
    return true;
}

bool answerWineBar(GameAccount& account, const Cmd14& request, GameMessage& reply, uint32_t now) {
    const auto& op = *request.op;
    switch (request.subOp) {
        case 0:
            return op.case0 ? answerStockUpgrade(account, *op.case0, reply, now)
                            : refuse(reply, 14, &GameMessageBody::case14);
        case 3:
            return answerGlassUpgrade(account, reply);
        case 6:
            return op.case6 ? answerMix(account, *op.case6, reply, now)
                            : refuse(reply, 14, &GameMessageBody::case14);
        case 12:
            return op.case12 ? answerUnlock(account, op.case12->value, reply, now)
                             : refuse(reply, 14, &GameMessageBody::case14);
        case 24: {
            // SubOp 24 only reports the wine store; nothing in the account changes.
            auto& store =
                caseOf(replyWith(reply, 14, &GameMessageBody::case14, 25), &Cmd14Union::case25);
            fillWineStore(*store.wineStore, account, now);
            return true;
        }
        case 26:
            return op.case26 ? answerWineUpgrade(account, op.case26->value, reply)
                             : refuse(reply, 14, &GameMessageBody::case14);
        default:
            return false;
    }
}

// ---- command 13: stars and vampire hearts ----

bool answerStars(GameAccount& account, const Cmd13& request, GameMessage& reply) {
    constexpr uint16_t kGuestKinds = 5;
    if (request.subOp == 1) {
        const Cmd13Op1* click = request.op->case1.get();
        // Needs a guest type from 0 to 4 and at least one stamina.
        if (!click || click->guestType >= kGuestKinds || account.stamina == 0)
            return refuse(reply, 13, &GameMessageBody::case13);
        // A starSize of 1 is a big star, worth 10 experience and 40 cash and leaving a pending
        // heart of 3. A small star is worth 5 and 20 and clears any pending heart.
        const bool big = click->starSize == 1;
        const uint32_t experience = big ? 10 : 5;
        const uint32_t cash = big ? 40 : 20;
        account.stamina -= 1;
        account.rating += 1;
        account.experience += experience;
        account.cash += cash;
        account.pendingHeart = big ? kBigStarHeart : 0;
        auto& results =
            *caseOf(replyWith(reply, 13, &GameMessageBody::case13, 2), &Cmd13Union::case2).results;
        auto item = std::make_unique<Cmd13Op2Part1Item>();
        item->stamina = account.stamina;
        item->rating = account.rating;
        item->experienceGained = experience;
        item->cashGained = cash;
        item->vampireHeart = account.pendingHeart;
        item->level = account.level;
        item->experience = account.experience;
        results.results.push_back(std::move(item));
        return true;
    }
    if (request.subOp == 3) {
        const Cmd13Op3* heart = request.op->case3.get();
        // The heart value has to match the pending heart. Claiming clears it, so a second claim is
        // refused, and the heartItems set is granted on each claim.
        if (!heart || account.pendingHeart == 0 || heart->heartValue != account.pendingHeart)
            return refuse(reply, 13, &GameMessageBody::case13);
        constexpr uint32_t kHeartExperience = 30;
        constexpr uint32_t kHeartCash = 100;
        account.pendingHeart = 0;
        account.experience += kHeartExperience;
        account.cash += kHeartCash;
        auto& result =
            caseOf(replyWith(reply, 13, &GameMessageBody::case13, 4), &Cmd13Union::case4);
        result.stamina = account.stamina;
        result.experienceGained = kHeartExperience;
        result.cashGained = kHeartCash;
        for (const auto& [itemId, itemCount] : account.heartItems) {
            result.items->items.push_back(std::make_unique<Cmd13Op2Part1ItemPart1Item>());
            result.items->items.back()->itemId = itemId;
            result.items->items.back()->count = itemCount;
            account.items[itemId] += itemCount;
        }
        return true;
    }
    return false;
}

// ---- command 8: club data ----

bool answerClubData(GameAccount& account, const Cmd8& request, GameMessage& reply, uint32_t now) {
    if (request.subOp != 0) return false;
    // Reports the club's state without changing anything. Cash and gold go out as 64-bit values.
    auto& data = caseOf(replyWith(reply, 8, &GameMessageBody::case8, 1), &Cmd8Union::case1);
    data.cash->SetValue(account.cash);
    data.gold->SetValue(account.gold);
    data.vampireId = account.clubVampireId;
    data.experience = account.experience;
    data.level = account.clubLevel;
    data.stamina = account.stamina;
    data.rating = account.rating;
    fillWineStore(*data.wineStore, account, now);
    fillBar(*data.mixing, account, now);
    data.luxury = account.luxury;
    fillVampires(*data.vampires, account);
    fillPlots(*data.plots, account.plots);
    return true;
}

// ---- command 25: vampires placed by others ----

bool answerConfiscation(GameAccount& account, const Cmd25& request, GameMessage& reply) {
    if (request.subOp != 7) return false;
    const Cmd25Op7* asked = request.op->case7.get();
    // The id and the owner's qq must both match. Only the first matching vampire is removed.
    const auto vampire = std::find_if(account.placedVampires.begin(), account.placedVampires.end(),
                                      [asked](const GameAccount::Vampire& v) {
                                          return asked && v.id == asked->vampireId &&
                                                 v.ownerQq == asked->ownerQq->Value();
                                      });
    if (vampire == account.placedVampires.end()) return refuse(reply, 25, &GameMessageBody::case25);
    constexpr uint32_t kConfiscated = 300;
    const uint32_t owner = vampire->ownerQq;
    account.placedVampires.erase(vampire);
    account.cash += kConfiscated;
    auto& result = caseOf(replyWith(reply, 25, &GameMessageBody::case25, 8), &Cmd25Union::case8);
    result.moneyGained = kConfiscated;
    result.ownerQq->SetValue(owner);
    return true;
}

// ---- command 48: garden ----

bool answerPlot(GameAccount& account, const Cmd48Op3& asked, GameMessage& reply, uint32_t now) {
    constexpr uint8_t kPlant = 3;
    constexpr uint8_t kHarvest = 4;
    // Plot slots are indexed from 0, unlike room numbers.
    if (asked.slot >= account.plots.size()) return refuse(reply, 48, &GameMessageBody::case48);
    GameAccount::Plot& plot = account.plots[asked.slot];
    // Planting (3) needs an empty plot and at least one of the item among items; operator[] adds a
    // zero entry for an item that was never held.
    if (asked.operation == kPlant && plot.itemId == 0 && account.items[asked.itemId] > 0) {
        account.items[asked.itemId] -= 1;
        plot = {asked.itemId, now + kPlantGrowth};
        fillPlots(caseOf(replyWith(reply, 48, &GameMessageBody::case48, 4), &Cmd48Union::case4),
                  account.plots);
        return true;
    }
    // Harvesting (4) needs the planted item id and a ripe plot. It adds 2 to seeds, not items, and
    // empties the plot.
    if (asked.operation == kHarvest && plot.itemId != 0 && plot.itemId == asked.itemId &&
        plot.readyAt <= now) {
        account.seeds[plot.itemId] += 2;
        plot = {};
        auto& garden =
            caseOf(replyWith(reply, 48, &GameMessageBody::case48, 5), &Cmd48Union::case5);
        fillSeeds(*garden.seeds, account);
        fillPlots(*garden.plots, account.plots);
        return true;
    }
    return refuse(reply, 48, &GameMessageBody::case48);
}

bool answerOrnamental(GameAccount& account, const Cmd48Op3& asked, GameMessage& reply,
                      uint32_t now) {
    constexpr uint8_t kPlant = 3;
    constexpr uint8_t kClear = 5;
    if (asked.slot >= account.ornamentals.size())
        return refuse(reply, 48, &GameMessageBody::case48);
    GameAccount::Plot& slot = account.ornamentals[asked.slot];
    // Ornamentals are planted from seeds, which is where harvests put their yield.
    if (asked.operation == kPlant && slot.itemId == 0 && account.seeds[asked.itemId] > 0) {
        account.seeds[asked.itemId] -= 1;
        slot = {asked.itemId, now + kOrnamentalBloom};
    } else if (asked.operation == kClear && slot.itemId != 0 && slot.itemId == asked.itemId) {
        slot = {};
    } else {
        return refuse(reply, 48, &GameMessageBody::case48);
    }
    fillOrnamentals(caseOf(replyWith(reply, 48, &GameMessageBody::case48, 7), &Cmd48Union::case7),
                    account.ornamentals);
    return true;
}

bool answerWatering(GameAccount& account, const Cmd48Op10& water, GameMessage& reply,
                    uint32_t now) {
    GameAccount::Friend* owner = findFriend(account, water.friendQq);
    // Only kind 1 is accepted, and the slot indexes the friend's plot water values from 0.
    if (!owner || water.kind != 1 || water.slot >= owner->plotWaterValues.size())
        return refuse(reply, 48, &GameMessageBody::case48);
    // A watered plot needs no water for a long while.
    owner->plotWaterValues[water.slot] = now + 9000000;
    std::vector<GameAccount::Plot> plots;
    // The reply lists every plot of the friend as item 2001, with readyAt and waterValue both set
    // to the stored water value.
    for (uint32_t value : owner->plotWaterValues) plots.push_back({2001, value});
    auto& result = caseOf(replyWith(reply, 48, &GameMessageBody::case48, 11), &Cmd48Union::case11);
    fillPlots(result, plots);
    for (std::size_t i = 0; i < result.plots.size(); ++i)
        result.plots[i]->waterValue = owner->plotWaterValues[i];
    return true;
}

bool answerGarden(GameAccount& account, const Cmd48& request, GameMessage& reply, uint32_t now) {
    const auto& op = *request.op;
    switch (request.subOp) {
        case 3:
            return op.case3 ? answerPlot(account, *op.case3, reply, now)
                            : refuse(reply, 48, &GameMessageBody::case48);
        case 6:
            return op.case6 ? answerOrnamental(account, *op.case6, reply, now)
                            : refuse(reply, 48, &GameMessageBody::case48);
        case 10:
            return op.case10 ? answerWatering(account, *op.case10, reply, now)
                             : refuse(reply, 48, &GameMessageBody::case48);
        default:
            return false;
    }
}

// ---- command 34: membership gift packs ----

bool answerVipGift(GameAccount& account, const Cmd34& request, GameMessage& reply) {
    // A missing case2 returns false, meaning unhandled, rather than a refusal.
    if (request.subOp != 2 || !request.op->case2) return false;
    const uint8_t kind = request.op->case2->membershipKind;
    const std::array<uint8_t, 3> knownKinds{8, 2, 1};
    auto& result = caseOf(replyWith(reply, 34, &GameMessageBody::case34, 3), &Cmd34Union::case3);
    const auto has = [kind](const std::vector<uint8_t>& kinds) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    constexpr uint8_t kClaimed = 0, kWrongType = 2, kClaimedToday = 4, kNoPrivilege = 5;
    // A membershipAnswer of 0 or more is sent back as it stands, ahead of every check. Otherwise
    // kinds 8, 2 and 1 are checked against what the account holds and has already claimed, and a
    // successful claim records the kind so that a repeat gets 4.
    if (account.membershipAnswer >= 0)
        result.result = static_cast<uint8_t>(account.membershipAnswer);
    else if (std::find(knownKinds.begin(), knownKinds.end(), kind) == knownKinds.end())
        result.result = kWrongType;
    else if (!has(account.memberships))
        result.result = kNoPrivilege;
    else if (has(account.membershipsClaimed))
        result.result = kClaimedToday;
    else {
        account.membershipsClaimed.push_back(kind);
        result.result = kClaimed;
    }
    return true;
}

}  // namespace

bool answerRequest(GameAccount& account, const GameMessage& request, GameMessage& reply,
                   uint32_t now) {
    // Both timer steps run before anything else, so every reply and every check sees the state as
    // of now.
    advanceWorld(account, now);
    settleClub(account, now);
    // A reply scripted by answerAsAsked comes before the built-in answers.
    if (answerAsAsked(account, request, reply)) return true;
    const GameMessageBody& body = *request.body;
    // False means there is no answer to this request, including when the command's body case is
    // missing.
    switch (request.head->commandId) {
        case 1:
            return body.case1 && answerTables(*body.case1, reply);
        case 2:
            return body.case2 && answerUserInfo(account, *body.case2, reply, now);
        case 5:
            return body.case5 && answerPurchase(account, *body.case5, reply);
        case 8:
            return body.case8 && answerClubData(account, *body.case8, reply, now);
        case 11:
            return body.case11 && answerVampireKill(account, *body.case11, reply);
        case 12:
            return body.case12 && answerFriends(account, *body.case12, reply, now);
        case 13:
            return body.case13 && answerStars(account, *body.case13, reply);
        case 14:
            return body.case14 && answerWineBar(account, *body.case14, reply, now);
        case 20:
            return body.case20 && answerHire(account, *body.case20, reply, now);
        case 21:
            return body.case21 && answerMessages(account, *body.case21, reply);
        case 22:
            return body.case22 && answerStamina(account, *body.case22, reply);
        case 23:
            return body.case23 && answerTips(account, *body.case23, reply, now);
        case 24:
            return body.case24 && answerLottery(account, *body.case24, reply);
        case 25:
            return body.case25 && answerConfiscation(account, *body.case25, reply);
        case 27:
            return body.case27 && answerNewbieReward(account, *body.case27, reply);
        case 29:
            return body.case29 && answerDevice(account, *body.case29, reply, now);
        case 34:
            return body.case34 && answerVipGift(account, *body.case34, reply);
        case 39:
            return body.case39 && answerPrivateRooms(account, *body.case39, reply, now);
        case 48:
            return body.case48 && answerGarden(account, *body.case48, reply, now);
        default:
            return false;
    }
}

bool answerAnotherCommand(GameAccount& account, const GameMessage& request, GameMessage& reply,
                          uint32_t) {
    // The stamina reply, or the lottery refusal when stamina was asked for.
    Cmd22 stamina;
    // SubOp 1 is the only form answerStamina accepts.
    stamina.subOp = 1;
    // Any request other than 22 gets the stamina reply, and a request for 22 gets a lottery
    // refusal, so the reply's command id never matches the request's.
    if (request.head->commandId != 22) return answerStamina(account, stamina, reply);
    return refuse(reply, 24, &GameMessageBody::case24);
}

}  // namespace sim
