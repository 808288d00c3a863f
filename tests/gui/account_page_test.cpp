/*
 * Tests the account page CWrapDlg through the AccountPageTest fixture. They cover its layout,
 * starting with good and bad QQ numbers, the log list and daily log file, the buttons that run,
 * pause and stop the worker, and opening the game page. They also cover the panels fed from
 * another thread and tearing the page down while its worker is busy. Tests act by clicking buttons
 * or calling the page's handlers, then run settle() or a QTest wait so events posted to the UI
 * thread arrive before checking. Tests that need the worker thread to do something set
 * clock.onSleep before the page starts, since the PageClock otherwise parks that thread. The
 * helpers at the top turn the worker's queue and list controls into plain vectors for whole-value
 * comparison.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "account_page_fixture.h"
#include "gui/account_page/list_pages.h"
#include "platform/code_page.h"
#include "tests/gui/posted_events.h"
#include "tests/support/action_id_print.h"
#include "ui/qt_seams.h"
#include "ui/tab_sheet.h"

namespace {

// Collects the action id of each task the snapshot yields, popping until it is empty. The ids are
// sorted so tests compare which actions are queued, whatever order the queue yields them in.
std::vector<ActionId> queuedActions(AccountWorker& worker) {
    std::vector<ActionId> ids;
    for (TaskQueue queue = worker.QueueSnapshot(); !queue.empty(); queue.pop())
        ids.push_back(queue.top().actionId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Builds one vector of cell texts per row, column by column, so a whole list compares in one
// EXPECT_EQ. A list with no rows gives an empty vector.
std::vector<std::vector<std::string>> rowsOf(const CListCtrl& list) {
    std::vector<std::vector<std::string>> rows(list.GetItemCount());
    for (int row = 0; row < list.GetItemCount(); ++row)
        for (int column = 0; column < list.GetColumnCount(); ++column)
            rows[row].push_back(list.GetItemText(row, column));
    return rows;
}

// The tests below pass tab indexes 1 to 6, the tabs whose widgets are list pages; tab 0 holds the
// main-information dialog.
CListCtrl& listOfTab(CWrapDlg& page, int tab) {
    return *dynamic_cast<CListPage*>(page.tabs()->widget(tab))->List();
}

// Covers the page's static make-up: the size, the button captions and when they are enabled, the
// controls found by id, the seven tabs with their columns, the main-information fields and the row
// for adding a task by hand.
TEST_F(AccountPageTest, PageHasItsButtonsStatisticsAndSevenTabs) {
    CWrapDlg& page = makePage();
    // The page is 480 by 375 dialog units, converted to pixels the way a dialog template would be.
    EXPECT_EQ(page.size(), DialogUnitsToPixels(QSize(480, 375)));
    EXPECT_EQ(page.GetDlgItemText(CWrapDlg::kStartScan), "开始扫描");
    EXPECT_EQ(page.GetDlgItemText(CWrapDlg::kStopScan), "停止扫描");
    EXPECT_EQ(page.GetDlgItemText(CWrapDlg::kOpenGame), "打开游戏");
    // Without an account there is nothing to start or open.
    for (int id : {CWrapDlg::kStartScan, CWrapDlg::kStopScan, CWrapDlg::kOpenGame})
        EXPECT_FALSE(page.GetDlgItem(id)->isEnabled()) << id;
    // A valid account enables start and open; stop stays disabled until a scan is running.
    ASSERT_TRUE(page.Start(kQqText, kSkey, &client));
    EXPECT_TRUE(page.GetDlgItem(CWrapDlg::kStartScan)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(CWrapDlg::kStopScan)->isEnabled());
    EXPECT_TRUE(page.GetDlgItem(CWrapDlg::kOpenGame)->isEnabled());
    // The two statistics read "-" until the worker hands in counters.
    EXPECT_EQ(page.GetDlgItemText(CWrapDlg::kMoneyStat), "钞票： -");
    EXPECT_EQ(page.GetDlgItemText(CWrapDlg::kWinesStat), "调制美酒： -");
    // Controls are found by their ids.
    EXPECT_NE(page.findChild<CListBox*>("1009"), nullptr);
    // Object names are the decimal control ids, which is how findChild finds the log list and the
    // tab sheet.
    EXPECT_NE(page.findChild<CTabSheet*>("1007"), nullptr);

    struct Tab {
        const char* title;
        int listId;  // 0: the main-information page
        std::vector<CListCtrl::Column> columns;
    };
    // The 雇佣 and 包房 tabs both use list id 1064; the lookup below searches only inside each tab's
    // own widget, so the shared id does not clash.
    const Tab tabs[] = {
        {"主要信息", 0, {}},
        {"任务", 1029, {{"编号", 20}, {"任务类型", 100}, {"倒计时", 80, 0, "countdown"}}},
        {"酒库", 1028, {{"编号", 20}, {"名称", 80}, {"等级", 30}, {"酒箱", 30}, {"库存", 100}}},
        {"好友", 1027, {{"编号", 20}, {"Q号", 50}, {"名称", 150}, {"级别", 80}, {"奢华度", 80}}},
        {"雇佣", 1064, {{"编号", 20}, {"角色", 80}, {"好友名称", 80}, {"剩余时间", 80}}},
        {"物品", 1074, {{"编号", 20}, {"名称", 100}, {"类别", 80}, {"数量", 30}}},
        {"包房", 1064, {{"编号", 20}, {"等级", 40}, {"经验", 80}, {"状态", 30}, {"剩余时间", 100}}},
    };
    ASSERT_EQ(page.tabs()->count(), 7);
    EXPECT_EQ(page.tabs()->currentIndex(), 0);
    for (int i = 0; i < 7; ++i) {
        const Tab& tab = tabs[i];
        EXPECT_EQ(page.tabs()->tabText(i).toStdString(), tab.title);
        if (tab.listId == 0) continue;
        auto* list = page.tabs()->widget(i)->findChild<CListCtrl*>(QString::number(tab.listId));
        ASSERT_NE(list, nullptr) << tab.title;
        EXPECT_EQ(list->GetItemCount(), 0) << tab.title;
        ASSERT_EQ(list->GetColumnCount(), static_cast<int>(tab.columns.size())) << tab.title;
        const QFontMetrics metrics = list->horizontalHeader()->fontMetrics();
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            const CListCtrl::Column& expected = tab.columns[column];
            EXPECT_EQ(list->GetColumnHeading(column), expected.heading) << tab.title;
            // A column without a widest text is exactly its heading's advance plus its extra
            // width. A column with one, such as the countdown, is only required to be at least
            // that wide.
            const int headingWidth =
                metrics.horizontalAdvance(QString::fromStdString(expected.heading)) +
                expected.extraWidth;
            // A column sized for its widest text: see below.
            if (expected.widestText.empty())
                EXPECT_EQ(list->columnWidth(column), headingWidth)
                    << tab.title << " " << expected.heading;
            else
                EXPECT_GE(list->columnWidth(column), headingWidth)
                    << tab.title << " " << expected.heading;
        }
    }

    // The main information starts as "-", with two hidden fields.
    auto* info = dynamic_cast<CMyInfoDlg*>(page.tabs()->widget(0));
    // Ten fields read "-", while 1022 and 1023 are hidden rather than blank.
    for (int id : {1019, 1020, 1021, 1024, 1025, 1026, 1027, 1028, 1029, 1031})
        EXPECT_EQ(info->GetDlgItemText(id), "-") << id;
    EXPECT_TRUE(info->GetDlgItem(1022)->isHidden());
    EXPECT_TRUE(info->GetDlgItem(1023)->isHidden());

    // The task page's row for adding a task by hand offers the thirteen
    // task types but stays disabled.
    auto* tasks = dynamic_cast<CTaskDlg*>(page.tabs()->widget(1));
    // All three controls of the manual-task row are disabled, though the combo box is filled.
    for (int id : {CTaskDlg::kNewTask, CTaskDlg::kAdd, CTaskDlg::kDelay})
        EXPECT_FALSE(tasks->GetDlgItem(id)->isEnabled()) << id;
    auto* newTask = tasks->Item<CComboBox>(CTaskDlg::kNewTask);
    std::vector<std::string> offered;
    for (int i = 0; i < newTask->GetCount(); ++i) offered.push_back(newTask->GetLBText(i));
    // Both lists are sorted so that only the set of offered task types is compared, not the combo
    // box's order.
    std::sort(offered.begin(), offered.end());
    std::vector<std::string> expected = {"更新酒库信息",     "升级库存",           "调酒",
                                         "收星星",           "更新好友列表",       "更新体力",
                                         "检查可否解锁美酒", "检查可否升级调酒杯", "获取材料列表",
                                         "领取新手奖励",     "每日摇奖",           "雇佣好友",
                                         "访问好友"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);
}

// A QQ number the game cannot carry: no worker, nothing to start or open,
// no log, and the page as it was before.
TEST_F(AccountPageTest, ANumberTheGameCannotCarryStartsNothing) {
    CWrapDlg& page = makePage();
    // 4294967296 is 2^32, one more than a 32-bit unsigned integer can hold, so Start refuses it.
    EXPECT_FALSE(page.Start("4294967296", kSkey, &client));
    settle();
    EXPECT_EQ(page.worker(), nullptr);
    for (int id : {CWrapDlg::kStartScan, CWrapDlg::kStopScan, CWrapDlg::kOpenGame})
        EXPECT_FALSE(page.GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(logEntries().empty());
    // A refused start does not even create the logs directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "logs"));

    // A refused number leaves the page usable: the same page accepts a valid one afterwards.
    ASSERT_TRUE(page.Start(kQqText, kSkey, &client));
    EXPECT_NE(page.worker(), nullptr);
}

TEST_F(AccountPageTest, LogLinesGoToTheListAndToTheDailyFileInCodePage936) {
    std::filesystem::create_directories(dir / "logs");
    // The daily file is named from the QQ number and the local date of morning(). Its existing
    // line shows the page appends rather than truncates.
    std::ofstream(dir / "logs" / "10001_20240305.log", std::ios::binary) << "earlier\r\n";
    startPage();
    page->AppendLog("abc");
    page->AppendLog("收钱成功，目前有 1234 钞票");
    std::string longText;
    // Forty three-byte characters. With the 12-character "[09:05:07]  " prefix, the first 38 fill
    // a 50-character entry, so substr(0, 38 * 3) is that part. The other 2 go on an 18-space
    // continuation line.
    for (int i = 0; i < 40; ++i) longText += "夜";
    page->AppendLog(longText);
    settle();

    // Newest on top; the long line split in two, its start above.
    const std::vector<std::string> expectedEntries = {
        "[09:05:07]  " + longText.substr(0, 38 * 3),
        std::string(18, ' ') + longText.substr(38 * 3),
        "[09:05:07]  收钱成功，目前有 1234 钞票",
        "[09:05:07]  abc",
        "[09:05:07]  登录成功",
    };
    // Start logged 登录成功, so it sits at the bottom of the newest-first list. The file, in contrast,
    // gets the whole long line unsplit.
    EXPECT_EQ(logEntries(), expectedEntries);
    // Appended behind what the file held; the login line came before the
    // file was open. No byte-order mark, CR LF line ends.
    EXPECT_EQ(fileBytes("10001_20240305.log"),
              "earlier\r\n" + utf8ToCp936("[09:05:07]  abc\r\n"
                                          "[09:05:07]  收钱成功，目前有 1234 钞票\r\n"
                                          "[09:05:07]  " +
                                          longText + "\r\n"));
}

// The file's date is fixed when the page starts. A line logged at 00:09:30 the next day still goes
// to 10001_20240305.log, stamped with the new time, and no 20240306 file appears.
TEST_F(AccountPageTest, APageStartedBeforeMidnightKeepsWritingTheFileOfItsFirstDay) {
    clock.setWallSeconds(fromLocalTime({2024, 3, 5, 23, 59, 0}));
    startPage();
    clock.setWallSeconds(fromLocalTime({2024, 3, 6, 0, 9, 30}));
    page->AppendLog("零点更新");
    EXPECT_EQ(fileBytes("10001_20240305.log"), utf8ToCp936("[00:09:30]  零点更新\r\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "logs" / "10001_20240306.log"));
}

TEST_F(AccountPageTest, StartPauseAndStopButtonsDriveTheWorker) {
    startPage();
    AccountWorker& worker = *page->worker();
    auto* startButton = page->Item<QPushButton>(CWrapDlg::kStartScan);
    auto* stopButton = page->Item<QPushButton>(CWrapDlg::kStopScan);

    struct Step {
        const char* name;
        QPushButton* button;
        std::uint32_t state;
        const char* startText;
        bool stopEnabled;
        const char* logLine;
    };
    using W = AccountWorker;
    // The start button toggles running and paused, and its caption names what a click will do
    // next. Stop returns to stopped and disables itself, and start runs the worker again
    // afterwards.
    const Step steps[] = {
        {"start", startButton, W::kRunning, "暂停扫描", true, "开始扫描..."},
        {"pause", startButton, W::kPaused, "开始扫描", true, "暂停扫描..."},
        {"resume", startButton, W::kRunning, "暂停扫描", true, "开始扫描..."},
        {"stop", stopButton, W::kStopped, "开始扫描", false, "停止扫描..."},
        {"start again", startButton, W::kRunning, "暂停扫描", true, "开始扫描..."},
    };
    // Before the first start the stop button is disabled and does nothing.
    stopButton->click();
    settle();
    // The click on the disabled stop button adds no line; only the login line is there.
    EXPECT_EQ(logEntries(), std::vector<std::string>{"[09:05:07]  登录成功"});
    EXPECT_EQ(worker.GetRunState(), W::kStopped);
    for (const Step& step : steps) {
        step.button->click();
        settle();
        EXPECT_EQ(worker.GetRunState(), step.state) << step.name;
        EXPECT_EQ(startButton->text().toStdString(), step.startText) << step.name;
        EXPECT_EQ(stopButton->isEnabled(), step.stopEnabled) << step.name;
        // front() is the newest entry, the line logged by this step.
        EXPECT_EQ(logEntries().front(), std::string("[09:05:07]  ") + step.logLine) << step.name;
    }
}

// The worker's loop fails while the account runs: the page says why and
// shows the account stopped, and its start button runs it again.
TEST_F(AccountPageTest, AWorkerThatFailsShowsStoppedWithItsErrorAndStartsAgain) {
    // Owned by the clock, which the worker thread may still call once the
    // test's own variables are gone.
    auto failNow = std::make_shared<std::atomic<bool>>(false);
    // exchange(false) clears the flag as it reads it, so the worker throws at exactly one sleep.
    // The restart below then runs without failing again.
    clock.onSleep = [failNow] {
        if (failNow->exchange(false)) throw std::runtime_error("桌子塌了");
    };
    startPage();
    AccountWorker& worker = *page->worker();
    auto* startButton = page->Item<QPushButton>(CWrapDlg::kStartScan);
    auto* stopButton = page->Item<QPushButton>(CWrapDlg::kStopScan);
    startButton->click();
    *failNow = true;

    // qWaitFor keeps processing events for up to 5 seconds, letting the failure that the worker
    // thread posts reach the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return startButton->text() == "开始扫描"; }, 5000));
    EXPECT_FALSE(stopButton->isEnabled());
    EXPECT_EQ(worker.GetRunState(), AccountWorker::kStopped);
    const std::vector<std::string> entries = logEntries();
    // The error is logged exactly once, with the exception's message after the colon.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& entry) {
                                return entry.ends_with("  运行出错，已停止扫描：桌子塌了");
                            }),
              1);

    startButton->click();
    // The caption changes as soon as the button is clicked, with no settle needed.
    EXPECT_EQ(startButton->text().toStdString(), "暂停扫描");
    // A task due at the current monotonic time. Its leaving the queue shows the restarted loop is
    // taking tasks again.
    worker.AddTask(
        {ActionId::GetMaterialList, 0, clock.monotonicMs(), 0});  // an id without a handler
    EXPECT_TRUE(QTest::qWaitFor([&] { return !worker.HasTask(ActionId::GetMaterialList); }, 5000));
}

TEST_F(AccountPageTest, AResumeKeepsTheQueueAndAStartAfterAStopRenewsIt) {
    startPage();
    AccountWorker& worker = *page->worker();
    page->OnBnClickedStartScan();
    // A fresh start queues exactly these two actions.
    EXPECT_EQ(queuedActions(worker),
              (std::vector<ActionId>{ActionId::UpdateClubStatus, ActionId::UpdateUserInfo}));
    // An extra task due 60,000 ms, one minute, from now.
    worker.AddTask({ActionId::UpdateWineStore, 0, clock.monotonicMs() + 60'000, 0});
    page->OnBnClickedStartScan();  // pause
    page->OnBnClickedStartScan();  // resume
    // A pause followed by a resume leaves the added task in the queue.
    EXPECT_EQ(queuedActions(worker),
              (std::vector<ActionId>{ActionId::UpdateClubStatus, ActionId::UpdateUserInfo,
                                     ActionId::UpdateWineStore}));
    page->OnBnClickedStopScan();
    page->OnBnClickedStartScan();
    // Stopping then starting drops the added task and queues the two starting actions anew.
    EXPECT_EQ(queuedActions(worker),
              (std::vector<ActionId>{ActionId::UpdateClubStatus, ActionId::UpdateUserInfo}));
}

TEST_F(AccountPageTest, OpenGameOpensTheGamePageOfTheInstallationsWebHost) {
    auto* openGame = startPage().Item<QPushButton>(CWrapDlg::kOpenGame);
    openGame->click();
    // The address is built from the gameWebHost "game.test" that makePage puts in the installation
    // settings.
    EXPECT_EQ(opener.opened, std::vector<std::string>{"http://game.test/game.html"});
    EXPECT_TRUE(boxes.shown().empty());

    // Without a web browser the user is told.
    opener.browserMissing = true;
    // With the recording opener reporting no browser, the same click shows one OK message box
    // instead.
    openGame->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "温馨提示");
    EXPECT_EQ(boxes.shown()[0].text, "无法打开游戏页面，请确认本机已安装网页浏览器。");
    EXPECT_EQ(boxes.shown()[0].buttons, MessageBoxButtons::Ok);
}

// The desktop's opener may be there and still fail (no browser behind it);
// the user hears so as when there is none, and only then.
TEST_F(AccountPageTest, OpenGameSaysSoWhenTheOpenerAskedFails) {
    const struct {
        const char* program;
        bool told;
    } cases[] = {{"false", true}, {"true", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::size_t shownBefore = boxes.shown().size();
        ProgramWebPageOpener programOpener(c.program);
        startPage(&programOpener).Item<QPushButton>(CWrapDlg::kOpenGame)->click();
        // The opener finishes in the background, so boxes are counted only once it is no longer
        // busy.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !programOpener.Busy(); }, 5000));
        const auto shown = boxes.shown();
        // boxes is a fixture member shared by both iterations, so only the boxes added in this
        // iteration are counted.
        ASSERT_EQ(shown.size(), shownBefore + (c.told ? 1 : 0));
        if (c.told) {
            EXPECT_EQ(shown.back().caption, "温馨提示");
            EXPECT_EQ(shown.back().text, "无法打开游戏页面，请确认本机已安装网页浏览器。");
            EXPECT_EQ(shown.back().buttons, MessageBoxButtons::Ok);
        }
        // The page was built with programOpener, which ends with this iteration, so the page is
        // destroyed first; the next startPage builds a fresh one.
        page.reset();
    }
}

TEST_F(AccountPageTest, LinesOfFiftyCharactersShowWholeAndSplitLinesShowTheWholeLineAsTooltip) {
    CWrapDlg& page = startPage();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    std::string chinese36, chinese80;
    for (int i = 0; i < 36; ++i) chinese36 += "夜";
    for (int i = 0; i < 80; ++i) chinese80 += "夜";
    // This line is 36 characters, 48 with the prefix, so it stays whole in one entry without a
    // tooltip.
    page.AppendLog("收钱成功，目前有 50248 钞票，68 体力。3600 秒后重新查看。");
    page.AppendLog(chinese36);
    page.AppendLog(chinese80);  // split after 38 of its characters
    settle();

    auto* list = page.Item<CListBox>(CWrapDlg::kLog);
    // The room a row needs: the text's advance plus this margin on each side.
    const int textMargin =
        list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QString wholeLine = QString::fromStdString("[09:05:07]  " + chinese80);
    const struct {
        int row;
        int length;
        QString tooltip;
    } entries[] = {{0, 50, wholeLine}, {1, 18 + 42, wholeLine}, {2, 48, {}}, {3, 48, {}}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.row);
        QListWidgetItem* item = list->item(entry.row);
        EXPECT_EQ(item->text().size(), entry.length);
        EXPECT_EQ(item->toolTip(), entry.tooltip);
        if (entry.length > 50) continue;
        // Nothing of the text is cut: it fits its row, and the row the
        // list's visible width.
        const QRect row = list->visualItemRect(item);
        // The text fits its row, the row fits the visible width, and the list never scrolls
        // sideways.
        EXPECT_LE(list->fontMetrics().horizontalAdvance(item->text()) + 2 * textMargin,
                  row.width());
        EXPECT_LE(row.right(), list->viewport()->width());
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    }
    // The statistics stay beside the log.
    for (int id : {CWrapDlg::kMoneyStat, CWrapDlg::kWinesStat}) {
        // Each statistic sits right of the log list, inside the page, and lower than the list's
        // top.
        const QRect stat = page.GetDlgItem(id)->geometry();
        EXPECT_GT(stat.left(), list->geometry().right()) << id;
        EXPECT_LE(stat.right(), page.width()) << id;
        EXPECT_GT(stat.top(), list->geometry().top()) << id;
    }
}

TEST_F(AccountPageTest, TheListKeepsTheNewestEntriesAndTheFileEveryLine) {
    startPage();
    const int lines = CWrapDlg::kMaxLogEntries + 5;
    for (int i = 0; i < lines; ++i) page->AppendLog("第 " + std::to_string(i) + " 行");
    settle();
    auto* list = page->Item<CListBox>(CWrapDlg::kLog);
    ASSERT_EQ(list->GetCount(), CWrapDlg::kMaxLogEntries);
    EXPECT_EQ(list->GetText(0), "[09:05:07]  第 " + std::to_string(lines - 1) + " 行");
    // The login line and the five oldest lines went.
    EXPECT_EQ(list->GetText(CWrapDlg::kMaxLogEntries - 1), "[09:05:07]  第 5 行");
    const std::string file = fileBytes("10001_20240305.log");
    EXPECT_NE(file.find(utf8ToCp936("[09:05:07]  第 0 行\r\n")), std::string::npos);
}

TEST_F(AccountPageTest, PanelsShowWhatTheWorkerThreadHandsThem) {
    CWrapDlg& page = makePage();
    PlayerState player;
    player.playerName = "<b>夜猫</b>";  // a server's name is shown as it is, never as markup
    player.playerLevel = 12;
    // A negative stamina and a negative rating are shown as they are: "-3 / 80" and "-2".
    player.stamina = -3;
    player.maxStamina = 80;
    player.clubName = "星光&俱乐部";
    player.clubLevel = 7;
    player.playerExp = 150;
    player.playerExpNext = 300;
    player.clubExp = 2000;
    player.clubExpNext = 5000;
    player.money = 1234;
    player.gold = 56;
    player.todayRating = -2;
    player.luxury = 880;
    player.sceneName = "海滨";
    SessionCounters counters;
    counters.money = 500;
    counters.exp = 30;
    counters.stars = 4;
    counters.winesMixed = 2;
    const std::uint64_t now = 1'000'000;
    TaskQueue tasks;
    // now is 1,000,000 ms. MixWine is due in 90,500 ms and shows " 1 分 30 秒 ", the half second
    // dropped. UpdateUserInfo is due in 3,661,000 ms, 1 hour 1 minute 1 second. The two tasks due
    // at or before now show 已超时.
    tasks.push({ActionId::MixWine, 0, now + 90'500, 0});
    tasks.push({ActionId::UpdateClubStatus, 0, now - 10, 0});
    tasks.push({ActionId::UpdateWineStore, 0, now, 0});
    tasks.push({ActionId::UpdateUserInfo, 0, now + 3'661'000, 0});
    WineStoreEntry wine;
    wine.name = "莫吉托";
    wine.level = 3;
    wine.boxes = 2;
    wine.stock = 40;
    wine.capacity = 120;
    FriendEntry friendEntry;
    friendEntry.qqNumber = 20002;
    friendEntry.name = "<i>小王</i>";
    friendEntry.level = 15;
    friendEntry.luxury = 300;
    StaffState staff;
    // Index 1 is the 调酒师 row: 3,600 seconds show as " 1 小时 ", with zero minutes and seconds left
    // out. Index 3, with −5 seconds and no name, shows a single space like the unset roles.
    staff.hiredName[1] = "阿杰";
    staff.remainingSeconds[1] = 3'600;
    staff.remainingSeconds[3] = -5;
    ItemEntry item;
    item.name = "玫瑰种子";
    item.category = "种子";
    item.count = 9;
    PrivateRoomEntry busy;
    busy.level = 2;
    busy.exp = 10;
    busy.expNext = 90;
    busy.guestId = 7;
    // 125 seconds show as " 2 分 5 秒 ", and the guest makes the room 接待中.
    busy.remainingSeconds = 125;
    PrivateRoomEntry idle;
    idle.level = 1;
    idle.remainingSeconds = 40;  // an idle room shows 空闲 whatever its time

    // The Show calls run on another thread, as the worker's would. settle() then runs what they
    // posted to the UI thread.
    std::thread worker([&] {
        page.ShowPlayerInfo(player);
        page.ShowCounters(counters);
        page.ShowTasks(tasks, now);
        page.ShowWines({wine});
        page.ShowFriends({friendEntry});
        page.ShowStaff(staff);
        page.ShowItems({item});
        page.ShowPrivateRooms({busy, idle});
    });
    worker.join();
    settle();

    auto* info = dynamic_cast<CMyInfoDlg*>(page.tabs()->widget(0));
    // Money and gold share one field as "1234 / 56", and the two experience pairs share 1029.
    const std::pair<int, std::string> infoTexts[] = {
        {1019, "<b>夜猫</b>"}, {1020, "12"}, {1021, "-3 / 80"},
        {1027, "星光&俱乐部"}, {1028, "7"},  {1029, "玩家（150 / 300） 夜店（2000 / 5000）"},
        {1024, "1234 / 56"},   {1025, "-2"}, {1026, "880"},
        {1031, "海滨"},
    };
    for (const auto& [id, text] : infoTexts) {
        EXPECT_EQ(info->GetDlgItemText(id), text) << id;
        // Each label is plain text, so the markup in the player's name appears literally.
        EXPECT_EQ(info->Item<QLabel>(id)->textFormat(), Qt::PlainText) << id;
    }
    // Ids belong to their dialog: 1031 here is the page's money statistic, not the scene field
    // above. The rating reads 0 because the counters' rating was never set.
    const std::pair<int, std::string> statistics[] = {
        {1031, "钞票：500"},   {1032, "评价：0"},     {1033, "经验：30"},
        {1034, "收集星星：4"}, {1035, "调制美酒：2"},
    };
    for (const auto& [id, text] : statistics) EXPECT_EQ(page.GetDlgItemText(id), text) << id;

    using Rows = std::vector<std::vector<std::string>>;
    // In the order in which the tasks run; due now or before: 已超时.
    const Rows taskRows = rowsOf(listOfTab(page, 1));
    ASSERT_EQ(taskRows.size(), 4u);
    EXPECT_EQ(taskRows[0], (std::vector<std::string>{"1", "更新俱乐部状态", "已超时"}));
    EXPECT_EQ(taskRows[1], (std::vector<std::string>{"2", "更新酒库信息", "已超时"}));
    EXPECT_EQ(taskRows[2], (std::vector<std::string>{"3", "调酒", " 1 分 30 秒 "}));
    EXPECT_EQ(taskRows[3], (std::vector<std::string>{"4", "更新用户信息", " 1 小时 1 分 1 秒 "}));
    EXPECT_EQ(rowsOf(listOfTab(page, 2)), (Rows{{"1", "莫吉托", "3", "2", "40 / 120"}}));
    EXPECT_EQ(rowsOf(listOfTab(page, 3)), (Rows{{"1", "20002", "<i>小王</i>", "15", "300"}}));
    // The staff list always has one row per role, five in all. A role with no one hired shows an
    // empty name and a single space.
    EXPECT_EQ(rowsOf(listOfTab(page, 4)), (Rows{{"1", "DJ", "", " "},
                                                {"2", "调酒师", "阿杰", " 1 小时 "},
                                                {"3", "服务生", "", " "},
                                                {"4", "保安", "", " "},
                                                {"5", "领舞", "", " "}}));
    EXPECT_EQ(rowsOf(listOfTab(page, 5)), (Rows{{"1", "玫瑰种子", "种子", "9"}}));
    EXPECT_EQ(rowsOf(listOfTab(page, 6)), (Rows{{"1", "2", "10 / 90", "接待中", " 2 分 5 秒 "},
                                                {"2", "1", "0 / 0", "空闲", " 40 秒 "}}));

    // Each call rewrites its list whole.
    page.ShowTasks({}, now);
    page.ShowFriends({});
    settle();
    EXPECT_EQ(listOfTab(page, 1).GetItemCount(), 0);
    EXPECT_EQ(listOfTab(page, 3).GetItemCount(), 0);
    // Only the lists shown again are emptied. The staff list, not shown again, keeps its five
    // rows.
    EXPECT_EQ(listOfTab(page, 4).GetItemCount(), 5);
}

TEST_F(AccountPageTest, TheTaskListShowsItsLongestCountdownWhole) {
    CWrapDlg& page = makePage();
    page.show();
    // Makes the task list the visible tab before its widths are measured.
    page.tabs()->setCurrentIndex(1);
    CListCtrl& list = listOfTab(page, 1);
    // A cell's text keeps a margin on either side; the grid line takes a pixel.
    const int margins =
        2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) +
        (list.showGrid() ? 1 : 0);
    // The longest wait of a day, and the longest of all: the harvest when
    // nothing grows is looked for 2,000 hours ahead.
    for (const char* countdown : {" 23 小时 59 分 59 秒 ", " 1999 小时 59 分 59 秒 "})
        EXPECT_GE(list.columnWidth(2),
                  list.fontMetrics().horizontalAdvance(QString::fromUtf8(countdown)) + margins)
            << countdown;
    // And the list has room for every column.
    int columns = 0;
    // The column widths together fit the viewport, so no column is pushed out of sight.
    for (int column = 0; column < list.GetColumnCount(); ++column)
        columns += list.columnWidth(column);
    EXPECT_LE(columns, list.viewport()->width());
}

// The page goes while its worker floods the log: every line logged before
// is in the file, and nothing logged afterwards reaches the page.
TEST_F(AccountPageTest, DestroyingThePageWhileItsWorkerFloodsTheLogCutsTheWorkerOff) {
    CWrapDlg& page = makePage();
    std::atomic<int> lines{0};
    std::atomic<AccountWorker*> worker{nullptr};
    // The worker's every sleep logs a line: a worker that does nothing but
    // log, with the loop's own panel refreshes in between.
    clock.onSleep = [&] {
        // worker is null until Start returns and the test stores it, so sleeps before then log
        // nothing.
        if (AccountWorker* logging = worker.load()) {
            logging->Log("收钱成功，目前有 1234 钞票，80 体力。300 秒后重新查看。");
            ++lines;
        }
    };
    ASSERT_TRUE(page.Start(kQqText, kSkey, &client));
    worker = page.worker();
    page.OnBnClickedStartScan();
    // The 60-second deadline bounds the wait. processEvents lets the page handle the flood of
    // posted lines meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lines < 5000 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents();
    ASSERT_GE(lines, 5000);

    // The count when the page goes is taken here; lines may still grow until the worker stops.
    const int linesBefore = lines;
    // this->page is the fixture's owning pointer, which the local page reference hides.
    this->page.reset();
    // The reaper ends the worker before anything handed to it later; what
    // the worker posted until then has run once the posted events have.
    struct SetWhenGone {
        explicit SetWhenGone(std::shared_ptr<std::atomic<bool>> flag) : flag(std::move(flag)) {}
        ~SetWhenGone() { *flag = true; }
        std::shared_ptr<std::atomic<bool>> flag;
    };
    auto workerGone = std::make_shared<std::atomic<bool>>(false);
    // Its destructor runs when the reaper gets to it, so the flag turning true marks the point
    // past which the worker has ended.
    reaper.Retire(std::make_unique<SetWhenGone>(workerGone));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workerGone->load(); }, 5000));
    ASSERT_TRUE(runPostedEvents());

    // The actions log lines of their own beside the flooded ones.
    const std::string file = fileBytes("10001_20240305.log");
    const std::string flooded = utf8ToCp936("收钱成功，目前有 1234 钞票");
    int found = 0;
    for (auto at = file.find(flooded); at != std::string::npos; at = file.find(flooded, at + 1))
        ++found;
    // Every line counted before the page went is in the file, and no more flood lines can be there
    // than were logged.
    EXPECT_GE(found, linesBefore);
    EXPECT_LE(found, lines);
}

// A worker in a long step that no stop cuts short: the page still goes at
// once, and what the worker logs once the step ends is dropped.
TEST_F(AccountPageTest, DestroyingThePageDoesNotWaitForItsWorker) {
    CWrapDlg& page = makePage();
    std::atomic<AccountWorker*> worker{nullptr};
    std::atomic<bool> inStep{false};
    std::atomic<bool> stepMayEnd{false};
    std::atomic<bool> loggedAfterwards{false};
    clock.onSleep = [&] {
        AccountWorker* busy = worker.load();
        // Only the first sleep after the worker is known enters the long step; exchange(true)
        // makes every later sleep return at once.
        if (!busy || inStep.exchange(true)) return;
        // The 30-second limit frees the worker thread even if the test never sets stepMayEnd.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stepMayEnd && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        busy->Log("这一步终于完成了。");
        loggedAfterwards = true;
    };
    ASSERT_TRUE(page.Start(kQqText, kSkey, &client));
    worker = page.worker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inStep.load(); }, 5000));

    const auto started = std::chrono::steady_clock::now();
    this->page.reset();
    // The page is gone within two seconds while its worker is still held in the step.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    stepMayEnd = true;
    // Waits until the worker's Log call has returned, so the file check below comes after it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loggedAfterwards.load(); }, 5000));
    // The line logged after the page went never reaches the file.
    EXPECT_EQ(fileBytes("10001_20240305.log").find(utf8ToCp936("这一步终于完成了")),
              std::string::npos);
}

}  // namespace
