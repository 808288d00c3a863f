/*
 * Shows and edits one account's options by binding control ids to UserConfig fields through the
 * tables below: check boxes to 0/1 flags, edits to numbers with limits and a fallback, edits to
 * free text, and sixteen boxes to the bits of canDrinkWine. OnInitDialog fills the controls with
 * LoadOptions; OK runs SaveOptions, which writes every control back under the configuration's lock
 * and then saves, keeping what the save reports in saveProblem_. Both copies do nothing while no
 * account has been set with SetUser.
 */
#include "gui/settings/setting_dlg.h"

#include <Poco/NumberParser.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "services/game_config.h"
#include "services/user_config.h"

namespace {

using K = ControlKind;

// The wines of canDrinkWine, bit 0 first.
constexpr std::array<const char*, 16> kWineNames = {
    "西瓜汁", "朗姆",   "椰林",     "马提尼", "橘子花", "吉普森", "白俄", "黒俄",
    "苏打",   "伏特加", "玛格丽特", "彩虹酒", "新加坡", "种植者", "哈维", "玛丽"};

// Binds a check box to a flag field; the member pointer lets one loop both read and write every
// flag.
struct CheckBoxOption {
    int id;
    std::int32_t UserConfig::*field;
};

// Order does not matter, as load and save walk the same table. 1106 is bound although its box is
// hidden and disabled, so its stored value is shown in the hidden box and written back unchanged
// on OK.
const CheckBoxOption kCheckBoxes[] = {
    {1018, &UserConfig::autoMixingWine},  {1040, &UserConfig::autoUpStock},
    {1041, &UserConfig::autoCollectStar}, {1043, &UserConfig::autoCommercialMoney},
    {1059, &UserConfig::autoUpWineGlass}, {1060, &UserConfig::autoUnlockWine},
    {1061, &UserConfig::autoHireFriend},  {1062, &UserConfig::autoVampKill},
    {1063, &UserConfig::autoGetWard},     {1065, &UserConfig::clickGuest1},
    {1066, &UserConfig::clickGuest2},     {1067, &UserConfig::clickGuest3},
    {1068, &UserConfig::clickGuest4},     {1069, &UserConfig::clickGuest0},
    {1042, &UserConfig::autoUpWineLv},    {1070, &UserConfig::autoVisitFriend},
    {1073, &UserConfig::clickLargeStar},  {1075, &UserConfig::autoCheckVmp},
    {1077, &UserConfig::autoAddFriend},   {1078, &UserConfig::autoAcceptFriend},
    {1079, &UserConfig::autoBuyWine},     {1080, &UserConfig::autoGreat},
    {1081, &UserConfig::autoAcceptDance}, {1082, &UserConfig::autoEnterParty},
    {1099, &UserConfig::autoSrvGuest},    {1100, &UserConfig::autoSrvMoneyFresh},
    {1101, &UserConfig::autoSrvOrder},    {1102, &UserConfig::autoDelFriend},
    {1106, &UserConfig::autoReportVmp},   {1105, &UserConfig::autoPlant},
    {1108, &UserConfig::autoHarvest},     {1109, &UserConfig::autoWater},
    {1110, &UserConfig::autoPlant2},      {1111, &UserConfig::autoBuySeed},
    {1113, &UserConfig::autoVipBlue},     {1114, &UserConfig::autoVipYellow},
    {1115, &UserConfig::autoVipQQ},       {1116, &UserConfig::autoVipQP},
    {1117, &UserConfig::autoVipGreen},    {1118, &UserConfig::autoGetXCGift},
};

// A number field with its inclusive range [low, high] and the value `otherwise` used whenever a
// stored or typed number falls outside it, for example maxUpStock 12 becomes 2.
struct NumberOption {
    int id;
    std::int32_t UserConfig::*field;
    std::int32_t low;
    std::int32_t high;
    std::int32_t otherwise;
};

// valBuySeed falls back to 2 although 1 is allowed, so empty or unreadable text in 1112 is saved
// as 2, not 1; minMixing typed as 5 is saved as 10.
const NumberOption kNumbers[] = {
    {1052, &UserConfig::maxUpStock, 2, 8, 2},
    {1056, &UserConfig::minMixing, 10, 100, 10},
    {1058, &UserConfig::minHp, 1, 999, 1},
    {1103, &UserConfig::valDelFriendComf, 1, 9'999'999, 1},
    {1112, &UserConfig::valBuySeed, 1, 9'999'999, 2},
};

// Text fields are copied as they stand, with no check of their form.
struct TextOption {
    int id;
    std::string UserConfig::*field;
};

// 1107 is hidden and disabled like 1106, yet its text still goes out and back unchanged.
const TextOption kTexts[] = {
    {1104, &UserConfig::valCheckVmp},
    {1107, &UserConfig::valReportVmp},
};

// Group boxes and labels carry kNoControlId as the code never reaches them; each id the option
// tables bind appears here. 1106 and 1107 sit on the same spot as 1075 and 1104 but stay hidden.
DialogTemplate settingTemplate() {
    DialogTemplate dialog{
        138,
        {467, 363},
        false,
        {
            // Wine store.
            {kNoControlId, K::GroupBox, "酒库", QRect(7, 5, 148, 88)},
            {1018, K::CheckBox, "自动调酒", QRect(14, 17, 65, 10)},
            {1040, K::CheckBox, "自动升级库容", QRect(82, 17, 70, 10)},
            {kNoControlId, K::Static, "目标库容量：", QRect(14, 32, 50, 9)},
            {1052, K::Edit, "", QRect(64, 30, 24, 12)},
            {kNoControlId, K::Static, "个酒桶", QRect(91, 32, 30, 9)},
            {kNoControlId, K::Static, "库存不满", QRect(14, 46, 34, 9)},
            {1056, K::Edit, "", QRect(48, 44, 24, 12)},
            {kNoControlId, K::Static, "% 时调酒", QRect(75, 46, 40, 9)},
            {kNoControlId, K::Static, "目标库级别：", QRect(14, 60, 50, 9), kHidden},
            {CSettingDlg::kTargetStockLevel, K::Edit, "", QRect(64, 58, 24, 12), kHidden},
            {kNoControlId, K::Static, "级", QRect(91, 60, 10, 9), kHidden},
            {1059, K::CheckBox, "自动升级调酒杯", QRect(14, 59, 70, 10)},
            {1060, K::CheckBox, "自动解锁新酒", QRect(86, 59, 65, 10)},
            {1042, K::CheckBox, "自动升级酒级别", QRect(14, 73, 70, 10)},
            // Collecting.
            {kNoControlId, K::GroupBox, "收集", QRect(7, 97, 148, 82)},
            {1041, K::CheckBox, "自动收集星星", QRect(14, 109, 65, 10)},
            {1073, K::CheckBox, "点巨型星星", QRect(82, 109, 65, 10)},
            {1043, K::CheckBox, "自动商业设备收款", QRect(14, 123, 90, 10)},
            {kNoControlId, K::Static, "点以下人物：", QRect(14, 138, 60, 9)},
            {1065, K::CheckBox, "风骚女", QRect(14, 150, 40, 10)},
            {1066, K::CheckBox, "流氓", QRect(56, 150, 40, 10)},
            {1067, K::CheckBox, "富婆", QRect(98, 150, 40, 10)},
            {1068, K::CheckBox, "上班族", QRect(14, 164, 40, 10)},
            {1069, K::CheckBox, "普通客人", QRect(56, 164, 50, 10)},
            // Garden and seeds.
            {kNoControlId, K::GroupBox, "花园", QRect(7, 183, 148, 40)},
            {1105, K::CheckBox, "自动种植", QRect(14, 195, 60, 10)},
            {1108, K::CheckBox, "自动收获", QRect(82, 195, 60, 10)},
            {1109, K::CheckBox, "自动帮密友浇水", QRect(12, 209, 70, 10)},
            {1110, K::CheckBox, "自动种植观赏区", QRect(83, 209, 71, 10)},
            {kNoControlId, K::GroupBox, "种子", QRect(7, 227, 148, 30)},
            {1111, K::CheckBox, "种子数量低于", QRect(12, 240, 64, 10)},
            {1112, K::Edit, "", QRect(77, 238, 26, 12)},
            {kNoControlId, K::Static, "个时自动购买", QRect(105, 240, 49, 9)},
            // Parties.
            {kNoControlId, K::GroupBox, "派对", QRect(160, 5, 148, 140)},
            {1079, K::CheckBox, "自动喝酒", QRect(167, 17, 65, 10)},
            {1080, K::CheckBox, "自动赞一个", QRect(235, 17, 65, 10)},
            {1081, K::CheckBox, "自动接受跳舞", QRect(167, 31, 65, 10)},
            {1082, K::CheckBox, "自动参加派对", QRect(235, 31, 65, 10)},
            {kNoControlId, K::Static, "喝以下的酒：", QRect(167, 46, 60, 9)},
            // Private rooms.
            {kNoControlId, K::GroupBox, "包房", QRect(160, 149, 148, 54)},
            {1099, K::CheckBox, "自动接待包房客人", QRect(167, 161, 90, 10)},
            {1100, K::CheckBox, "没客人时花10万刷新", QRect(167, 175, 100, 10)},
            {1101, K::CheckBox, "优先接待订单客人", QRect(167, 189, 90, 10)},
            // Everything else.
            {kNoControlId, K::GroupBox, "其他", QRect(313, 5, 147, 206)},
            {kNoControlId, K::Static, "保留至少", QRect(320, 18, 36, 9)},
            {1058, K::Edit, "", QRect(356, 16, 28, 12)},
            {kNoControlId, K::Static, "点体力", QRect(387, 18, 30, 9)},
            {1061, K::CheckBox, "自动雇佣好友", QRect(320, 31, 65, 10)},
            {CSettingDlg::kHireNpc, K::CheckBox, "自动雇佣 NPC", QRect(388, 31, 68, 10), kDisabled},
            {1062, K::CheckBox, "自动赶走邪恶吸血鬼", QRect(320, 45, 100, 10)},
            {1063, K::CheckBox, "自动摇奖、一键处理", QRect(320, 59, 100, 10)},
            {1070, K::CheckBox, "自动访问好友", QRect(320, 73, 65, 10)},
            {1077, K::CheckBox, "自动添加好友", QRect(388, 73, 65, 10)},
            {1078, K::CheckBox, "自动接受好友申请", QRect(320, 87, 90, 10)},
            {1102, K::CheckBox, "自动删除奢华低于", QRect(320, 101, 80, 10)},
            {1103, K::Edit, "", QRect(400, 99, 32, 12)},
            {kNoControlId, K::Static, "的好友", QRect(434, 101, 24, 9)},
            {1075, K::CheckBox, "自动没收     白名单：", QRect(320, 115, 100, 10)},
            {1104, K::Edit, "", QRect(320, 127, 133, 12)},
            {1106, K::CheckBox, "自动举报     白名单：", QRect(320, 115, 100, 10),
             kHidden | kDisabled},
            {1107, K::Edit, "", QRect(320, 127, 133, 12), kHidden | kDisabled},
            {kNoControlId, K::Static, "白名单填QQ号，如果有多个，\n用英文逗号（,）分隔开",
             QRect(320, 143, 133, 20)},
            {kNoControlId, K::Static, "自动领取：", QRect(320, 170, 50, 9)},
            {1113, K::CheckBox, "蓝钻", QRect(320, 182, 40, 10)},
            {1114, K::CheckBox, "黄钻", QRect(362, 182, 40, 10)},
            {1115, K::CheckBox, "QQ会员", QRect(404, 182, 52, 10)},
            {1118, K::CheckBox, "小仓礼包", QRect(320, 196, 60, 10)},
            {1116, K::CheckBox, "Q+", QRect(382, 196, 30, 10), kHidden},
            {1117, K::CheckBox, "绿钻", QRect(414, 196, 40, 10), kHidden},
            {CSettingDlg::kOk, K::Button, "确定", QRect(340, 340, 55, 15)},
            {CSettingDlg::kCancel, K::Button, "取消", QRect(400, 340, 55, 15)},
        }};
    // Three columns of wines, six rows deep.
    for (int k = 0; k < static_cast<int>(kWineNames.size()); ++k) {
        // Box k has id kFirstWine + k and stands for bit k. Its place comes from k % 3 for the
        // column and k / 3 for the row: k = 7 gives x = 167 + 1 * 46 = 213 and y = 58 + 2 * 13 =
        // 84; the sixteenth wine (k = 15) fills row five alone.
        dialog.controls.push_back({CSettingDlg::kFirstWine + k, K::CheckBox, kWineNames[k],
                                   QRect(167 + k % 3 * 46, 58 + k / 3 * 13, 45, 10)});
    }
    return dialog;
}

}  // namespace

// The template is built afresh for each dialog; `config` is kept by reference, so it must outlive
// the dialog.
CSettingDlg::CSettingDlg(QWidget* parent, CGameConfig& config)
    : CDialog(settingTemplate(), parent), config_(config) {}

// The record's pointer is kept and read again by both LoadOptions and SaveOptions.
void CSettingDlg::SetUser(std::string qq) { user_ = config_.GetUser(std::move(qq)); }

// Not a clamp to the nearer limit: anything out of range gives `otherwise`, and `high` comes
// before `low`. Clamp(9, 8, 2, 2) is 2, not 8.
std::int32_t CSettingDlg::Clamp(std::int32_t value, std::int32_t high, std::int32_t low,
                                std::int32_t otherwise) {
    return low <= value && value <= high ? value : otherwise;
}

bool CSettingDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("设置"));
    // The controls are filled before the buttons are connected.
    LoadOptions();
    auto* ok = Item<QPushButton>(kOk);
    // Makes Enter press OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CSettingDlg::OnBnClickedOk);
    connect(Item<QPushButton>(kCancel), &QPushButton::clicked, this, [this] { OnCancel(); });
    return true;
}

void CSettingDlg::OnBnClickedOk() {
    // The save runs before accept, so the owner finds SaveProblem already set once the dialog
    // returns.
    SaveOptions();
    QDialog::accept();
}

void CSettingDlg::LoadOptions() {
    // With no account, the controls keep the template's empty state.
    if (!user_) return;
    // The account's worker reads the same record, so the copy is made under the lock.
    auto guard = config_.Lock();
    for (const CheckBoxOption& option : kCheckBoxes)
        Item<QCheckBox>(option.id)->setChecked(user_->*option.field != 0);
    for (const NumberOption& option : kNumbers) {
        // A stored value out of range is shown as the fallback, for example minHp 0 shows as 1.
        const std::int32_t value =
            Clamp(user_->*option.field, option.high, option.low, option.otherwise);
        SetDlgItemText(option.id, std::to_string(value));
    }
    for (const TextOption& option : kTexts) SetDlgItemText(option.id, user_->*option.field);
    // Only bits 0 to 15 are shown. As SaveOptions rebuilds the mask from these sixteen boxes, any
    // higher bit is cleared on OK.
    for (int k = 0; k < static_cast<int>(kWineNames.size()); ++k)
        Item<QCheckBox>(kFirstWine + k)->setChecked((user_->canDrinkWine >> k) & 1);
}

void CSettingDlg::SaveOptions() {
    // Without an account nothing is written or saved, and saveProblem_ keeps its old text.
    if (!user_) return;
    {
        auto guard = config_.Lock();
        for (const CheckBoxOption& option : kCheckBoxes)
            user_->*option.field = Item<QCheckBox>(option.id)->isChecked() ? 1 : 0;
        for (const NumberOption& option : kNumbers) {
            int typed = 0;
            // Text that does not parse, including empty text, becomes 0. Every low limit is at
            // least 1, so Clamp then turns it into the fallback: "abc" in 1052 is saved as 2.
            if (!Poco::NumberParser::tryParse(GetDlgItemText(option.id), typed)) typed = 0;
            user_->*option.field = Clamp(typed, option.high, option.low, option.otherwise);
        }
        // Starting from zero lets unchecked boxes clear their bits.
        std::int32_t wines = 0;
        for (int k = 0; k < static_cast<int>(kWineNames.size()); ++k)
            if (Item<QCheckBox>(kFirstWine + k)->isChecked()) wines |= 1 << k;
        user_->canDrinkWine = wines;
        for (const TextOption& option : kTexts) user_->*option.field = GetDlgItemText(option.id);
    }
    // The save's report goes into saveProblem_, "" when everything was kept.
    config_.Save(&saveProblem_);
}
