#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "gui/account_page/list_pages.h"
#include "gui/account_page/wrap_dlg.h"
#include "gui/settings/setting_dlg.h"
#include "main_window_fixture.h"
#include "tests/gui/posted_events.h"
#include "ui/list_controls.h"
#include "ui/tab_sheet.h"
#include "ui/web_browser.h"

namespace {

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> rowsOf(const CListCtrl& list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        rows.push_back(list.GetItemText(row, 0) + "|" + list.GetItemText(row, 1));
    return rows;
}

constexpr const char* kTwoFactor = "暂时不支持密保卡、保密手机、令牌等手段保护的账号登录。";

TEST_F(MainWindowTest, OpensWithItsControlsNoticePageAndBlankPageThenAsksForALogin) {
    CKuvoDlg& window = open(true);
    EXPECT_EQ(window.windowTitle().toStdString(), "LumidorWendrel 1.4.6 beta");
    EXPECT_EQ(window.GetDlgItemText(CKuvoDlg::kLogin), "号码登录");
    EXPECT_EQ(window.GetDlgItemText(CKuvoDlg::kLogoff), "注销号码");
    EXPECT_EQ(window.GetDlgItemText(CKuvoDlg::kSettings), "用户设置");
    EXPECT_EQ(window.GetDlgItemText(CKuvoDlg::kRunClock), "运行时间");
    EXPECT_TRUE(window.GetDlgItem(CKuvoDlg::kPageArea)->isHidden());
    CListCtrl* list = window.AccountList();
    ASSERT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->GetColumnHeading(0), "已登录账号");
    EXPECT_EQ(list->GetColumnHeading(1), "状态");
    // Heading, number and status show whole, and both columns fit beside
    // the vertical scroll bar that many accounts bring.
    const QFontMetrics metrics = list->fontMetrics();
    const int textMargin =
        list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    for (const auto& [column, text] :
         {std::pair{0, "已登录账号"}, std::pair{0, "99999999999"}, std::pair{1, "登录成功"}})
        EXPECT_LE(metrics.horizontalAdvance(text) + 2 * textMargin, list->columnWidth(column))
            << text;
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1),
              list->width() - 2 * list->frameWidth() -
                  list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    EXPECT_EQ(window.TrayIcon(), nullptr);
    // No account, no settings.
    EXPECT_FALSE(window.GetDlgItem(CKuvoDlg::kSettings)->isEnabled());
    // A window of fixed size that can be minimised, not maximised.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);

    // The blank page fills the page area, right of the list, whole.
    CWrapDlg* blank = accounts.Find("9999");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->worker(), nullptr);
    EXPECT_EQ(blank->parentWidget(), &window);
    EXPECT_EQ(blank->x(), window.GetDlgItem(CKuvoDlg::kPageArea)->x());
    EXPECT_EQ(blank->y(), 10);
    EXPECT_GT(blank->x(), list->geometry().right());
    EXPECT_TRUE(window.rect().contains(blank->geometry())) << blank->geometry().right();

    // The notice page comes through the HTTP client; its markup is shown,
    // never run.
    auto* notice = window.Item<CWebBrowser>(CKuvoDlg::kNotice);
    EXPECT_TRUE(waitUntil([&] { return notice->toPlainText() == "公告"; }));
    EXPECT_FALSE(notice->openLinks());
    EXPECT_FALSE(notice->openExternalLinks());

    // 100 ms after opening, the login dialog; cancelled, it does not come back:
    // a timer of the same period set later fires three times, and a login
    // timer still set would have fired before it.
    EXPECT_TRUE(waitUntil([&] { return dialogs.ran.size() == 1; }));
    EXPECT_EQ(dialogs.ran, std::vector<int>{133});
    QTimer later;
    int laterTicks = 0;
    QObject::connect(&later, &QTimer::timeout, [&] { ++laterTicks; });
    later.start(100);
    EXPECT_TRUE(waitUntil([&] { return laterTicks >= 3; }));
    EXPECT_EQ(dialogs.ran.size(), 1u);
    // "号码登录" arms it again.
    QTest::mouseClick(window.Item<QPushButton>(CKuvoDlg::kLogin), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return dialogs.ran.size() == 2; }));
    // The update host offers nothing newer: the check ends, and no offer
    // follows it.
    EXPECT_TRUE(waitUntil([&] { return !window.CheckingForUpdate(); }));
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(dialogs.ran.size(), 2u);
}

TEST_F(MainWindowTest, RunClockCountsSecondsWithoutWrappingTheHours) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "运行时间 00:00:00"},     {59, "运行时间 00:00:59"},    {3661, "运行时间 01:01:01"},
        {86399, "运行时间 23:59:59"}, {90000, "运行时间 25:00:00"}, {360000, "运行时间 100:00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatRunClock(seconds), text) << seconds;

    CKuvoDlg& window = open();
    window.KillTimer(CKuvoDlg::kRunClockTimer);
    window.OnTimer(CKuvoDlg::kRunClockTimer);
    EXPECT_EQ(window.GetDlgItemText(CKuvoDlg::kRunClock), "运行时间 00:00:00");
    window.OnTimer(CKuvoDlg::kRunClockTimer);
    EXPECT_EQ(window.GetDlgItemText(CKuvoDlg::kRunClock), "运行时间 00:00:01");
}

TEST_F(MainWindowTest, AnAccountWithoutCaptchaLogsInAndGetsItsPage) {
    CKuvoDlg& window = open();
    std::string status;
    bool codeEditable = true;
    queueLogin(
        kPlain, "demo",
        [&](CLoginDlg& login) {
            status = login.GetDlgItemText(CLoginDlg::kCaptchaStatus);
            codeEditable = login.GetDlgItem(CLoginDlg::kVerifyCode)->isEnabled();
            EXPECT_TRUE(login.GetDlgItem(CLoginDlg::kPicture)->isHidden());
            EXPECT_EQ(login.GetDlgItemText(CLoginDlg::kVerifyCode), "!QAZ");
        },
        true);
    window.OnTimer(CKuvoDlg::kLoginTimer);
    EXPECT_EQ(status, "不需要验证码");
    EXPECT_FALSE(codeEditable);
    EXPECT_TRUE(boxes.shown().empty());

    EXPECT_EQ(rowsOf(*window.AccountList()), std::vector<std::string>{"10001|登录成功"});
    CWrapDlg* page = accounts.Find(kPlain);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->worker(), nullptr);
    // "登录后立即扫描": the actions run at once.
    EXPECT_EQ(page->worker()->GetRunState(), AccountWorker::kRunning);
    // "10001" sorts before the blank page's "9999": it is the one shown.
    EXPECT_EQ(window.windowTitle().toStdString(), "LumidorWendrel 1.4.6 beta - 10001");
    EXPECT_FALSE(page->isHidden());
    EXPECT_TRUE(accounts.Find("9999")->isHidden());
    // "保存登录": the account is the default one, its digest kept.
    const std::string saved = fileText(dir / "config.xml");
    EXPECT_NE(saved.find("<default id=\"10001\""), std::string::npos) << saved;
    EXPECT_EQ(config.GetUser(kPlain)->pwd.size(), 32u);
    EXPECT_EQ(config.GetDefault()->pwd, config.GetUser(kPlain)->pwd);
}

TEST_F(MainWindowTest, AnAccountAskedForACaptchaSeesThePictureAndTypesTheCode) {
    CKuvoDlg& window = open();
    QImage picture;
    queueLogin(kCaptcha, "demo", [&](CLoginDlg& login) {
        EXPECT_EQ(login.GetDlgItemText(CLoginDlg::kCaptchaStatus), "请输入验证码");
        EXPECT_TRUE(login.GetDlgItem(CLoginDlg::kVerifyCode)->isEnabled());
        EXPECT_FALSE(login.GetDlgItem(CLoginDlg::kPicture)->isHidden());
        EXPECT_FALSE(login.GetDlgItem(CLoginDlg::kNewCaptcha)->isHidden());
        picture = login.CaptchaImage();
        // Stretched over the picture control.
        auto* label = login.Item<QLabel>(CLoginDlg::kPicture);
        EXPECT_TRUE(label->hasScaledContents());
        EXPECT_FALSE(label->pixmap().isNull());
        login.Item<QLineEdit>(CLoginDlg::kVerifyCode)->setText(sim::WebLoginWorld::kCaptchaCode);
    });
    window.OnTimer(CKuvoDlg::kLoginTimer);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), picture.height());
    EXPECT_EQ(rowsOf(*window.AccountList()), std::vector<std::string>{"10002|登录成功"});
    ASSERT_NE(accounts.Find(kCaptcha), nullptr);
    EXPECT_EQ(accounts.Find(kCaptcha)->worker()->GetRunState(), AccountWorker::kStopped);
}

TEST_F(MainWindowTest, RefusedLoginsShowThePlatformsWordsAndLeaveTheDialogOpen) {
    const struct {
        const char* qq;
        const char* password;
        std::vector<std::string> messages;
    } cases[] = {
        {kRefused, "demo", {kFrozen, kTwoFactor}},
        {kSecurityCard, "demo", {"暂时不支持密保卡保护的账号登录。"}},
        {kPlain, "wrong", {"您输入的帐号或密码不正确，请重新输入。", kTwoFactor}},
        {"12ab", "demo", {"QQ号码只能由数字组成"}},
        {"123456789012345678901234567890", "demo", {"QQ号码太长"}},
    };
    CKuvoDlg& window = open();
    std::size_t shownBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qq);
        queueLogin(c.qq, c.password);
        window.OnTimer(CKuvoDlg::kLoginTimer);
        const auto shown = boxes.shown();
        std::vector<std::string> texts;
        for (std::size_t i = shownBefore; i < shown.size(); ++i) {
            texts.push_back(shown[i].text);
            EXPECT_EQ(shown[i].buttons, MessageBoxButtons::Ok);
        }
        shownBefore = shown.size();
        // The server's text goes to the box as it came, to be shown as
        // plain text.
        EXPECT_EQ(texts, c.messages);
    }
    EXPECT_EQ(loginsLeftOpen, 5);
    EXPECT_EQ(window.AccountList()->GetItemCount(), 0);
    EXPECT_EQ(accounts.FirstUin(), "9999");
    EXPECT_FALSE(std::filesystem::exists(dir / "config.xml"));
}

TEST_F(MainWindowTest, AnAccountAlreadyLoggedInIsNotLoggedInTwice) {
    CKuvoDlg& window = open();
    queueLogin(kPlain, "demo");
    queueLogin(kPlain, "demo");
    window.OnTimer(CKuvoDlg::kLoginTimer);
    CWrapDlg* first = accounts.Find(kPlain);
    window.OnTimer(CKuvoDlg::kLoginTimer);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "温馨提示");
    EXPECT_EQ(boxes.shown()[0].text, "账号已经登录！");
    EXPECT_EQ(window.AccountList()->GetItemCount(), 1);
    EXPECT_EQ(accounts.Find(kPlain), first);
}

TEST_F(MainWindowTest, NewRowsGoOnTopAndLogOffTakesTheSelectedOne) {
    CKuvoDlg& window = open();
    // Without a selection.
    window.OnBnClickedLogoff();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "请先选择要注销的号码。");
    EXPECT_EQ(boxes.shown()[0].caption, "温馨提示");

    queueLogin(kPlain, "demo");
    queueLogin(kCaptcha, "demo", [](CLoginDlg& login) {
        login.Item<QLineEdit>(CLoginDlg::kVerifyCode)->setText("KVWX");
    });
    window.OnTimer(CKuvoDlg::kLoginTimer);
    window.OnTimer(CKuvoDlg::kLoginTimer);
    CListCtrl* list = window.AccountList();
    EXPECT_EQ(rowsOf(*list), (std::vector<std::string>{"10002|登录成功", "10001|登录成功"}));
    // The account shown, the first by number, is the one selected.
    EXPECT_EQ(window.SelectedRow(), 1);
    EXPECT_EQ(window.windowTitle().toStdString(), "LumidorWendrel 1.4.6 beta - 10001");

    // Selecting a row shows its page.
    list->selectRow(0);
    EXPECT_EQ(window.SelectedRow(), 0);
    EXPECT_EQ(window.windowTitle().toStdString(), "LumidorWendrel 1.4.6 beta - 10002");
    EXPECT_FALSE(accounts.Find(kCaptcha)->isHidden());
    EXPECT_TRUE(accounts.Find(kPlain)->isHidden());

    // Asked, and answered no.
    boxes.setNextAnswer(MessageBoxAnswer::No);
    window.OnBnClickedLogoff();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "您确定要注销号码<10002>吗？");
    EXPECT_EQ(boxes.shown()[1].buttons, MessageBoxButtons::YesNo);
    EXPECT_EQ(list->GetItemCount(), 2);

    boxes.setNextAnswer(MessageBoxAnswer::Yes);
    window.OnBnClickedLogoff();
    EXPECT_EQ(accounts.Find(kCaptcha), nullptr);
    EXPECT_EQ(rowsOf(*list), std::vector<std::string>{"10001|登录成功"});
    EXPECT_EQ(window.windowTitle().toStdString(), "LumidorWendrel 1.4.6 beta - 10001");
    EXPECT_FALSE(accounts.Find(kPlain)->isHidden());
}

// Three accounts on the list, logged in in the order of their numbers, so
// the newest is on top. Whichever is logged off, the account whose number
// sorts first is shown, and its row is the one selected; a click on the
// other row then shows that one.
TEST_F(MainWindowTest, AfterALogOffTheSelectedRowIsThePageShown) {
    const struct {
        std::vector<std::string> accounts;
        std::string loggedOff;
        std::string shown;
    } cases[] = {
        {{"10001", "10006", "10007"}, "10007", "10001"},  // the top row
        {{"20001", "20006", "20007"}, "20006", "20001"},  // a middle row
        {{"30001", "30006", "30007"}, "30001", "30006"},  // the bottom row, shown before
        // Numbers that sort after the blank page's "9999" are accounts all
        // the same.
        {{"10001", "99990001", "99990002"}, "10001", "99990001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loggedOff);
        window.reset();
        CKuvoDlg& window = open();
        for (const std::string& qq : c.accounts) {
            logInNewAccount(window, qq);
        }
        CListCtrl* list = window.AccountList();
        ASSERT_EQ(list->GetItemCount(), 3);
        const auto rowOf = [&](const std::string& qq) {
            for (int row = 0; row < list->GetItemCount(); ++row)
                if (list->GetItemText(row, 0) == qq) return row;
            return -1;
        };
        // The row highlighted, the row the window's buttons act on, the
        // page shown and the number in the title are the same account's.
        const auto expectSelectedAndShown = [&](const std::string& qq) {
            const QModelIndexList selected = list->selectionModel()->selectedRows();
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(list->GetItemText(selected[0].row(), 0), qq);
            EXPECT_EQ(window.SelectedRow(), selected[0].row());
            EXPECT_EQ(window.windowTitle().toStdString(), "LumidorWendrel 1.4.6 beta - " + qq);
            for (const std::string& account : c.accounts) {
                if (CWrapDlg* page = accounts.Find(account)) {
                    EXPECT_EQ(page->isHidden(), account != qq) << account;
                }
            }
        };

        list->selectRow(rowOf(c.loggedOff));
        boxes.setNextAnswer(MessageBoxAnswer::Yes);
        window.OnBnClickedLogoff();
        ASSERT_EQ(accounts.Find(c.loggedOff), nullptr);
        ASSERT_EQ(list->GetItemCount(), 2);
        expectSelectedAndShown(c.shown);

        const std::string other = list->GetItemText(rowOf(c.shown) == 0 ? 1 : 0, 0);
        list->selectRow(rowOf(other));
        expectSelectedAndShown(other);
        // The next log-off asks about the account shown.
        boxes.setNextAnswer(MessageBoxAnswer::No);
        window.OnBnClickedLogoff();
        EXPECT_EQ(boxes.shown().back().text, "您确定要注销号码<" + other + ">吗？");
    }
}

// A login shows the logged-in account whose number sorts first, whichever
// row was selected, and the selection moves to it; never the blank page,
// though its "9999" sorts before "99990001" and "99999998".
TEST_F(MainWindowTest, AfterALoginTheSelectedRowIsThePageShown) {
    const struct {
        std::vector<std::string> before;
        std::string selected;  // "": the blank page, nothing selected
        std::string loggedIn;
        std::string shown;
    } cases[] = {
        {{"10001", "10002"}, "10002", "10003", "10001"},
        {{}, "", "99990001", "99990001"},
        {{"99999998"}, "99999998", "99999999", "99999998"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loggedIn);
        window.reset();
        CKuvoDlg& window = open();
        for (const std::string& qq : c.before) {
            logInNewAccount(window, qq);
        }
        CListCtrl* list = window.AccountList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 0) == c.selected) list->selectRow(row);
        ASSERT_EQ(window.windowTitle().toStdString(),
                  c.selected.empty() ? std::string("LumidorWendrel 1.4.6 beta")
                                     : "LumidorWendrel 1.4.6 beta - " + c.selected);

        logInNewAccount(window, c.loggedIn);
        ASSERT_EQ(list->GetItemText(0, 0), c.loggedIn);
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(list->GetItemText(selected[0].row(), 0), c.shown);
        EXPECT_EQ(window.SelectedRow(), selected[0].row());
        EXPECT_EQ(window.windowTitle().toStdString(), "LumidorWendrel 1.4.6 beta - " + c.shown);
        EXPECT_FALSE(accounts.Find(c.shown)->isHidden());
        EXPECT_TRUE(accounts.Find("9999")->isHidden());
        boxes.setNextAnswer(MessageBoxAnswer::No);
        window.OnBnClickedLogoff();
        EXPECT_EQ(boxes.shown().back().text, "您确定要注销号码<" + c.shown + ">吗？");
    }
}

// Nothing the user does on the list leaves the page shown without its
// row: a click below the last row, or a control-click on the row itself.
TEST_F(MainWindowTest, AClickBesideTheRowsKeepsTheShownAccountsRowSelected) {
    CKuvoDlg& window = open();
    logInNewAccount(window, kPlain);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CListCtrl* list = window.AccountList();
    QWidget* rows = list->viewport();
    const QRect lastRow = list->visualRect(list->model()->index(0, 0));
    ASSERT_LT(lastRow.bottom() + 10, rows->height());
    const struct {
        const char* name;
        QPoint at;
        Qt::KeyboardModifiers keys;
    } clicks[] = {
        {"below the rows", QPoint(lastRow.left() + 5, lastRow.bottom() + 10), Qt::NoModifier},
        {"control on the row", lastRow.center(), Qt::ControlModifier},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(rows, Qt::LeftButton, c.keys, c.at);
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected[0].row(), 0);
        EXPECT_EQ(window.SelectedRow(), 0);
        EXPECT_EQ(window.windowTitle().toStdString(),
                  std::string("LumidorWendrel 1.4.6 beta - ") + kPlain);
    }
    boxes.setNextAnswer(MessageBoxAnswer::No);
    window.OnBnClickedLogoff();
    EXPECT_EQ(boxes.shown().back().text, std::string("您确定要注销号码<") + kPlain + ">吗？");
}

// Escape anywhere in the window does what it does on the account list: it
// asks whether to end the program. Inside an account page, in each of its
// tabs and its log, it hides nothing.
TEST_F(MainWindowTest, EscapeInsideAnAccountPageAsksToExitAndHidesNothing) {
    CKuvoDlg& window = open();
    queueLogin(kPlain, "demo");
    window.OnTimer(CKuvoDlg::kLoginTimer);
    CWrapDlg* page = accounts.Find(kPlain);
    ASSERT_NE(page, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    CTabSheet* tabs = page->tabs();
    // Where a click leaves the keyboard: the list of a list page; the main
    // information holds nothing that takes it, so the keys reach the page.
    std::vector<std::pair<int, QWidget*>> places;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        auto* listPage = dynamic_cast<CListPage*>(tabs->widget(tab));
        places.push_back({tab, listPage ? listPage->List() : tabs->widget(tab)});
    }
    places.push_back({0, page->GetDlgItem(CWrapDlg::kLog)});
    std::size_t asked = 0;
    for (const auto& [tab, place] : places) {
        SCOPED_TRACE(place->objectName().toStdString() + " in tab " + std::to_string(tab));
        tabs->setCurrentIndex(tab);
        boxes.setNextAnswer(MessageBoxAnswer::No);
        QTest::keyClick(place, Qt::Key_Escape);
        ASSERT_EQ(boxes.shown().size(), ++asked);
        EXPECT_EQ(boxes.shown().back().text, "您确定要退出吗？");
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(page->isVisible());
        EXPECT_TRUE(tabs->widget(tab)->isVisible());
    }
}

TEST_F(MainWindowTest, WithoutAnAccountNothingOffersToActAndTheTitleIsTheProgramsName) {
    CKuvoDlg& window = open();
    const auto settingsEnabled = [&] {
        return window.GetDlgItem(CKuvoDlg::kSettings)->isEnabled();
    };
    const auto blankButtonEnabled = [&](int id) {
        return accounts.Find("9999")->GetDlgItem(id)->isEnabled();
    };
    EXPECT_FALSE(settingsEnabled());
    EXPECT_FALSE(blankButtonEnabled(CWrapDlg::kStartScan));
    EXPECT_FALSE(blankButtonEnabled(CWrapDlg::kOpenGame));

    queueLogin(kPlain, "demo");
    window.OnTimer(CKuvoDlg::kLoginTimer);
    EXPECT_TRUE(settingsEnabled());
    EXPECT_EQ(window.windowTitle().toStdString(), "LumidorWendrel 1.4.6 beta - 10001");

    // After the last log-off the blank page is back, and no account is named.
    window.AccountList()->selectRow(0);
    boxes.setNextAnswer(MessageBoxAnswer::Yes);
    window.OnBnClickedLogoff();
    EXPECT_TRUE(waitUntil([&] { return accounts.Find(kPlain) == nullptr; }));
    EXPECT_FALSE(accounts.Find("9999")->isHidden());
    EXPECT_EQ(window.windowTitle().toStdString(), "LumidorWendrel 1.4.6 beta");
    EXPECT_FALSE(settingsEnabled());
}

TEST_F(MainWindowTest, SettingsAreOnlyForAnAccountThatLoggedIn) {
    CKuvoDlg& window = open();
    // Only the blank page: nothing opens, nothing is saved.
    window.OnBnClickedSettings();
    EXPECT_TRUE(dialogs.ran.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "config.xml"));
    EXPECT_EQ(config.GetUsers().count("9999"), 0u);

    queueLogin(kPlain, "demo");
    window.OnTimer(CKuvoDlg::kLoginTimer);
    std::string shownFor;
    dialogs.queue(138, [&](CDialog& dialog) {
        // The account's options fill the dialog.
        shownFor = dialog.GetDlgItemText(1052);
        return QDialog::Rejected;
    });
    config.GetUser(kPlain)->maxUpStock = 7;
    window.OnBnClickedSettings();
    EXPECT_EQ(dialogs.ran.back(), 138);
    EXPECT_EQ(shownFor, "7");
    EXPECT_EQ(config.GetUsers().count("9999"), 0u);
}

TEST_F(MainWindowTest, ConfigurationProblemsReachTheUser) {
    // What loading found: one box, before the first login dialog, and only then.
    std::ofstream(dir / "config.xml") << "<config><users><user id=\"1\"";
    CKuvoDlg& window = open();
    EXPECT_TRUE(boxes.shown().empty());
    window.OnTimer(CKuvoDlg::kLoginTimer);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::string loaded = boxes.shown()[0].text;
    EXPECT_TRUE(loaded.starts_with("读取配置文件时发现以下问题：\n")) << loaded;
    EXPECT_NE(loaded.find("无法使用"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("config.xml.unreadable-"), std::string::npos) << loaded;
    EXPECT_EQ(dialogs.ran, std::vector<int>{133});
    window.OnTimer(CKuvoDlg::kLoginTimer);
    EXPECT_EQ(boxes.shown().size(), 1u);

    // So many accounts outgrow the file's size ceiling: the login's save and
    // the settings' save are refused. Each is a line in the account's log;
    // the first also a box.
    for (int i = 0; i < 2000; ++i) config.GetUser(std::to_string(200'000 + i));
    queueLogin(kPlain, "demo");
    window.OnTimer(CKuvoDlg::kLoginTimer);
    CWrapDlg* page = accounts.Find(kPlain);
    ASSERT_NE(page, nullptr);
    dialogs.queue(138, [](CDialog& dialog) {
        dynamic_cast<CSettingDlg&>(dialog).OnBnClickedOk();
        return QDialog::Accepted;
    });
    window.OnBnClickedSettings();
    settle();

    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].text.starts_with("保存配置失败：")) << shown[1].text;
    auto* log = page->Item<CListBox>(CWrapDlg::kLog);
    int failedSaves = 0;
    for (int i = 0; i < log->GetCount(); ++i)
        if (log->GetText(i).find("保存配置失败：") != std::string::npos) ++failedSaves;
    EXPECT_EQ(failedSaves, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "config.xml"));
}

TEST_F(MainWindowTest, WithoutATrayMinimisingLeavesTheWindowReachable) {
    CKuvoDlg& window = open();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showMinimized();
    EXPECT_TRUE(waitUntil([&] { return window.isMinimized(); }));
    // Whatever the change of state set off has run.
    ASSERT_TRUE(runPostedEvents());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, WithATrayMinimisingHidesTheWindowUntilTheIconIsClicked) {
    CKuvoDlg& window = open(false, true);
    ASSERT_NE(window.TrayIcon(), nullptr);
    EXPECT_EQ(window.TrayIcon()->toolTip().toStdString(), "LumidorWendrel 1.4.6 beta");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showMinimized();
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    window.OnTrayNotify(QSystemTrayIcon::Context);
    EXPECT_FALSE(window.isVisible());
    window.OnTrayNotify(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(MainWindowTest, ClosingAsksFirst) {
    CKuvoDlg& window = open();
    window.show();
    boxes.setNextAnswer(MessageBoxAnswer::No);
    window.close();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "您确定要退出吗？");
    EXPECT_EQ(boxes.shown()[0].buttons, MessageBoxButtons::YesNo);
    boxes.setNextAnswer(MessageBoxAnswer::Yes);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(MainWindowTest, TheAboutBoxHangsOffTheWindowMenu) {
    CKuvoDlg& window = open();
    ASSERT_EQ(window.actions().size(), 1);
    EXPECT_EQ(window.actions()[0]->text().toStdString(), "关于 Kuvo(&A)...");
    window.actions()[0]->trigger();
    EXPECT_EQ(dialogs.ran, std::vector<int>{100});
    window.OnSysCommand(0xF020);  // another command
    EXPECT_EQ(dialogs.ran.size(), 1u);
}

TEST_F(MainWindowTest, ClosingTheWindowStopsEveryAccountsWorker) {
    CKuvoDlg& window = open();
    queueLogin(kPlain, "demo", {}, true);
    window.OnTimer(CKuvoDlg::kLoginTimer);
    ASSERT_NE(accounts.Find(kPlain), nullptr);
    window.show();
    window.close();  // answered Yes by default
    this->window.reset();
    // The pages went with the window, their workers joined.
    EXPECT_EQ(accounts.FirstUin(), "");
}

// Accounts whose game endpoint stops answering: each request would wait its
// thirty seconds, unless a stop ends it.
class SilentGameServerTest : public MainWindowTest {
  protected:
    using Clock = std::chrono::steady_clock;

    SilentGameServerTest() {
        exchangeDeadline = std::chrono::seconds(30);
        // A worker's pass takes a moment; its clock moves on a fifth of a
        // second, so that its first action soon falls due.
        clock.onSleep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    }

    // Logs `count` accounts in, makes the server silent and starts their
    // actions; returns once `stalled` of their game requests wait on it.
    void startStalledAccounts(int count, int stalled) {
        for (int i = 0; i < count; ++i) {
            const std::string qq = std::to_string(20001 + i);
            login.addAccount({qq, "demo"});
            queueLogin(qq, "demo");
            window->OnTimer(CKuvoDlg::kLoginTimer);
        }
        ASSERT_EQ(window->AccountList()->GetItemCount(), count);
        server.setFaultMode(sim::FaultMode::Silent);
        for (int i = 0; i < count; ++i)
            accounts.Find(std::to_string(20001 + i))->OnBnClickedStartScan();
        ASSERT_TRUE(waitUntil([&] {
            int waiting = 0;
            for (const auto& request : server.receivedRequests())
                waiting += request.path == "/data/webpkg";
            return waiting >= stalled;
        }));
    }

    // Whether the window's thread runs its events.
    static bool eventLoopRuns() {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        return waitUntil([&] { return ran; });
    }
};

TEST_F(SilentGameServerTest, LogOffAndCloseDoNotWaitForTheWorkers) {
    CKuvoDlg& window = open();
    window.show();
    startStalledAccounts(2, 2);

    window.AccountList()->selectRow(0);
    const std::string loggedOff = window.AccountList()->GetItemText(0, 0);
    boxes.setNextAnswer(MessageBoxAnswer::Yes);
    const auto loggingOff = Clock::now();
    window.OnBnClickedLogoff();
    EXPECT_LT(Clock::now() - loggingOff, std::chrono::seconds(2));
    EXPECT_EQ(accounts.Find(loggedOff), nullptr);
    EXPECT_EQ(window.AccountList()->GetItemCount(), 1);
    EXPECT_TRUE(eventLoopRuns());

    boxes.setNextAnswer(MessageBoxAnswer::Yes);
    const auto closing = Clock::now();
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(eventLoopRuns());
    // The program then lets the window go, which waits for the workers.
    this->window.reset();
    EXPECT_LT(Clock::now() - closing, std::chrono::seconds(2));
    EXPECT_EQ(accounts.FirstUin(), "");
}

// All accounts are asked to stop before any is waited for: fifty of them,
// their requests waiting on the silent server, end about as soon as one.
TEST_F(SilentGameServerTest, FiftyAccountsEndTogether) {
    CKuvoDlg& window = open();
    window.show();
    // The server's eight answering threads are taken; the rest of the
    // requests queue behind them.
    startStalledAccounts(50, 8);
    boxes.setNextAnswer(MessageBoxAnswer::Yes);
    const auto closing = Clock::now();
    window.close();
    this->window.reset();
    EXPECT_LT(Clock::now() - closing, std::chrono::seconds(2));
}

}  // namespace
