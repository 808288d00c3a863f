/*
 * Names actions by their numeric id and keeps an account's queued tasks in a binary heap ordered
 * by TaskLater. push and pop keep the heap property through the standard heap algorithms and the
 * Later adaptor, so top is the vector's front. contains scans every element. CActionList fixes the
 * set of manually offered actions at construction.
 */
#include "automation/scheduled_task.h"

#include <algorithm>
#include <array>

namespace {

// The table is indexed by action id minus 1, so its order must follow ActionId's numbering from 1.
constexpr std::array<const char*, 31> kActionNames = {
    "更新俱乐部状态",
    "更新用户信息",
    "商业设备收款",
    "更新酒库信息",
    "升级库存",
    "调酒",
    "收星星",
    "收集吸血鬼红心",
    "更新数据",
    "更新好友列表",
    "更新体力",
    "检查可否解锁美酒",
    "检查可否升级调酒杯",
    "获取材料列表",
    "击杀吸血鬼",
    "没收吸血鬼",
    "领取新手奖励",
    "每日摇奖",
    "领取任务完成奖励",
    "雇佣好友",
    "访问好友",
    "零点更新数据",
    "维修设备",
    "接待包房客人",
    "更新包房客人",
    "种植",
    "收获植物",
    "种植观赏区",
    "浇水",
    "更新消息列表",
    "更新包房数据",
};

// std::*_heap build a max-heap by "less"; with TaskLater as "less" the top is
// a task that no other task precedes.
struct Later {
    bool operator()(const ScheduledTask& a, const ScheduledTask& b) const {
        return TaskLater(a, b);
    }
};

}  // namespace

std::string ScheduledTask::GetActionName() const {
    const auto number = static_cast<std::uint32_t>(actionId);
    // Id 0 and any id past the table's 31 entries give an empty name.
    if (number < 1 || number > kActionNames.size()) return {};
    return kActionNames[number - 1];
}

bool TaskLater(const ScheduledTask& a, const ScheduledTask& b) {
    // For example, with both priorities 0, a task due at 500 is later than one due at 200. A task
    // with priority 0 due at 200 and one with priority 1 due at 100 are each not later than the
    // other.
    return a.priority >= b.priority && a.dueTick > b.dueTick;
}

void TaskQueue::push(const ScheduledTask& task) {
    heap_.push_back(task);
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

bool TaskQueue::contains(ActionId actionId) const {
    return std::any_of(heap_.begin(), heap_.end(),
                       [actionId](const ScheduledTask& task) { return task.actionId == actionId; });
}

void TaskQueue::pop() {
    // pop_heap moves the top to the back, and pop_back then drops it; the queue must not be empty,
    // as top() also requires.
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    heap_.pop_back();
}

CActionList::CActionList()
    : ids_{ActionId::UpdateWineStore,   ActionId::UpgradeStock,     ActionId::MixWine,
           ActionId::CollectStars,      ActionId::UpdateFriendList, ActionId::UpdateStamina,
           ActionId::UnlockWine,        ActionId::UpgradeGlass,     ActionId::GetMaterialList,
           ActionId::ClaimNewbieReward, ActionId::DailyLottery,     ActionId::HireFriends,
           ActionId::VisitFriends} {}
