#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/action_id.h"
#include "wire/singleton.h"

// One queued game action of an account.
struct ScheduledTask {
    ActionId actionId{};
    // Device id (CollectMoney, RepairEquipment), heart id (CollectVampireHeart).
    std::uint32_t param = 0;
    // Milliseconds of the monotonic clock; 64 bits, so it never wraps.
    std::uint64_t dueTick = 0;
    std::int32_t priority = 0;  // every task the program creates has 0

    // The action's display name (UTF-8); "" for an id outside the table.
    std::string GetActionName() const;
};

// Whether `a` comes after `b` in the queue. Both conditions must hold: the
// priority word is no tie-break, so with every priority 0 this is due order.
bool TaskLater(const ScheduledTask& a, const ScheduledTask& b);

// The account's tasks, earliest due first (a binary heap; among equal due
// ticks no order is kept). No lock of its own: the worker's lock guards it.
// Copies are complete, independent snapshots.
class TaskQueue {
  public:
    void push(const ScheduledTask& task);
    const ScheduledTask& top() const { return heap_.front(); }
    void pop();
    std::size_t size() const { return heap_.size(); }
    bool empty() const { return heap_.empty(); }
    // Whether any task of the action is queued, in any order.
    bool contains(ActionId actionId) const;

  private:
    std::vector<ScheduledTask> heap_;
};

// The action ids the task page offers for manual addition.
class CActionList : public CSingleton<CActionList> {
  public:
    std::vector<ActionId> GetList() const { return ids_; }

  private:
    friend class CSingleton<CActionList>;
    CActionList();
    std::vector<ActionId> ids_;
};
