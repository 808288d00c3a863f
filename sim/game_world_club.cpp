/*
 * Builds the club's rows of the static tables from two fixed lists of wine and item kinds, prices
 * box upgrades and moves a club's own timers forward. addClubRows reads the same kBoxPrices array
 * that nextBoxPrice reads, so the prices in the tables and in the world's replies agree.
 * settleClub changes the account in place; answerRequest calls it before answering, so a finished
 * mix or a due breakdown already shows in that reply.
 */
#include "sim/game_world_club.h"

#include <algorithm>
#include <array>

#include "records/tables/tables.h"

namespace sim {

namespace {

// Box counts below 2 have no price. From 2 up to 7 boxes, the next box costs kBoxPrices[boxes -
// 2]. So six prices cover the counts 2 to 7, and a wine at 8 boxes can get no more.
constexpr uint8_t kFirstPricedBoxes = 2;
constexpr uint8_t kMostBoxes = 8;
// Six entries, each twice the one before: going from 2 to 3 boxes costs 2000, and going from 7 to
// 8 boxes costs 64000.
constexpr std::array<uint32_t, kMostBoxes - kFirstPricedBoxes> kBoxPrices{2000,  4000,  8000,
                                                                          16000, 32000, 64000};

}  // namespace

const std::vector<WineKind>& wineKinds() {
    // A function-local static, built on the first call and returned by reference for the rest of
    // the run. Each entry is id, level and name, in WineKind's field order.
    static const std::vector<WineKind> kinds{
        {1, 1, "啤酒"},     {2, 1, "红酒"},     {3, 1, "香槟"},     {4, 1, "威士忌"},
        {5, 6, "伏特加"},   {6, 6, "朗姆酒"},   {7, 6, "龙舌兰"},   {8, 6, "白兰地"},
        {9, 10, "金酒"},    {10, 10, "清酒"},   {11, 10, "黄酒"},   {12, 10, "梅酒"},
        {13, 10, "苦艾酒"}, {14, 10, "利口酒"}, {15, 10, "雪莉酒"}, {16, 10, "波特酒"},
    };
    return kinds;
}

const std::vector<ItemKind>& itemKinds() {
    // Entries are id, category and name, in ItemKind's field order; the ids are the item ids the
    // tables list.
    static const std::vector<ItemKind> kinds{
        {2001, 8, "玫瑰种子"}, {3001, 8, "郁金香种子"}, {4001, 2, "水晶"},     {4002, 2, "银杯"},
        {5001, 1, "小喇叭"},   {6001, 3, "金唱片"},     {7001, 0, "狂欢面具"},
    };
    return kinds;
}

void addClubRows(ResTables& tables) {
    for (const WineKind& kind : wineKinds()) {
        auto row = std::make_unique<ResTable9Row>();
        row->wineId = kind.id;
        row->level = kind.level;
        row->name = kind.name;
        // Every wine row gets all six upgrade costs in order, so entry i is the price of growing
        // from i + 2 boxes, the same value nextBoxPrice(i + 2) returns.
        for (std::size_t i = 0; i < kBoxPrices.size(); ++i) {
            row->boxUpgrades.push_back(std::make_unique<ResTable9RowItem>());
            row->boxUpgrades.back()->cost = kBoxPrices[i];
        }
        tables.wines.push_back(std::move(row));
    }
    for (const ItemKind& kind : itemKinds()) {
        auto row = std::make_unique<ResTable5Row>();
        row->itemId = kind.id;
        row->name = kind.name;
        row->category = kind.category;
        tables.items.push_back(std::move(row));
    }
}

uint32_t nextBoxPrice(uint8_t boxes) {
    // Worked cases: boxes 2 gives 2000 and boxes 7 gives 64000. Boxes 0, 1 and 8 or more all give
    // 0, which callers read as "no box can be added".
    if (boxes < kFirstPricedBoxes || boxes >= kMostBoxes) return 0;
    return kBoxPrices[boxes - kFirstPricedBoxes];
}

uint16_t wineCapacity(uint8_t wineId, uint8_t boxes) {
    // Wines 1 to 8 hold 350 per box and every higher id holds 250. For example, wine 9 with 3
    // boxes holds 750 and wine 4 with 2 boxes holds 700.
    return static_cast<uint16_t>(boxes * (wineId <= 8 ? 350 : 250));
}

void settleClub(GameAccount& account, uint32_t now) {
    // A mixingEndsAt of 0 means no mix is running. Once the end has passed, each wine in the mix
    // is set to its full capacity rather than topped up, and ids with no wine entry are skipped.
    // Clearing the mix afterwards keeps it from filling the wines a second time.
    if (account.mixingEndsAt != 0 && now >= account.mixingEndsAt) {
        for (uint16_t id : account.mixing) {
            const auto wine = std::find_if(account.wines.begin(), account.wines.end(),
                                           [id](const GameAccount::Wine& w) { return w.id == id; });
            if (wine != account.wines.end()) wine->stock = wineCapacity(wine->id, wine->boxes);
        }
        account.mixing.clear();
        account.mixingEndsAt = 0;
    }
    for (GameAccount::Device& device : account.devices) {
        // A breaksAt of 0 means no breakdown is scheduled. Resetting it to 0 once the device
        // breaks makes each scheduled breakdown happen only once.
        if (device.breaksAt == 0 || now < device.breaksAt) continue;
        device.broken = true;
        device.breaksAt = 0;
    }
}

}  // namespace sim
