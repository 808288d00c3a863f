#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "automation/scheduled_task.h"
#include "tests/support/action_id_print.h"

namespace {

std::vector<std::uint64_t> drain(TaskQueue queue) {
    std::vector<std::uint64_t> due;
    for (; !queue.empty(); queue.pop()) due.push_back(queue.top().dueTick);
    return due;
}

TEST(TaskQueue, EarliestDueComesFirstAcrossTheOld32BitBoundaries) {
    // Due times keep counting past 2^31 and 2^32 ms instead of wrapping.
    const std::uint64_t near31 = (1ull << 31) - 100;
    const std::uint64_t near32 = (1ull << 32) - 100;
    TaskQueue queue;
    for (std::uint64_t due :
         {near32 + 200, near31 + 200, std::uint64_t{7000}, near31, near32, std::uint64_t{5000}})
        queue.push({ActionId::UpdateClubStatus, 0, due, 0});
    EXPECT_EQ(drain(queue),
              (std::vector<std::uint64_t>{5000, 7000, near31, near31 + 200, near32, near32 + 200}));
}

TEST(TaskQueue, CopiesAreIndependentSnapshots) {
    TaskQueue queue;
    queue.push({ActionId::UpdateUserInfo, 0, 10, 0});
    TaskQueue copy = queue;
    copy.pop();
    queue.push({ActionId::CollectStars, 0, 5, 0});
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.top().actionId, ActionId::CollectStars);
}

TEST(ScheduledTask, ActionNames) {
    struct Case {
        ActionId id;
        const char* name;
    };
    // 0 and 32 lie outside the table.
    for (const Case& c :
         {Case{ActionId{0}, ""}, Case{ActionId::UpdateClubStatus, "更新俱乐部状态"},
          Case{ActionId::GetMaterialList, "获取材料列表"},
          Case{ActionId::MidnightUpdate, "零点更新数据"},
          Case{ActionId::UpdateMessageList, "更新消息列表"},
          Case{ActionId::UpdatePrivateRooms, "更新包房数据"}, Case{ActionId{32}, ""}})
        EXPECT_EQ((ScheduledTask{c.id, 0, 0, 0}.GetActionName()), c.name) << c.id;
}

// The task page shows the offered actions by name only, in a box that sorts
// them: each must be a known action, offered once, under a name no other
// offered action has.
TEST(CActionList, EachOfferedActionHasANameOfItsOwn) {
    const std::vector<ActionId> offered = CActionList::GetInstance().GetList();
    ASSERT_FALSE(offered.empty());
    std::set<ActionId> ids;
    std::set<std::string> names;
    for (ActionId id : offered) {
        const std::string name = ScheduledTask{id, 0, 0, 0}.GetActionName();
        EXPECT_FALSE(name.empty()) << id;
        EXPECT_TRUE(ids.insert(id).second) << id << " offered twice";
        EXPECT_TRUE(names.insert(name).second) << id << ": " << name << " shown twice";
    }
}

}  // namespace
