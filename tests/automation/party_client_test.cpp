#include "automation/party_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "automation/account_worker.h"
#include "automation/res_manager.h"
#include "platform/stoppable_thread.h"
#include "services/game_config.h"
#include "services/user_config.h"
#include "sim/game_world_records.h"
#include "sim/room_world.h"
#include "tests/support/fake_clock.h"
#include "tests/support/platform_doubles.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_dir.h"
#include "tests/support/world_tables.h"

namespace {

using namespace std::chrono_literals;
using Fault = sim::RoomWorld::Fault;
using Party = sim::RoomWorld::Party;
using Received = sim::RoomWorld::Received;
namespace room = sim::room;

// Room commands and sub-operations as the room servers see them.
constexpr std::int16_t kJoinCommand = 2;
constexpr int kJoinRequest = 3;
constexpr int kLeave = 5;
constexpr std::int16_t kActionCommand = 3;
constexpr int kDrink = 17;
constexpr int kLike = 20;
constexpr int kAcceptDance = 11;
constexpr std::int16_t kHeartbeatCommand = 10;
constexpr std::int16_t kFriendCommand = 11;
constexpr int kAddFriend = 1;
constexpr int kAcceptFriend = 4;

constexpr const char* kLeft = "离开了派对。";
constexpr const char* kJoined = "加入了派对";
constexpr const char* kNoParty = "所有派对都没有需要的酒，等待 5 分钟后刷新...";
constexpr const char* kPartyFailed = "派对出错，已停止参加派对：";

// Draws a value the test chooses; read from the party thread.
class SettableRandom : public RandomSource {
  public:
    std::uint32_t next(std::uint32_t bound) override { return bound == 0 ? 0 : value % bound; }
    std::atomic<std::uint32_t> value{0};
};

// A fake clock that, before it moves on, waits until the room servers have
// read and answered everything sent to them: what they note as the time of
// arrival is then the time of sending, and every answer is there for the
// client's next look.
class SettlingClock : public FakeClock {
  public:
    bool sleepFor(std::uint64_t ms, const StopSignal& stop) override {
        const auto limit = std::chrono::steady_clock::now() + 2s;
        while (settled_ && !settled_() && !stop.requested() &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(100us);
        return FakeClock::sleepFor(ms, stop);
    }
    // Set before any thread sleeps on the clock, cleared after they ended.
    void waitFor(std::function<bool()> settled) { settled_ = std::move(settled); }

  private:
    std::function<bool()> settled_;
};

// Remembers, with each log line, the clock's time when it was written.
class TimedView : public RecordingView {
  public:
    explicit TimedView(const Clock& clock) : clock_(clock) {}
    void AppendLog(std::string text) override {
        {
            std::lock_guard lock(mutex_);
            times_.emplace_back(clock_.monotonicMs(), text);
        }
        RecordingView::AppendLog(std::move(text));
    }
    // The time of the first line with this text; 0 when there is none.
    std::uint64_t timeOf(const std::string& text) const {
        std::lock_guard lock(mutex_);
        for (const auto& [at, line] : times_)
            if (line == text) return at;
        return 0;
    }
    std::size_t count(const std::string& text) const {
        const auto lines = logs();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
    }

  private:
    const Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, std::string>> times_;
};

// One account's party client against the local room servers, its clock
// held by the test. The session runs on a thread of its own, as the
// worker runs it; the test waits (in real time, briefly) for what it shows.
class PartyTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kQq = 10001;
    static constexpr const char* kQqText = "10001";
    static constexpr const char* kSkey = "@skTest01";
    static constexpr const char* kName = "测试玩家";

    PartyTest() : config(dir / "config.xml", dir.path()), view(clock), rooms(clock) {
        clock.waitFor([this] { return rooms.settled(); });
        rooms.addAccount(kQq, kSkey);
        rooms.setParties({party(701)});
        rooms.start();
        player.publish({kQq, kName});
    }
    ~PartyTest() override {
        stopSession();
        if (worker) worker->Stop();
        clock.waitFor(nullptr);
    }

    // A party that serves wines 1 to 3, 60 of each.
    static Party party(std::uint32_t roomNumber) {
        Party p;
        p.roomNumber = roomNumber;
        p.partyName = "派对" + std::to_string(roomNumber);
        return p;
    }

    InstallationSettings settings() const {
        InstallationSettings s;
        s.roomLoginHost = "127.0.0.1";
        s.roomLoginPort = rooms.ports().login;
        s.roomPolicyPort = rooms.ports().policy;
        s.avatarHost = "avatar.test";
        return s;
    }

    UserConfig& options() { return *config.GetUser(kQqText); }

    PartyClient& client() {
        if (!client_) {
            client_ = std::make_unique<PartyClient>(
                &view, PartyEnvironment{clock, random, config, resources, settings(), timeouts,
                                        kPoll, frameLimit});
            client_->SetAccount(kQqText, kSkey);
        }
        return *client_;
    }

    // What the user-info action does: connect, log in, start the thread.
    void startSession() {
        stopSession();
        client().Connect(settings().roomLoginHost, settings().roomLoginPort);
        client().Login();
        client().SetStopped(0);
        client().SetPlayerState(&player);
        thread.start([this](const StopSignal&) {
            client_->Run();
            return 0;
        });
    }
    void stopSession() {
        if (client_) client_->SetStopped(1);
        thread.stopAndJoin();
    }
    // True when the session ended on its own; then the thread is joined, so
    // that what it left is the test's to read.
    bool sessionEnded(std::chrono::milliseconds limit = kWait) {
        if (!waitFor([this] { return !thread.running(); }, limit)) return false;
        thread.join();
        return true;
    }

    // A worker whose account runs, as when its user-info action starts the
    // party.
    AccountWorker& makeWorker() {
        worker = std::make_unique<AccountWorker>(
            &view, WorkerEnvironment{clock, random, config, resources, boxes, settings(), timeouts,
                                     kPoll});
        EXPECT_TRUE(worker->StartSession(kQqText, kSkey, nullptr));
        worker->SetRunState(AccountWorker::kRunning);
        return *worker;
    }

    static bool waitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = kWait) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    bool waitForLog(const std::string& text, std::chrono::milliseconds limit = kWait) {
        return waitFor([&] { return view.logged(text); }, limit);
    }

    // Room messages of one kind that the servers received, oldest first.
    std::vector<Received> receivedOf(std::int16_t command, int subOp = -1,
                                     std::uint32_t roomNumber = 0) const {
        std::vector<Received> found;
        for (const Received& r : rooms.received())
            if (r.command == command && r.subOp == subOp &&
                (roomNumber == 0 || r.roomNumber == roomNumber))
                found.push_back(r);
        return found;
    }
    std::size_t joinsOf(std::uint32_t roomNumber) const {
        std::size_t joins = 0;
        for (const Received& r : receivedOf(kJoinCommand, kJoinRequest))
            joins += r.first == roomNumber;
        return joins;
    }
    std::size_t drinks() const { return receivedOf(kActionCommand, kDrink).size(); }
    std::size_t logsStartingWith(const std::string& start) const {
        std::size_t found = 0;
        for (const std::string& line : view.logs()) found += line.rfind(start, 0) == 0;
        return found;
    }
    // The game's static tables as the local world sends them.
    void loadWorldTables() { ::loadWorldTables(resources); }
    // Changes an option while a session may read it.
    void setOption(std::int32_t UserConfig::*option, std::int32_t value) {
        auto guard = config.Lock();
        options().*option = value;
    }

    static constexpr std::chrono::milliseconds kWait = 20s;
    static constexpr std::chrono::milliseconds kPoll = 2ms;

    TempDir dir;
    SettlingClock clock;
    SettableRandom random;
    CGameConfig config;
    CResManager resources;
    ScriptedMessageBox boxes;
    TimedView view;
    sim::RoomWorld rooms;
    PartyPlayerLink player;
    ConnectionTimeouts timeouts{2s, 2s, 500ms};
    std::chrono::milliseconds frameLimit = 60s;
    std::unique_ptr<PartyClient> client_;
    StoppableThread thread;
    std::unique_ptr<AccountWorker> worker;
};

// --- The whole session ---

TEST_F(PartyTest, JoinsDrinksHeartbeatsLikesAndLeavesAtTheDeadline) {
    startSession();
    ASSERT_TRUE(waitFor([&] { return rooms.logins() >= 2; }, 60s));
    stopSession();

    // A policy request before each connection: login, party, login again.
    EXPECT_GE(rooms.policyRequests(), 3u);
    EXPECT_EQ(rooms.refusedLogins(), 0u);
    EXPECT_TRUE(view.logged("(0)准备加入【派对主人】创建的【派对701】派对(房号：701)……"));

    const std::vector<Received> joins = receivedOf(kJoinCommand, kJoinRequest);
    ASSERT_FALSE(joins.empty());
    EXPECT_EQ(joins[0].first, 701u);
    EXPECT_EQ(joins[0].playerText, kName);
    EXPECT_EQ(joins[0].avatar, "http://avatar.test/qzone/10001/10001/100");
    // The first room message on a party's server precedes the join request.
    std::vector<Received> all = rooms.received();
    const auto join = std::find_if(all.begin(), all.end(), [](const Received& r) {
        return r.command == kJoinCommand && r.subOp == kJoinRequest;
    });
    ASSERT_NE(join, all.begin());
    EXPECT_EQ(std::prev(join)->command, 1);

    const std::uint64_t joined = view.timeOf(kJoined);
    ASSERT_NE(joined, 0u);
    const std::vector<Received> leaves = receivedOf(kJoinCommand, kLeave, 701);
    ASSERT_EQ(leaves.size(), 1u);
    const std::uint64_t left = leaves[0].atMs;
    // Every pause is 1 s (the draws are 0). The deadline is ten minutes
    // after the join answer; the first pass after it leaves, ten seconds
    // before the leave message.
    EXPECT_EQ(left - joined, 611'000u);

    // The like, a second after the join answer.
    const std::vector<Received> likes = receivedOf(kActionCommand, kLike, 701);
    ASSERT_GE(likes.size(), 1u);
    EXPECT_EQ(likes[0].atMs - joined, 1'000u);

    // A heartbeat in the first pass more than 5 s after the last one.
    std::vector<std::uint64_t> beats;
    for (const Received& r : receivedOf(kHeartbeatCommand, -1, 701))
        if (r.atMs <= left) beats.push_back(r.atMs - joined);
    ASSERT_EQ(beats.size(), 100u);
    for (std::size_t i = 0; i < beats.size(); ++i) EXPECT_EQ(beats[i], 6'000u * (i + 1));

    // The first drink in the first pass more than 1 s after the join answer
    // (the like's pause came in between); each answer, read in the pass
    // after its drink, sets the next one 35 s ahead.
    std::vector<Received> drunk;
    for (const Received& r : receivedOf(kActionCommand, kDrink, 701))
        if (r.atMs <= left) drunk.push_back(r);
    ASSERT_GE(drunk.size(), 2u);
    EXPECT_EQ(drunk[0].atMs - joined, 2'000u);
    for (std::size_t i = 1; i < drunk.size(); ++i)
        EXPECT_EQ(drunk[i].atMs - drunk[i - 1].atMs, 36'000u);
    EXPECT_EQ(drunk.size(), 17u);
    for (const Received& d : drunk) {
        EXPECT_EQ(d.first, 1u);    // the first of the wines, as the draw is 0
        EXPECT_EQ(d.second, 11u);  // the drink value of its stock entry
    }
    // Each answered drink gave 3 stamina to the player.
    const std::string answered = "喝了【未知（1）】，增加体力 3，增加积分 10，等待 35 秒后再喝";
    EXPECT_GE(view.count(answered), drunk.size());
    EXPECT_EQ(player.takeStamina(), 3 * static_cast<int>(view.count(answered)));
    EXPECT_GE(view.count("给派对赞了一个！！！"), 1u);
}

TEST_F(PartyTest, ChoosesTheFirstQualifyingPartyFromTheRandomStartAndNeverOneTriedBefore) {
    std::vector<Party> parties;
    for (std::uint32_t room = 700; room < 709; ++room) parties.push_back(party(room));
    parties[1].guests = 18;  // 18 + 2 is not below 20
    parties[2].restricted = 1;
    parties[3].wines = {0, 17, 9};  // 9 is not among the wines asked for
    parties[4].guests = 8;
    parties[4].capacity = 10;
    parties[5].listedWithoutPort = true;
    parties[6].guests = 8;
    parties[6].capacity = 11;
    parties[6].joinError = 2;
    options().canDrinkWine = 0xFF;  // wines 1 to 8
    rooms.setParties(parties);
    random.value = 1;  // the search starts at entry 1: entry 0 is never looked at

    startSession();
    ASSERT_TRUE(waitForLog("(7)准备加入【派对主人】创建的【派对707】派对(房号：707)……"));
    stopSession();
    EXPECT_TRUE(view.logged("(6)准备加入【派对主人】创建的【派对706】派对(房号：706)……"));
    EXPECT_TRUE(view.logged("派对已经人满，请尝试其他派对哦"));
    EXPECT_TRUE(client().triedParty(706));
    EXPECT_EQ(joinsOf(700) + joinsOf(701) + joinsOf(702) + joinsOf(703) + joinsOf(704), 0u);
    EXPECT_EQ(joinsOf(706), 1u);
}

TEST_F(PartyTest, TheScriptedWorldLeadsPastThePartiesThatCannotBeJoinedToOneThatCan) {
    rooms.setParties(sim::RoomWorld::scriptedParties());
    startSession();
    ASSERT_TRUE(waitForLog("20004 请求和你成为好友。已经向Ta发送同意请求。"));
    stopSession();
    const std::vector<std::string> expected = {
        "(3)准备加入【派对主人】创建的【挤爆的派对】派对(房号：804)……",
        "派对已经人满，请尝试其他派对哦",
        "(4)准备加入【派对主人】创建的【周末派对】派对(房号：805)……",
        kJoined,
        "给派对赞了一个！！！",
        "向【小李】请求添加好友！",
        "20003 邀请你跳舞。已经向Ta发送同意请求。",
    };
    const std::vector<std::string> logs = view.logs();
    ASSERT_GE(logs.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(logs.begin(), logs.begin() + expected.size()), expected);
}

TEST_F(PartyTest, ARandomStartBeyondTheListWaitsFiveMinutesForTheNextList) {
    random.value = 29;  // the list holds one party
    startSession();
    ASSERT_TRUE(waitFor([&] { return rooms.logins() >= 2; }));
    stopSession();
    const std::uint64_t waited = view.timeOf(kNoParty);
    ASSERT_NE(waited, 0u);
    EXPECT_EQ(joinsOf(701), 0u);
    // 300 s and a draw below 5 s, then the 20 s of leaving the server.
    EXPECT_GE(clock.monotonicMs() - waited, 320'000u);
}

TEST_F(PartyTest, WithoutBuyingWineTheSessionStaysTenMinutesWithoutDrinking) {
    options().autoBuyWine = 0;
    startSession();
    ASSERT_TRUE(waitFor([&] { return receivedOf(kJoinCommand, kLeave, 701).size() == 1; }, 60s));
    stopSession();
    EXPECT_EQ(drinks(), 0u);
    EXPECT_GE(receivedOf(kHeartbeatCommand, -1, 701).size(), 90u);
}

TEST_F(PartyTest, TheSessionEndsAtItsTopWhenStoppedOrSwitchedOff) {
    options().autoEnterParty = 0;
    startSession();
    ASSERT_TRUE(sessionEnded());
    EXPECT_TRUE(view.logs().empty());

    options().autoEnterParty = 1;
    startSession();
    ASSERT_TRUE(waitForLog(kJoined));
    setOption(&UserConfig::autoEnterParty, 0);
    ASSERT_TRUE(sessionEnded());
    // Leaving from inside a party counts as a departure.
    EXPECT_EQ(view.count(kLeft), 1u);
    EXPECT_EQ(client().leaveCount(), 1u);
}

// --- Error answers ---

struct JoinErrorCase {
    std::uint8_t code;
    const char* text;
};

void PrintTo(const JoinErrorCase& c, std::ostream* os) { *os << "code " << int(c.code); }

class JoinErrorTest : public PartyTest, public ::testing::WithParamInterface<JoinErrorCase> {};

TEST_P(JoinErrorTest, IsLoggedAndThePartyIsNeverChosenAgain) {
    rooms.setParties({[] {
        Party p = party(701);
        p.joinError = GetParam().code;
        return p;
    }()});
    startSession();
    ASSERT_TRUE(waitForLog(GetParam().text));
    // A new login brings the same list, in which the party no longer counts.
    ASSERT_TRUE(waitForLog(kNoParty));
    stopSession();
    EXPECT_TRUE(client().triedParty(701));
    EXPECT_EQ(joinsOf(701), 1u);
    EXPECT_GE(rooms.logins(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    AllCodes, JoinErrorTest,
    ::testing::Values(JoinErrorCase{3, "找不到玩家"}, JoinErrorCase{1, "找不到派对"},
                      JoinErrorCase{4, "您已经创建了派对哦"},
                      JoinErrorCase{2, "派对已经人满，请尝试其他派对哦"},
                      JoinErrorCase{5, "您已经在派对里了哦"},
                      JoinErrorCase{6, "您被房主禁止进入派对哦"}, JoinErrorCase{7, "钞票不够哦"},
                      JoinErrorCase{8, "夜店等级不够哦"},
                      JoinErrorCase{10, "今天已经创建过派对了哦"}, JoinErrorCase{11, "密码不对哦"},
                      JoinErrorCase{12, "魅力等级不够哦"},
                      JoinErrorCase{14, "游戏太火爆了，暂时无法创建房间,请稍后再试"},
                      JoinErrorCase{15, "游戏太火爆了，暂时无法创建房间,请稍后再试"},
                      JoinErrorCase{9, "其他错误"}, JoinErrorCase{200, "其他错误"}));

enum class ActionEffect {
    None,          // the next drink follows the request's own 20 to 30 s
    GivesUp,       // the party is tried and the session logs in again
    EndsSession,   // no more drinks today: the session stops
    WaitsLonger,   // the next drink after 35 s at least
    NoMoreDrinks,  // this party is not drunk from again
};

struct ActionErrorCase {
    std::uint8_t code;
    const char* text;
    ActionEffect effect;
};

void PrintTo(const ActionErrorCase& c, std::ostream* os) { *os << "code " << int(c.code); }

class ActionErrorTest : public PartyTest, public ::testing::WithParamInterface<ActionErrorCase> {};

TEST_P(ActionErrorTest, IsLoggedWithItsEffectOnDrinking) {
    rooms.setParties({[] {
        Party p = party(701);
        p.drinkError = GetParam().code;
        return p;
    }()});
    startSession();
    ASSERT_TRUE(waitForLog(GetParam().text));
    switch (GetParam().effect) {
        case ActionEffect::None:
        case ActionEffect::WaitsLonger: {
            ASSERT_TRUE(waitFor([&] { return drinks() >= 2; }));
            const auto drunk = receivedOf(kActionCommand, kDrink);
            const std::uint64_t gap = drunk[1].atMs - drunk[0].atMs;
            if (GetParam().effect == ActionEffect::None) {
                EXPECT_GE(gap, 20'000u);
                EXPECT_LT(gap, 33'000u);
            } else {
                EXPECT_GE(gap, 35'000u);
            }
            break;
        }
        case ActionEffect::GivesUp:
            ASSERT_TRUE(waitForLog(kNoParty));
            stopSession();
            EXPECT_TRUE(client().triedParty(701));
            break;
        case ActionEffect::EndsSession:
            ASSERT_TRUE(sessionEnded());
            EXPECT_EQ(client().IsStopped(), 1u);
            EXPECT_TRUE(client().drankTooMuch());
            EXPECT_EQ(drinks(), 1u);
            break;
        case ActionEffect::NoMoreDrinks: {
            const std::uint64_t refused = receivedOf(kActionCommand, kDrink)[0].atMs;
            ASSERT_TRUE(waitFor([&] { return clock.monotonicMs() > refused + 120'000; }));
            EXPECT_EQ(drinks(), 1u);
            break;
        }
    }
    stopSession();
}

INSTANTIATE_TEST_SUITE_P(
    AllCodes, ActionErrorTest,
    ::testing::Values(
        ActionErrorCase{2, "不能再邀请他跳舞，你今天已经被邀请过其他玩家跳舞了",
                        ActionEffect::None},
        ActionErrorCase{1, "不能再邀请他喝酒，你今天已经被邀请过其他玩家喝酒了",
                        ActionEffect::None},
        ActionErrorCase{3, "没有足够的体力", ActionEffect::None},
        ActionErrorCase{4, "没有酒水可供销售了", ActionEffect::GivesUp},
        ActionErrorCase{5, "饮酒要适量哦，您今天已经喝太多了", ActionEffect::EndsSession},
        ActionErrorCase{6, "您喝的太快了，请稍等再买酒", ActionEffect::WaitsLonger},
        ActionErrorCase{7, "钞票不够", ActionEffect::None},
        ActionErrorCase{8, "金币不够", ActionEffect::None},
        ActionErrorCase{9, "非法行为", ActionEffect::None},
        ActionErrorCase{10, "错误的酒水id", ActionEffect::NoMoreDrinks},
        ActionErrorCase{11, "每日被请喝西瓜汁或跳舞最多获得派对积分300，超过后不再增加",
                        ActionEffect::None},
        ActionErrorCase{12, "之前已经赞过了，无法再赞一个", ActionEffect::None},
        ActionErrorCase{13, "您不能使用赠送的金币购买酒水哦~!", ActionEffect::None},
        ActionErrorCase{99, "未知玩家错误", ActionEffect::None}));

TEST_F(PartyTest, AfterTooMuchDrinkingAPartyWithoutWantedWineIsNoReasonToMoveOn) {
    Party refusing = party(701);
    refusing.drinkError = 5;
    rooms.setParties({refusing});
    startSession();
    ASSERT_TRUE(sessionEnded());

    // The list offers wine 1, but the party pours only wine 5, which the
    // account does not drink.
    Party juice = party(702);
    juice.stock = {{5, 15, 40}};
    options().canDrinkWine = 0b111;
    rooms.setParties({juice});
    view.clearLogs();
    startSession();
    ASSERT_TRUE(waitFor([&] { return receivedOf(kHeartbeatCommand, -1, 702).size() >= 2; }));
    stopSession();
    EXPECT_FALSE(view.logged("派对中没有需要的酒，换一个派对……"));
    EXPECT_FALSE(client().triedParty(702));
    EXPECT_EQ(drinks(), 1u);  // the refused one before
}

TEST_F(PartyTest, APartyWithoutWantedWineIsLeftForTheNextList) {
    Party juice = party(702);
    juice.stock = {{5, 15, 40}};
    options().canDrinkWine = 0b111;
    rooms.setParties({juice});
    startSession();
    ASSERT_TRUE(waitForLog("派对中没有需要的酒，换一个派对……"));
    ASSERT_TRUE(waitForLog(kNoParty));
    stopSession();
    EXPECT_TRUE(client().triedParty(702));
    EXPECT_EQ(receivedOf(kJoinCommand, kLeave, 702).size(), 1u);
}

// --- Pushed messages ---

struct PushCase {
    const char* name;
    sim::RoomPush push;
    std::string log;           // "" : nothing is logged
    std::int16_t command = 0;  // what the client answers with; 0: nothing
    int subOp = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class PushTest : public PartyTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, IsAnsweredAndLogged) {
    options().autoBuyWine = 0;  // no drink answers in between
    Party p = party(701);
    p.afterJoin = {GetParam().push, [] { return room::serverFull(); }};
    rooms.setParties({p});
    startSession();
    // The marker that follows: the pushed message has been handled.
    ASSERT_TRUE(waitForLog("派对服务器人数已满，请稍后再"));
    ASSERT_TRUE(waitFor([&] { return receivedOf(kHeartbeatCommand, -1, 701).size() >= 1; }));
    stopSession();

    const std::vector<std::string> logs = view.logs();
    const auto marker = std::find(logs.begin(), logs.end(), "派对服务器人数已满，请稍后再");
    const auto joined = std::find(logs.begin(), logs.end(), kJoined);
    ASSERT_LT(joined, marker);
    std::vector<std::string> between(joined + 1, marker);
    std::erase(between, "给派对赞了一个！！！");
    if (GetParam().log.empty())
        EXPECT_TRUE(between.empty()) << between.front();
    else
        EXPECT_EQ(between, std::vector<std::string>{GetParam().log});

    std::vector<Received> answers;
    for (const Received& r : rooms.received())
        if (r.roomNumber == 701 && r.command != kHeartbeatCommand &&
            !(r.command == kActionCommand && r.subOp == kLike))
            answers.push_back(r);
    if (GetParam().command == 0) {
        EXPECT_TRUE(answers.empty()) << answers.front().command;
    } else {
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].command, GetParam().command);
        EXPECT_EQ(answers[0].subOp, GetParam().subOp);
        EXPECT_EQ(answers[0].first, GetParam().first);
        EXPECT_EQ(answers[0].second, GetParam().second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reactions, PushTest,
    ::testing::Values(
        PushCase{"GuestArrives", [] { return room::guestArrived(20002, "小李"); },
                 "向【小李】请求添加好友！", kFriendCommand, kAddFriend, 20002, 0},
        PushCase{"TheAccountItselfArrives", [] { return room::guestArrived(10001, "测试玩家"); },
                 "", 0},
        PushCase{"DanceInvitation", [] { return room::danceInvitation(20003); },
                 "20003 邀请你跳舞。已经向Ta发送同意请求。", kActionCommand, kAcceptDance, 20003,
                 1},
        PushCase{"Dancing", [] { return room::danceResult(1); }, "他已经开始跳舞了", 0},
        PushCase{"NoPlaceToDance", [] { return room::danceResult(3); },
                 "找不到合适的位置跳舞，请稍后重新尝试", 0},
        PushCase{"DanceRefused", [] { return room::danceResult(4); }, "对方拒绝和你一起跳舞", 0},
        PushCase{"DanceFailed", [] { return room::danceResult(2); }, "无法跳舞，其他错误", 0},
        PushCase{"BecameFriends", [] { return room::friendAnswer(20005, 1); }, "20005 和你成为好友",
                 0},
        PushCase{"FriendshipRefused", [] { return room::friendAnswer(20005, 0); },
                 "20005 拒绝和你成为好友", 0},
        PushCase{"FriendRequest", [] { return room::friendRequest(20004); },
                 "20004 请求和你成为好友。已经向Ta发送同意请求。", kFriendCommand, kAcceptFriend,
                 20004, 1},
        PushCase{"FriendRequestSent", [] { return room::friendRequestSent(); },
                 "添加好友请求发送成功！", 0},
        PushCase{"AlreadyFriends", [] { return room::friendVerdict(20006, 1); },
                 "已经是你好友了哦！", 0},
        PushCase{"RequestPending", [] { return room::friendVerdict(20006, 2); },
                 "不要重复添加哦，请等待朋友回复", 0},
        PushCase{"NotOnline", [] { return room::friendVerdict(20006, 3); }, "对方不在线", 0},
        PushCase{"TooManyRequests", [] { return room::friendVerdict(20006, 5); },
                 "添加对方的人数太多了,请稍后", 0},
        PushCase{"OtherVerdict", [] { return room::friendVerdict(20006, 4); }, "", 0},
        PushCase{"PlentyOfStock",
                 [] {
                     return room::stockUpdate({{1, 11, 6}, {2, 12, 7}, {3, 13, 8}});
                 },
                 "", 0}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

TEST_F(PartyTest, WithTheOptionsOffRequestsAndInvitationsAreNotAnswered) {
    options().autoAddFriend = 0;
    options().autoAcceptDance = 0;
    options().autoAcceptFriend = 0;
    options().autoGreat = 0;
    options().autoBuyWine = 0;
    Party p = party(701);
    p.afterJoin = {[] { return room::guestArrived(20002, "小李"); },
                   [] { return room::danceInvitation(20003); },
                   [] { return room::friendRequest(20004); }, [] { return room::serverFull(); }};
    rooms.setParties({p});
    startSession();
    ASSERT_TRUE(waitForLog("派对服务器人数已满，请稍后再"));
    stopSession();
    EXPECT_EQ(view.logs().size(), 4u) << view.logs().back();  // choice, joined, marker, left
    for (const Received& r : rooms.received())
        EXPECT_TRUE(r.command == 1 || r.command == kJoinCommand || r.command == kHeartbeatCommand)
            << r.command;
}

TEST_F(PartyTest, AGuestIsAskedOnlyWhenTheDrawFallsOnAMultipleOfThree) {
    options().autoBuyWine = 0;
    random.value = 1;
    Party p = party(701);
    p.afterJoin = {[] { return room::guestArrived(20002, "小李"); },
                   [] { return room::serverFull(); }};
    rooms.setParties({party(700), p});  // the search starts at entry 1
    startSession();
    ASSERT_TRUE(waitForLog("派对服务器人数已满，请稍后再"));
    stopSession();
    EXPECT_FALSE(view.logged("向【小李】请求添加好友！"));
    EXPECT_TRUE(receivedOf(kFriendCommand, kAddFriend).empty());
}

TEST_F(PartyTest, ADrinkAnswerLogsTheRewardAndGivesTheStaminaToThePlayer) {
    Party p = party(701);
    p.reward = {5001, 2, 12, 7};
    p.stock = {{2, 12, 60}};
    rooms.setParties({p});
    // Until the game's tables are loaded, the names show as their ids.
    for (const auto& [wine, item] :
         {std::pair<std::string, std::string>{"未知（2）", "未知（5001）"}, {"红酒", "小喇叭"}}) {
        SCOPED_TRACE(wine);
        const std::string line = "喝了【" + wine + "】，增加体力 7，增加积分 12，获得 2 个【" +
                                 item + "】，等待 35 秒后再喝";
        startSession();
        ASSERT_TRUE(waitForLog(line));
        stopSession();
        EXPECT_EQ(player.takeStamina() % 7, 0);
        client_.reset();
        loadWorldTables();
    }
}

TEST_F(PartyTest, LowStockIsLoggedWholeAndAnEmptyStockEndsTheVisit) {
    Party p = party(701);
    p.stock = {{1, 11, 5}, {2, 12, 1}};
    options().canDrinkWine = 0b10;  // wine 2 only
    rooms.setParties({p});
    startSession();
    // The join answer shows the stock twice, then each drink's update.
    const std::string atJoin = "当前派对库存：未知（1）5, 未知（2）1, ";
    ASSERT_TRUE(waitForLog(atJoin));
    // The one wine 2 is drunk; the update drops it, wine 1 stays.
    ASSERT_TRUE(waitForLog("当前派对库存：未知（1）5, "));
    // Wine 1 is not wanted, so nothing is left to drink: the session keeps
    // looking, sends nothing, and leaves only at the deadline.
    ASSERT_TRUE(waitFor([&] { return receivedOf(kJoinCommand, kLeave, 701).size() == 1; }, 60s));
    stopSession();
    EXPECT_EQ(view.count(atJoin), 2u);
    EXPECT_EQ(drinks(), 1u);
    EXPECT_FALSE(view.logged("派对中没酒了！"));
}

TEST_F(PartyTest, AStockUpdateThatEmptiesThePartyMakesTheSessionLeave) {
    Party p = party(701);
    p.stock = {{1, 11, 1}};
    rooms.setParties({p});
    startSession();
    ASSERT_TRUE(waitForLog("派对中没酒了！"));
    ASSERT_TRUE(waitFor([&] { return rooms.logins() >= 2; }));
    stopSession();
    EXPECT_EQ(drinks(), 1u);
    EXPECT_EQ(receivedOf(kJoinCommand, kLeave, 701).size(), 1u);
    // Leaving for want of wine does not bar the party.
    EXPECT_FALSE(client().triedParty(701));
}

// --- Lost connections ---

struct FaultCase {
    const char* name;
    bool onLogin;  // the room login service's answer, else the join answer
    Fault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class LostConnectionTest : public PartyTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LostConnectionTest, EndsInADepartureAndANewLogin) {
    // Long enough that only a refusal, never a time-out, can be seen in time;
    // a trickled frame, each byte well within a step, meets the frame limit.
    timeouts.receive = GetParam().fault == Fault::StalledMidFrame ? 500ms : 60s;
    frameLimit = 1s;
    if (GetParam().onLogin)
        rooms.setLoginFault(GetParam().fault);
    else
        rooms.setPartyFault(GetParam().fault);
    startSession();
    ASSERT_TRUE(waitForLog(kLeft, 10s));
    rooms.setLoginFault(Fault::None);
    rooms.setPartyFault(Fault::None);
    ASSERT_TRUE(waitFor([&] { return rooms.logins() >= 2; }, 10s));
    stopSession();
    EXPECT_EQ(client().leaveCount(), view.count(kLeft));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LostConnectionTest,
    ::testing::Values(FaultCase{"LoginClosedMidFrame", true, Fault::ClosedMidFrame},
                      FaultCase{"LoginOversizedLength", true, Fault::OversizedLength},
                      FaultCase{"LoginUndersizedLength", true, Fault::UndersizedLength},
                      FaultCase{"LoginStalledMidFrame", true, Fault::StalledMidFrame},
                      FaultCase{"PartyClosedMidFrame", false, Fault::ClosedMidFrame},
                      FaultCase{"PartyOversizedLength", false, Fault::OversizedLength},
                      FaultCase{"PartyUndersizedLength", false, Fault::UndersizedLength},
                      FaultCase{"PartyStalledMidFrame", false, Fault::StalledMidFrame},
                      FaultCase{"PartyTrickled", false, Fault::Trickled}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(PartyTest, AFrameOfItsHeadAloneIsPassedOverNotALostConnection) {
    rooms.setLoginFault(Fault::HeadOnly);
    startSession();
    const std::uint64_t start = clock.monotonicMs();
    ASSERT_TRUE(waitFor([&] { return clock.monotonicMs() > start + 60'000; }));
    stopSession();
    EXPECT_FALSE(view.logged(kLeft));
    EXPECT_EQ(rooms.logins(), 1u);
}

TEST_F(PartyTest, ALoginWithAWrongSkeyIsRefusedAndCountsAsADeparture) {
    client().SetAccount(kQqText, "@skWrong01");
    startSession();
    ASSERT_TRUE(waitForLog(kLeft));
    stopSession();
    EXPECT_GE(rooms.refusedLogins(), 1u);
    EXPECT_EQ(rooms.logins(), 0u);
}

TEST_F(PartyTest, EveryPolicyAnswerLeadsOnToTheRoomLogin) {
    for (const auto mode :
         {sim::RoomWorld::PolicyMode::Full, sim::RoomWorld::PolicyMode::ShortThenClose,
          sim::RoomWorld::PolicyMode::ShortKeptOpen, sim::RoomWorld::PolicyMode::Silent}) {
        rooms.setPolicyMode(mode);
        const std::size_t before = rooms.logins();
        const std::size_t policies = rooms.policyRequests();
        client().Connect(settings().roomLoginHost, settings().roomLoginPort);
        client().Login();
        EXPECT_TRUE(waitFor([&] { return rooms.logins() == before + 1; }))
            << static_cast<int>(mode);
        EXPECT_EQ(rooms.policyRequests(), policies + 1);
    }
}

TEST_F(PartyTest, AServerThatIsGoneMakesTheSessionLogInAgainUntilTenDepartures) {
    rooms.setPartyFault(Fault::ClosedMidFrame);
    startSession();
    ASSERT_TRUE(sessionEnded(60s));
    EXPECT_EQ(client().leaveCount(), 10u);
    EXPECT_EQ(view.count(kLeft), 10u);
    EXPECT_EQ(joinsOf(701), 10u);

    // 10 is not above 10: one more session, which ends at its first loss.
    startSession();
    ASSERT_TRUE(sessionEnded());
    EXPECT_EQ(client().leaveCount(), 11u);
    // From now on a session ends before it reads anything.
    ASSERT_TRUE(waitFor([&] { return rooms.logins() == 11; }));
    startSession();
    ASSERT_TRUE(sessionEnded());
    EXPECT_EQ(client().leaveCount(), 11u);
    EXPECT_EQ(view.count(kLeft), 11u);
    EXPECT_EQ(joinsOf(701), 11u);
    // Only the login made before the thread starts.
    EXPECT_TRUE(waitFor([&] { return rooms.logins() == 12; }));
}

TEST_F(PartyTest, AConnectionThatNeverCameUpCountsAsLostAtOnce) {
    client();      // made while the world still tells its ports
    rooms.stop();  // nothing listens any more
    startSession();
    ASSERT_TRUE(sessionEnded(60s));
    EXPECT_EQ(client().leaveCount(), 10u);
}

// --- Stopping ---

TEST_F(PartyTest, AStopDuringASilentPeersFrameEndsTheSessionWithinASecond) {
    timeouts.receive = 60s;
    rooms.setPartyFault(Fault::StalledMidFrame);
    startSession();
    ASSERT_TRUE(waitFor([&] { return joinsOf(701) == 1; }));
    std::this_thread::sleep_for(200ms);  // the client now waits for the rest of the frame
    ASSERT_TRUE(thread.running());
    const auto asked = std::chrono::steady_clock::now();
    client().SetStopped(1);
    thread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
}

TEST_F(PartyTest, AStopOfTheConnectingThreadCutsShortAPolicyReadThatNeverEnds) {
    timeouts.receive = 60s;
    rooms.setPolicyMode(sim::RoomWorld::PolicyMode::Silent);
    PartyClient& c = client();
    const InstallationSettings s = settings();
    StoppableThread connecting;
    connecting.start([&](const StopSignal&) {
        c.Connect(s.roomLoginHost, s.roomLoginPort);
        return 0;
    });
    ASSERT_TRUE(waitFor([&] { return rooms.policyRequests() == 1; }));
    std::this_thread::sleep_for(200ms);  // the client now waits for the answer
    const auto asked = std::chrono::steady_clock::now();
    connecting.stopAndJoin();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
}

TEST_F(PartyTest, APolicyAnswerTrickledByteByByteIsGivenUpAfterOneReceiveTimeOut) {
    // Each byte comes well within a step's time-out; the 200 bytes would
    // take 20 s.
    timeouts.receive = 500ms;
    rooms.setPolicyMode(sim::RoomWorld::PolicyMode::Trickled);
    const auto started = std::chrono::steady_clock::now();
    client().Connect(settings().roomLoginHost, settings().roomLoginPort);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    client().Login();
    EXPECT_TRUE(waitFor([&] { return rooms.logins() == 1; }));
}

TEST_F(PartyTest, AStopDuringAReadForThePartyListEndsTheSessionWithoutADeparture) {
    timeouts.receive = 60s;
    rooms.setLoginFault(Fault::StalledMidFrame);
    startSession();
    ASSERT_TRUE(waitFor([&] { return rooms.logins() == 1; }));
    std::this_thread::sleep_for(200ms);  // the client now waits for the rest of the list
    ASSERT_TRUE(thread.running());
    const auto asked = std::chrono::steady_clock::now();
    client().SetStopped(1);
    thread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
    EXPECT_FALSE(view.logged(kLeft));
    EXPECT_EQ(client().leaveCount(), 0u);
    EXPECT_EQ(rooms.logins(), 1u);
}

// --- The worker ---

TEST_F(PartyTest, TheWorkerJoinsAPartyDrinksFoldsTheStaminaAndLeaves) {
    AccountWorker& w = makeWorker();
    const std::int32_t before = w.state().player.stamina;
    w.StartParty();
    ASSERT_TRUE(waitFor([&] { return logsStartingWith("喝了【") >= 1; }));
    ASSERT_TRUE(waitFor([&] { return receivedOf(kJoinCommand, kLeave, 701).size() == 1; }, 60s));
    w.RunPass();
    EXPECT_GT(w.state().player.stamina, before);
    EXPECT_EQ((w.state().player.stamina - before) % 3, 0);

    // A second start stops the first thread before the next one connects.
    w.StartParty();
    ASSERT_TRUE(waitFor([&] { return rooms.logins() >= 3; }));
    const auto asked = std::chrono::steady_clock::now();
    w.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
}

TEST_F(PartyTest, StoppingTheWorkerEndsAPartyThreadStuckOnASilentPeer) {
    timeouts.receive = 60s;
    rooms.setPartyFault(Fault::StalledMidFrame);
    AccountWorker& w = makeWorker();
    w.StartParty();
    ASSERT_TRUE(waitFor([&] { return joinsOf(701) == 1; }));
    std::this_thread::sleep_for(200ms);
    const auto asked = std::chrono::steady_clock::now();
    w.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(w.partyClient().IsStopped(), 1u);
}

TEST_F(PartyTest, StoppingTheRunStateOrRestartingAsksThePartyThreadToEnd) {
    AccountWorker& w = makeWorker();
    w.StartParty();
    ASSERT_TRUE(waitForLog(kJoined));
    w.SetRunState(AccountWorker::kStopped);
    EXPECT_EQ(w.partyClient().IsStopped(), 1u);
    // A stopped account starts no party.
    const std::size_t logins = rooms.logins();
    w.StartParty();
    EXPECT_EQ(w.partyClient().IsStopped(), 1u);

    w.SetRunState(AccountWorker::kRunning);
    w.StartParty();
    EXPECT_EQ(w.partyClient().IsStopped(), 0u);
    EXPECT_TRUE(waitFor([&] { return rooms.logins() == logins + 1; }));
    w.Restart();
    EXPECT_EQ(w.partyClient().IsStopped(), 1u);
}

TEST_F(PartyTest, APartyThreadThatThrowsLogsWhyOnceAndTheNextStartJoinsAgain) {
    // The page runs out of memory on the first join line, which the party
    // thread writes.
    auto thrown = std::make_shared<std::atomic<bool>>(false);
    view.afterEachLog([this, thrown] {
        if (view.count(kJoined) == 1 && !thrown->exchange(true)) throw std::bad_alloc();
    });
    AccountWorker& w = makeWorker();
    w.StartParty();
    ASSERT_TRUE(waitForLog(std::string(kPartyFailed) + "std::bad_alloc"));
    // The failed thread closes the connection itself; the next start's
    // connect would close it anyway.
    ASSERT_TRUE(waitFor([&] { return rooms.partyConnections() == 0; }));

    w.StartParty();
    ASSERT_TRUE(waitFor([&] { return view.count(kJoined) == 2; }));
    w.Stop();
    view.afterEachLog(nullptr);
    EXPECT_EQ(logsStartingWith(kPartyFailed), 1u);
    EXPECT_EQ(joinsOf(701), 2u);
}

TEST_F(PartyTest, APartyThatThrowsWhileAStopEndsItLogsNothing) {
    struct Case {
        const char* name;
        std::function<void(AccountWorker&)> stop;
    };
    const Case cases[] = {
        {"the account is stopped",
         [](AccountWorker& w) { w.SetRunState(AccountWorker::kStopped); }},
        {"the worker stops (log-off)", [](AccountWorker& w) { w.Stop(); }},
    };
    // The join answer never comes whole: the session waits in the party
    // until the stop, then writes its departure, which throws.
    timeouts.receive = 60s;
    rooms.setPartyFault(Fault::StalledMidFrame);
    view.afterEachLog([this] {
        const std::vector<std::string> logs = view.logs();
        if (logs.back() == kLeft) throw std::bad_alloc();
    });
    std::size_t joins = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.clearLogs();
        AccountWorker& w = makeWorker();
        w.StartParty();
        ASSERT_TRUE(waitFor([&] { return joinsOf(701) == joins + 1; }));
        ++joins;
        c.stop(w);
        ASSERT_TRUE(waitForLog(kLeft));
        w.Stop();
        EXPECT_EQ(logsStartingWith(kPartyFailed), 0u) << view.logs().back();
        // Closed by the thread, not left for the worker's end.
        EXPECT_TRUE(waitFor([&] { return rooms.partyConnections() == 0; }));
    }
    view.afterEachLog(nullptr);
}

}  // namespace
