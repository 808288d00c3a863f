#pragma once

#include <QSystemTrayIcon>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "gui/main_window/program_environment.h"
#include "platform/reaper.h"
#include "platform/stoppable_thread.h"
#include "services/version_info.h"
#include "ui/dialog.h"

class CListCtrl;
class CUpdateDlg;
class CWrapDlg;
class HttpClient;

// "运行时间 HH:MM:SS" for a count of seconds; hours go past 24.
std::string FormatRunClock(std::int64_t seconds);

// The program's main window: the logged-in accounts, the run clock, the
// maker's notice page and the page of the chosen account; the login flow,
// log-off, the settings of an account, and the update offer.
//
// Its thread never waits for an account's worker: log-off asks the worker to
// stop and hands it to the reaper. Destroying the window asks every account
// to stop at once, then waits for them all together, and stops and joins
// the update check and download and the notice page's fetch, before anything
// they use goes.
class CKuvoDlg : public CDialog {
  public:
    enum : int {
        kAccountList = 1004,
        kLogin = 1044,
        kLogoff = 1045,
        kSettings = 1046,
        kRunClock = 1005,
        kPageArea = 1006,  // hidden; its left edge is where the pages go
        kNotice = 1010,
        kSiteName = 1125,

        kRunClockTimer = 1000,
        kLoginTimer = 1001,
        kAboutCommand = 0x10,
        kUpdateAvailable = 1127,
    };
    static constexpr const char* kTitle = "LumidorWendrel 1.4.6 beta";
    // The page shown before any account logs in; never started.
    static constexpr const char* kBlankPage = "9999";

    explicit CKuvoDlg(ProgramEnvironment environment, QWidget* parent = nullptr);
    ~CKuvoDlg() override;

    // --- Handlers ---
    void OnTimer(int id) override;
    void OnSysCommand(unsigned command);
    void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);
    void OnBnClickedLogin();
    void OnBnClickedLogoff();
    void OnBnClickedSettings();
    void OnAccountItemChanged(int row);
    void OnUpdateAvailable(int param);

    // A page for an account, placed in the page area and shown.
    std::unique_ptr<CWrapDlg> CreateAccountPage();
    // Shows the account's page alone, names it in the title and selects its
    // row (none for the blank page).
    void ShowAccount(const std::string& qq);

    CListCtrl* AccountList() const;
    CUpdateDlg& UpdateDialog() const { return *updateDlg_; }
    // Whether the update check still runs; an offer it makes follows on the
    // window's thread.
    bool CheckingForUpdate() const { return updateCheck_.running(); }
    QSystemTrayIcon* TrayIcon() const { return tray_; }
    int SelectedRow() const { return selectedRow_; }

  protected:
    bool OnInitDialog() override;
    // Asks before the program ends.
    void OnCancel() override;
    void OnOK() override {}
    void changeEvent(QEvent* event) override;

  private:
    void InitAccountList();
    // The logged-in account whose number sorts first as text; the blank page
    // while none is logged in, whatever the numbers.
    std::string FirstAccount() const;
    void StartUpdateCheck();
    // Tells the user what a dialog's save did not keep, in the log of the
    // account's page.
    void TellSaveProblem(const std::string& problem, const std::string& qq);
    MessageBoxSeam& messageBoxes() { return environment_.worker.messageBoxes; }

    ProgramEnvironment environment_;
    // Ends the workers of the pages that went, then the clients they sent
    // through. Destroyed after the window's other members, it waits for them.
    Reaper reaper_;
    QSystemTrayIcon* tray_ = nullptr;
    int pageLeft_ = 0;
    int selectedRow_ = -1;
    std::int64_t runSeconds_ = 0;
    // What loading config.xml found, shown once the window is up.
    std::string loadProblems_;
    // The web login's client of each logged-in account, cookies and all:
    // its page's worker sends through it until it has ended. Ordered by the
    // number as text, as the pages are.
    std::map<std::string, std::unique_ptr<HttpClient>> loginClients_;

    // Written by the update check, read here once it announced a version.
    VersionInfo versionInfo_;
    std::mutex versionLock_;
    StoppableThread updateCheck_;
    std::unique_ptr<CUpdateDlg> updateDlg_;
};
