#pragma once

#include <map>
#include <memory>
#include <string>

#include "wire/singleton.h"

class CWrapDlg;

// The account pages of the main window, by QQ number (ordered byte-wise, so
// "100" comes before "99"). The registry owns the pages it holds. Used on the
// user-interface thread only.
class CQQManager : public CSingleton<CQQManager> {
  public:
    CQQManager();
    ~CQQManager() override;

    // False, and nothing changes, when the number is registered already.
    bool Add(std::string qq, std::unique_ptr<CWrapDlg> page);
    // Shows the number's page and hides every other one.
    bool Show(std::string qq);
    // Records the page of the number (none when it is not registered).
    void SetCurrent(std::string qq);
    // Destroys the number's page; false when it is not registered.
    bool Remove(std::string qq);
    // Destroys every page; the main window does so before it goes, as no
    // window may outlive the user interface.
    void RemoveAll();
    // Null when the number is not registered.
    CWrapDlg* Find(std::string qq) const;
    // The first number in order; "" when none is registered.
    std::string FirstUin() const;
    bool Exists(std::string qq) const { return Find(std::move(qq)) != nullptr; }

  private:
    CWrapDlg* current_ = nullptr;
    std::map<std::string, std::unique_ptr<CWrapDlg>> pages_;
};
