#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account_page_fixture.h"
#include "automation/random_source.h"
#include "automation/res_manager.h"
#include "gui/login/login_dlg.h"
#include "gui/main_window/kuvo_dlg.h"
#include "gui/main_window/qq_manager.h"
#include "platform/signature.h"
#include "services/game_config.h"
#include "sim/game_world.h"
#include "sim/local_http_server.h"
#include "sim/update_host.h"
#include "sim/web_login_world.h"
#include "tests/support/platform_doubles.h"
#include "tests/support/temp_dir.h"
#include "ui/dialog_runner.h"

// Answers dialogs in the user's place: each run takes the next script
// queued for the dialog's template; a dialog without one is cancelled.
// A script gets the dialog with its controls built and returns its result;
// the dialog is hidden afterwards, as when a modal run ends.
class ScriptedDialogs : public DialogRunner {
  public:
    using Script = std::function<int(CDialog&)>;

    void queue(int templateId, Script script) { scripts_[templateId].push_back(std::move(script)); }

    int DoModal(CDialog& dialog) override {
        dialog.Create();
        ran.push_back(dialog.TemplateId());
        auto& waiting = scripts_[dialog.TemplateId()];
        if (waiting.empty()) return QDialog::Rejected;
        const Script script = std::move(waiting.front());
        waiting.pop_front();
        const int result = script(dialog);
        // As a modal run ends.
        dialog.hide();
        return result;
    }

    // Template ids of the dialogs run, in order.
    std::vector<int> ran;

  private:
    std::map<int, std::deque<Script>> scripts_;
};

// The main window in a temporary working directory, against the local world
// on loopback: its web login serves four accounts (password "demo"), its
// update host the program's own version. The account pages' workers sleep
// until they are stopped, so no game action runs.
class MainWindowTest : public ::testing::Test {
  protected:
    static constexpr const char* kPlain = "10001";
    static constexpr const char* kCaptcha = "10002";
    static constexpr const char* kRefused = "10003";
    static constexpr const char* kSecurityCard = "10004";
    // With a character that code page 936 lacks.
    static constexpr const char* kFrozen = "您的帐号<b>暂时</b>被冻结\U0001F512。";

    MainWindowTest()
        : workingDirectory(dir.path()),
          config(dir / "config.xml", dir.path()),
          login(server),
          world(server, clock),
          updates(server, keys.privateKey) {
        login.addAccount({kPlain, "demo"});
        login.addAccount({kCaptcha, "demo", true});
        login.addAccount({kRefused, "demo", false, false, kFrozen});
        login.addAccount({kSecurityCard, "demo", false, true});
        for (const char* qq : {kPlain, kCaptcha})
            world.addAccount(static_cast<std::uint32_t>(std::stoul(qq)), std::string("@sk") + qq);
        updates.publish(40, "");
        server.start();
    }
    // The window goes first, as it uses everything else; then the server's
    // threads end before the worlds their handlers read.
    ~MainWindowTest() override {
        window.reset();
        server.stop();
    }

    InstallationSettings settings() const {
        InstallationSettings settings = sim::settingsFor(server);
        settings.updatePublicKey = keys.publicKeyHex;
        settings.httpExchangeDeadline = exchangeDeadline;
        return settings;
    }

    // The window, its controls built; the login timer is left to the test
    // when `keepLoginTimer`, otherwise it is stopped before it fires.
    CKuvoDlg& open(bool keepLoginTimer = false, bool trayAvailable = false) {
        window = std::make_unique<CKuvoDlg>(
            ProgramEnvironment{WorkerEnvironment{clock, random, config, resources, boxes,
                                                 settings(), connectionTimeoutsFor(settings())},
                               accounts, dialogs, opener, ender, trayAvailable});
        window->Create();
        if (!keepLoginTimer) window->KillTimer(CKuvoDlg::kLoginTimer);
        return *window;
    }

    // Queues a login of `qq` with `password` through the login dialog: the
    // number typed, the focus moved on (which starts the captcha check),
    // the verdict waited for, then `beforeOk` (type a code...), then OK.
    // A dialog that stays open is cancelled.
    void queueLogin(const std::string& qq, const std::string& password,
                    std::function<void(CLoginDlg&)> beforeOk = {}, bool scanAfterLogin = false);

    // A new account of the web login ("demo"), logged in through the dialog.
    void logInNewAccount(CKuvoDlg& shown, const std::string& qq) {
        login.addAccount({qq, "demo"});
        queueLogin(qq, "demo");
        shown.OnTimer(CKuvoDlg::kLoginTimer);
    }

    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const auto& shown : boxes.shown()) texts.push_back(shown.text);
        return texts;
    }

    TempDir dir;
    ScopedWorkingDirectory workingDirectory;
    PageClock clock;
    TimeSeededRandom random{clock};
    CGameConfig config;
    CResManager resources;
    CQQManager accounts;
    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
    RecordingWebPageOpener opener;
    RecordingProcessEnder ender;
    // A silent server costs a test a second, not minutes, unless a test
    // shows that a stop, not the deadline, ends the wait.
    std::chrono::seconds exchangeDeadline{1};
    // Logins refused while the dialog stayed open.
    int loginsLeftOpen = 0;

    sim::LocalHttpServer server;
    sim::WebLoginWorld login;
    sim::GameWorld world;
    SigningKeyPair keys = generateSigningKeyPair();
    sim::UpdateHost updates;
    // Reset first (see the destructor): it uses everything above.
    std::unique_ptr<CKuvoDlg> window;
};

// Waits, the events running, until `done` holds; false after five seconds.
template <class Condition>
bool waitUntil(Condition done) {
    return QTest::qWaitFor(done, 5000);
}

inline void MainWindowTest::queueLogin(const std::string& qq, const std::string& password,
                                       std::function<void(CLoginDlg&)> beforeOk,
                                       bool scanAfterLogin) {
    dialogs.queue(133, [=, this](CDialog& dialog) {
        auto& login = dynamic_cast<CLoginDlg&>(dialog);
        login.show();
        login.Item<CComboBox>(CLoginDlg::kAccount)->setEditText(QString::fromStdString(qq));
        login.OnCbnKillfocusAccount();
        EXPECT_TRUE(waitUntil([&] { return !login.CheckingCaptcha(); }));
        login.Item<QLineEdit>(CLoginDlg::kPassword)->setText(QString::fromStdString(password));
        login.Item<QCheckBox>(CLoginDlg::kScanAfterLogin)->setChecked(scanAfterLogin);
        if (beforeOk) beforeOk(login);
        QTest::mouseClick(login.Item<QPushButton>(CLoginDlg::kOk), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !login.LoggingIn(); }));
        // A refused login leaves the dialog open; the user then gives up.
        if (login.result() != QDialog::Accepted) {
            if (login.isVisible()) ++loginsLeftOpen;
            QTest::mouseClick(login.Item<QPushButton>(CLoginDlg::kCancel), Qt::LeftButton);
        }
        return login.result();
    });
}
