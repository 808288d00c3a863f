#pragma once

#include <string>
#include <vector>

#include "automation/account_view.h"
#include "platform/seams.h"

// An account page that shows nothing; benchmarks count what they need by
// overriding a call or two.
class QuietPage : public AccountView {
  public:
    void AppendLog(std::string) override {}
    void ShowPlayerInfo(PlayerState) override {}
    void ShowCounters(SessionCounters) override {}
    void ShowTasks(TaskQueue, std::uint64_t) override {}
    void ShowWines(std::vector<WineStoreEntry>) override {}
    void ShowFriends(std::vector<FriendEntry>) override {}
    void ShowStaff(StaffState) override {}
    void ShowItems(std::vector<ItemEntry>) override {}
    void ShowPrivateRooms(std::vector<PrivateRoomEntry>) override {}
    void ShowStopped() override {}
};

// Message boxes nobody sees.
class SilentMessageBox : public MessageBoxSeam {
  public:
    MessageBoxAnswer show(const std::string&, const std::string&, MessageBoxButtons) override {
        return MessageBoxAnswer::Ok;
    }
};
