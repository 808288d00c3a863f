#pragma once

#include <QTabWidget>
#include <string>
#include <vector>

class CDialog;

// A tab control with up to 16 pages, each a child dialog: clicking a tab
// shows its page. The owner keeps the page objects; the sheet creates their
// windows when it is shown.
class CTabSheet : public QTabWidget {
  public:
    static constexpr int kMaxPages = 16;

    explicit CTabSheet(QWidget* parent);

    // False, and nothing changes, when the sheet holds 16 pages already.
    bool AddPage(const std::string& title, CDialog* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    // Creates every page, adds its tab in order and shows the first.
    void Show();

  private:
    struct Page {
        std::string title;
        CDialog* dialog;
    };
    std::vector<Page> pages_;
};
