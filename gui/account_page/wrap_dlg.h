#pragma once

#include <memory>
#include <string>

#include "automation/account_view.h"
#include "automation/account_worker.h"
#include "gui/account_page/log_file.h"
#include "ui/dialog.h"
#include "ui/ui_thread_queue.h"

class CFriendsDlg;
class CGuestDlg;
class CHireDlg;
class CItemDlg;
class CListBox;
class CMyInfoDlg;
class CTabSheet;
class CTaskDlg;
class CWineDlg;
class HttpClient;
class Reaper;
class WebPageOpener;

// The page of one logged-in account: its worker, the operation log (on
// screen and in a daily file), the statistics, the start/pause and stop
// buttons, the game's web page, and seven tab pages with what the worker
// knows of the account.
//
// As an AccountView it may be called from any thread: each call stamps or
// copies what it shows and hands it to the user-interface thread, never
// waiting for it; only there are the page's windows, tab pages and lists
// looked up. Destroying the page never waits for its worker either: the
// worker is asked to stop and handed to the reaper, which destroys it once
// its threads have ended; nothing it shows after the page went arrives.
class CWrapDlg : public CDialog, public AccountView {
  public:
    enum : int {
        kTabs = 1007,
        kStartScan = 1003,
        kStopScan = 1055,
        kOpenGame = 1002,
        kLog = 1009,
        kMoneyStat = 1031,
        kRatingStat = 1032,
        kExpStat = 1033,
        kStarsStat = 1034,
        kWinesStat = 1035,
    };

    // The log list keeps the newest entries only.
    static constexpr int kMaxLogEntries = 10'000;

    // `opener` opens the game's web page; `reaper` ends the worker once the
    // page goes. Both, and whatever the worker uses, must outlive the page and
    // everything the reaper holds; the message boxes also what the opener
    // still runs, as a browser that fails is told of through them.
    CWrapDlg(QWidget* parent, WorkerEnvironment environment, WebPageOpener& opener, Reaper& reaper);
    ~CWrapDlg() override;

    // Makes the worker, starts its thread (idle until the start button) and
    // opens the day's log file "./logs/<QQ>_<yyyymmdd>.log". Once. Until
    // then the start and open-game buttons are disabled: a page without an
    // account has nothing to start or open. False, and the page left as it
    // was, when the worker refuses the QQ number (AccountWorker::StartSession)
    // or the page has started already.
    [[nodiscard]] bool Start(const std::string& qqText, const std::string& skey,
                             HttpClient* client);
    // Asks the worker's threads to stop and returns at once; the worker ends
    // what it is doing first.
    void StopWorker();
    void ShowPage() { show(); }
    void HidePage() { hide(); }

    void OnBnClickedStartScan();
    void OnBnClickedStopScan();
    // Tells the user when no web browser could be asked or the one asked
    // failed.
    void OnBnClickedOpenGame();

    // Null before Start.
    AccountWorker* worker() const { return worker_; }
    CTabSheet* tabs() const { return tabs_; }

    // --- AccountView: any thread ---
    void AppendLog(std::string text) override;
    void ShowPlayerInfo(PlayerState player) override;
    void ShowCounters(SessionCounters counters) override;
    void ShowTasks(TaskQueue tasks, std::uint64_t nowMs) override;
    void ShowWines(std::vector<WineStoreEntry> wines) override;
    void ShowFriends(std::vector<FriendEntry> friends) override;
    void ShowStaff(StaffState staff) override;
    void ShowItems(std::vector<ItemEntry> items) override;
    void ShowPrivateRooms(std::vector<PrivateRoomEntry> rooms) override;
    // Unless a start came since the worker stopped.
    void ShowStopped() override;

  protected:
    bool OnInitDialog() override;

  private:
    struct Automation;

    // The start button offers a start, the stop button nothing.
    void ShowStoppedButtons();

    WorkerEnvironment environment_;
    WebPageOpener& opener_;
    Reaper& reaper_;
    std::unique_ptr<Automation> automation_;
    AccountWorker* worker_ = nullptr;  // automation_'s
    AccountLogFile logFile_;
    // What the page shows, on its way from any thread to the
    // user-interface thread; what is still on the way when the page goes is
    // dropped.
    UiThreadQueue updates_;

    // Windows owned by the page's window.
    CListBox* logList_ = nullptr;
    CTabSheet* tabs_ = nullptr;
    CMyInfoDlg* infoPage_ = nullptr;
    CTaskDlg* taskPage_ = nullptr;
    CWineDlg* winePage_ = nullptr;
    CFriendsDlg* friendsPage_ = nullptr;
    CHireDlg* hirePage_ = nullptr;
    CItemDlg* itemPage_ = nullptr;
    CGuestDlg* guestPage_ = nullptr;
};
