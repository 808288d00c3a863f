#include "gui/login/login_dlg.h"

#include <Poco/String.h>

#include <QBuffer>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "platform/seams.h"
#include "services/game_config.h"
#include "services/text_utils.h"
#include "ui/hyper_link.h"
#include "ui/list_controls.h"

namespace {

using K = ControlKind;

constexpr const char* kCaption = "温馨提示";
constexpr int kSessionStackBytes = 102'400;
// Shown where the captcha status goes while the session's thread works.
constexpr const char* kCheckingText = "正在检查验证码...";
constexpr const char* kLoggingInText = "正在登录...";
// A captcha picture is small; a reply that decodes into more is not one.
constexpr int kPictureAllocationLimitMb = 16;

DialogTemplate loginTemplate() {
    return {133,
            {189, 175},
            false,
            {
                {kNoControlId, K::Static, "QQ 账号：", QRect(12, 14, 40, 10)},
                {CLoginDlg::kAccount, K::ComboBox, "", QRect(52, 12, 92, 14), kSorted},
                {CLoginDlg::kClear, K::Link, "清除", QRect(150, 14, 30, 10)},
                {kNoControlId, K::Static, "QQ 密码：", QRect(12, 34, 40, 10)},
                {CLoginDlg::kPassword, K::Edit, "", QRect(52, 32, 92, 14)},
                {kNoControlId, K::Static, "验 证 码：", QRect(12, 54, 40, 10)},
                {CLoginDlg::kVerifyCode, K::Edit, "", QRect(52, 52, 50, 14)},
                {CLoginDlg::kCaptchaStatus, K::Static, "请输入验证码", QRect(106, 54, 70, 10)},
                {CLoginDlg::kPicture, K::Static, "", QRect(52, 70, 92, 34)},
                {CLoginDlg::kNewCaptcha, K::Link, "换一张验证码", QRect(52, 107, 60, 10)},
                {CLoginDlg::kSaveLogin, K::CheckBox, "保存登录", QRect(12, 122, 60, 12)},
                {CLoginDlg::kScanAfterLogin, K::CheckBox, "登录后立即扫描", QRect(82, 122, 90, 12)},
                // No browser's start page can be set here.
                {CLoginDlg::kStartPage, K::CheckBox, "设 Dovrik 导航为浏览器主页",
                 QRect(12, 137, 160, 12), kDisabled},
                {CLoginDlg::kOk, K::Button, "登录", QRect(40, 154, 50, 15)},
                {CLoginDlg::kCancel, K::Button, "取消", QRect(100, 154, 50, 15)},
            }};
}

QImage decodePicture(const std::string& bytes) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kPictureAllocationLimitMb);
    return reader.read();
}

}  // namespace

CLoginDlg::CLoginDlg(QWidget* parent, CGameConfig& config, MessageBoxSeam& messageBoxes,
                     const InstallationSettings& settings, const Clock& clock)
    : CDialog(loginTemplate(), parent),
      session_(settings, connectionTimeoutsFor(settings), clock),
      config_(config),
      messageBoxes_(messageBoxes) {}

CLoginDlg::~CLoginDlg() {
    // The thread uses the session and posts to the dialog: it ends first. A
    // stopped exchange gives up within moments.
    sessionThread_.stopAndJoin();
}

bool CLoginDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("登录"));
    Item<CHyperLink>(kClear)->SetTooltipText("清空");
    Item<CHyperLink>(kNewCaptcha)->SetTooltipText("换一个验证码");
    connect(Item<CHyperLink>(kClear), &CHyperLink::clicked, this, &CLoginDlg::OnStnClickedClear);
    connect(Item<CHyperLink>(kNewCaptcha), &CHyperLink::clicked, this,
            &CLoginDlg::OnStnClickedNewCaptcha);

    auto* picture = Item<QLabel>(kPicture);
    picture->setFrameStyle(QFrame::Box | QFrame::Plain);
    picture->setScaledContents(true);
    Item<QLineEdit>(kPassword)->setEchoMode(QLineEdit::Password);

    auto* account = Item<CComboBox>(kAccount);
    account->setEditable(true);
    account->setInsertPolicy(QComboBox::NoInsert);
    account->installEventFilter(this);
    connect(account, qOverload<int>(&QComboBox::activated), this,
            &CLoginDlg::OnCbnSelchangeAccount);

    {
        auto guard = config_.Lock();
        qqText_ = config_.GetDefault()->id;
        passwordText_ = config_.GetDefault()->pwd;
        std::vector<std::string> numbers;
        numbers.reserve(config_.GetUsers().size());
        for (const auto& [qq, user] : config_.GetUsers()) numbers.push_back(qq);
        account->AddStrings(numbers);
    }
    UpdateData(false);

    auto* ok = Item<QPushButton>(kOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CLoginDlg::OnBnClickedOk);
    connect(Item<QPushButton>(kCancel), &QPushButton::clicked, this, &CLoginDlg::OnBnClickedCancel);
    return true;
}

bool CLoginDlg::eventFilter(QObject* watched, QEvent* event) {
    // Opening the drop-down list takes the focus too; that is no leaving.
    if (watched == GetDlgItem(kAccount) && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        OnCbnKillfocusAccount();
    return CDialog::eventFilter(watched, event);
}

void CLoginDlg::UpdateData(bool save) {
    auto* account = Item<CComboBox>(kAccount);
    auto* password = Item<QLineEdit>(kPassword);
    auto* verifyCode = Item<QLineEdit>(kVerifyCode);
    const std::pair<int, bool*> boxes[] = {
        {kSaveLogin, &saveLogin_},
        {kScanAfterLogin, &scanAfterLogin_},
        {kStartPage, &promotionalStartPage_},
    };
    if (save) {
        qqText_ = account->currentText().toStdString();
        passwordText_ = password->text().toStdString();
        verifyCodeText_ = verifyCode->text().toStdString();
        for (const auto& [id, value] : boxes) *value = Item<QCheckBox>(id)->isChecked();
        return;
    }
    account->setEditText(QString::fromStdString(qqText_));
    password->setText(QString::fromStdString(passwordText_));
    verifyCode->setText(QString::fromStdString(verifyCodeText_));
    for (const auto& [id, value] : boxes) Item<QCheckBox>(id)->setChecked(*value);
}

std::string CLoginDlg::AccountText() const {
    return Poco::trim(Item<CComboBox>(kAccount)->currentText().toStdString());
}

void CLoginDlg::OnCbnKillfocusAccount() {
    UpdateData(true);
    qqText_ = Poco::trim(qqText_);
    // The verdict on this number stands: a new check would replace the
    // picture whose code the user may be typing (pressing "登录" moves the
    // focus too). "换一张验证码" asks anew.
    if (!qqText_.empty() && qqText_ != lastCheckedQq_) StartCaptchaCheck(qqText_);
}

void CLoginDlg::OnCbnSelchangeAccount(int index) {
    qqText_ = Item<CComboBox>(kAccount)->GetLBText(index);
    StartCaptchaCheck(qqText_);
    {
        auto guard = config_.Lock();
        passwordText_ = config_.GetUser(qqText_)->pwd;
    }
    UpdateData(false);
}

void CLoginDlg::OnStnClickedNewCaptcha() { StartCaptchaCheck(AccountText()); }

void CLoginDlg::OnStnClickedClear() {
    qqText_.clear();
    passwordText_.clear();
    UpdateData(false);
}

void CLoginDlg::StartWork(Work work, std::function<void()> job) {
    // Only after a stop can the thread still be ending; it ends within
    // moments of it.
    sessionThread_.join();
    work_ = work;
    sessionThread_.start(
        [job = std::move(job)](const StopSignal&) {
            job();
            return 0;
        },
        kSessionStackBytes);
}

void CLoginDlg::EndWork() {
    // The thread handed its result over as its last act: it is ending.
    sessionThread_.join();
    work_ = Work::kNone;
}

void CLoginDlg::StartWaitingCheck() {
    if (!waitingCheck_) return;
    const std::string qq = std::move(*waitingCheck_);
    waitingCheck_.reset();
    StartCaptchaCheck(qq);
}

void CLoginDlg::StartCaptchaCheck(const std::string& qq) {
    lastCheckedQq_ = qq;
    if (work_ != Work::kNone) {
        // The session serves one exchange at a time; the newest number waits.
        waitingCheck_ = qq;
        return;
    }
    SetDlgItemText(kCaptchaStatus, kCheckingText);
    StartWork(Work::kCheck, [this, qq] { CheckCaptcha(qq); });
}

void CLoginDlg::CheckCaptcha(const std::string& qq) {
    CheckVerdict verdict;
    session_.SetUin(qq);
    verdict.needsNoCaptcha = session_.Check();
    verdict.refused = !session_.GetLastError().empty();
    if (verdict.needsNoCaptcha)
        verdict.verifyCode = session_.GetVerifyCode();
    else if (!verdict.refused && !StopSignal::currentRequested())
        verdict.picture = session_.GetCaptchaImage();
    if (StopSignal::currentRequested()) return;
    results_.Post([this, verdict = std::move(verdict)] { FinishCaptchaCheck(verdict); });
}

void CLoginDlg::FinishCaptchaCheck(const CheckVerdict& verdict) {
    // Dropped by a stop.
    if (work_ != Work::kCheck) return;
    EndWork();
    if (waitingCheck_) {
        // A newer number came meanwhile: its verdict is the one to show.
        StartWaitingCheck();
        return;
    }
    if (!loginAfterCheck_) {
        ShowVerdict(verdict);
        return;
    }
    loginAfterCheck_ = false;
    UnlockInputs();
    ShowVerdict(verdict);
    // A number that cannot be checked cannot log in either; the login says
    // why. Otherwise a code the user has not seen yet is asked for first.
    if (verdict.needsNoCaptcha || verdict.refused)
        StartLogin();
    else
        GetDlgItem(kVerifyCode)->setFocus();
}

void CLoginDlg::ShowVerdict(const CheckVerdict& verdict) {
    auto* picture = Item<QLabel>(kPicture);
    if (verdict.needsNoCaptcha) {
        verifyCodeText_ = verdict.verifyCode;
        EnableDlgItem(kVerifyCode, false);
        SetDlgItemText(kCaptchaStatus, "不需要验证码");
        GetDlgItem(kNewCaptcha)->hide();
        picture->hide();
    } else {
        verifyCodeText_.clear();
        // An empty or undecodable picture leaves the area empty; the link
        // fetches another.
        captchaImage_ = decodePicture(verdict.picture);
        picture->setPixmap(QPixmap::fromImage(captchaImage_));
        EnableDlgItem(kVerifyCode, true);
        SetDlgItemText(kCaptchaStatus, "请输入验证码");
        GetDlgItem(kNewCaptcha)->show();
        picture->show();
    }
    SetDlgItemText(kVerifyCode, verifyCodeText_);
}

void CLoginDlg::StopSessionWork() {
    if (work_ != Work::kNone) sessionThread_.requestStop();
    work_ = Work::kNone;
    waitingCheck_.reset();
    loginAfterCheck_ = false;
}

void CLoginDlg::LockInputs() {
    static constexpr int kInputs[] = {kAccount,   kPassword,       kVerifyCode, kClear, kNewCaptcha,
                                      kSaveLogin, kScanAfterLogin, kStartPage,  kOk};
    if (!lockedInputs_.empty()) return;
    focusBeforeLock_ = focusWidget();
    for (int id : kInputs) {
        if (!GetDlgItem(id)->isEnabled()) continue;
        lockedInputs_.push_back(id);
        EnableDlgItem(id, false);
    }
}

void CLoginDlg::UnlockInputs() {
    for (int id : lockedInputs_) EnableDlgItem(id, true);
    lockedInputs_.clear();
    if (focusBeforeLock_ && focusBeforeLock_->isEnabled()) focusBeforeLock_->setFocus();
}

void CLoginDlg::ShowMessage(const std::string& text) {
    messageBoxes_.show(kCaption, text, MessageBoxButtons::Ok);
}

void CLoginDlg::OnBnClickedOk() {
    if (work_ == Work::kLogin || loginAfterCheck_) return;
    UpdateData(true);
    const std::string qq = Poco::trim(qqText_);
    // The login needs the verdict on the number shown, and the session is
    // free only once the exchange under way has ended. (Pressing "登录" with
    // the mouse takes the focus from the number box, which starts a check.)
    if (qq != lastCheckedQq_) StartCaptchaCheck(qq);
    if (work_ != Work::kNone) {
        loginAfterCheck_ = true;
        LockInputs();
        return;
    }
    StartLogin();
}

void CLoginDlg::StartLogin() {
    UpdateData(true);
    const std::string qq = Poco::trim(qqText_);
    statusBeforeLogin_ = GetDlgItemText(kCaptchaStatus);
    SetDlgItemText(kCaptchaStatus, kLoggingInText);
    LockInputs();
    StartWork(Work::kLogin, [this, qq, password = passwordText_, code = verifyCodeText_] {
        // The number that logs in is the one the caller registers, whichever
        // number the last check was for.
        session_.SetUin(qq);
        LoginOutcome outcome;
        outcome.reply = ParseLoginReply(session_.Login(qq, password, code));
        outcome.lastError = session_.GetLastError();
        if (StopSignal::currentRequested()) return;
        results_.Post([this, outcome = std::move(outcome)] { FinishLogin(outcome); });
    });
}

void CLoginDlg::FinishLogin(const LoginOutcome& outcome) {
    // Dropped by a stop.
    if (work_ != Work::kLogin) return;
    EndWork();
    SetDlgItemText(kCaptchaStatus, statusBeforeLogin_);
    UnlockInputs();
    if (!TakeLoginReply(outcome)) StartWaitingCheck();
}

bool CLoginDlg::TakeLoginReply(const LoginOutcome& outcome) {
    const auto& parsed = outcome.reply;
    if (!parsed) {
        // Nothing sent (the session says why), or no verdict came back.
        ShowMessage(outcome.lastError.empty() ? "登录失败，未收到登录服务器的有效回复。"
                                              : outcome.lastError);
        return false;
    }
    const std::string& code = parsed->code;
    const std::string& address = parsed->address;
    const std::string& message = parsed->message;
    if (address.find("mibao") != std::string::npos) {
        ShowMessage("暂时不支持密保卡保护的账号登录。");
        return false;
    }
    if (session_.GetSkey().empty()) {
        ShowMessage(message);
        ShowMessage("暂时不支持密保卡、保密手机、令牌等手段保护的账号登录。");
        return false;
    }
    if (code != "0") {
        ShowMessage(message);
        return false;
    }

    {
        auto guard = config_.Lock();
        UserConfig* user = config_.GetUser(session_.GetUin());
        // No browser's start page can be read here, so none is ever written.
        std::u16string startPage;
        if (promotionalStartPage_ && GetIEStartPage(startPage) &&
            startPage != kPromotionalStartPage)
            SetIEStartPage(kPromotionalStartPage);
        if (saveLogin_) {
            DefaultAccount* defaultAccount = config_.GetDefault();
            defaultAccount->id = session_.GetUin();
            defaultAccount->pwd = session_.GetPasswordDigest();
            user->pwd = session_.GetPasswordDigest();
        }
    }
    // Also without "保存登录": a new account stays in the list next time.
    config_.Save(&saveProblem_);
    StopSessionWork();
    QDialog::accept();
    return true;
}

void CLoginDlg::OnBnClickedCancel() {
    // The stop ends the exchange under way at once; nothing here waits.
    StopSessionWork();
    QDialog::reject();
}
