#include "gui/account_page/wrap_dlg.h"

#include <Poco/Format.h>

#include <QPushButton>
#include <array>
#include <mutex>
#include <utility>

#include "gui/account_page/list_pages.h"
#include "gui/account_page/log_entry.h"
#include "platform/clock.h"
#include "platform/reaper.h"
#include "platform/seams.h"
#include "services/text_utils.h"
#include "ui/list_controls.h"
#include "ui/tab_sheet.h"

namespace {

using K = ControlKind;

// The log list holds a whole list entry of 50 characters, 38 of them
// Chinese (527 pixels in the fonts the install script brings), beside its
// vertical scroll bar, with room to spare for wider Latin letters: 380 units
// are 570 pixels.
DialogTemplate pageTemplate() {
    return {
        129,
        {480, 375},
        true,
        {
            {CWrapDlg::kTabs, K::Tab, "", QRect(0, 0, 480, 205)},
            // Usable once the page has its account.
            {CWrapDlg::kStartScan, K::Button, "开始扫描", QRect(5, 209, 60, 16), kDisabled},
            {CWrapDlg::kStopScan, K::Button, "停止扫描", QRect(70, 209, 60, 16), kDisabled},
            {CWrapDlg::kOpenGame, K::Button, "打开游戏", QRect(415, 209, 60, 16), kDisabled},
            {kNoControlId, K::GroupBox, "操作日志 [                    ]", QRect(2, 230, 388, 143)},
            // Sits inside the frame's title; it does nothing.
            {kNoControlId, K::Static, "清空日志", QRect(48, 230, 34, 9)},
            {CWrapDlg::kLog, K::ListBox, "", QRect(6, 242, 380, 127)},
            {kNoControlId, K::GroupBox, "统计数据", QRect(394, 230, 84, 143)},
            {CWrapDlg::kMoneyStat, K::Static, "钞票： -", QRect(401, 246, 74, 10)},
            {CWrapDlg::kRatingStat, K::Static, "评价： -", QRect(401, 264, 74, 10)},
            {CWrapDlg::kExpStat, K::Static, "经验： -", QRect(401, 282, 74, 10)},
            {CWrapDlg::kStarsStat, K::Static, "收集星星： -", QRect(401, 300, 74, 10)},
            {CWrapDlg::kWinesStat, K::Static, "调制美酒： -", QRect(401, 318, 74, 10)},
        }};
}

const std::array<const char*, StaffState::kRoles> kRoleNames = {"DJ", "调酒师", "服务生", "保安",
                                                                "领舞"};

std::string signedText(std::uint32_t value) {
    return std::to_string(static_cast<std::int32_t>(value));
}

// The list's row number, from 1.
std::string rowNumber(std::size_t index) { return Poco::format("%d", static_cast<int>(index + 1)); }

// Whole seconds until `dueTick`, "已超时" once it has passed.
std::string countdown(std::uint64_t dueTick, std::uint64_t nowMs) {
    if (dueTick <= nowMs) return "已超时";
    return FormatDuration(static_cast<std::int64_t>((dueTick - nowMs) / 1000));
}

// A list entry shows on one line; its line end would make it two.
QString withoutLineEnd(QString entry) {
    if (entry.endsWith(QStringLiteral("\r\n"))) entry.chop(2);
    return entry;
}

constexpr const char* kCaption = "温馨提示";

// The page as its worker and party threads see it. It may outlive the page
// while the worker ends; from the page's going on, what they show is dropped.
class PageRelay : public AccountView {
  public:
    explicit PageRelay(AccountView& page) : page_(&page) {}

    // Waits for a call under way, so that none reaches the page afterwards.
    void Detach() {
        std::lock_guard lock(mutex_);
        page_ = nullptr;
    }

    void AppendLog(std::string text) override { relay(&AccountView::AppendLog, std::move(text)); }
    void ShowPlayerInfo(PlayerState player) override {
        relay(&AccountView::ShowPlayerInfo, std::move(player));
    }
    void ShowCounters(SessionCounters counters) override {
        relay(&AccountView::ShowCounters, counters);
    }
    void ShowTasks(TaskQueue tasks, std::uint64_t nowMs) override {
        relay(&AccountView::ShowTasks, std::move(tasks), nowMs);
    }
    void ShowWines(std::vector<WineStoreEntry> wines) override {
        relay(&AccountView::ShowWines, std::move(wines));
    }
    void ShowFriends(std::vector<FriendEntry> friends) override {
        relay(&AccountView::ShowFriends, std::move(friends));
    }
    void ShowStaff(StaffState staff) override { relay(&AccountView::ShowStaff, std::move(staff)); }
    void ShowItems(std::vector<ItemEntry> items) override {
        relay(&AccountView::ShowItems, std::move(items));
    }
    void ShowPrivateRooms(std::vector<PrivateRoomEntry> rooms) override {
        relay(&AccountView::ShowPrivateRooms, std::move(rooms));
    }
    void ShowStopped() override { relay(&AccountView::ShowStopped); }

  private:
    template <class... Parameters, class... Arguments>
    void relay(void (AccountView::*show)(Parameters...), Arguments&&... arguments) {
        std::lock_guard lock(mutex_);
        if (page_) (page_->*show)(std::forward<Arguments>(arguments)...);
    }

    std::mutex mutex_;
    AccountView* page_;
};

}  // namespace

struct CWrapDlg::Automation {
    Automation(CWrapDlg& page, const WorkerEnvironment& environment)
        : relay(page), worker(&relay, environment) {}

    PageRelay relay;
    // Goes first: its threads call the relay until they end.
    AccountWorker worker;
};

CWrapDlg::CWrapDlg(QWidget* parent, WorkerEnvironment environment, WebPageOpener& opener,
                   Reaper& reaper)
    : CDialog(pageTemplate(), parent),
      environment_(std::move(environment)),
      opener_(opener),
      reaper_(reaper) {
    Create();
}

CWrapDlg::~CWrapDlg() {
    // The page goes at once, whatever its worker is doing: cut off from the
    // page and asked to stop, the worker ends on the reaper's thread.
    // Whatever it posted and the user-interface thread has not run yet goes
    // with the page.
    if (automation_) {
        automation_->relay.Detach();
        StopWorker();
        worker_ = nullptr;
        reaper_.Retire(std::move(automation_));
    }
    logFile_.Close();
}

bool CWrapDlg::OnInitDialog() {
    logList_ = Item<CListBox>(kLog);
    tabs_ = Item<CTabSheet>(kTabs);
    infoPage_ = new CMyInfoDlg(tabs_);
    taskPage_ = new CTaskDlg(tabs_);
    winePage_ = new CWineDlg(tabs_);
    friendsPage_ = new CFriendsDlg(tabs_);
    hirePage_ = new CHireDlg(tabs_);
    itemPage_ = new CItemDlg(tabs_);
    guestPage_ = new CGuestDlg(tabs_);
    tabs_->AddPage("主要信息", infoPage_);
    tabs_->AddPage("任务", taskPage_);
    tabs_->AddPage("酒库", winePage_);
    tabs_->AddPage("好友", friendsPage_);
    tabs_->AddPage("雇佣", hirePage_);
    tabs_->AddPage("物品", itemPage_);
    tabs_->AddPage("包房", guestPage_);
    tabs_->Show();

    connect(Item<QPushButton>(kStartScan), &QPushButton::clicked, this,
            &CWrapDlg::OnBnClickedStartScan);
    connect(Item<QPushButton>(kStopScan), &QPushButton::clicked, this,
            &CWrapDlg::OnBnClickedStopScan);
    connect(Item<QPushButton>(kOpenGame), &QPushButton::clicked, this,
            &CWrapDlg::OnBnClickedOpenGame);
    return true;
}

bool CWrapDlg::Start(const std::string& qqText, const std::string& skey, HttpClient* client) {
    if (automation_) return false;
    automation_ = std::make_unique<Automation>(*this, environment_);
    // Its "登录成功" reaches the list only: the file is not open yet. A
    // refused number leaves the page without a worker; none was started.
    if (!automation_->worker.StartSession(qqText, skey, client)) {
        automation_.reset();
        return false;
    }
    worker_ = &automation_->worker;
    // The day of the start names the file for the page's whole life. It is
    // open before the worker's thread runs, so none of its lines miss it.
    const LocalTime today = environment_.clock.localTime();
    logFile_.Open(
        Poco::format("./logs/%s_%04d%02d%02d.log", qqText, today.year, today.month, today.day));
    worker_->Start();
    EnableDlgItem(kStartScan, true);
    EnableDlgItem(kOpenGame, true);
    return true;
}

void CWrapDlg::StopWorker() {
    if (worker_) worker_->RequestStop();
}

void CWrapDlg::OnBnClickedStartScan() {
    if (!worker_) return;
    const std::uint32_t state = worker_->GetRunState();
    if (state == AccountWorker::kRunning) {
        worker_->SetRunState(AccountWorker::kPaused);
        SetDlgItemText(kStartScan, "开始扫描");
        EnableDlgItem(kStopScan, true);
        AppendLog("暂停扫描...");
        return;
    }
    // A start after a stop begins afresh; a resume keeps the queue. The
    // queue is renewed before the worker may take from it again.
    if (state == AccountWorker::kStopped) worker_->Restart();
    worker_->SetRunState(AccountWorker::kRunning);
    SetDlgItemText(kStartScan, "暂停扫描");
    EnableDlgItem(kStopScan, true);
    AppendLog("开始扫描...");
}

void CWrapDlg::OnBnClickedStopScan() {
    if (!worker_) return;
    worker_->SetRunState(AccountWorker::kStopped);
    ShowStoppedButtons();
    AppendLog("停止扫描...");
}

void CWrapDlg::ShowStoppedButtons() {
    SetDlgItemText(kStartScan, "开始扫描");
    EnableDlgItem(kStopScan, false);
}

void CWrapDlg::ShowStopped() {
    updates_.Post([this] {
        if (worker_ && worker_->GetRunState() == AccountWorker::kStopped) ShowStoppedButtons();
    });
}

void CWrapDlg::OnBnClickedOpenGame() {
    // No browser to ask and a browser that fails are the same to the user.
    // The message boxes outlive the page, which may be gone by the failure.
    const WebPageOpener::Failed tellNoBrowser = [&boxes = environment_.messageBoxes] {
        boxes.show(kCaption, "无法打开游戏页面，请确认本机已安装网页浏览器。",
                   MessageBoxButtons::Ok);
    };
    // Built from the installation's settings alone.
    if (!opener_.openWebPage("http://" + environment_.settings.gameWebHost + "/game.html",
                             tellNoBrowser))
        tellNoBrowser();
}

void CWrapDlg::AppendLog(std::string text) {
    const QString line = FormatLogLine(environment_.clock.localTime(), text);
    logFile_.Append(line.toStdString());
    updates_.Post([this, line, entries = SplitLogEntry(line)] {
        // The continuation goes in first, so that the start shows above it.
        // Each part of a split line shows the whole line as its tooltip.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            auto* item = new QListWidgetItem(withoutLineEnd(*entry));
            if (entries.size() > 1) item->setToolTip(withoutLineEnd(line));
            logList_->insertItem(0, item);
        }
        // The oldest entries go; the daily file keeps them.
        while (logList_->count() > kMaxLogEntries) delete logList_->takeItem(logList_->count() - 1);
    });
}

void CWrapDlg::ShowPlayerInfo(PlayerState player) {
    using I = CMyInfoDlg;
    const std::pair<int, std::string> texts[] = {
        {I::kPlayerName, player.playerName},
        {I::kPlayerLevel, signedText(player.playerLevel)},
        {I::kStamina, Poco::format("%d / %d", player.stamina, player.maxStamina)},
        {I::kClubName, player.clubName},
        {I::kClubLevel, signedText(player.clubLevel)},
        {I::kExperience,
         Poco::format("玩家（%d / %d） 夜店（%d / %d）", static_cast<int>(player.playerExp),
                      static_cast<int>(player.playerExpNext), static_cast<int>(player.clubExp),
                      static_cast<int>(player.clubExpNext))},
        {I::kMoneyGold, Poco::format("%u / %u", player.money, player.gold)},
        {I::kTodayRating, std::to_string(player.todayRating)},
        {I::kLuxury, std::to_string(player.luxury)},
        {I::kScene, player.sceneName},
    };
    updates_.Post([this, texts = std::to_array(texts)] {
        for (const auto& [id, text] : texts) infoPage_->SetDlgItemText(id, text);
    });
}

void CWrapDlg::ShowCounters(SessionCounters counters) {
    const std::pair<int, std::string> texts[] = {
        {kMoneyStat, Poco::format("钞票：%u", counters.money)},
        {kRatingStat, Poco::format("评价：%u", counters.rating)},
        {kExpStat, Poco::format("经验：%u", counters.exp)},
        {kStarsStat, Poco::format("收集星星：%u", counters.stars)},
        {kWinesStat, Poco::format("调制美酒：%u", counters.winesMixed)},
    };
    updates_.Post([this, texts = std::to_array(texts)] {
        for (const auto& [id, text] : texts) SetDlgItemText(id, text);
    });
}

void CWrapDlg::ShowTasks(TaskQueue tasks, std::uint64_t nowMs) {
    // In the order in which they will run.
    std::vector<CListCtrl::Row> rows;
    for (; !tasks.empty(); tasks.pop()) {
        const ScheduledTask& task = tasks.top();
        rows.push_back(
            {rowNumber(rows.size()), task.GetActionName(), countdown(task.dueTick, nowMs)});
    }
    updates_.Post(
        [this, rows = std::move(rows)]() mutable { taskPage_->List()->SetRows(std::move(rows)); });
}

void CWrapDlg::ShowWines(std::vector<WineStoreEntry> wines) {
    std::vector<CListCtrl::Row> rows;
    for (const WineStoreEntry& wine : wines) {
        rows.push_back({rowNumber(rows.size()), wine.name, Poco::format("%u", wine.level),
                        Poco::format("%u", wine.boxes),
                        Poco::format("%d / %d", static_cast<int>(wine.stock),
                                     static_cast<int>(wine.capacity))});
    }
    updates_.Post(
        [this, rows = std::move(rows)]() mutable { winePage_->List()->SetRows(std::move(rows)); });
}

void CWrapDlg::ShowFriends(std::vector<FriendEntry> friends) {
    std::vector<CListCtrl::Row> rows;
    for (const FriendEntry& entry : friends) {
        rows.push_back({rowNumber(rows.size()), Poco::format("%u", entry.qqNumber), entry.name,
                        Poco::format("%u", entry.level), Poco::format("%u", entry.luxury)});
    }
    updates_.Post([this, rows = std::move(rows)]() mutable {
        friendsPage_->List()->SetRows(std::move(rows));
    });
}

void CWrapDlg::ShowStaff(StaffState staff) {
    // Every role has its row, hired or not.
    std::vector<CListCtrl::Row> rows;
    for (std::size_t role = 0; role < StaffState::kRoles; ++role) {
        rows.push_back({rowNumber(role), kRoleNames[role], staff.hiredName[role],
                        FormatDuration(staff.remainingSeconds[role])});
    }
    updates_.Post(
        [this, rows = std::move(rows)]() mutable { hirePage_->List()->SetRows(std::move(rows)); });
}

void CWrapDlg::ShowItems(std::vector<ItemEntry> items) {
    std::vector<CListCtrl::Row> rows;
    for (const ItemEntry& item : items) {
        rows.push_back(
            {rowNumber(rows.size()), item.name, item.category, Poco::format("%u", item.count)});
    }
    updates_.Post(
        [this, rows = std::move(rows)]() mutable { itemPage_->List()->SetRows(std::move(rows)); });
}

void CWrapDlg::ShowPrivateRooms(std::vector<PrivateRoomEntry> rooms) {
    std::vector<CListCtrl::Row> rows;
    for (const PrivateRoomEntry& room : rooms) {
        rows.push_back({rowNumber(rows.size()), Poco::format("%u", room.level),
                        Poco::format("%u / %u", room.exp, room.expNext),
                        room.guestId > 0 ? "接待中" : "空闲",
                        FormatDuration(room.remainingSeconds)});
    }
    updates_.Post(
        [this, rows = std::move(rows)]() mutable { guestPage_->List()->SetRows(std::move(rows)); });
}
