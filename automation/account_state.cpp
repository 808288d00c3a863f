/*
 * Refreshes the account's lists from parsed game replies. Each ReplyList setter stores the reply
 * next to the records that point into it, so the reply lives as long as the list does. A part the
 * reply lacks empties its list instead of leaving older records behind. Seed counts are copied
 * out, so they need no owning reply.
 */
#include "automation/account_state.h"

#include <algorithm>

#include "records/sent/cmd2.h"
#include "records/sent/cmd48.h"

void AccountState::SetMixingRecords(const std::shared_ptr<const GameMessage>& reply,
                                    const Cmd2Op2Part6& bar) {
    // Without slots, the mixing records are emptied, but the wine ids are still taken from `bar`
    // below.
    if (bar.slots)
        mixingRecords.assign(reply, bar.slots->slots);
    else
        mixingRecords.clear();
    SetMixingWineIds(bar);
}

void AccountState::SetMixingWineIds(const Cmd2Op2Part6& bar) {
    mixingWineIds.assign(bar.mixingIds.begin(), bar.mixingIds.end());
}

void AccountState::SetRoomGuests(std::shared_ptr<const GameMessage> reply,
                                 const PrivateRoomState& rooms) {
    // `reply` is copied into the orders list and only moved into the guest list afterwards; moving
    // it first would leave the guest list with no owner.
    if (rooms.orders)
        roomGuestOrders.assign(reply, rooms.orders->guests);
    else
        roomGuestOrders.clear();
    if (rooms.guests)
        roomGuestList.assign(std::move(reply), rooms.guests->guests);
    else
        roomGuestList.clear();
}

void AccountState::SetGardenLists(std::shared_ptr<const GameMessage> reply,
                                  const Cmd48Op2& garden) {
    // As above: the plots get a copy of `reply`, and the ornamental list takes it last by move.
    if (garden.plots)
        SetGardenPlots(reply, *garden.plots);
    else
        gardenPlots.clear();
    if (garden.seeds)
        SetGardenSeeds(*garden.seeds);
    else
        gardenSeeds.clear();
    if (garden.ornamentals)
        ornamentalPlots.assign(std::move(reply), garden.ornamentals->slots);
    else
        ornamentalPlots.clear();
}

void AccountState::SetGardenPlots(std::shared_ptr<const GameMessage> reply, const Cmd48Op4& plots) {
    gardenPlots.assign(std::move(reply), plots.plots);
}

void AccountState::SetGardenSeeds(const Cmd48Op2Part1& seeds) {
    // The list is rebuilt on each call, so counts never add up across replies, and null crops are
    // left out.
    gardenSeeds.clear();
    for (const auto& crop : seeds.seeds)
        if (crop) gardenSeeds.push_back({crop->itemId, crop->count});
}

void AccountState::SetFriendPlots(std::shared_ptr<const GameMessage> reply,
                                  const Cmd2Op2Part34& friends) {
    friendPlots.assign(std::move(reply), friends.friends);
}

bool AccountState::HasUnlockedGuestType(std::uint32_t type) const {
    return std::find(unlockedGuestTypes.begin(), unlockedGuestTypes.end(), type) !=
           unlockedGuestTypes.end();
}
