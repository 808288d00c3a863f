#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/worker_fixture.h"

namespace {

constexpr const char* kPassword = "geheim";
// What the local web login hands out for the account.
constexpr const char* kNewSkey = "@sk10001";

std::string PasswordDigest(const std::string& password) {
    Poco::MD5Engine engine;
    engine.update(password);
    return Poco::DigestEngine::digestToHex(engine.digest());
}

class ReloginTest : public WorkerTest {
  protected:
    ReloginTest() { world.acceptLoginsFrom(webLogin); }

    void addLogin(bool needsCaptcha = false, bool securityCard = false) {
        webLogin.addAccount({kQqText, kPassword, needsCaptcha, securityCard});
        options().pwd = PasswordDigest(kPassword);
    }

    // Runs until the user-info action has failed and the re-login ended.
    void runIntoLapsedSession() {
        startWorker();
        ASSERT_TRUE(runUntil([&] { return view.logged("自动重登录..."); }, 20));
    }

    int count(const std::string& line) const {
        const auto logs = view.logs();
        return static_cast<int>(std::count(logs.begin(), logs.end(), line));
    }
};

TEST_F(ReloginTest, ALapsedSessionLogsInAgainAndTheAccountPlaysOn) {
    addLogin();
    startWorker();
    runUntil([&] { return !worker->HasTask(2); });
    ASSERT_EQ(count("离线时收到 1500 钞票，升了 1 级，获得经验 80"), 1);

    world.expireSession(kQq);
    worker->AddTask({2, 0, clock.monotonicMs(), 0});
    ASSERT_TRUE(runUntil([&] { return view.logged("自动重登录..."); }, 10));
    // The restart queued actions 1 and 2 afresh; the new session serves them.
    EXPECT_TRUE(worker->HasTask(1));
    EXPECT_TRUE(worker->HasTask(2));
    EXPECT_FALSE(worker->HasTask(22));
    runUntil([&] { return !worker->HasTask(2); });

    EXPECT_EQ(count("获取用户信息失败！"), 1);
    EXPECT_EQ(count("离线时收到 1500 钞票，升了 1 级，获得经验 80"), 2);
    EXPECT_FALSE(view.logged("自动重登录失败（未知原因）。"));
    EXPECT_EQ(world.lastIdentity().skey, kNewSkey);
    EXPECT_TRUE(worker->HasTask(22));
    EXPECT_TRUE(boxes.shown().empty());

    // Neither the old nor the new skey, the password digest nor a cookie
    // value reaches the log.
    for (const std::string& line : view.logs())
        for (const std::string& secret : {std::string(kSkey), std::string(kNewSkey),
                                          PasswordDigest(kPassword), std::string("ptvf")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(ReloginTest, AFailedReloginLeavesItsLinesAMessageAndNoTask) {
    struct Case {
        const char* name;
        bool known = true;
        bool needsCaptcha = false;
        bool securityCard = false;
        bool passwordSaved = true;
        const char* notice;
        bool captchaLine = false;
    };
    // The platform's accounts stay once added: the unknown one comes first.
    const Case cases[] = {
        {"unknown to the platform", false, false, false, true, "自动重登录失败，需要验证码。",
         true},
        {"captcha asked for", true, true, false, true, "自动重登录失败，需要验证码。", true},
        {"security card", true, false, true, true, "暂时不支持密保卡保护的账号登录。"},
        {"password not saved", true, false, false, false,
         "暂时不支持密保卡、保密手机、令牌等手段保护的账号登录。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.addAccount(kQq, kSkey);
        world.expireSession(kQq);
        if (c.known) addLogin(c.needsCaptcha, c.securityCard);
        options().pwd = c.passwordSaved ? PasswordDigest(kPassword) : "";
        view.clearLogs();
        const std::size_t boxesBefore = boxes.shown().size();

        runIntoLapsedSession();
        runPasses(3);

        std::vector<std::string> expected = {"获取用户信息失败！", "自动重登录..."};
        if (c.captchaLine) expected.push_back("自动重登录失败，需要验证码。");
        expected.push_back("自动重登录失败（未知原因）。");
        std::vector<std::string> logs = view.logs();
        ASSERT_GE(logs.size(), expected.size());
        logs.erase(logs.begin(), logs.end() - static_cast<std::ptrdiff_t>(expected.size()));
        EXPECT_EQ(logs, expected);
        EXPECT_TRUE(queued().empty());

        const auto shown = boxes.shown();
        ASSERT_EQ(shown.size(), boxesBefore + 1);
        EXPECT_EQ(shown.back().caption, "温馨提示");
        EXPECT_EQ(shown.back().text, c.notice);
        EXPECT_EQ(shown.back().buttons, MessageBoxButtons::Ok);
        worker.reset();
    }
}

}  // namespace
