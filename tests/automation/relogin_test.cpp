#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/worker_fixture.h"

namespace {

using Fault = sim::GameWorld::Fault;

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
    runUntil([&] { return !worker->HasTask(ActionId::UpdateUserInfo); });
    ASSERT_EQ(count("离线时收到 1500 钞票，升了 1 级，获得经验 80"), 1);

    world.expireSession(kQq);
    worker->AddTask({ActionId::UpdateUserInfo, 0, clock.monotonicMs(), 0});
    ASSERT_TRUE(runUntil([&] { return view.logged("自动重登录..."); }, 10));
    // The restart queued actions 1 and 2 afresh; the new session serves them.
    EXPECT_TRUE(worker->HasTask(ActionId::UpdateClubStatus));
    EXPECT_TRUE(worker->HasTask(ActionId::UpdateUserInfo));
    EXPECT_FALSE(worker->HasTask(ActionId::MidnightUpdate));
    runUntil([&] { return !worker->HasTask(ActionId::UpdateUserInfo); });

    EXPECT_EQ(count("获取用户信息失败！"), 1);
    EXPECT_EQ(count("离线时收到 1500 钞票，升了 1 级，获得经验 80"), 2);
    EXPECT_FALSE(view.logged("自动重登录失败（未知原因）。"));
    EXPECT_EQ(world.lastIdentity().skey, kNewSkey);
    EXPECT_TRUE(worker->HasTask(ActionId::MidnightUpdate));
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
    // The tables are at hand, so that their fetch leaves no task either.
    loadWorldTables();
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

// The game fails right after every successful web login: the account logs
// in again after waits of 1, 2, 4, 8, 16 and then 30 minutes, not on every
// pass, and a user-info answer ends the waits.
TEST_F(ReloginTest, ALoginThatDoesNotHelpIsTriedAgainAfterWaitsThatDoubleUpToHalfAnHour) {
    struct Case {
        const char* name;
        std::function<void(bool)> fault;
    };
    const Case cases[] = {
        {"user info refused",
         [&](bool on) {
             world.editAccount(kQq, [on](sim::GameAccount& a) {
                 a.refusedRequests =
                     on ? decltype(a.refusedRequests){{2, 1}} : decltype(a.refusedRequests){};
             });
         }},
        {"replies cut short",
         [&](bool on) { world.setFault(on ? Fault::TruncatedFrame : Fault::None); }},
        {"replies to another command",
         [&](bool on) { world.setFault(on ? Fault::OtherCommand : Fault::None); }},
    };
    constexpr std::uint64_t kHourMs = 3'600'000;
    addLogin();
    loadWorldTables();
    int logins = 0;
    webLogin.onLogin([&](const std::string& qq, const std::string& skey) {
        ++logins;
        world.renewSession(static_cast<std::uint32_t>(std::stoul(qq)), skey);
    });
    const std::string failed = "获取用户信息失败！";
    const auto waits = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : view.logs())
            if (line.rfind("重新登录未能解决问题", 0) == 0) lines.push_back(line);
        return lines;
    };
    const auto wait = [](int minutes) {
        return "重新登录未能解决问题，" + std::to_string(minutes) + " 分钟后再试。";
    };
    // Passes until `end`, skipping the idle time between tasks; ends early
    // once the logins run away.
    const auto runUntilMs = [&](std::uint64_t end) {
        while (clock.monotonicMs() < end && logins <= 30) {
            worker->RunPass();
            skipIdleTime(end - std::min(end, clock.monotonicMs()));
        }
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.addAccount(kQq, kSkey);
        c.fault(true);
        logins = 0;
        view.clearLogs();
        startWorker();

        runUntilMs(clock.monotonicMs() + kHourMs);
        EXPECT_EQ(logins, 6);
        EXPECT_EQ(waits(), (std::vector<std::string>{wait(1), wait(2), wait(4), wait(8), wait(16),
                                                     wait(30)}));
        // Four lines a round (a failure, the login, a failure, the wait).
        EXPECT_LE(view.logs().size(), 40u);

        runUntilMs(clock.monotonicMs() + kHourMs);
        EXPECT_EQ(logins, 8);
        EXPECT_EQ(waits().size(), 8u);
        EXPECT_EQ(waits().back(), wait(30));

        // The game answers again: the next attempt reads the account.
        c.fault(false);
        runUntilMs(clock.monotonicMs() + kHourMs / 2);
        ASSERT_TRUE(view.logged("离线时收到 1500 钞票，升了 1 级，获得经验 80"));
        EXPECT_EQ(logins, 8);
        // A new fault: at once a login, as at first, then a minute's wait.
        c.fault(true);
        const int loginsBefore = logins;
        view.clearLogs();
        worker->AddTask({ActionId::UpdateUserInfo, 0, clock.monotonicMs(), 0});
        ASSERT_TRUE(runUntil([&] { return !waits().empty(); }, 50));
        EXPECT_EQ(logins, loginsBefore + 1);
        EXPECT_EQ(waits(), std::vector<std::string>{wait(1)});
        EXPECT_EQ(count(failed), 2);
        c.fault(false);
        worker.reset();
    }
}

}  // namespace
