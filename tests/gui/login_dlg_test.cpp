#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <iterator>

#include "main_window_fixture.h"
#include "tests/gui/posted_events.h"
#include "ui/hyper_link.h"
#include "ui/list_controls.h"

namespace {

class LoginDlgTest : public MainWindowTest {
  protected:
    CLoginDlg& openLogin() {
        dialog = std::make_unique<CLoginDlg>(nullptr, config, boxes, settings(), clock);
        dialog->Create();
        dialog->show();
        return *dialog;
    }
    void typeNumber(const std::string& qq) {
        dialog->Item<CComboBox>(CLoginDlg::kAccount)->setEditText(QString::fromStdString(qq));
    }
    void clickOk() { QTest::mouseClick(dialog->Item<QPushButton>(CLoginDlg::kOk), Qt::LeftButton); }
    // "登录", then its outcome.
    void logIn() {
        clickOk();
        EXPECT_TRUE(waitUntil([&] { return !dialog->CheckingCaptcha() && !dialog->LoggingIn(); }));
    }
    bool checked(int id) const { return dialog->Item<QCheckBox>(id)->isChecked(); }

    std::unique_ptr<CLoginDlg> dialog;
};

constexpr const char* kDigestOfDemo = "fe01ce2a7fbac8fafaed7c982a04e229";

TEST_F(LoginDlgTest, OffersTheConfiguredAccountsAndTheDefaultOneFirst) {
    config.GetDefault()->id = kCaptcha;
    config.GetDefault()->pwd = kDigestOfDemo;
    for (const char* qq : {"30003", kCaptcha, "9", "100", "200000"}) config.GetUser(qq);
    config.GetUser("30003")->pwd = "30003's digest";
    CLoginDlg& login = openLogin();

    EXPECT_EQ(login.windowTitle().toStdString(), "登录");
    auto* account = login.Item<CComboBox>(CLoginDlg::kAccount);
    std::vector<std::string> offered;
    for (int i = 0; i < account->GetCount(); ++i) offered.push_back(account->GetLBText(i));
    // Sorted as text, not as numbers.
    EXPECT_EQ(offered, (std::vector<std::string>{"100", kCaptcha, "200000", "30003", "9"}));
    // The stored account shows; the list's first entry is the one selected.
    EXPECT_EQ(account->currentText().toStdString(), kCaptcha);
    EXPECT_EQ(account->currentIndex(), 0);
    auto* password = login.Item<QLineEdit>(CLoginDlg::kPassword);
    EXPECT_EQ(password->text().toStdString(), kDigestOfDemo);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(checked(CLoginDlg::kSaveLogin));
    EXPECT_FALSE(checked(CLoginDlg::kScanAfterLogin));
    // The start page cannot be set here: the box offers nothing.
    EXPECT_FALSE(checked(CLoginDlg::kStartPage));
    EXPECT_FALSE(login.GetDlgItem(CLoginDlg::kStartPage)->isEnabled());
    EXPECT_EQ(login.Item<CHyperLink>(CLoginDlg::kClear)->GetTooltipText(), "清空");
    EXPECT_EQ(login.Item<CHyperLink>(CLoginDlg::kNewCaptcha)->GetTooltipText(), "换一个验证码");
    // No check before a number is entered or chosen.
    EXPECT_FALSE(login.CheckingCaptcha());
    EXPECT_TRUE(server.receivedRequests().empty());

    // Choosing an entry takes its number and stored password.
    emit account->activated(3);
    EXPECT_EQ(account->currentText().toStdString(), "30003");
    EXPECT_EQ(password->text().toStdString(), "30003's digest");
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));

    // "清除" empties number and password.
    login.OnStnClickedClear();
    EXPECT_EQ(account->currentText(), "");
    EXPECT_EQ(password->text(), "");
}

TEST_F(LoginDlgTest, LeavingTheNumberBoxAsksForAVerdictOnceForANumber) {
    CLoginDlg& login = openLogin();
    auto* account = login.Item<CComboBox>(CLoginDlg::kAccount);
    // The focus leaving the box, as the window system reports it (other
    // windows on the same display cannot take it from the test this way).
    const auto leave = [&](Qt::FocusReason reason) {
        QFocusEvent event(QEvent::FocusOut, reason);
        QApplication::sendEvent(account, &event);
    };
    const auto checks = [&] {
        int count = 0;
        for (const auto& request : server.receivedRequests()) count += request.path == "/check";
        return count;
    };

    // Blank: no check.
    typeNumber("   ");
    leave(Qt::TabFocusReason);
    EXPECT_FALSE(login.CheckingCaptcha());
    // Opening the drop-down list is no leaving.
    typeNumber(kCaptcha);
    leave(Qt::PopupFocusReason);
    EXPECT_FALSE(login.CheckingCaptcha());
    EXPECT_EQ(checks(), 0);

    leave(Qt::MouseFocusReason);
    EXPECT_TRUE(login.CheckingCaptcha());
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
    EXPECT_EQ(checks(), 1);
    EXPECT_FALSE(login.CaptchaImage().isNull());

    // The same number again keeps the picture; the link asks anew.
    leave(Qt::TabFocusReason);
    EXPECT_FALSE(login.CheckingCaptcha());
    QTest::mouseClick(login.Item<CHyperLink>(CLoginDlg::kNewCaptcha), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha() && checks() == 2; }));
}

TEST_F(LoginDlgTest, ChoosingAnAccountLogsInWithItsStoredDigest) {
    config.GetUser(kPlain)->pwd = kDigestOfDemo;
    config.GetUser(kCaptcha);
    CLoginDlg& login = openLogin();
    auto* account = login.Item<CComboBox>(CLoginDlg::kAccount);
    login.OnCbnSelchangeAccount(account->findText(kPlain));
    EXPECT_EQ(login.Item<QLineEdit>(CLoginDlg::kPassword)->text().toStdString(), kDigestOfDemo);
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
    login.Item<QCheckBox>(CLoginDlg::kSaveLogin)->setChecked(false);
    logIn();
    EXPECT_TRUE(boxes.shown().empty()) << ::testing::PrintToString(shownTexts());
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(login.Session().GetUin(), kPlain);
    EXPECT_EQ(login.Session().GetSkey(), "@sk10001");

    // Without "保存登录" the file is written, the default and the stored
    // password stay.
    CGameConfig reloaded(dir / "config.xml", dir.path());
    reloaded.Load();
    EXPECT_EQ(reloaded.GetDefault()->id, "");
    EXPECT_EQ(reloaded.GetUsers().count(kCaptcha), 1u);
}

TEST_F(LoginDlgTest, OkFollowsTheCheckUnderWayAndLogsInTheNumberTyped) {
    CLoginDlg& login = openLogin();
    typeNumber(kCaptcha);
    login.OnCbnKillfocusAccount();
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
    // Another number, and "登录" before its check has answered: the login
    // follows the check, and the number typed is the one logged in.
    typeNumber(kPlain);
    login.OnCbnKillfocusAccount();
    ASSERT_TRUE(login.CheckingCaptcha());
    login.Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
    logIn();
    EXPECT_EQ(login.result(), QDialog::Accepted) << ::testing::PrintToString(shownTexts());
    EXPECT_EQ(login.Session().GetUin(), kPlain);
    EXPECT_EQ(config.GetDefault()->id, kPlain);
}

// Enter as the dialog opens with the saved account, before any check: the
// check runs first, then the login, or the picture asks for the code.
TEST_F(LoginDlgTest, EnterBeforeAnyCheckChecksFirst) {
    for (const char* qq : {kPlain, kCaptcha}) {
        SCOPED_TRACE(qq);
        config.GetDefault()->id = qq;
        config.GetDefault()->pwd = kDigestOfDemo;
        CLoginDlg& login = openLogin();
        const std::size_t requestsBefore = server.receivedRequests().size();
        // Pressed in the number box, which keeps the focus.
        QTest::keyClick(login.Item<CComboBox>(CLoginDlg::kAccount), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha() && !login.LoggingIn(); }));
        EXPECT_TRUE(boxes.shown().empty()) << ::testing::PrintToString(shownTexts());
        if (std::string(qq) == kPlain) {
            EXPECT_EQ(login.result(), QDialog::Accepted);
            EXPECT_EQ(login.Session().GetSkey(), "@sk10001");
            continue;
        }
        // Asked for the code of a picture the user has not seen: no login yet.
        EXPECT_NE(login.result(), QDialog::Accepted);
        EXPECT_EQ(login.GetDlgItemText(CLoginDlg::kCaptchaStatus), "请输入验证码");
        EXPECT_FALSE(login.CaptchaImage().isNull());
        EXPECT_TRUE(login.GetDlgItem(CLoginDlg::kVerifyCode)->isEnabled());
        EXPECT_TRUE(login.GetDlgItem(CLoginDlg::kOk)->isEnabled());
        const auto requests = server.receivedRequests();
        for (std::size_t i = requestsBefore; i < requests.size(); ++i)
            EXPECT_NE(requests[i].path, "/login");
        login.Item<QLineEdit>(CLoginDlg::kVerifyCode)->setText(sim::WebLoginWorld::kCaptchaCode);
        QTest::keyClick(login.Item<QLineEdit>(CLoginDlg::kVerifyCode), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return !login.LoggingIn(); }));
        EXPECT_EQ(login.result(), QDialog::Accepted) << ::testing::PrintToString(shownTexts());
        EXPECT_EQ(login.Session().GetSkey(), "@sk10002");
    }
}

// A check or a login that waits on a silent host: the dialog goes on
// running and shows it is working, Cancel closes it at once, and the
// dialog's end stops the exchange long before its thirty seconds.
TEST_F(LoginDlgTest, CancelEndsAStalledCheckOrLoginAtOnce) {
    exchangeDeadline = std::chrono::seconds(30);
    for (const bool stallTheLogin : {false, true}) {
        SCOPED_TRACE(stallTheLogin ? "login" : "check");
        server.setFaultMode(sim::FaultMode::None);
        CLoginDlg& login = openLogin();
        login.show();
        typeNumber(kPlain);
        if (stallTheLogin) {
            login.OnCbnKillfocusAccount();
            ASSERT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
            login.Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
        }
        const std::size_t requestsBefore = server.receivedRequests().size();
        server.setFaultMode(sim::FaultMode::Silent);
        const auto started = std::chrono::steady_clock::now();
        if (stallTheLogin)
            clickOk();
        else
            login.OnCbnKillfocusAccount();
        ASSERT_TRUE(waitUntil([&] { return server.receivedRequests().size() > requestsBefore; }));
        // The window's thread runs its events meanwhile.
        bool timerRan = false;
        QTimer::singleShot(0, [&] { timerRan = true; });
        EXPECT_TRUE(waitUntil([&] { return timerRan; }));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(login.GetDlgItemText(CLoginDlg::kCaptchaStatus),
                  stallTheLogin ? "正在登录..." : "正在检查验证码...");
        EXPECT_EQ(login.GetDlgItem(CLoginDlg::kOk)->isEnabled(), !stallTheLogin);
        EXPECT_EQ(login.GetDlgItem(CLoginDlg::kAccount)->isEnabled(), !stallTheLogin);
        EXPECT_TRUE(login.GetDlgItem(CLoginDlg::kCancel)->isEnabled());

        const auto cancelled = std::chrono::steady_clock::now();
        QTest::mouseClick(login.Item<QPushButton>(CLoginDlg::kCancel), Qt::LeftButton);
        EXPECT_FALSE(login.isVisible());
        EXPECT_EQ(login.result(), QDialog::Rejected);
        EXPECT_FALSE(login.CheckingCaptcha());
        EXPECT_FALSE(login.LoggingIn());
        // Nothing of the stopped exchange arrives later: once its thread has
        // ended, whatever it handed over has run.
        const std::string status = login.GetDlgItemText(CLoginDlg::kCaptchaStatus);
        ASSERT_TRUE(waitUntil([&] { return !login.SessionThreadRunning(); }));
        ASSERT_TRUE(runPostedEvents());
        EXPECT_EQ(login.GetDlgItemText(CLoginDlg::kCaptchaStatus), status);
        dialog.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(2));
        EXPECT_TRUE(boxes.shown().empty()) << ::testing::PrintToString(shownTexts());
    }
}

TEST_F(LoginDlgTest, AReplyWithoutAVerdictIsNoSuccess) {
    CLoginDlg& login = openLogin();
    typeNumber(kPlain);
    login.OnCbnKillfocusAccount();
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
    login.Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
    server.setFaultMode(sim::FaultMode::EmptyBody);
    logIn();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"登录失败，未收到登录服务器的有效回复。"});
    EXPECT_TRUE(login.isVisible());
    EXPECT_NE(login.result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(dir / "config.xml"));
    // The controls are back as they were.
    EXPECT_EQ(login.GetDlgItemText(CLoginDlg::kCaptchaStatus), "不需要验证码");
    EXPECT_TRUE(login.GetDlgItem(CLoginDlg::kOk)->isEnabled());
    EXPECT_TRUE(login.GetDlgItem(CLoginDlg::kPassword)->isEnabled());
    EXPECT_FALSE(login.GetDlgItem(CLoginDlg::kVerifyCode)->isEnabled());

    // The same session tries again, its cookies kept.
    server.setFaultMode(sim::FaultMode::None);
    logIn();
    EXPECT_EQ(login.result(), QDialog::Accepted);
}

// A call that never ends is no verdict either, nor a hostile reply longer
// than any login reply; the dialog stays.
TEST_F(LoginDlgTest, AReplyThatNeverEndsIsNoSuccess) {
    CLoginDlg& login = openLogin();
    typeNumber(kPlain);
    login.OnCbnKillfocusAccount();
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
    login.Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
    const auto repeated = [](std::string text, const std::string& unit, std::size_t size) {
        while (text.size() < size) text += unit;
        return text;
    };
    std::vector<std::string> shown;
    for (const std::string& body :
         {repeated("ptuiCB('", "','", 3000), repeated("", "ptuiCB('", 1024 * 1024)}) {
        server.handle("/login",
                      [&](const sim::HttpExchange&, sim::HttpReply& reply) { reply.body = body; });
        logIn();
        shown.push_back("登录失败，未收到登录服务器的有效回复。");
        EXPECT_EQ(shownTexts(), shown);
        EXPECT_TRUE(login.isVisible());
        EXPECT_NE(login.result(), QDialog::Accepted);
    }
}

// The game carries a QQ number in 32 bits. A larger one, typed or chosen
// from the accounts config.xml keeps, is refused as one too long for the
// login: nothing is sent, and the dialog stays open.
TEST_F(LoginDlgTest, ANumberTheGameCannotCarryIsRefusedBeforeAnythingIsSent) {
    const struct {
        const char* qq;
        bool accepted;
    } cases[] = {
        {"4294967295", true},
        {"4294967296", false},
        {"18446744073709551615", false},
    };
    // The platform would let each of them in.
    for (const auto& c : cases) login.addAccount({c.qq, "demo"});
    for (const bool stored : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.qq) + (stored ? ", chosen from the list" : ", typed"));
            if (stored) config.GetUser(c.qq)->pwd = kDigestOfDemo;
            CLoginDlg& dialog = openLogin();
            const std::size_t requestsBefore = server.receivedRequests().size();
            const std::size_t shownBefore = boxes.shown().size();
            if (stored) {
                auto* account = dialog.Item<CComboBox>(CLoginDlg::kAccount);
                ASSERT_GE(account->findText(c.qq), 0);
                dialog.OnCbnSelchangeAccount(account->findText(c.qq));
            } else {
                typeNumber(c.qq);
                dialog.Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
                dialog.OnCbnKillfocusAccount();
            }
            EXPECT_TRUE(waitUntil([&] { return !dialog.CheckingCaptcha(); }));
            logIn();

            std::vector<std::string> shown;
            for (std::size_t i = shownBefore; i < boxes.shown().size(); ++i)
                shown.push_back(boxes.shown()[i].text);
            if (c.accepted) {
                EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
                EXPECT_EQ(dialog.result(), QDialog::Accepted);
                EXPECT_EQ(dialog.Session().GetUin(), c.qq);
                continue;
            }
            EXPECT_EQ(shown, std::vector<std::string>{"QQ号码太长"});
            EXPECT_EQ(server.receivedRequests().size(), requestsBefore);
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(dialog.isVisible());
        }
    }
}

}  // namespace
