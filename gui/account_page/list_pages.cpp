#include "gui/account_page/list_pages.h"

#include "automation/scheduled_task.h"
#include "services/text_utils.h"

namespace {

using K = ControlKind;

// The page area of the account page's tab control.
const QSize kListPageSize{470, 164};

// A list page: its list fills the page.
DialogTemplate listTemplate(int templateId, int listId) {
    return {templateId,
            kListPageSize,
            true,
            {{listId, K::ListView, "",
              QRect(2, 2, kListPageSize.width() - 4, kListPageSize.height() - 4)}}};
}

DialogTemplate taskTemplate() {
    DialogTemplate page = listTemplate(137, CTaskDlg::kList);
    page.controls[0].rect.setHeight(142);
    const std::vector<ControlTemplate> addRow = {
        {kNoControlId, K::Static, "新增任务：", QRect(4, 150, 40, 10), kDisabled},
        {CTaskDlg::kNewTask, K::ComboBox, "", QRect(46, 148, 110, 12), kDisabled | kSorted},
        {CTaskDlg::kAdd, K::Button, "添加", QRect(160, 147, 36, 14), kDisabled},
        {kNoControlId, K::Static, "延时", QRect(202, 150, 18, 10), kDisabled},
        {CTaskDlg::kDelay, K::Edit, "0", QRect(222, 148, 30, 12), kDisabled},
        {kNoControlId, K::Static, "后启动", QRect(256, 150, 30, 10), kDisabled},
    };
    page.controls.insert(page.controls.end(), addRow.begin(), addRow.end());
    return page;
}

// No task waits longer than the harvest when nothing grows, 2,000 hours
// ahead; minutes and seconds at their widest.
std::string widestCountdown() { return FormatDuration(1999 * 3600 + 59 * 60 + 59); }

DialogTemplate infoTemplate() {
    using I = CMyInfoDlg;
    struct Field {
        const char* label;
        int id;
        int column;  // 0: left, 1: right
        int row;
        unsigned flags;
    };
    const Field fields[] = {
        {"玩家名称：", I::kPlayerName, 0, 0, 0},
        {"玩家等级：", I::kPlayerLevel, 0, 1, 0},
        {"玩家体力：", I::kStamina, 0, 2, 0},
        {"钞票/金币：", I::kMoneyGold, 0, 3, 0},
        {"奢华度：", I::kLuxury, 0, 4, 0},
        {"今日评价：", I::kTodayRating, 1, 0, 0},
        {"夜店名称：", I::kClubName, 1, 1, 0},
        {"夜店等级：", I::kClubLevel, 1, 2, 0},
        {"当前场景：", I::kScene, 1, 3, 0},
        {"酒水收入：", I::kDrinkIncome, 1, 4, kHidden},
        {"当前客流：", I::kGuestFlow, 0, 6, kHidden},
    };
    DialogTemplate page{134, {354, 183}, true, {}};
    for (const Field& field : fields) {
        const int x = 12 + field.column * 172;
        const int y = 12 + field.row * 18;
        page.controls.push_back(
            {kNoControlId, K::Static, field.label, QRect(x, y, 50, 10), field.flags});
        page.controls.push_back({field.id, K::Static, "-", QRect(x + 52, y, 110, 10), field.flags});
    }
    // The experience text is long; it has a row of its own.
    page.controls.push_back({kNoControlId, K::Static, "经验值：", QRect(12, 102, 50, 10)});
    page.controls.push_back({I::kExperience, K::Static, "-", QRect(64, 102, 280, 10)});
    page.controls.push_back({I::kSpare, K::Static, "", QRect(236, 164, 110, 10)});
    return page;
}

}  // namespace

CListPage::CListPage(const DialogTemplate& dialogTemplate, int listId,
                     std::vector<CListCtrl::Column> columns, QWidget* parent)
    : CDialog(dialogTemplate, parent), listId_(listId), columns_(std::move(columns)) {}

bool CListPage::OnInitDialog() {
    List()->SetColumns(columns_);
    return true;
}

CMyInfoDlg::CMyInfoDlg(QWidget* parent) : CDialog(infoTemplate(), parent) {}

CTaskDlg::CTaskDlg(QWidget* parent)
    : CListPage(taskTemplate(), kList,
                {{"编号", 20}, {"任务类型", 100}, {"倒计时", 80, 0, widestCountdown()}}, parent) {}

bool CTaskDlg::OnInitDialog() {
    CListPage::OnInitDialog();
    auto* newTask = Item<CComboBox>(kNewTask);
    for (ActionId actionId : CActionList::GetInstance().GetList())
        newTask->AddString(ScheduledTask{actionId}.GetActionName());
    newTask->setCurrentIndex(-1);
    return true;
}

CWineDlg::CWineDlg(QWidget* parent)
    : CListPage(listTemplate(136, kList), kList,
                {{"编号", 20}, {"名称", 80}, {"等级", 30}, {"酒箱", 30}, {"库存", 100}}, parent) {}

CFriendsDlg::CFriendsDlg(QWidget* parent)
    : CListPage(listTemplate(135, kList), kList,
                {{"编号", 20}, {"Q号", 50}, {"名称", 150}, {"级别", 80}, {"奢华度", 80}}, parent) {}

CHireDlg::CHireDlg(QWidget* parent)
    : CListPage(listTemplate(140, kList), kList,
                {{"编号", 20}, {"角色", 80}, {"好友名称", 80}, {"剩余时间", 80}}, parent) {}

CItemDlg::CItemDlg(QWidget* parent)
    : CListPage(listTemplate(141, kList), kList,
                {{"编号", 20}, {"名称", 100}, {"类别", 80}, {"数量", 30}}, parent) {}

CGuestDlg::CGuestDlg(QWidget* parent)
    : CListPage(listTemplate(142, kList), kList,
                {{"编号", 20}, {"等级", 40}, {"经验", 80}, {"状态", 30}, {"剩余时间", 100}},
                parent) {}
