#pragma once

#include <vector>

#include "ui/dialog.h"
#include "ui/list_controls.h"

// The tab pages of an account page: the main information and the lists of
// tasks, wines, friends, staff, items and private rooms. They only set up
// their controls; the account page fills them.

// A page whose one list shows rows that the account page gives it.
class CListPage : public CDialog {
  public:
    CListCtrl* List() const { return Item<CListCtrl>(listId_); }

  protected:
    CListPage(const DialogTemplate& dialogTemplate, int listId,
              std::vector<CListCtrl::Column> columns, QWidget* parent);
    bool OnInitDialog() override;

  private:
    int listId_;
    std::vector<CListCtrl::Column> columns_;
};

class CMyInfoDlg : public CDialog {
  public:
    enum : int {
        kPlayerName = 1019,
        kPlayerLevel = 1020,
        kStamina = 1021,
        kDrinkIncome = 1022,  // hidden, never filled
        kGuestFlow = 1023,    // hidden, never filled
        kMoneyGold = 1024,
        kTodayRating = 1025,
        kLuxury = 1026,
        kClubName = 1027,
        kClubLevel = 1028,
        kExperience = 1029,
        kSpare = 1030,  // empty, never filled
        kScene = 1031,
    };
    explicit CMyInfoDlg(QWidget* parent);
};

// The task list, and below it a row for adding a task by hand that stays
// disabled.
class CTaskDlg : public CListPage {
  public:
    enum : int { kList = 1029, kNewTask = 1053, kAdd = 1001, kDelay = 1076 };
    explicit CTaskDlg(QWidget* parent);

  protected:
    bool OnInitDialog() override;
};

class CWineDlg : public CListPage {
  public:
    enum : int { kList = 1028 };
    explicit CWineDlg(QWidget* parent);
};

class CFriendsDlg : public CListPage {
  public:
    enum : int { kList = 1027 };
    explicit CFriendsDlg(QWidget* parent);
};

class CHireDlg : public CListPage {
  public:
    enum : int { kList = 1064 };
    explicit CHireDlg(QWidget* parent);
};

class CItemDlg : public CListPage {
  public:
    enum : int { kList = 1074 };
    explicit CItemDlg(QWidget* parent);
};

class CGuestDlg : public CListPage {
  public:
    enum : int { kList = 1064 };
    explicit CGuestDlg(QWidget* parent);
};
