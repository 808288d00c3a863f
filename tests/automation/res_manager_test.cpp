/*
 * Tests CResManager, the lookup layer over a shared ResTables. Each test builds tables in memory
 * with the small helpers below, hands them over through SetData, then checks one kind of lookup:
 * searches by id, reads indexed by numbers the server sends, the next unlockable wine, and the
 * glass upgrade check. Most tests are case tables, and each failure message carries the case name.
 * The first test fixes what every query returns before any tables are set. The last test expects a
 * row pointer taken from earlier tables to stay readable after a later SetData.
 */
#include "automation/res_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "records/tables/tables.h"

namespace {

// Appends a default-constructed row and lets the caller's lambda fill it in place. Each row sits
// behind its own unique_ptr, so a row's address does not change when the vector grows. The tests
// rely on this when they keep pointers that lookups return.
template <class Row, class Fill>
void AddRow(std::vector<std::unique_ptr<Row>>& rows, Fill fill) {
    rows.push_back(std::make_unique<Row>());
    fill(*rows.back());
}

// Wine rows may share an id with different levels. The search test depends on such duplicates to
// show which row a lookup returns.
void AddWine(ResTables& tables, std::uint8_t id, std::uint8_t level, const char* name) {
    AddRow(tables.wines, [&](ResTable9Row& row) {
        row.wineId = id;
        row.level = level;
        row.name = name;
    });
}

// One glass level as the test writes it: a level and up to two materials, each with a needed
// count. Rows that need a single material leave the second pair at 0.
struct GlassRow {
    std::uint8_t level;
    std::uint16_t material1;
    std::uint8_t needed1;
    std::uint16_t material2;
    std::uint8_t needed2;
};

// Rows are appended in the order given, so a row's index in glassLevels equals its position in
// `rows`. The glass test reads that index as the glass level.
void AddGlassRows(ResTables& tables, const std::vector<GlassRow>& rows) {
    for (const GlassRow& glass : rows)
        AddRow(tables.glassLevels, [&](ResTable10Row& row) {
            row.level = glass.level;
            row.material1 = glass.material1;
            row.needed1 = glass.needed1;
            row.material2 = glass.material2;
            row.needed2 = glass.needed2;
        });
}

// Builds store entries with only wineId set, in the order listed. Order matters because
// FindNextUnlockableWine goes by the store's last entry, not its largest id.
std::vector<WineStoreEntry> Wines(std::initializer_list<std::uint32_t> ids) {
    std::vector<WineStoreEntry> wines(ids.size());
    std::transform(ids.begin(), ids.end(), wines.begin(), [](std::uint32_t id) {
        WineStoreEntry wine;
        wine.wineId = id;
        return wine;
    });
    return wines;
}

// Item id and count of each item held.
using Held = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Turns (item id, count) pairs into ItemEntry values in the same order. This lets a case list the
// short material before or after the one that suffices.
std::vector<ItemEntry> Items(const Held& held) {
    std::vector<ItemEntry> items(held.size());
    std::transform(held.begin(), held.end(), items.begin(), [](const auto& entry) {
        ItemEntry item;
        item.itemId = entry.first;
        item.count = entry.second;
        return item;
    });
    return items;
}

// Club levels 0 to 2, guests 1 to 3, room levels 0 to 2.
std::shared_ptr<ResTables> IndexedTables() {
    auto tables = std::make_shared<ResTables>();
    for (std::uint32_t n : {0u, 1u, 2u}) {
        AddRow(tables->clubLevels, [n](ResTable1Row& row) {
            // Each value is offset by the row index n, so a lookup's result shows which row it
            // read. For example, club row 2 gives 102 exp, guest row 1 gives 201 and 31 minutes,
            // and room row 2 gives 302.
            row.expToNextLevel = 100 + n;
            row.maxStamina = static_cast<std::uint16_t>(50 + n);
        });
        AddRow(tables->roomGuests, [n](ResTable31Row& row) {
            row.value = 200 + n;
            row.serviceMinutes = 30 + n;
        });
        AddRow(tables->roomLevels, [n](ResTable32Row& row) { row.levelExp = 300 + n; });
    }
    return tables;
}

// With no tables, every query returns its empty value: null, "", 0 or -1. Empty tables switch
// HasData to true, but searches still find nothing.
TEST(ResManagerTest, WithoutTablesEverySearchFindsNothing) {
    CResManager resources;
    EXPECT_FALSE(resources.HasData());
    EXPECT_EQ(resources.FindWine(1), nullptr);
    EXPECT_EQ(resources.FindItem(1), nullptr);
    EXPECT_EQ(resources.GetSceneName(1), "");
    EXPECT_EQ(resources.GetLevelUpExp(1), 0u);
    EXPECT_EQ(resources.FindNextUnlockableWine(10, Wines({1})), -1);
    EXPECT_EQ(resources.CanUpgradeGlass(0, Items({{4001, 5}})), -1);

    resources.SetData(std::make_shared<ResTables>());
    EXPECT_TRUE(resources.HasData());
    EXPECT_EQ(resources.FindWine(1), nullptr);
    EXPECT_EQ(resources.GetSeedName(2001), "");
}

// Wine id 7 appears twice. FindWine returns the first row. FindWineLevel must match both id and
// level, and a missing level gives null.
TEST(ResManagerTest, SearchesByIdTakeTheFirstMatchingRow) {
    auto tables = std::make_shared<ResTables>();
    AddWine(*tables, 7, 1, "第一");
    AddWine(*tables, 7, 2, "第二");
    AddRow(tables->scenes, [](ResTable19Row& row) {
        row.sceneId = 3;
        row.name = "海滨大道";
    });
    AddRow(tables->seeds, [](ResTable39Row& row) {
        row.seedId = 2001;
        row.name = "玫瑰";
    });
    CResManager resources;
    resources.SetData(tables);

    EXPECT_EQ(resources.GetWineName(resources.FindWine(7)), "第一");
    EXPECT_EQ(resources.GetWineName(resources.FindWineLevel(7, 2)), "第二");
    EXPECT_EQ(resources.FindWineLevel(7, 3), nullptr);
    EXPECT_EQ(resources.GetWineName(nullptr), "");
    EXPECT_EQ(resources.GetSceneName(3), "海滨大道");
    EXPECT_EQ(resources.GetSceneName(4), "");
    EXPECT_EQ(resources.GetSeedName(2001), "玫瑰");
}

// Item ids are 100 plus the category, so every row is unique. Categories 0 to 3 and 8 have a name.
// Category 4 is expected to give "", as is a null item.
TEST(ResManagerTest, ItemNamesAndCategories) {
    struct Case {
        std::uint8_t category;
        const char* text;
    };
    const Case cases[] = {{0, "活动道具"}, {1, "功能道具"}, {2, "材料"},
                          {3, "奖励"},     {8, "种子"},     {4, ""}};
    auto tables = std::make_shared<ResTables>();
    for (const Case& c : cases)
        AddRow(tables->items, [&](ResTable5Row& row) {
            row.itemId = 100u + c.category;
            row.category = c.category;
            row.name = "道具";
        });
    CResManager resources;
    resources.SetData(tables);
    for (const Case& c : cases) {
        const ResTable5Row* item = resources.FindItem(100u + c.category);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(resources.GetItemName(item), "道具");
        EXPECT_EQ(resources.GetItemCategoryName(item), c.text) << int(c.category);
    }
    EXPECT_EQ(resources.GetItemName(nullptr), "");
    EXPECT_EQ(resources.GetItemCategoryName(nullptr), "");
}

// The three wines need levels 1, 5 and 9. Take store {3, 1} at club level 9: the last entry is
// wine 1, and wine 2 (level 5 ≤ 9) comes first after it, giving 2. At club level 4 from wine 1,
// wine 2 needs 5, so the result is -1.
TEST(ResManagerTest, NextUnlockableWineFollowsTheLastWineOfTheStore) {
    struct Case {
        const char* name;
        std::uint32_t clubLevel;
        std::vector<WineStoreEntry> store;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"level 6 reaches wine 2", 6, Wines({1}), 2},
        {"level 4 reaches none", 4, Wines({1}), -1},
        {"level 9: the first row that qualifies", 9, Wines({1}), 2},
        {"the entry added last, not the largest id", 9, Wines({3, 1}), 2},
        {"nothing after the last id", 9, Wines({3}), -1},
        {"an empty store", 9, {}, -1},
    };
    auto tables = std::make_shared<ResTables>();
    AddWine(*tables, 1, 1, "");
    AddWine(*tables, 2, 5, "");
    AddWine(*tables, 3, 9, "");
    CResManager resources;
    resources.SetData(tables);
    for (const Case& c : cases)
        EXPECT_EQ(resources.FindNextUnlockableWine(c.clubLevel, c.store), c.expected) << c.name;
}

// The cases pin each lookup's indexing. GetLevelUpExp and GetMaxStamina read row n directly and
// return 0 past the end. GetRoomLevelValue clamps to the last row, so both 3 and 4e9 give 302.
// GetGuestValue is 1-based, and any guest ≤ 0 reads row 0. GetGuestMinutes is 1-based but gives 0
// for guest 0. With empty tables, every lookup gives 0.
TEST(ResManagerTest, LookupsByServerNumbersReadNothingOutsideTheirTables) {
    struct Case {
        const char* name;
        // A std::function lets lambdas calling different getters share one case table. Their
        // `auto&` binds to the const manager, so only const getters compile.
        std::function<std::uint32_t(const CResManager&)> lookup;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"club level 2", [](auto& r) { return r.GetLevelUpExp(2); }, 102},
        {"club level past the table", [](auto& r) { return r.GetLevelUpExp(3); }, 0},
        {"stamina of level 0", [](auto& r) { return r.GetMaxStamina(0); }, 50},
        {"stamina past the table", [](auto& r) { return r.GetMaxStamina(255); }, 0},
        {"room level 1", [](auto& r) { return r.GetRoomLevelValue(1); }, 301},
        {"room level at the row count", [](auto& r) { return r.GetRoomLevelValue(3); }, 302},
        {"room level far past", [](auto& r) { return r.GetRoomLevelValue(4'000'000'000u); }, 302},
        {"guest 1", [](auto& r) { return r.GetGuestValue(1); }, 200},
        {"guest 0 reads row 0", [](auto& r) { return r.GetGuestValue(0); }, 200},
        {"negative guest reads row 0", [](auto& r) { return r.GetGuestValue(-5); }, 200},
        {"guest 3", [](auto& r) { return r.GetGuestValue(3); }, 202},
        {"guest past the table", [](auto& r) { return r.GetGuestValue(4); }, 0},
        {"minutes of guest 3", [](auto& r) { return r.GetGuestMinutes(3); }, 32},
        {"minutes of guest 0", [](auto& r) { return r.GetGuestMinutes(0); }, 0},
        {"minutes past the table", [](auto& r) { return r.GetGuestMinutes(4); }, 0},
    };
    CResManager resources;
    resources.SetData(IndexedTables());
    for (const Case& c : cases) EXPECT_EQ(c.lookup(resources), c.expected) << c.name;

    CResManager empty;
    empty.SetData(std::make_shared<ResTables>());
    for (const Case& c : cases) EXPECT_EQ(c.lookup(empty), 0u) << "empty tables: " << c.name;
}

// The expected answer is one above the level of the first row, from the current level on, that the
// held items pass. A row passes when one of its materials is held in the needed count and no held
// material of that row falls short. From level 1 holding 4001×4 and 4002×1, row 1 fails on 4002 (1
// < 5), then row 2 needs only 4001×4 and passes, giving 4. A pass on the last row gives -1.
TEST(ResManagerTest, GlassUpgradeByTheMaterialsHeld) {
    // Row index = glass level; materials 4001 and 4002.
    const std::vector<GlassRow> rows = {
        {1, 4001, 1, 0, 0}, {2, 4001, 2, 4002, 5}, {3, 4001, 4, 0, 0}, {4, 4001, 8, 0, 0}};
    struct Case {
        const char* name;
        std::uint32_t glassLevel;
        Held held;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"nothing held", 0, {}, -1},
        {"enough for the current row", 0, {{4001, 1}}, 2},
        {"both materials of a row", 1, {{4001, 2}, {4002, 5}}, 3},
        {"a material not held does not count against a row", 1, {{4001, 2}}, 3},
        {"a short material fails its row; a later row may pass", 1, {{4001, 4}, {4002, 1}}, 4},
        {"the same when the short material comes first", 1, {{4002, 1}, {4001, 4}}, 4},
        {"items that are no material count for nothing", 0, {{9999, 50}}, -1},
        {"the last row has no level after it", 3, {{4001, 9}}, -1},
        {"past the table", 7, {{4001, 9}}, -1},
    };
    auto tables = std::make_shared<ResTables>();
    AddGlassRows(*tables, rows);
    CResManager resources;
    resources.SetData(tables);
    for (const Case& c : cases)
        EXPECT_EQ(resources.CanUpgradeGlass(c.glassLevel, Items(c.held)), c.expected) << c.name;
}

// The first table's local pointer dies at the brace, and the second is reset before the reads. The
// old row still reads its own name, so the manager is expected to keep earlier tables alive next
// to the current ones.
TEST(ResManagerTest, RowsHandedOutOutliveALaterSetOfTables) {
    CResManager resources;
    {
        auto first = std::make_shared<ResTables>();
        AddWine(*first, 1, 1, "旧酒");
        resources.SetData(first);
    }
    const ResTable9Row* old = resources.FindWine(1);
    ASSERT_NE(old, nullptr);

    auto second = std::make_shared<ResTables>();
    AddWine(*second, 1, 1, "新酒");
    resources.SetData(second);
    second.reset();

    EXPECT_EQ(resources.GetWineName(old), "旧酒");
    EXPECT_EQ(resources.GetWineName(resources.FindWine(1)), "新酒");
}

}  // namespace
