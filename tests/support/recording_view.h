/*
 * Stands in for an account page in tests. Each Show call stores the latest value under one mutex,
 * replacing the one before, and each getter returns a copy, so a test thread can read what a
 * worker thread showed. Each shown value stays nullopt until its first Show. Log lines pile up in
 * order until clearLogs. A test may add a hook that runs after each log line, for example to stop
 * a worker at its first line.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "automation/account_view.h"

// An account page that remembers what it was told to show.
class RecordingView : public AccountView {
  public:
    void AppendLog(std::string text) override {
        {
            std::lock_guard lock(mutex_);
            logs_.push_back(std::move(text));
        }
        // The hook runs after the lock is released, so it may read the logs, or log again, without
        // deadlocking on the mutex.
        if (afterLog_) afterLog_();
    }
    // Called on the logging thread after each line is kept; set while no
    // other thread logs.
    void afterEachLog(std::function<void()> hook) { afterLog_ = std::move(hook); }
    void ShowPlayerInfo(PlayerState player) override { keep(player_, std::move(player)); }
    void ShowCounters(SessionCounters counters) override { keep(counters_, counters); }
    // The queue and the time it was shown at are replaced under one lock, so no reader sees one
    // updated without the other.
    void ShowTasks(TaskQueue tasks, std::uint64_t nowMs) override {
        std::lock_guard lock(mutex_);
        tasks_ = std::move(tasks);
        tasksAtMs_ = nowMs;
    }
    void ShowWines(std::vector<WineStoreEntry> wines) override { keep(wines_, std::move(wines)); }
    void ShowFriends(std::vector<FriendEntry> friends) override {
        keep(friends_, std::move(friends));
    }
    void ShowStaff(StaffState staff) override { keep(staff_, std::move(staff)); }
    void ShowItems(std::vector<ItemEntry> items) override { keep(items_, std::move(items)); }
    void ShowPrivateRooms(std::vector<PrivateRoomEntry> rooms) override {
        keep(rooms_, std::move(rooms));
    }
    // Counted atomically, outside the mutex.
    void ShowStopped() override { ++stopsShown_; }

    std::vector<std::string> logs() const { return read(logs_); }
    // Only a whole line equal to the text matches.
    bool logged(const std::string& text) const {
        std::lock_guard lock(mutex_);
        return std::find(logs_.begin(), logs_.end(), text) != logs_.end();
    }
    void clearLogs() {
        std::lock_guard lock(mutex_);
        logs_.clear();
    }
    std::optional<PlayerState> player() const { return read(player_); }
    std::optional<SessionCounters> counters() const { return read(counters_); }
    std::optional<TaskQueue> tasks() const { return read(tasks_); }
    // Stays 0 until ShowTasks is first called.
    std::uint64_t tasksAtMs() const { return read(tasksAtMs_); }
    std::optional<std::vector<WineStoreEntry>> wines() const { return read(wines_); }
    std::optional<std::vector<FriendEntry>> friends() const { return read(friends_); }
    std::optional<StaffState> staff() const { return read(staff_); }
    std::optional<std::vector<ItemEntry>> items() const { return read(items_); }
    std::optional<std::vector<PrivateRoomEntry>> rooms() const { return read(rooms_); }
    int stopsShown() const { return stopsShown_; }

  private:
    template <class T, class V>
    void keep(T& slot, V&& value) {
        std::lock_guard lock(mutex_);
        slot = std::forward<V>(value);
    }
    template <class T>
    T read(const T& slot) const {
        std::lock_guard lock(mutex_);
        return slot;
    }

    mutable std::mutex mutex_;
    std::function<void()> afterLog_;
    std::vector<std::string> logs_;
    std::optional<PlayerState> player_;
    std::optional<SessionCounters> counters_;
    std::optional<TaskQueue> tasks_;
    std::uint64_t tasksAtMs_ = 0;
    std::optional<std::vector<WineStoreEntry>> wines_;
    std::optional<std::vector<FriendEntry>> friends_;
    std::optional<StaffState> staff_;
    std::optional<std::vector<ItemEntry>> items_;
    std::optional<std::vector<PrivateRoomEntry>> rooms_;
    std::atomic<int> stopsShown_{0};
};
