#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <chrono>
#include <fstream>
#include <iterator>

#include "main_window_fixture.h"
#include "platform/ui/hyper_link.h"
#include "platform/ui/list_controls.h"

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
    bool checked(int id) const { return dialog->Item<QCheckBox>(id)->isChecked(); }

    std::unique_ptr<CLoginDlg> dialog;
};

constexpr const char* kDigestOfDemo = "fe01ce2a7fbac8fafaed7c982a04e229";

TEST_F(LoginDlgTest, OffersTheConfiguredAccountsAndTheDefaultOneFirst) {
    config.GetDefault()->id = kCaptcha;
    config.GetDefault()->pwd = kDigestOfDemo;
    for (const char* qq : {"30003", kCaptcha, "100"}) config.GetUser(qq);
    CLoginDlg& login = openLogin();

    EXPECT_EQ(login.windowTitle().toStdString(), "登录");
    auto* account = login.Item<CComboBox>(CLoginDlg::kAccount);
    ASSERT_EQ(account->GetCount(), 3);
    EXPECT_EQ(account->GetLBText(0), "100");
    EXPECT_EQ(account->GetLBText(2), "30003");
    EXPECT_EQ(account->currentText().toStdString(), kCaptcha);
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
    clickOk();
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

TEST_F(LoginDlgTest, OkWaitsForTheCheckUnderWayAndLogsInTheNumberTyped) {
    CLoginDlg& login = openLogin();
    typeNumber(kCaptcha);
    login.OnCbnKillfocusAccount();
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
    // Another number, and "登录" before its check has answered: the login
    // waits for it, and the number typed is the one logged in.
    typeNumber(kPlain);
    login.OnCbnKillfocusAccount();
    ASSERT_TRUE(login.CheckingCaptcha());
    login.Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
    clickOk();
    EXPECT_FALSE(login.CheckingCaptcha());
    EXPECT_EQ(login.result(), QDialog::Accepted) << ::testing::PrintToString(shownTexts());
    EXPECT_EQ(login.Session().GetUin(), kPlain);
    EXPECT_EQ(config.GetDefault()->id, kPlain);
}

TEST_F(LoginDlgTest, CancelEndsACheckThatHangsAndNothingOfItArrivesLater) {
    server.setFaultMode(sim::FaultMode::Silent);
    CLoginDlg& login = openLogin();
    typeNumber(kPlain);
    login.OnCbnKillfocusAccount();
    ASSERT_TRUE(login.CheckingCaptcha());
    const auto started = std::chrono::steady_clock::now();
    QTest::mouseClick(login.Item<QPushButton>(CLoginDlg::kCancel), Qt::LeftButton);
    // At most the installation's one-second deadline of the exchange.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(login.CheckingCaptcha());
    EXPECT_EQ(login.result(), QDialog::Rejected);
    settle();
    EXPECT_EQ(login.GetDlgItemText(CLoginDlg::kCaptchaStatus), "请输入验证码");
    EXPECT_TRUE(login.GetDlgItem(CLoginDlg::kVerifyCode)->isEnabled());

    // Destroying the dialog mid-check waits for the thread the same way.
    server.setFaultMode(sim::FaultMode::None);
    CLoginDlg& again = openLogin();
    typeNumber(kCaptcha);
    again.OnCbnKillfocusAccount();
    dialog.reset();
    settle();
}

TEST_F(LoginDlgTest, AReplyWithoutAVerdictIsNoSuccess) {
    CLoginDlg& login = openLogin();
    typeNumber(kPlain);
    login.OnCbnKillfocusAccount();
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
    login.Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
    server.setFaultMode(sim::FaultMode::EmptyBody);
    clickOk();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"登录失败，未收到登录服务器的有效回复。"});
    EXPECT_TRUE(login.isVisible());
    EXPECT_NE(login.result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(dir / "config.xml"));

    // The same session tries again, its cookies kept.
    server.setFaultMode(sim::FaultMode::None);
    clickOk();
    EXPECT_EQ(login.result(), QDialog::Accepted);
}

// A reply on which the reply pattern gives up is no verdict either; the
// dialog stays.
TEST_F(LoginDlgTest, AReplyThePatternGivesUpOnIsNoSuccess) {
    CLoginDlg& login = openLogin();
    typeNumber(kPlain);
    login.OnCbnKillfocusAccount();
    EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
    login.Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
    server.handle("/login", [](const sim::HttpExchange&, sim::HttpReply& reply) {
        reply.body = "ptuiCB('";
        for (int i = 0; i < 1000; ++i) reply.body += "','";
    });
    clickOk();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"登录失败，未收到登录服务器的有效回复。"});
    EXPECT_TRUE(login.isVisible());
    EXPECT_NE(login.result(), QDialog::Accepted);
}

}  // namespace
