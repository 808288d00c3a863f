/*
 * Tests the worker's private-room actions against a simulated game world: receiving guests, the
 * room status refresh, heart clicks, bought and free guest refreshes, and the room timers. A test
 * edits the world account, runs one action on worker->Context(), then compares the captured logs,
 * the worker's state() and the world's account. Forced result codes, refused requests and frame
 * faults are planted on the world before the action runs. Every case loop calls startWith again,
 * so each case builds its account, worker and picture anew.
 */
#include <gtest/gtest.h>

#include "services/text_utils.h"
#include "tests/automation/world_picture.h"

namespace {

using Strings = std::vector<std::string>;
using Guest = sim::GameAccount::Guest;

// Fixture for the room tests. It seeds the world's rooms and guest queues and builds a worker that
// has read them.
class RoomsTest : public WorldPictureTest {
  protected:
    // A world whose rooms, waiting guests and orders are these, and a worker
    // that has read them.
    void startWith(std::size_t rooms, std::vector<Guest> guestList, std::vector<Guest> orders) {
        world.addAccount(kQq, kSkey);
        world.editAccount(kQq, [&](sim::GameAccount& account) {
            account.rooms.resize(rooms);
            account.guestList = std::move(guestList);
            account.orderList = std::move(orders);
        });
        makeWorker();
        loadPicture();
    }
    // Seats a guest straight in the world's room, bypassing the worker. The worker sees this only
    // after loadPicture runs again, as the queued-reception test does.
    void serveInWorld(std::size_t room, std::uint32_t guestId, std::uint32_t startedAt) {
        world.editAccount(kQq, [&](sim::GameAccount& account) {
            account.rooms[room].guest = {guestId, {1, 1}, startedAt, false, false, 0};
        });
    }
    // Reads the world side, where 0 means an empty room. state().privateRooms is the worker's own
    // copy of the rooms.
    std::uint32_t guestInWorldRoom(std::size_t room) {
        return world.account(kQq).rooms[room].guest.id;
    }
};

// There are two free rooms and two waiting guests, so each failure is logged twice. A failed
// reception does not stop the next free room from being tried. Only the wrong-guest result
// restarts the account: it drops the queued refresh and queues UpdateUserInfo instead.
TEST_F(RoomsTest, ReceptionResultsAreLoggedAndEveryFreeRoomIsStillTried) {
    struct Case {
        const char* name;
        std::uint8_t result;   // forced onto the reception reply; 0: see below
        bool refused = false;  // the reply has no reception case
        bool broken = false;   // no reply at all
        const char* logged;
        bool restarts = false;
    };
    const Case cases[] = {
        {"wrong guest", 7, false, false, "接待失败，错误的客人ID", true},
        {"guest already placed", 8, false, false, "客人已经在房间，接待失败"},
        {"invalid room", 10, false, false, "无效的房间，接待失败"},
        {"invalid mode", 18, false, false, "无效的接待方式，接待失败"},
        {"other code", 3, false, false, "包房接待失败（3）"},
        {"no case", 0, true, false, "包房接待失败（-2）"},
        {"no reply", 0, false, true, "包房接待失败（-3）"},
    };
    for (const Case& c : cases) {
        startWith(2, {{3, {1, 1}}, {4, {1, 1}}}, {});
        world.editAccount(kQq, [&](sim::GameAccount& account) {
            // The code is forced on both reception replies because both rooms are tried. A result
            // of 0 leaves the replies as the world builds them.
            if (c.result != 0) account.roomResults = {{13, c.result}, {25, c.result}};
            if (c.refused) account.refusedRequests = {{39, 12}, {39, 24}};
        });
        // A truncated frame leaves no reply to parse. It is switched off after the action so it
        // cannot leak into later requests.
        if (c.broken) world.setFault(sim::GameWorld::Fault::TruncatedFrame);
        // A refresh task a minute ahead gives the restart path something visible to remove.
        worker->AddTask({ActionId::RefreshRoomGuests, 0, clock.monotonicMs() + 60'000, 0});

        EXPECT_EQ(logsOf([&] { actions::ReceiveRoomGuests(worker->Context()); }),
                  (Strings{c.logged, c.logged}))
            << c.name;
        world.setFault(sim::GameWorld::Fault::None);
        for (const auto& room : state().privateRooms) EXPECT_EQ(room.guestId, 0u) << c.name;
        // A wrong guest id starts the account afresh.
        EXPECT_EQ(worker->HasTask(ActionId::RefreshRoomGuests), !c.restarts) << c.name;
        EXPECT_EQ(worker->HasTask(ActionId::UpdateUserInfo), c.restarts) << c.name;
    }
}

// autoSrvOrder decides which queue is searched first. Entries with id 0 and guests worth nothing
// are passed over. When nobody qualifies, no request is sent at all. The received guest leaves its
// world queue, and the worker's queues then match the reply's sizes.
TEST_F(RoomsTest, TheFirstWaitingGuestWithAPositiveValueIsReceived) {
    // Guests 5 and 10 are worth nothing to the club; 8 is worth more than 7.
    struct Case {
        const char* name;
        bool ordersFirst;
        std::vector<Guest> guestList;
        std::vector<Guest> orders;
        std::uint32_t received;  // 0: nobody
        bool fromOrders;
    };
    const Case cases[] = {
        {"orders first", true, {{3, {1, 1}}}, {{6, {1, 1}}}, 6, true},
        {"guest list first", false, {{3, {1, 1}}}, {{6, {1, 1}}}, 3, false},
        {"empty guest list", false, {}, {{6, {0, 2}}}, 6, true},
        {"empty order list", true, {{3, {2, 0}}}, {}, 3, false},
        {"first that qualifies",
         false,
         {{0, {1, 1}}, {5, {1, 1}}, {7, {1, 1}}, {8, {1, 1}}},
         {},
         7,
         false},
        {"nobody qualifies", true, {{5, {1, 1}}}, {{10, {1, 1}}}, 0, false},
    };
    for (const Case& c : cases) {
        options().autoSrvOrder = c.ordersFirst ? 1 : 0;
        startWith(1, c.guestList, c.orders);
        // Counted before the action so the nobody case can show that nothing at all was requested.
        const std::size_t requests = world.requestCount();

        actions::ReceiveRoomGuests(worker->Context());

        EXPECT_EQ(guestInWorldRoom(0), c.received) << c.name;
        EXPECT_EQ(state().privateRooms[0].guestId, c.received) << c.name;
        if (c.received == 0) {
            // Both queues hold somebody, so no refresh is bought either.
            EXPECT_EQ(world.requestCount(), requests) << c.name;
            continue;
        }
        const sim::GameAccount account = world.account(kQq);
        // A guest taken from the orders shortens the order list by one. A guest from the guest
        // list leaves the order list as it was.
        EXPECT_EQ(account.orderList.size(), c.orders.size() - (c.fromOrders ? 1 : 0)) << c.name;
        // The worker's queues are the reply's.
        EXPECT_EQ(state().roomGuestOrders.size(), account.orderList.size()) << c.name;
        EXPECT_EQ(state().roomGuestList.size(), account.guestList.size()) << c.name;
    }
}

// A full reception. The clock must advance by exactly random.value (1234 ms), so the fixed random
// value is the only wait inside the action. Room exp is 50 after the click and 40 without one, as
// the heart-click cases show. 20 minutes gives 1200 remaining seconds.
TEST_F(RoomsTest, AReceivedGuestIsTimedPlayedWithAndItsHeartClicked) {
    // Somebody still waits afterwards, so no refresh is bought.
    startWith(1, {{3, {1, 1}}}, {{6, {3, 4}}});
    random.value = 1234;
    const std::uint64_t before = clock.monotonicMs();
    const std::uint32_t receivedAt = now();

    const Strings logs = logsOf([&] { actions::ReceiveRoomGuests(worker->Context()); });

    // Guest 6 stays 20 minutes; the dice come from the world's script.
    EXPECT_EQ(logs, (Strings{"包房（1）接待成功！等待 " + FormatDuration(1200), "第一次骰子",
                             "我方：1, 2, 3, 4, 5", "对方：2, 2, 3, 3, 6", "重置骰子",
                             "我方：1, 6, 6, 6, 6", "对方：2, 2, 3, 3, 6", "结果：9",
                             "点包房红心成功（Lv 1），增加经验 15，钞票 200"}));
    const PrivateRoomEntry& room = state().privateRooms[0];
    EXPECT_EQ(room.guestId, 6u);
    EXPECT_EQ(room.startTime, receivedAt);
    EXPECT_EQ(room.durationMinutes, 20u);
    EXPECT_EQ(room.remainingSeconds, 1200);
    EXPECT_EQ(room.exp, 50u);
    EXPECT_EQ(room.expNext, 200u);
    EXPECT_EQ(worker->state().player.money, world.account(kQq).cash);
    EXPECT_EQ(clock.monotonicMs() - before, 1234u);
}

// The two values straddle the hour: a game 3600 s ago offers no dice, while 3601 s ago does. So
// the check is strictly more than 3600 s. The last Guest field holds the time of the last game.
TEST_F(RoomsTest, TheDiceAreOfferedOnlyMoreThanAnHourAfterTheLastGame) {
    for (std::uint32_t sinceLastGame : {3600u, 3601u}) {
        startWith(1, {}, {{6, {1, 1}, 0, false, false, now() - sinceLastGame}});
        actions::ReceiveRoomGuests(worker->Context());
        EXPECT_EQ(view.logged("第一次骰子"), sinceLastGame == 3601) << sinceLastGame;
        view.clearLogs();
    }
}

// Stopping at the first log, which is the reception of guest 6, leaves the second room unserved
// and the heart unclicked.
TEST_F(RoomsTest, AStopEndsTheWaitAfterAReception) {
    startWith(2, {{3, {1, 1}}}, {{6, {1, 1}}});
    runStoppedAtFirstLog([&] { actions::ReceiveRoomGuests(worker->Context()); });
    EXPECT_EQ(state().privateRooms[0].guestId, 6u);
    EXPECT_EQ(state().privateRooms[1].guestId, 0u);
    EXPECT_FALSE(world.account(kQq).rooms[0].guest.heartClicked);
}

// Room 1 is serving guest 6, who started 200 s ago and stays 1200 s, so 1000 s are left. Each free
// room logs and queues a reception 2000 ms ahead. Until served, a free room carries 999999 as both
// its duration and its remaining time. The first reception fills both free rooms, so the second
// finds nothing to do and sends no request.
TEST_F(RoomsTest, TwoFreeRoomsQueueTwoReceptionsAndTheFirstServesBoth) {
    startWith(3, {{3, {1, 1}}}, {{9, {1, 1}}});
    serveInWorld(0, 6, now() - 200);
    loadPicture();

    EXPECT_EQ(logsOf([&] { actions::UpdatePrivateRooms(worker->Context()); }),
              (Strings{"包房（1）正在接待，等待 " + FormatDuration(1000) + " ",
                       "包房（2）空闲，准备开始接待……", "包房（3）空闲，准备开始接待……"}));
    const auto receptions = queuedOf(ActionId::ReceiveRoomGuests);
    ASSERT_EQ(receptions.size(), 2u);
    for (const ScheduledTask& task : receptions)
        EXPECT_EQ(task.dueTick, clock.monotonicMs() + 2000);
    const PrivateRoomEntry& free = state().privateRooms[1];
    EXPECT_EQ(free.guestId, 0u);
    EXPECT_EQ(free.startTime, now());
    EXPECT_EQ(free.remainingSeconds, 999'999);
    EXPECT_EQ(free.durationMinutes, 999'999u);

    actions::ReceiveRoomGuests(worker->Context());
    EXPECT_EQ(guestInWorldRoom(1), 9u);
    EXPECT_EQ(guestInWorldRoom(2), 3u);
    const std::size_t requests = world.requestCount();
    actions::ReceiveRoomGuests(worker->Context());
    EXPECT_EQ(world.requestCount(), requests);
}

// A forced status code is logged twice, sets roomsStopped to 1, and keeps CheckRoomTimers from
// queueing another status refresh.
TEST_F(RoomsTest, AFailedRoomStatusStopsTheRoomTimers) {
    startWith(2, {}, {});
    world.editAccount(kQq, [](sim::GameAccount& account) { account.roomResults = {{23, 1}}; });

    EXPECT_EQ(logsOf([&] { actions::UpdatePrivateRooms(worker->Context()); }),
              (Strings{"包房刷新失败，停止包房功能！", "包房刷新失败，停止包房功能！"}));
    EXPECT_EQ(state().roomsStopped, 1u);
    actions::CheckRoomTimers(worker->Context());
    EXPECT_FALSE(worker->HasTask(ActionId::UpdatePrivateRooms));

    // A status reply without its case is passed over in silence.
    world.editAccount(kQq, [](sim::GameAccount& account) {
        account.roomResults.clear();
        account.refusedRequests = {{39, 22}};
    });
    EXPECT_EQ(logsOf([&] { actions::UpdatePrivateRooms(worker->Context()); }), Strings{});
}

// Money and room exp change only when the click succeeds. In that case money takes the world's
// cash and exp goes from 40 to 50. A reply without its case logs nothing.
TEST_F(RoomsTest, HeartClicksReportTheirResult) {
    struct Case {
        const char* name;
        std::function<void(sim::GameAccount&)> setUp;
        Strings logged;
    };
    const Case cases[] = {
        {"first click",
         [](sim::GameAccount&) {},
         {"点包房红心成功（Lv 1），增加经验 15，钞票 200"}},
        {"clicked before",
         [](sim::GameAccount& a) { a.rooms[0].guest.heartClicked = true; },
         {"点红心失败，已经点过红心了"}},
        {"nobody in the room",
         [](sim::GameAccount& a) { a.rooms[0].guest = {}; },
         {"点红心失败，没有客人在房间里"}},
        {"another code",
         [](sim::GameAccount& a) {
             a.roomResults = {{15, 3}};
         },
         {"点包房红心失败（-1）"}},
        {"no case",
         [](sim::GameAccount& a) {
             a.refusedRequests = {{39, 14}};
         },
         {}},
    };
    for (const Case& c : cases) {
        startWith(1, {}, {});
        serveInWorld(0, 6, now());
        world.editAccount(kQq, c.setUp);
        const std::uint32_t moneyBefore = worker->state().player.money;

        EXPECT_EQ(logsOf([&] { actions::ClickRoomHeart(worker->Context(), 0); }), c.logged)
            << c.name;
        // A click counts as a success when there is exactly one log line and it contains the
        // success word. Only the first case meets this.
        const bool clicked = c.logged.size() == 1 && c.logged[0].find("成功") != std::string::npos;
        EXPECT_EQ(worker->state().player.money, clicked ? world.account(kQq).cash : moneyBefore)
            << c.name;
        EXPECT_EQ(state().privateRooms[0].exp, clicked ? 50u : 40u) << c.name;
    }
}

// The paid refresh is sent only when no real guest waits, since entries with id 0 count as nobody,
// and only when autoSrvMoneyFresh is on. When the money is too short, the request still goes out
// and its failure is logged.
TEST_F(RoomsTest, AGuestRefreshIsBoughtOnlyWhenNobodyWaits) {
    struct Case {
        const char* name;
        std::vector<Guest> guestList;
        std::int32_t paidRefresh;
        std::uint32_t cash;
        Strings logged;
        bool sent;
    };
    const Case cases[] = {
        {"a guest waits", {{3, {1, 1}}}, 1, 50'000, {}, false},
        {"only empty entries",
         {{0, {1, 1}}},
         1,
         50'000,
         {"列表和订单中都没有客人，使用钞票刷新了客人列表。"},
         true},
        {"paid refresh off", {}, 0, 50'000, {}, false},
        {"too little money", {}, 1, 10, {"用钞票刷新包房客人失败！"}, true},
    };
    for (const Case& c : cases) {
        options().autoSrvMoneyFresh = c.paidRefresh;
        startWith(1, c.guestList, {});
        world.editAccount(kQq, [&](sim::GameAccount& account) { account.cash = c.cash; });
        const std::size_t requests = world.requestCount();

        EXPECT_EQ(logsOf([&] { actions::BuyRoomGuests(worker->Context()); }), c.logged) << c.name;
        EXPECT_EQ(world.requestCount() - requests, c.sent ? 1u : 0u) << c.name;
        // Only the purchase that can succeed (cash 50000) checks the refreshed list. The 10-cash
        // case is the failure.
        if (c.sent && c.cash > 1000) {
            EXPECT_EQ(state().roomGuestList.size(), 2u) << c.name;
        }
    }
}

// The free refresh is due 7200 s after the last one. Only a success queues the next refresh,
// 7,200,000 ms (two hours) ahead. A forced code logs a failure, and a refused request stays
// silent; neither repeats.
TEST_F(RoomsTest, TheFreeRefreshRepeatsEveryTwoHoursWhileItSucceeds) {
    struct Case {
        const char* name;
        std::uint32_t sinceLastRefresh;
        std::map<std::uint8_t, std::uint8_t> forced;
        bool refused;
        Strings logged;
        bool repeats;
    };
    const Case cases[] = {
        {"due", 7200, {}, false, {}, true},
        {"too early", 100, {}, false, {}, false},
        {"another code", 7200, {{9, 5}}, false, {"按时刷新包房客人失败！"}, false},
        {"no case", 7200, {}, true, {}, false},
    };
    for (const Case& c : cases) {
        startWith(1, {}, {});
        world.editAccount(kQq, [&](sim::GameAccount& account) {
            account.lastFreeRefresh = now() - c.sinceLastRefresh;
            account.roomResults = c.forced;
            if (c.refused) account.refusedRequests = {{39, 8}};
        });

        EXPECT_EQ(logsOf([&] { actions::RefreshRoomGuests(worker->Context()); }), c.logged)
            << c.name;
        // queuedTask gives a task with dueTick 0 when nothing is queued, so a nonzero tick means
        // the refresh repeats.
        const ScheduledTask next = queuedTask(ActionId::RefreshRoomGuests);
        EXPECT_EQ(next.dueTick != 0, c.repeats) << c.name;
        if (c.repeats) {
            EXPECT_EQ(next.dueTick, clock.monotonicMs() + 7'200'000) << c.name;
            EXPECT_EQ(state().roomGuestList.size(), world.account(kQq).guestList.size());
            EXPECT_FALSE(state().roomGuestList.empty());
        }
    }
}

// A status refresh is asked for when a room is free or its service is over. It is not asked for
// while a guest is served, when a status or reception task is already queued, or when rooms are
// stopped. Its due time is 3000 ms plus random.value, which is 3003 here.
TEST_F(RoomsTest, RoomTimersAskForARoomStatusWhenARoomNeedsService) {
    struct Case {
        const char* name;
        std::size_t rooms;
        std::int64_t leftInFirstRoom;  // < 0: no guest
        ActionId alreadyQueued;        // ActionId{}: nothing
        bool stopped;
        bool asks;
    };
    const Case cases[] = {
        {"no rooms", 0, -1, {}, false, false},
        {"serving", 1, 60, {}, false, false},
        {"service over", 1, 0, {}, false, true},
        {"free room", 1, -1, {}, false, true},
        {"status queued", 1, -1, ActionId::UpdatePrivateRooms, false, false},
        {"reception queued", 1, -1, ActionId::ReceiveRoomGuests, false, false},
        {"rooms stopped", 1, -1, {}, true, false},
    };
    random.value = 3;
    for (const Case& c : cases) {
        startWith(c.rooms, {}, {});
        if (c.leftInFirstRoom >= 0) {
            PrivateRoomEntry& room = state().privateRooms[0];
            room.guestId = 6;
            room.durationMinutes = 20;
            // Remaining time is startTime + 20 × 60 - now, so a start of now + left - 1200 leaves
            // exactly `left` seconds. For example, left 60 gives now - 1140.
            room.startTime = static_cast<std::uint32_t>(now() + c.leftInFirstRoom - 1200);
        }
        state().roomsStopped = c.stopped ? 1 : 0;
        // The default ActionId stands for no task queued beforehand.
        if (c.alreadyQueued != ActionId{})
            worker->AddTask({c.alreadyQueued, 0, clock.monotonicMs() + 9000, 0});

        actions::CheckRoomTimers(worker->Context());
        const auto status = queuedOf(ActionId::UpdatePrivateRooms);
        // A status task queued beforehand is the one expected, so the count is 1 without a second
        // task being added.
        EXPECT_EQ(status.size(),
                  c.asks || c.alreadyQueued == ActionId::UpdatePrivateRooms ? 1u : 0u)
            << c.name;
        if (c.asks) {
            EXPECT_EQ(status[0].dueTick, clock.monotonicMs() + 3003) << c.name;
        }
        if (c.leftInFirstRoom >= 0) {
            EXPECT_EQ(state().privateRooms[0].remainingSeconds, c.leftInFirstRoom) << c.name;
        }
    }
}

// Guest 6 started 1190 s ago and has 10 s left. The running loop must mark room 1 free and then
// receive guest 3, the only guest waiting, within runUntil's bounds.
TEST_F(RoomsTest, AGuestWhoseTimeIsUpIsFollowedByTheNextThroughTheLoop) {
    options().autoSrvOrder = 0;
    startWith(1, {{3, {1, 1}}}, {});
    serveInWorld(0, 6, now() - 1190);
    loadPicture();
    worker->SetRunState(AccountWorker::kRunning);

    ASSERT_TRUE(runUntil([&] { return view.logged("包房（1）空闲，准备开始接待……"); }, 200));
    ASSERT_TRUE(runUntil([&] { return guestInWorldRoom(0) == 3; }, 50));
    EXPECT_TRUE(view.logged("包房（1）接待成功！等待 " + FormatDuration(1200)));
    EXPECT_EQ(state().privateRooms[0].guestId, 3u);
}

}  // namespace
