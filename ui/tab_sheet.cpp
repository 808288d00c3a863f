/*
 * Records pages until Show, which creates each page's window and adds a tab only for pages not yet
 * in the widget.
 */
#include "ui/tab_sheet.h"

#include "ui/dialog.h"

CTabSheet::CTabSheet(QWidget* parent) : QTabWidget(parent) {}

bool CTabSheet::AddPage(const std::string& title, CDialog* page) {
    if (GetPageCount() >= kMaxPages) return false;
    pages_.push_back({title, page});
    return true;
}

void CTabSheet::Show() {
    for (const Page& page : pages_) {
        page.dialog->Create();
        if (indexOf(page.dialog) < 0) addTab(page.dialog, QString::fromStdString(page.title));
    }
    setCurrentIndex(0);
}
