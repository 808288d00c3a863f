/*
 * Runs the login dialog. Leaving or choosing a number in the account box starts a captcha check on
 * a background thread. The thread stores its verdict under verdictLock_ and queues
 * FinishCaptchaCheck on the dialog's thread, which shows the verdict or starts a waiting check.
 * checkUnderWay_, waitingCheck_ and lastCheckedQq_ are touched only on the dialog's thread and
 * keep the session to one check at a time. OK waits for the check, logs in with the session,
 * judges the parsed reply and, on success, records the account in the configuration under its lock
 * before saving. Cancel and the destructor stop the check and drop its verdict.
 */
#include "app/gui/login/login_dlg.h"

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

#include "app/game_config.h"
#include "app/text_utils.h"
#include "platform/code_page.h"
#include "platform/seams.h"
#include "platform/ui/hyper_link.h"
#include "platform/ui/list_controls.h"

namespace {

using K = ControlKind;

constexpr const char* kCaption = "温馨提示";
// Stack size given to the thread that runs each check.
constexpr int kCaptchaStackBytes = 102'400;
// A captcha picture is small; a reply that decodes into more is not one.
constexpr int kPictureAllocationLimitMb = 16;

// Each row gives a control id (kNoControlId for plain labels), its kind, caption and rectangle;
// the account box sorts its entries and the start-page box starts disabled.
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

// A reply Qt cannot decode, or one that would pass the allocation limit, yields a null QImage.
QImage decodePicture(const std::string& bytes) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // The limit is in megabytes and is enforced by Qt before it allocates.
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
    // The check uses the session and posts to the dialog: it ends first.
    StopCaptchaCheck();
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
    // Typed numbers are not added to the list; its entries come only from the configuration.
    account->setInsertPolicy(QComboBox::NoInsert);
    // Routes the box's focus loss through eventFilter, which turns it into OnCbnKillfocusAccount.
    account->installEventFilter(this);
    connect(account, qOverload<int>(&QComboBox::activated), this,
            &CLoginDlg::OnCbnSelchangeAccount);

    {
        // Held while reading the default account and walking the accounts map, since another
        // thread may save meanwhile.
        auto guard = config_.Lock();
        qqText_ = config_.GetDefault()->id;
        passwordText_ = config_.GetDefault()->pwd;
        // The box is sorted, so the list order does not depend on the map's order.
        for (const auto& [qq, user] : config_.GetUsers()) account->AddString(qq);
    }
    // Pushes the default number and password into the controls; the check boxes take the members'
    // initial values, so "保存登录" starts checked.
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
    // Pairs each check box id with the member it mirrors, so both directions share one table.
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
    // Trimmed so that spaces around the number do not count as a different number for the
    // comparison below.
    qqText_ = Poco::trim(qqText_);
    // The verdict on this number stands: a new check would replace the
    // picture whose code the user may be typing (pressing "登录" moves the
    // focus too). "换一张验证码" asks anew.
    if (!qqText_.empty() && qqText_ != lastCheckedQq_) StartCaptchaCheck(qqText_);
}

void CLoginDlg::OnCbnSelchangeAccount(int index) {
    // The number comes from the chosen list entry, not from the edit text.
    qqText_ = Item<CComboBox>(kAccount)->GetLBText(index);
    // A chosen entry always gets a fresh check, even when it equals lastCheckedQq_.
    StartCaptchaCheck(qqText_);
    {
        auto guard = config_.Lock();
        // GetUser creates a default record for a number not yet known, so the password box takes
        // that record's default.
        passwordText_ = config_.GetUser(qqText_)->pwd;
    }
    UpdateData(false);
}

// Uses the trimmed box text, so a number typed without leaving the box is checked too.
void CLoginDlg::OnStnClickedNewCaptcha() { StartCaptchaCheck(AccountText()); }

void CLoginDlg::OnStnClickedClear() {
    qqText_.clear();
    passwordText_.clear();
    UpdateData(false);
}

void CLoginDlg::StartCaptchaCheck(const std::string& qq) {
    // Recorded even when the check has to wait, so a later focus loss does not ask again for the
    // same number.
    lastCheckedQq_ = qq;
    if (checkUnderWay_) {
        // The session serves one check at a time; the newest number waits.
        waitingCheck_ = qq;
        return;
    }
    checkUnderWay_ = true;
    // Reaps the thread of the previous check, which has already ended once checkUnderWay_ was
    // cleared, before starting another.
    captchaThread_.join();
    captchaThread_.start(
        [this, qq](const StopSignal& stop) {
            CheckCaptcha(qq, stop);
            return 0;
        },
        kCaptchaStackBytes);
}

void CLoginDlg::CheckCaptcha(const std::string& qq, const StopSignal& stop) {
    CheckVerdict verdict;
    session_.SetUin(qq);
    // When no captcha is needed, the session's own code becomes the verify code.
    verdict.needsNoCaptcha = session_.Check();
    if (verdict.needsNoCaptcha)
        verdict.verifyCode = session_.GetVerifyCode();
    else if (!stop.requested())
        verdict.picture = session_.GetCaptchaImage();
    // A stopped check leaves verdict_ untouched, so nothing is queued for the dialog.
    if (stop.requested()) return;
    {
        std::lock_guard lock(verdictLock_);
        verdict_ = std::move(verdict);
    }
    // Queued on the dialog object, so FinishCaptchaCheck runs on the dialog's thread after this
    // function returns.
    QMetaObject::invokeMethod(
        this, [this] { FinishCaptchaCheck(); }, Qt::QueuedConnection);
}

void CLoginDlg::FinishCaptchaCheck() {
    std::optional<CheckVerdict> verdict;
    {
        std::lock_guard lock(verdictLock_);
        // The swap leaves verdict_ empty, so a second queued call, or one made after OK took the
        // verdict, returns early.
        verdict.swap(verdict_);
    }
    // Shown already by OK, or dropped by a stop.
    if (!verdict) return;
    // The thread has finished its work by the time it posts; the join only reaps it.
    captchaThread_.join();
    checkUnderWay_ = false;
    if (waitingCheck_) {
        // A newer number came meanwhile: its verdict is the one to show.
        const std::string qq = std::move(*waitingCheck_);
        waitingCheck_.reset();
        // The verdict just taken is discarded. For example, if number A is being checked when B is
        // entered, A's verdict is dropped and B is checked.
        StartCaptchaCheck(qq);
        return;
    }
    ShowVerdict(*verdict);
}

void CLoginDlg::ShowVerdict(const CheckVerdict& verdict) {
    auto* picture = Item<QLabel>(kPicture);
    if (verdict.needsNoCaptcha) {
        verifyCodeText_ = verdict.verifyCode;
        // The platform's code fills the verify box, which is disabled so the code cannot be
        // edited.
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
    // In the captcha case this writes the cleared text, removing a code typed for the previous
    // picture.
    SetDlgItemText(kVerifyCode, verifyCodeText_);
}

void CLoginDlg::WaitForCaptchaCheck() {
    // Dropped so that OK logs in without another check starting afterwards.
    waitingCheck_.reset();
    if (!checkUnderWay_) return;
    // Blocks the dialog's thread until the session is free; the FinishCaptchaCheck still queued
    // will then find verdict_ empty.
    captchaThread_.join();
    std::optional<CheckVerdict> verdict;
    {
        std::lock_guard lock(verdictLock_);
        verdict.swap(verdict_);
    }
    checkUnderWay_ = false;
    if (verdict) ShowVerdict(*verdict);
}

void CLoginDlg::StopCaptchaCheck() {
    waitingCheck_.reset();
    // stopAndJoin runs only for a running thread; the join that follows reaps one that has already
    // ended.
    if (captchaThread_.running()) captchaThread_.stopAndJoin();
    captchaThread_.join();
    std::lock_guard lock(verdictLock_);
    // Cleared under the lock, so a FinishCaptchaCheck already queued returns early.
    verdict_.reset();
    checkUnderWay_ = false;
}

void CLoginDlg::ShowMessage(const std::string& text) {
    messageBoxes_.show(kCaption, text, MessageBoxButtons::Ok);
}

void CLoginDlg::OnBnClickedOk() {
    // Pressing OK takes the focus from the number box, which starts a
    // check; the login waits for it, as both use the session.
    WaitForCaptchaCheck();
    UpdateData(true);
    const std::string qq = Poco::trim(qqText_);
    // The number that logs in is the one the caller registers, whichever
    // number the last check was for.
    session_.SetUin(qq);
    const std::string reply =
        cp936ToUtf8(session_.Login(qq, utf8ToCp936(passwordText_), utf8ToCp936(verifyCodeText_)));

    const auto parsed = ParseLoginReply(reply);
    if (!parsed) {
        // Nothing sent (the session says why), or no verdict came back.
        const std::string why = cp936ToUtf8(session_.GetLastError());
        ShowMessage(why.empty() ? "登录失败，未收到登录服务器的有效回复。" : why);
        return;
    }
    const std::string& code = parsed->code;
    const std::string& address = parsed->address;
    const std::string& message = parsed->message;
    // An address containing "mibao" marks an account type the dialog refuses.
    if (address.find("mibao") != std::string::npos) {
        ShowMessage("暂时不支持密保卡保护的账号登录。");
        return;
    }
    // A reply without an skey did not complete the login; the server's message is shown before the
    // note.
    if (session_.GetSkey().empty()) {
        ShowMessage(message);
        ShowMessage("暂时不支持密保卡、保密手机、令牌等手段保护的账号登录。");
        return;
    }
    // "0" is the only code treated as success.
    if (code != "0") {
        ShowMessage(message);
        return;
    }

    {
        auto guard = config_.Lock();
        // Keyed by the session's number; GetUser creates the record for an account seen for the
        // first time.
        UserConfig* user = config_.GetUser(session_.GetUin());
        // No browser's start page can be read here, so none is ever written.
        std::u16string startPage;
        // The && short-circuits: nothing is written unless the box is checked, the current page
        // was read and it differs.
        if (promotionalStartPage_ && GetIEStartPage(startPage) &&
            startPage != kPromotionalStartPage)
            SetIEStartPage(kPromotionalStartPage);
        // Without saveLogin_ the stored passwords stay as they were, but the account's record
        // still exists.
        if (saveLogin_) {
            DefaultAccount* defaultAccount = config_.GetDefault();
            defaultAccount->id = session_.GetUin();
            defaultAccount->pwd = session_.GetPasswordDigest();
            user->pwd = session_.GetPasswordDigest();
        }
    }
    // Also without "保存登录": a new account stays in the list next time.
    config_.Save(&saveProblem_);
    StopCaptchaCheck();
    QDialog::accept();
}

void CLoginDlg::OnBnClickedCancel() {
    StopCaptchaCheck();
    QDialog::reject();
}
