#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "fake_clock.h"
#include "records/core/game_message.h"
#include "sim/game_world.h"
#include "sim/local_http_server.h"
#include "transport/game_session.h"
#include "wire/record.h"

// The sub-operation of any main command: the first field of the wrapper
// that the body holds for the head's command id; -1 without one.
inline int64_t wrapperSubOp(GameMessage& message) {
    class FirstInteger final : public FieldVisitor {
      public:
        int64_t value = -1;
        void integer(const FieldInfo&, IntRef v) override {
            if (value < 0) value = v.get();
        }
        void record(const FieldInfo&, RecordSlot& slot) override {
            if (Record* inner = slot.get(); inner && value < 0) inner->visitFields(*this);
        }
    } first;
    message.body->visitCase(message.head->commandId, first);
    return first.value;
}

// A game session whose account is known to the local game world, which runs
// on loopback with its clock held still.
class GameWorldTest : public ::testing::Test {
  protected:
    static constexpr uint32_t kQq = 10001;
    static constexpr const char* kSkey = "@skTest01";

    GameWorldTest() : world(server, clock) {
        world.addAccount(kQq, kSkey);
        server.start();
        session = std::make_unique<GameSession>(settings());
        session->SetIdentity(std::to_string(kQq), kSkey, &client);
    }
    // The world's handlers must not outlive it.
    ~GameWorldTest() override { server.stop(); }

    InstallationSettings settings() const {
        InstallationSettings settings = sim::settingsFor(server);
        settings.gameWebHost = "game.test";
        return settings;
    }

    uint32_t now() const { return static_cast<uint32_t>(clock.wallSeconds()); }

    FakeClock clock;
    sim::LocalHttpServer server;
    sim::GameWorld world;
    // Short waits, so that a silent server costs the test half a second.
    HttpClient client{ConnectionTimeouts{std::chrono::milliseconds(500),
                                         std::chrono::milliseconds(500),
                                         std::chrono::milliseconds(500)}};
    std::unique_ptr<GameSession> session;
};
