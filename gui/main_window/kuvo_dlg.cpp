#include "gui/main_window/kuvo_dlg.h"

#include <Poco/Format.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>

#include "gui/account_page/wrap_dlg.h"
#include "gui/login/login_dlg.h"
#include "gui/main_window/about_dlg.h"
#include "gui/main_window/app_icon.h"
#include "gui/main_window/qq_manager.h"
#include "gui/page_fetch.h"
#include "gui/settings/setting_dlg.h"
#include "gui/update/update_dlg.h"
#include "http/http_client.h"
#include "platform/seams.h"
#include "services/game_config.h"
#include "ui/dialog_runner.h"
#include "ui/list_controls.h"
#include "ui/web_browser.h"

namespace {

using K = ControlKind;

constexpr const char* kCaption = "温馨提示";
constexpr int kUpdateCheckStackBytes = 1'024'000;
constexpr int kPageTop = 10;

// The pages, right of the list, take their own size.
DialogTemplate mainTemplate(const InstallationSettings& settings) {
    return {102,
            {608, 384},
            false,
            {
                {CKuvoDlg::kAccountList, K::ListView, "", QRect(7, 7, 113, 140)},
                {CKuvoDlg::kLogin, K::Button, "号码登录", QRect(7, 152, 54, 15)},
                {CKuvoDlg::kLogoff, K::Button, "注销号码", QRect(66, 152, 54, 15)},
                // Usable while an account is logged in.
                {CKuvoDlg::kSettings, K::Button, "用户设置", QRect(7, 171, 54, 15), kDisabled},
                {CKuvoDlg::kRunClock, K::Static, "运行时间", QRect(7, 193, 113, 10)},
                {CKuvoDlg::kPageArea, K::Static, "Static", QRect(124, 7, 20, 10), kHidden},
                {CKuvoDlg::kNotice, K::Browser, "", QRect(7, 207, 113, 150)},
                {CKuvoDlg::kSiteName, K::Static, "Dovrik\nhttp://" + settings.noticeHost + "/",
                 QRect(7, 362, 113, 18)},
            }};
}

}  // namespace

std::string FormatRunClock(std::int64_t seconds) {
    return Poco::format("运行时间 %02?d:%02?d:%02?d", seconds / 3600, seconds / 60 % 60,
                        seconds % 60);
}

CKuvoDlg::CKuvoDlg(ProgramEnvironment environment, QWidget* parent)
    : CDialog(mainTemplate(environment.worker.settings), parent),
      environment_(std::move(environment)) {
    // Minimising keeps the program in the tray.
    setWindowFlag(Qt::WindowMinimizeButtonHint);
}

CKuvoDlg::~CKuvoDlg() {
    KillTimer(kRunClockTimer);
    KillTimer(kLoginTimer);
    // Every account is asked to stop before any page goes, so that all of
    // them end together; a page hands its worker to the reaper as it goes,
    // and the login clients follow the workers that sent through them. The
    // reaper, going last, waits for them all.
    for (const auto& [qq, client] : loginClients_)
        if (CWrapDlg* page = environment_.accounts.Find(qq)) page->StopWorker();
    updateCheck_.stopAndJoin();
    updateDlg_.reset();
    environment_.accounts.RemoveAll();
    for (auto& [qq, client] : loginClients_) reaper_.Retire(std::move(client));
    if (tray_) tray_->hide();
}

CListCtrl* CKuvoDlg::AccountList() const { return Item<CListCtrl>(kAccountList); }

bool CKuvoDlg::OnInitDialog() {
    // The system menu's about entry: X11 window managers offer no way to
    // extend their window menu, so it is the window's own context menu.
    auto* about = new QAction(QStringLiteral("关于 Kuvo(&A)..."), this);
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    setWindowIcon(ApplicationIcon());
    setWindowTitle(QString::fromUtf8(kTitle));
    InitAccountList();
    pageLeft_ = GetDlgItem(kPageArea)->geometry().left();

    if (environment_.trayAvailable) {
        tray_ = new QSystemTrayIcon(ApplicationIcon(), this);
        tray_->setToolTip(QString::fromUtf8(kTitle));
        connect(tray_, &QSystemTrayIcon::activated, this, &CKuvoDlg::OnTrayNotify);
        tray_->show();
    }

    SetTimer(kRunClockTimer, 1000);
    SetTimer(kLoginTimer, 100);

    auto* notice = Item<CWebBrowser>(kNotice);
    notice->SetFetch(PageFetchFor(environment_.worker.settings));
    notice->Navigate("http://" + environment_.worker.settings.noticeHost +
                     "/kuvo/notice.html?ver=" + std::to_string(kProgramVersion));

    environment_.worker.config.Load();
    loadProblems_ = environment_.worker.config.LastProblem();
    environment_.accounts.Add(kBlankPage, CreateAccountPage());

    updateDlg_ = std::make_unique<CUpdateDlg>(this, environment_.worker.settings, messageBoxes(),
                                              environment_.ender);

    connect(Item<QPushButton>(kLogin), &QPushButton::clicked, this, &CKuvoDlg::OnBnClickedLogin);
    connect(Item<QPushButton>(kLogoff), &QPushButton::clicked, this, &CKuvoDlg::OnBnClickedLogoff);
    connect(Item<QPushButton>(kSettings), &QPushButton::clicked, this,
            &CKuvoDlg::OnBnClickedSettings);
    connect(AccountList()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                if (!selected.indexes().isEmpty()) {
                    OnAccountItemChanged(selected.indexes().first().row());
                    return;
                }
                // A click below the last row (or a control-click on the row)
                // leaves nothing selected; the page shown keeps its row.
                if (selectedRow_ >= 0 && !AccountList()->selectionModel()->hasSelection())
                    ShowAccount(AccountList()->GetItemText(selectedRow_, 0));
            });
    return true;
}

void CKuvoDlg::InitAccountList() {
    // An eleven-digit number and "登录成功" side by side, beside the vertical
    // scroll bar that many accounts bring.
    CListCtrl* list = AccountList();
    list->SetColumns({{"已登录账号", 0, 60}, {"状态", 0, 40}});
    // "用户设置" needs an account.
    const auto enableSettings = [this] {
        EnableDlgItem(kSettings, AccountList()->GetItemCount() > 0);
    };
    connect(list->model(), &QAbstractItemModel::rowsInserted, this, enableSettings);
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, enableSettings);
    connect(list->model(), &QAbstractItemModel::modelReset, this, enableSettings);
}

std::unique_ptr<CWrapDlg> CKuvoDlg::CreateAccountPage() {
    auto page =
        std::make_unique<CWrapDlg>(this, environment_.worker, environment_.webPages, reaper_);
    page->move(pageLeft_, kPageTop);
    page->show();
    return page;
}

void CKuvoDlg::ShowAccount(const std::string& qq) {
    environment_.accounts.Show(qq);
    // The blank page belongs to no account.
    setWindowTitle(QString::fromStdString(
        qq == kBlankPage ? std::string(kTitle) : Poco::format("%s - %s", std::string(kTitle), qq)));
    // The row selected is the page's, whoever chose the page; the blank page
    // has none. Selecting a row that is not selected yet comes back here
    // once more, through OnAccountItemChanged.
    CListCtrl* list = AccountList();
    selectedRow_ = -1;
    for (int row = 0; row < list->GetItemCount() && selectedRow_ < 0; ++row)
        if (list->GetItemText(row, 0) == qq) selectedRow_ = row;
    if (selectedRow_ < 0)
        list->clearSelection();
    else
        list->selectionModel()->setCurrentIndex(
            list->model()->index(selectedRow_, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::string CKuvoDlg::FirstAccount() const {
    return loginClients_.empty() ? std::string(kBlankPage) : loginClients_.begin()->first;
}

void CKuvoDlg::OnTimer(int id) {
    if (id == kRunClockTimer) {
        SetDlgItemText(kRunClock, FormatRunClock(runSeconds_));
        ++runSeconds_;
        return;
    }
    if (id != kLoginTimer) return;
    KillTimer(kLoginTimer);
    StartUpdateCheck();
    // Before the first login dialog, so that the box is not hidden behind it.
    if (!loadProblems_.empty()) {
        messageBoxes().show(kCaption, "读取配置文件时发现以下问题：\n" + loadProblems_,
                            MessageBoxButtons::Ok);
        loadProblems_.clear();
    }

    CLoginDlg login(this, environment_.worker.config, messageBoxes(), environment_.worker.settings,
                    environment_.worker.clock);
    if (environment_.dialogs.DoModal(login) != QDialog::Accepted) return;

    WebLoginSession& session = login.Session();
    const std::string qq = session.GetUin();
    if (environment_.accounts.Exists(qq)) {
        TellSaveProblem(login.SaveProblem(), qq);
        messageBoxes().show(kCaption, "账号已经登录！", MessageBoxButtons::Ok);
        return;
    }
    std::unique_ptr<HttpClient> client = session.TakeHttpClient();
    std::unique_ptr<CWrapDlg> page = CreateAccountPage();
    // The login dialog already refuses a number the game cannot carry; the
    // page does not start one either.
    if (!page->Start(qq, session.GetSkey(), client.get())) {
        messageBoxes().show(kCaption, "QQ号码太长", MessageBoxButtons::Ok);
        return;
    }
    loginClients_[qq] = std::move(client);
    CWrapDlg* started = page.get();

    CListCtrl* list = AccountList();
    list->InsertItem(0, qq);
    list->SetItemText(0, 1, "登录成功");
    environment_.accounts.Add(qq, std::move(page));
    ShowAccount(FirstAccount());
    TellSaveProblem(login.SaveProblem(), qq);
    if (login.ScanAfterLogin()) started->OnBnClickedStartScan();
}

void CKuvoDlg::StartUpdateCheck() {
    // A check still under way answers for this login too; two never run at
    // once.
    if (updateCheck_.running()) return;
    updateCheck_.start(
        [this, host = environment_.worker.settings.updateHost,
         timeouts = connectionTimeoutsFor(environment_.worker.settings)](const StopSignal&) {
            return UpdateCheckThreadProc(versionInfo_, versionLock_, host, timeouts, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { OnUpdateAvailable(kUpdateAvailable); }, Qt::QueuedConnection);
            });
        },
        kUpdateCheckStackBytes);
}

void CKuvoDlg::OnUpdateAvailable(int param) {
    // One offer at a time; a check that ends meanwhile offers nothing new.
    if (param != kUpdateAvailable || updateDlg_->isVisible()) return;
    VersionInfo offer;
    {
        std::lock_guard lock(versionLock_);
        offer = versionInfo_;
    }
    updateDlg_->SetUpdateUrl(offer.updateUrl);
    if (environment_.dialogs.DoModal(*updateDlg_) != QDialog::Accepted && offer.force == 1)
        environment_.ender.endProcess(0);
}

void CKuvoDlg::OnBnClickedLogin() { SetTimer(kLoginTimer, 100); }

void CKuvoDlg::OnBnClickedLogoff() {
    const int row = selectedRow_;
    const std::string qq = AccountList()->GetItemText(row, 0);
    if (row < 0 || qq.empty()) {
        messageBoxes().show(kCaption, "请先选择要注销的号码。", MessageBoxButtons::Ok);
        return;
    }
    if (messageBoxes().show(kCaption, Poco::format("您确定要注销号码<%s>吗？", qq),
                            MessageBoxButtons::YesNo) != MessageBoxAnswer::Yes)
        return;
    CWrapDlg* page = environment_.accounts.Find(qq);
    if (!page) return;
    // Nothing here waits for the worker: it ends on the reaper's thread, and
    // the client it sends through goes after it.
    page->StopWorker();
    environment_.accounts.Remove(qq);
    const auto client = loginClients_.find(qq);
    if (client != loginClients_.end()) {
        reaper_.Retire(std::move(client->second));
        loginClients_.erase(client);
    }
    // Nothing selected or current first: the list would select a neighbour
    // of its own while the row goes, handing us a row about to move. No row
    // is the page's meanwhile, so none is selected again.
    selectedRow_ = -1;
    AccountList()->selectionModel()->clear();
    AccountList()->DeleteItem(row);
    ShowAccount(FirstAccount());
}

void CKuvoDlg::OnBnClickedSettings() {
    const std::string qq =
        selectedRow_ >= 0 ? AccountList()->GetItemText(selectedRow_, 0) : FirstAccount();
    // The blank page's number is no account and has no settings.
    if (qq == kBlankPage) return;
    CSettingDlg settings(this, environment_.worker.config);
    settings.SetUser(qq);
    environment_.dialogs.DoModal(settings);
    TellSaveProblem(settings.SaveProblem(), qq);
}

void CKuvoDlg::TellSaveProblem(const std::string& problem, const std::string& qq) {
    CWrapDlg* page = environment_.accounts.Find(qq);
    environment_.worker.config.TellSaveProblem(problem, messageBoxes(),
                                               [page](const std::string& line) {
                                                   if (page) page->AppendLog(line);
                                               });
}

void CKuvoDlg::OnAccountItemChanged(int row) {
    const std::string qq = AccountList()->GetItemText(row, 0);
    environment_.accounts.SetCurrent(qq);
    ShowAccount(qq);
    selectedRow_ = row;
}

void CKuvoDlg::OnTrayNotify(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) return;
    showNormal();
    activateWindow();
}

void CKuvoDlg::OnSysCommand(unsigned command) {
    if ((command & 0xFFF0) != kAboutCommand) return;
    CAboutDlg about(this);
    environment_.dialogs.DoModal(about);
}

void CKuvoDlg::changeEvent(QEvent* event) {
    CDialog::changeEvent(event);
    // Minimised, the window lives on in the tray, when there is one; without
    // a tray it stays an ordinary minimised window, or it could not be had
    // back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_)
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) hide();
        });
}

void CKuvoDlg::OnCancel() {
    if (messageBoxes().show(kCaption, "您确定要退出吗？", MessageBoxButtons::YesNo) !=
        MessageBoxAnswer::Yes)
        return;
    if (tray_) tray_->hide();
    QDialog::reject();
}
