#include "gui/update/update_dlg.h"

#include <QPushButton>

#include "gui/page_fetch.h"
#include "platform/seams.h"
#include "services/update_download.h"
#include "ui/web_browser.h"

namespace {

using K = ControlKind;

constexpr const char* kUpdateNow = "请立即更新到最新版本！";

DialogTemplate updateTemplate() {
    return {139,
            {247, 161},
            false,
            {
                {CUpdateDlg::kReleaseNotes, K::Browser, "", QRect(7, 7, 233, 112)},
                {CUpdateDlg::kStatus, K::Static, kUpdateNow, QRect(7, 124, 233, 10)},
                {CUpdateDlg::kOk, K::Button, "立即更新", QRect(118, 140, 58, 15)},
                {CUpdateDlg::kCancel, K::Button, "取消", QRect(182, 140, 58, 15)},
            }};
}

// What the download would tell the user and whether it would end the
// program, kept for the user-interface thread: the download's thread never
// waits on a window. Used by that thread alone.
class KeptNotices : public MessageBoxSeam, public ProcessEnder {
  public:
    MessageBoxAnswer show(const std::string& caption, const std::string& text,
                          MessageBoxButtons) override {
        notices.push_back({caption, text});
        return MessageBoxAnswer::Ok;
    }
    void endProcess(int) override { endProgram = true; }

    std::vector<CUpdateDlg::Notice> notices;
    bool endProgram = false;
};

}  // namespace

CUpdateDlg::CUpdateDlg(QWidget* parent, const InstallationSettings& settings,
                       MessageBoxSeam& messageBoxes, ProcessEnder& ender)
    : CDialog(updateTemplate(), parent),
      settings_(settings),
      messageBoxes_(messageBoxes),
      ender_(ender) {}

CUpdateDlg::~CUpdateDlg() {
    // The download posts to the dialog: it ends before the dialog does.
    download_.reset();
}

bool CUpdateDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("自动更新"));
    Item<CWebBrowser>(kReleaseNotes)->SetFetch(PageFetchFor(settings_));
    auto* ok = Item<QPushButton>(kOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CUpdateDlg::OnBnClickedOk);
    connect(Item<QPushButton>(kCancel), &QPushButton::clicked, this,
            &CUpdateDlg::OnBnClickedCancel);
    return true;
}

void CUpdateDlg::showEvent(QShowEvent* event) {
    CDialog::showEvent(event);
    if (downloading_) return;
    EnableDlgItem(kOk, true);
    SetDlgItemText(kStatus, kUpdateNow);
    Item<CWebBrowser>(kReleaseNotes)
        ->Navigate("http://" + settings_.updateHost + "/kuvo/version.html");
}

void CUpdateDlg::OnBnClickedOk() {
    if (downloading_) return;
    EnableDlgItem(kOk, false);
    SetDlgItemText(kStatus, "正在更新……长时间无反应请登陆官网手动下载！");
    downloading_ = true;
    UpdateDownloadJob job{updateUrl_, settings_.updatePublicKey, ".",
                          connectionTimeoutsFor(settings_)};
    download_ = std::make_unique<StoppableThread>();
    download_->start([this, job = std::move(job)](const StopSignal& stop) {
        KeptNotices kept;
        const int result = UpdateDownloadThreadProc(job, stop, kept, kept);
        // A stop that came too late to keep the update out leaves it to be told.
        if (stop.requested() && result != 0) return result;
        QMetaObject::invokeMethod(
            this,
            [this, notices = std::move(kept.notices), end = kept.endProgram] {
                FinishDownload(notices, end);
            },
            Qt::QueuedConnection);
        return result;
    });
}

void CUpdateDlg::FinishDownload(const std::vector<Notice>& notices, bool endProgram) {
    downloading_ = false;
    // The notices tell why the update failed; "立即更新" may try again.
    if (!endProgram) {
        EnableDlgItem(kOk, true);
        SetDlgItemText(kStatus, kUpdateNow);
    }
    for (const Notice& notice : notices)
        messageBoxes_.show(notice.caption, notice.text, MessageBoxButtons::Ok);
    if (endProgram) ender_.endProcess(0);
}

void CUpdateDlg::OnBnClickedCancel() {
    // The download ends on its own thread and tells nothing; its thread is
    // joined with the next download or the dialog.
    if (download_) download_->requestStop();
    downloading_ = false;
    QDialog::reject();
}
