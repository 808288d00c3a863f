#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/installation_settings.h"
#include "platform/stoppable_thread.h"
#include "ui/dialog.h"

class MessageBoxSeam;
class ProcessEnder;

// Offers a newer version: shows its release notes and, on "立即更新",
// downloads the archive, installs it when its signature holds, tells the
// user to start the new version and ends the program. The dialog stays open
// while the download runs; "取消" asks it to stop and closes at once. A
// download or install that fails is told, and the dialog is as offered again.
class CUpdateDlg : public CDialog {
  public:
    enum : int { kOk = 1, kCancel = 2, kReleaseNotes = 1048, kStatus = 1047 };
    // A message box the download asks for.
    struct Notice {
        std::string caption;
        std::string text;
    };

    // `ender` ends the program once the update is in place.
    CUpdateDlg(QWidget* parent, const InstallationSettings& settings, MessageBoxSeam& messageBoxes,
               ProcessEnder& ender);
    // Stops the download and waits for it: its requests end at the stop.
    ~CUpdateDlg() override;

    void SetUpdateUrl(std::string url) { updateUrl_ = std::move(url); }
    // Whether a download is under way or its end not yet told.
    bool Downloading() const { return downloading_; }

    void OnBnClickedOk();
    void OnBnClickedCancel();

  protected:
    bool OnInitDialog() override;
    // Each offer opens the dialog afresh.
    void showEvent(QShowEvent* event) override;
    void OnOK() override { OnBnClickedOk(); }
    void OnCancel() override { OnBnClickedCancel(); }

  private:
    // On the user-interface thread when the download has ended.
    void FinishDownload(const std::vector<Notice>& notices, bool endProgram);

    InstallationSettings settings_;
    MessageBoxSeam& messageBoxes_;
    ProcessEnder& ender_;
    std::string updateUrl_;
    bool downloading_ = false;
    // A thread per download, so that a stop asked of one that was ending on
    // its own cannot reach the next.
    std::unique_ptr<StoppableThread> download_;
};
