#pragma once

#include "ui/dialog.h"

// The about box of the main window's system menu: the program's icon, name
// and maker.
class CAboutDlg : public CDialog {
  public:
    enum : int { kOk = 1, kIcon = 1120 };
    explicit CAboutDlg(QWidget* parent);

  protected:
    bool OnInitDialog() override;
};
