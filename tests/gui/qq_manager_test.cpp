#include "gui/main_window/qq_manager.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "account_page_fixture.h"

namespace {

class QQManagerTest : public AccountPageTest {
  protected:
    std::unique_ptr<CWrapDlg> newPage() {
        InstallationSettings settings;
        return std::make_unique<CWrapDlg>(
            nullptr, WorkerEnvironment{clock, random, config, resources, boxes, settings, {}},
            opener, reaper);
    }
    CQQManager registry;
};

TEST_F(QQManagerTest, NumbersAreOrderedAsTextAndRegisteredOnce) {
    EXPECT_EQ(registry.FirstUin(), "");
    ASSERT_TRUE(registry.Add("9999", newPage()));
    ASSERT_TRUE(registry.Add("123456", newPage()));
    EXPECT_EQ(registry.FirstUin(), "123456");
    CWrapDlg* first = registry.Find("123456");
    EXPECT_FALSE(registry.Add("123456", newPage()));
    EXPECT_EQ(registry.Find("123456"), first);
    EXPECT_TRUE(registry.Exists("9999"));
    EXPECT_FALSE(registry.Exists("99999999"));

    CQQManager other;
    other.Add("99999999", newPage());
    other.Add("9999", newPage());
    EXPECT_EQ(other.FirstUin(), "9999");
}

TEST_F(QQManagerTest, ShowShowsOnePageAndAnUnknownNumberHidesAll) {
    registry.Add("9999", newPage());
    registry.Add("10001", newPage());
    registry.Show("10001");
    EXPECT_FALSE(registry.Find("10001")->isHidden());
    EXPECT_TRUE(registry.Find("9999")->isHidden());
    registry.SetCurrent("55555");
    EXPECT_FALSE(registry.Exists("55555"));
    EXPECT_TRUE(registry.Show("55555"));
    EXPECT_TRUE(registry.Find("10001")->isHidden());
    EXPECT_TRUE(registry.Find("9999")->isHidden());
}

TEST_F(QQManagerTest, RemoveDestroysThePage) {
    registry.Add("10001", newPage());
    QPointer<CWrapDlg> page = registry.Find("10001");
    registry.SetCurrent("10001");
    EXPECT_FALSE(registry.Remove("10002"));
    EXPECT_TRUE(registry.Remove("10001"));
    EXPECT_TRUE(page.isNull());
    EXPECT_FALSE(registry.Remove("10001"));
    registry.Add("10003", newPage());
    registry.RemoveAll();
    EXPECT_EQ(registry.FirstUin(), "");
}

}  // namespace
