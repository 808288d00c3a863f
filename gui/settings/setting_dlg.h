#pragma once

#include <cstdint>
#include <string>

#include "ui/dialog.h"

class CGameConfig;
struct UserConfig;

// The options of one account: which game actions run, the numbers that steer
// them, the wines that may be drunk at parties and the whitelists. OK writes
// every control back (numbers within their limits) and saves config.xml;
// Cancel changes nothing. The account's worker reads the same record, so the
// writes happen under the configuration's lock.
class CSettingDlg : public CDialog {
  public:
    enum : int {
        kOk = 1,
        kCancel = 2,
        kFirstWine = 1083,         // to 1098, one box per wine
        kTargetStockLevel = 1053,  // hidden, bound to no option
        kHireNpc = 1064,           // disabled, bound to no option
    };

    CSettingDlg(QWidget* parent, CGameConfig& config);

    // The account whose options the dialog shows; an account without a
    // record gets one with every default.
    void SetUser(std::string qq);

    // `value` when low <= value <= high, else `otherwise`.
    static std::int32_t Clamp(std::int32_t value, std::int32_t high, std::int32_t low,
                              std::int32_t otherwise);

    void OnBnClickedOk();
    // What OK's save did not keep; "" when it kept everything. The owner
    // tells the user, in the account's log.
    const std::string& SaveProblem() const { return saveProblem_; }

  protected:
    bool OnInitDialog() override;

  private:
    void LoadOptions();
    void SaveOptions();

    CGameConfig& config_;
    UserConfig* user_ = nullptr;
    std::string saveProblem_;
};
