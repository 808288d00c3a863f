/*
 * Keeps the account pages in a map keyed by QQ number, which owns them, beside a plain pointer to
 * the current page. Remove and RemoveAll clear that pointer before the page it names is destroyed.
 */
#include "gui/main_window/qq_manager.h"

#include "gui/account_page/wrap_dlg.h"

CQQManager::CQQManager() = default;

CQQManager::~CQQManager() = default;

bool CQQManager::Add(std::string qq, std::unique_ptr<CWrapDlg> page) {
    // On a duplicate number the stored page stays, and the page passed in is destroyed when the
    // call returns.
    return pages_.try_emplace(std::move(qq), std::move(page)).second;
}

// For an unknown number every page ends hidden, yet the call still returns true.
bool CQQManager::Show(std::string qq) {
    for (auto& [number, page] : pages_) {
        if (number == qq)
            page->ShowPage();
        else
            page->HidePage();
    }
    return true;
}

void CQQManager::SetCurrent(std::string qq) { current_ = Find(std::move(qq)); }

bool CQQManager::Remove(std::string qq) {
    const auto found = pages_.find(qq);
    if (found == pages_.end()) return false;
    if (current_ == found->second.get()) current_ = nullptr;
    pages_.erase(found);
    return true;
}

void CQQManager::RemoveAll() {
    current_ = nullptr;
    pages_.clear();
}

CWrapDlg* CQQManager::Find(std::string qq) const {
    const auto found = pages_.find(qq);
    return found == pages_.end() ? nullptr : found->second.get();
}

std::string CQQManager::FirstUin() const {
    return pages_.empty() ? std::string() : pages_.begin()->first;
}
