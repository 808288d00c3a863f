/*
 * Builds the account every test starts from, with each timed thing placed relative to the given
 * `now`, so devices, plots and friends start in a known state whatever the clock reads.
 */
#include "sim/game_world_state.h"

namespace sim {

GameAccount scriptedAccount(uint32_t qq, const std::string& skey, uint32_t now) {
    GameAccount account;
    account.qq = qq;
    account.skey = skey;
    account.name = "夜店老板";
    account.clubName = "午夜俱乐部";
    account.level = 12;
    account.clubLevel = 5;
    account.cash = 50000;
    account.gold = 200;
    account.experience = 12345;
    account.stamina = 80;
    account.rating = 30;
    account.luxury = 4500;

    // One device ready to collect, one still earning, one broken.
    account.devices = {{1, 300, now - 10, false}, {2, 500, now + 600, false}, {3, 200, now, true}};
    account.wines = {{1, 2, 300, 2, 0}, {2, 1, 120, 1, 0}};
    account.lockedWines = {3, 4};
    account.glassLevel = 1;

    // The first friend's garden has one value at now and one far ahead, the second one at now, the
    // last two none; the third has employer 10009, and the fourth shows only on the second list.
    account.friends = {
        {10002, "阿明", 20, 9000, 0, false, {now, now + 9000000}},
        {10003, "小红", 15, 3000, 0, false, {now}},
        {10004, "老王", 8, 500, 10009, false, {}},
        {10005, "路人甲", 3, 100, 0, true, {}},
    };

    // Three rooms, all at the default level 1 except room 1 at level 2; only room 0 has progress.
    account.rooms.resize(3);
    account.rooms[0].progress = 40;
    account.rooms[1].level = 2;
    // Guest 3 carries the values 7 and 9 and guest 4 carries 0 and 9; neither has started.
    account.guestList = {{3, {7, 9}, 0, false, false}, {4, {0, 9}, 0, false, false}};
    account.orderList = {{6, {3, 4}, 0, false, false}};
    // Two hours before now.
    account.lastFreeRefresh = now - 7200;

    // An empty plot, a ripe one and a growing one.
    account.plots = {{0, 0}, {2001, now - 5}, {2001, now + 3600}};
    // The first ornamental became ready a minute before now; the second is empty.
    account.ornamentals = {{3001, now - 60}, {0, 0}};
    account.seeds = {{2001, 5}, {3001, 2}};
    // Besides the seeds, one 4001, the item that the glass levels ask for and that messages bring.
    account.items = {{2001, 5}, {3001, 2}, {4001, 1}};

    account.clubVampireId = 66;
    account.placedVampires = {{77, 10002}};

    account.messages = {{11, 1, 0}, {12, 2, 0}};
    account.giftMessages = {{31, 10, 2}, {32, 10, 9}};

    account.newbieValue = 3;
    account.memberships = {8};
    account.lastTips = now - 3600;
    account.staminaCounted = 120;
    return account;
}

}  // namespace sim
