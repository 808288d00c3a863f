#pragma once

#include <QImage>
#include <mutex>
#include <optional>
#include <string>

#include "app/web_login_session.h"
#include "platform/stoppable_thread.h"
#include "platform/ui/dialog.h"

class CGameConfig;
class MessageBoxSeam;

// Logs one account in through the platform's web login. As soon as a QQ
// number is entered or chosen, a check in the background asks whether the
// platform wants a captcha code, and shows its picture when it does; "登录"
// logs in, reads the platform's verdict and, on success, keeps the account
// in config.xml. The caller takes the session (its QQ number, skey and HTTP
// client) once the dialog ended with OK.
//
// The check runs on a thread of its own that touches neither the dialog nor
// anything the user-interface thread reads: it hands its verdict back to the
// dialog's thread. Only one check uses the session at a time, OK waits for
// the one under way before it logs in with the same session, and cancelling
// or destroying the dialog waits for it to end.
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
    // Whether a captcha check is under way or its verdict not yet shown.
    bool CheckingCaptcha() const { return checkUnderWay_; }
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
    struct CheckVerdict {
        bool needsNoCaptcha = false;
        std::string verifyCode;  // the platform's, when no captcha is needed
        std::string picture;     // the captcha picture's bytes otherwise
    };

    // Controls to members (true) or members to controls (false).
    void UpdateData(bool save);
    std::string AccountText() const;
    void StartCaptchaCheck(const std::string& qq);
    // The thread's work; it reaches only the session and the verdict.
    void CheckCaptcha(const std::string& qq, const StopSignal& stop);
    // On the user-interface thread once the check has handed its verdict
    // over: shows it, or starts the check that waited.
    void FinishCaptchaCheck();
    void ShowVerdict(const CheckVerdict& verdict);
    // Waits for the check under way and shows its verdict; a check that was
    // waiting is not started.
    void WaitForCaptchaCheck();
    // Stops the check under way and waits for it; its verdict is dropped.
    void StopCaptchaCheck();
    void ShowMessage(const std::string& text);

    WebLoginSession session_;
    StoppableThread captchaThread_;
    std::mutex verdictLock_;
    std::optional<CheckVerdict> verdict_;  // handed over by the thread
    // Started and its verdict not yet shown or dropped.
    bool checkUnderWay_ = false;
    // The number to check once the check under way has ended.
    std::optional<std::string> waitingCheck_;
    // The number of the latest check asked for.
    std::string lastCheckedQq_;
    QImage captchaImage_;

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
