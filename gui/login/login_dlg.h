#pragma once

#include <QImage>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/stoppable_thread.h"
#include "services/web_login_session.h"
#include "ui/dialog.h"
#include "ui/ui_thread_queue.h"

class CGameConfig;
class MessageBoxSeam;

// Logs one account in through the platform's web login. As soon as a QQ
// number is entered or chosen, a check in the background asks whether the
// platform wants a captcha code, and shows its picture when it does; "登录"
// logs in, reads the platform's verdict and, on success, keeps the account
// in config.xml. "登录" for a number that no check has asked about yet runs
// the check first. The caller takes the session (its QQ number, skey and
// HTTP client) once the dialog ended with OK.
//
// The checks and the login run on the session's thread, one at a time, as
// they share the session; the thread touches neither the dialog nor
// anything the user-interface thread reads, and hands its results to the
// dialog's thread through a queue. The dialog never waits for it: while it
// works the dialog shows so, and cancelling stops it at once (its thread is
// joined when the dialog goes, by which time the stop has ended its
// exchange).
class CLoginDlg : public CDialog {
  public:
    enum : int {
        kOk = 1,
        kCancel = 2,
        kAccount = 1013,
        kPassword = 1011,
        kVerifyCode = 1012,
        kPicture = 1017,
        kCaptchaStatus = 1015,
        kNewCaptcha = 1016,
        kClear = 1014,
        kSaveLogin = 1018,
        kScanAfterLogin = 1054,
        kStartPage = 1119,
    };
    // Shown as the address of the promotional start page; it is never
    // written, as no browser's start page can be read here.
    static constexpr const char16_t* kPromotionalStartPage = u"http://nav.dovrik.example/";

    CLoginDlg(QWidget* parent, CGameConfig& config, MessageBoxSeam& messageBoxes,
              const InstallationSettings& settings, const Clock& clock = systemClock());
    ~CLoginDlg() override;

    WebLoginSession& Session() { return session_; }
    bool ScanAfterLogin() const { return scanAfterLogin_; }
    // What the save of the accepted login did not keep; "" when it kept
    // everything. The owner tells the user, in the account's log.
    const std::string& SaveProblem() const { return saveProblem_; }
    // Whether a captcha check is under way, or waiting, or its verdict not
    // yet shown.
    bool CheckingCaptcha() const { return work_ == Work::kCheck || waitingCheck_.has_value(); }
    // Whether a login is under way or its outcome not yet shown.
    bool LoggingIn() const { return work_ == Work::kLogin; }
    // Whether the session's thread still runs: a stopped exchange's thread
    // ends moments after the stop, its result dropped.
    bool SessionThreadRunning() const { return sessionThread_.running(); }
    // The last captcha picture; null when there is none.
    const QImage& CaptchaImage() const { return captchaImage_; }

    // --- Handlers ---
    void OnBnClickedOk();
    void OnBnClickedCancel();
    void OnCbnKillfocusAccount();
    void OnCbnSelchangeAccount(int index);
    void OnStnClickedNewCaptcha();
    void OnStnClickedClear();

  protected:
    bool OnInitDialog() override;
    void OnOK() override { OnBnClickedOk(); }
    void OnCancel() override { OnBnClickedCancel(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What the session's thread does for the dialog.
    enum class Work { kNone, kCheck, kLogin };

    struct CheckVerdict {
        bool needsNoCaptcha = false;
        // Nothing was asked: the number is none (the login says why).
        bool refused = false;
        std::string verifyCode;  // the platform's, when no captcha is needed
        std::string picture;     // the captcha picture's bytes otherwise
    };
    struct LoginOutcome {
        // Read on the session's thread, as a hostile reply may be long.
        std::optional<LoginReply> reply;  // UTF-8
        std::string lastError;            // UTF-8
    };

    // Controls to members (true) or members to controls (false).
    void UpdateData(bool save);
    std::string AccountText() const;
    // Runs `job` on the session's thread, which must be idle.
    void StartWork(Work work, std::function<void()> job);
    // Once the thread has handed its result over: it is done, and ends.
    void EndWork();
    // Starts what waited for the thread, if anything.
    void StartWaitingCheck();
    void StartCaptchaCheck(const std::string& qq);
    // The thread's work; it reaches only the session.
    void CheckCaptcha(const std::string& qq);
    // On the user-interface thread: shows the verdict, logs in when the
    // login waited for it, or starts the check that waited.
    void FinishCaptchaCheck(const CheckVerdict& verdict);
    void ShowVerdict(const CheckVerdict& verdict);
    void StartLogin();
    void FinishLogin(const LoginOutcome& outcome);
    // Shows the platform's verdict; on success keeps the account and ends
    // the dialog with OK, and is true.
    bool TakeLoginReply(const LoginOutcome& outcome);
    // Asks what the session's thread does to stop and drops its result; no
    // waiting.
    void StopSessionWork();
    // The inputs stay as they are while a login is on its way; unlocking
    // gives back the enabled state and focus they had.
    void LockInputs();
    void UnlockInputs();
    void ShowMessage(const std::string& text);

    WebLoginSession session_;
    // Results of the session's thread on their way to the dialog.
    UiThreadQueue results_;
    StoppableThread sessionThread_;
    // Its result not yet shown or dropped.
    Work work_ = Work::kNone;
    // The number to check once the thread is free.
    std::optional<std::string> waitingCheck_;
    // "登录" came before the verdict on the number: it follows the verdict.
    bool loginAfterCheck_ = false;
    // The number of the latest check asked for.
    std::string lastCheckedQq_;
    QImage captchaImage_;
    std::vector<int> lockedInputs_;
    QPointer<QWidget> focusBeforeLock_;
    std::string statusBeforeLogin_;

    std::string qqText_;
    std::string passwordText_;
    std::string verifyCodeText_;
    bool saveLogin_ = true;
    bool scanAfterLogin_ = false;
    bool promotionalStartPage_ = false;
    std::string saveProblem_;
    CGameConfig& config_;
    MessageBoxSeam& messageBoxes_;
};
