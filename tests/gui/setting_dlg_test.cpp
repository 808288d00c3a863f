#include "gui/settings/setting_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "services/game_config.h"
#include "tests/support/temp_dir.h"

namespace {

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Box {
    int id;
    const char* text;
    std::int32_t UserConfig::*field;
};

// Every check box bound to an option, as the dialog labels it.
const Box kBoxes[] = {
    {1018, "自动调酒", &UserConfig::autoMixingWine},
    {1040, "自动升级库容", &UserConfig::autoUpStock},
    {1041, "自动收集星星", &UserConfig::autoCollectStar},
    {1043, "自动商业设备收款", &UserConfig::autoCommercialMoney},
    {1059, "自动升级调酒杯", &UserConfig::autoUpWineGlass},
    {1060, "自动解锁新酒", &UserConfig::autoUnlockWine},
    {1061, "自动雇佣好友", &UserConfig::autoHireFriend},
    {1062, "自动赶走邪恶吸血鬼", &UserConfig::autoVampKill},
    {1063, "自动摇奖、一键处理", &UserConfig::autoGetWard},
    {1065, "风骚女", &UserConfig::clickGuest1},
    {1066, "流氓", &UserConfig::clickGuest2},
    {1067, "富婆", &UserConfig::clickGuest3},
    {1068, "上班族", &UserConfig::clickGuest4},
    {1069, "普通客人", &UserConfig::clickGuest0},
    {1042, "自动升级酒级别", &UserConfig::autoUpWineLv},
    {1070, "自动访问好友", &UserConfig::autoVisitFriend},
    {1073, "点巨型星星", &UserConfig::clickLargeStar},
    {1075, "自动没收     白名单：", &UserConfig::autoCheckVmp},
    {1077, "自动添加好友", &UserConfig::autoAddFriend},
    {1078, "自动接受好友申请", &UserConfig::autoAcceptFriend},
    {1079, "自动喝酒", &UserConfig::autoBuyWine},
    {1080, "自动赞一个", &UserConfig::autoGreat},
    {1081, "自动接受跳舞", &UserConfig::autoAcceptDance},
    {1082, "自动参加派对", &UserConfig::autoEnterParty},
    {1099, "自动接待包房客人", &UserConfig::autoSrvGuest},
    {1100, "没客人时花10万刷新", &UserConfig::autoSrvMoneyFresh},
    {1101, "优先接待订单客人", &UserConfig::autoSrvOrder},
    {1102, "自动删除奢华低于", &UserConfig::autoDelFriend},
    {1106, "自动举报     白名单：", &UserConfig::autoReportVmp},
    {1105, "自动种植", &UserConfig::autoPlant},
    {1108, "自动收获", &UserConfig::autoHarvest},
    {1109, "自动帮密友浇水", &UserConfig::autoWater},
    {1110, "自动种植观赏区", &UserConfig::autoPlant2},
    {1111, "种子数量低于", &UserConfig::autoBuySeed},
    {1113, "蓝钻", &UserConfig::autoVipBlue},
    {1114, "黄钻", &UserConfig::autoVipYellow},
    {1115, "QQ会员", &UserConfig::autoVipQQ},
    {1116, "Q+", &UserConfig::autoVipQP},
    {1117, "绿钻", &UserConfig::autoVipGreen},
    {1118, "小仓礼包", &UserConfig::autoGetXCGift},
};

const char* const kWines[] = {"西瓜汁", "朗姆",   "椰林", "马提尼", "橘子花",   "吉普森",
                              "白俄",   "黒俄",   "苏打", "伏特加", "玛格丽特", "彩虹酒",
                              "新加坡", "种植者", "哈维", "玛丽"};

class SettingDlgTest : public ::testing::Test {
  protected:
    SettingDlgTest() : config(dir / "config.xml", dir.path()) {}

    CSettingDlg& open(const std::string& qq = "10001") {
        dialog = std::make_unique<CSettingDlg>(nullptr, config);
        dialog->SetUser(qq);
        dialog->Create();
        return *dialog;
    }
    QCheckBox* box(int id) const { return dialog->Item<QCheckBox>(id); }
    void ok() { QTest::mouseClick(dialog->Item<QPushButton>(CSettingDlg::kOk), Qt::LeftButton); }
    UserConfig savedUser(const std::string& qq = "10001") {
        CGameConfig reloaded(dir / "config.xml", dir.path());
        reloaded.Load();
        return *reloaded.GetUser(qq);
    }

    TempDir dir;
    CGameConfig config;
    std::unique_ptr<CSettingDlg> dialog;
};

TEST_F(SettingDlgTest, EveryControlShowsItsOptionAndOkWritesItBack) {
    UserConfig& user = *config.GetUser("10001");
    // Every switch the other way from its default, odd numbers, texts.
    for (const Box& b : kBoxes) user.*b.field = user.*b.field ? 0 : 1;
    user.maxUpStock = 6;
    user.minMixing = 75;
    user.minHp = 12;
    user.valDelFriendComf = 5000;
    user.valBuySeed = 30;
    user.canDrinkWine = 0b1010'0000'0000'0101;
    user.valCheckVmp = "10005,10006";
    user.valReportVmp = "10007";
    const UserConfig before = user;

    CSettingDlg& dialog = open();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "设置");
    EXPECT_EQ(dialog.size(), DialogUnitsToPixels(QSize(467, 363)));
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(b.text);
        ASSERT_NE(box(b.id), nullptr);
        EXPECT_EQ(box(b.id)->text().toStdString(), b.text);
        EXPECT_EQ(box(b.id)->isChecked(), before.*b.field == 1);
    }
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(box(1083 + k)->text().toStdString(), kWines[k]);
        EXPECT_EQ(box(1083 + k)->isChecked(), ((before.canDrinkWine >> k) & 1) == 1) << k;
    }
    const std::pair<int, std::string> edits[] = {
        {1052, "6"},  {1056, "75"},          {1058, "12"},   {1103, "5000"},
        {1112, "30"}, {1104, "10005,10006"}, {1107, "10007"}};
    for (const auto& [id, text] : edits) EXPECT_EQ(dialog.GetDlgItemText(id), text) << id;
    // Shown, hidden and disabled as the dialog lays them out.
    EXPECT_TRUE(box(1106)->isHidden());
    EXPECT_FALSE(box(1106)->isEnabled());
    EXPECT_TRUE(dialog.GetDlgItem(1107)->isHidden());
    EXPECT_TRUE(box(1116)->isHidden());
    EXPECT_TRUE(box(1117)->isHidden());
    EXPECT_FALSE(box(CSettingDlg::kHireNpc)->isEnabled());
    EXPECT_TRUE(dialog.GetDlgItem(CSettingDlg::kTargetStockLevel)->isHidden());

    // Now every control the other way round again, new numbers and texts.
    for (const Box& b : kBoxes) box(b.id)->setChecked(!box(b.id)->isChecked());
    for (int k = 0; k < 16; ++k) box(1083 + k)->setChecked(k == 3 || k == 15);
    dialog.SetDlgItemText(1052, "8");
    dialog.SetDlgItemText(1056, "100");
    dialog.SetDlgItemText(1058, "999");
    dialog.SetDlgItemText(1103, "9999999");
    dialog.SetDlgItemText(1112, "1");
    dialog.SetDlgItemText(1104, "20001");
    dialog.SetDlgItemText(1107, "");
    ok();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    for (const UserConfig& after : {user, savedUser()}) {
        for (const Box& b : kBoxes) EXPECT_EQ(after.*b.field, 1 - before.*b.field) << b.text;
        EXPECT_EQ(after.canDrinkWine, (1 << 3) | (1 << 15));
        EXPECT_EQ(after.maxUpStock, 8);
        EXPECT_EQ(after.minMixing, 100);
        EXPECT_EQ(after.minHp, 999);
        EXPECT_EQ(after.valDelFriendComf, 9'999'999);
        EXPECT_EQ(after.valBuySeed, 1);
        EXPECT_EQ(after.valCheckVmp, "20001");
        EXPECT_EQ(after.valReportVmp, "");
    }
}

TEST_F(SettingDlgTest, ChineseWhitelistsSurviveTwoSavesAndARestart) {
    // Full-width commas, as Chinese users type them.
    const std::string confiscate = "123,abc,文，10002，夜猫";
    // A character that code page 936 lacks: kept until the run ends, saved
    // as "?".
    const std::string report = "10005，小王\U0001F37A";
    const std::string reportSaved = "10005，小王?";
    CSettingDlg& dialog = open();
    dialog.SetDlgItemText(1104, confiscate);
    dialog.SetDlgItemText(1107, report);
    ok();
    EXPECT_EQ(config.GetUser("10001")->valCheckVmp, confiscate);
    EXPECT_EQ(config.GetUser("10001")->valReportVmp, report);
    EXPECT_EQ(open().GetDlgItemText(1107), report);
    const std::string firstSave = fileText(dir / "config.xml");
    EXPECT_NE(firstSave.find("valCheckVmp=\"" + confiscate + "\""), std::string::npos) << firstSave;
    EXPECT_NE(firstSave.find("valReportVmp=\"" + reportSaved + "\""), std::string::npos);

    // A restart reads the file anew; the dialog shows the texts as saved,
    // and OK stores them unchanged.
    CGameConfig restarted(dir / "config.xml", dir.path());
    restarted.Load();
    CSettingDlg again(nullptr, restarted);
    again.SetUser("10001");
    again.Create();
    EXPECT_EQ(again.GetDlgItemText(1104), confiscate);
    EXPECT_EQ(again.GetDlgItemText(1107), reportSaved);
    QTest::mouseClick(again.Item<QPushButton>(CSettingDlg::kOk), Qt::LeftButton);
    EXPECT_EQ(fileText(dir / "config.xml"), firstSave);
    EXPECT_EQ(savedUser().valCheckVmp, confiscate);
}

TEST_F(SettingDlgTest, NumbersOutsideTheirLimitsTakeTheFallback) {
    const struct {
        int id;
        std::int32_t UserConfig::*field;
        const char* typed;
        std::int32_t stored;
    } cases[] = {
        {1052, &UserConfig::maxUpStock, "8", 8},
        {1052, &UserConfig::maxUpStock, "9", 2},
        {1052, &UserConfig::maxUpStock, "-5", 2},
        {1052, &UserConfig::maxUpStock, "2", 2},
        {1056, &UserConfig::minMixing, "", 10},
        {1056, &UserConfig::minMixing, "101", 10},
        {1056, &UserConfig::minMixing, "abc", 10},
        {1058, &UserConfig::minHp, "0", 1},
        {1058, &UserConfig::minHp, "1000", 1},
        {1103, &UserConfig::valDelFriendComf, "10000000", 1},
        {1103, &UserConfig::valDelFriendComf, "99999999999", 1},
        {1112, &UserConfig::valBuySeed, "", 2},
        {1112, &UserConfig::valBuySeed, "0", 2},
        {1112, &UserConfig::valBuySeed, "9999999", 9'999'999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        CSettingDlg& dialog = open();
        dialog.SetDlgItemText(c.id, c.typed);
        ok();
        EXPECT_EQ(config.GetUser("10001")->*c.field, c.stored);
        EXPECT_EQ(savedUser().*c.field, c.stored);
    }
    EXPECT_EQ(CSettingDlg::Clamp(5, 8, 2, 2), 5);
    EXPECT_EQ(CSettingDlg::Clamp(1, 8, 2, 4), 4);
}

TEST_F(SettingDlgTest, ValuesOutsideTheLimitsShowTheFallbackAndWinesAboveSixteenGo) {
    UserConfig& user = *config.GetUser("10001");
    user.maxUpStock = 20;
    user.canDrinkWine = 65536 + 3;
    CSettingDlg& dialog = open();
    EXPECT_EQ(dialog.GetDlgItemText(1052), "2");
    EXPECT_TRUE(box(1083)->isChecked());
    EXPECT_TRUE(box(1084)->isChecked());
    EXPECT_FALSE(box(1085)->isChecked());
    ok();
    EXPECT_EQ(user.maxUpStock, 2);
    EXPECT_EQ(user.canDrinkWine, 3);
}

TEST_F(SettingDlgTest, ANewAccountShowsTheDefaultsAndCancelChangesNothing) {
    CSettingDlg& dialog = open("20002");
    EXPECT_EQ(dialog.GetDlgItemText(1052), "4");
    EXPECT_EQ(dialog.GetDlgItemText(1056), "60");
    EXPECT_EQ(dialog.GetDlgItemText(1058), "5");
    EXPECT_EQ(dialog.GetDlgItemText(1103), "100");
    EXPECT_EQ(dialog.GetDlgItemText(1112), "2");
    EXPECT_FALSE(box(1070)->isChecked());
    EXPECT_TRUE(box(1018)->isChecked());
    box(1018)->setChecked(false);
    dialog.SetDlgItemText(1052, "7");
    QTest::mouseClick(dialog.Item<QPushButton>(CSettingDlg::kCancel), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(config.GetUser("20002")->autoMixingWine, 1);
    EXPECT_EQ(config.GetUser("20002")->maxUpStock, 4);
    EXPECT_FALSE(std::filesystem::exists(dir / "config.xml"));

    // OK adds the account to the file even with nothing changed.
    open("20002");
    ok();
    EXPECT_EQ(savedUser("20002").maxUpStock, 4);
}

TEST_F(SettingDlgTest, OkWritesUnderTheConfigurationsLock) {
    CSettingDlg& dialog = open();
    dialog.SetDlgItemText(1052, "3");
    std::atomic<bool> held = false;
    std::atomic<bool> writtenMeanwhile = false;
    std::thread worker([&] {
        auto guard = config.Lock();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // A worker reading its options under the lock sees them whole.
        writtenMeanwhile = config.GetUser("10001")->maxUpStock != 4;
    });
    while (!held) std::this_thread::yield();
    ok();
    worker.join();
    EXPECT_FALSE(writtenMeanwhile);
    EXPECT_EQ(config.GetUser("10001")->maxUpStock, 3);
}

}  // namespace
