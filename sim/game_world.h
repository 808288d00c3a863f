#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/game_world_state.h"

class Clock;
struct GameMessage;

namespace sim {

class LocalHttpServer;
class WebLoginWorld;

// The game's data endpoint, "/data/webpkg": decodes each posted frame,
// checks the identity it carries against the accounts it was told about and
// answers from the scripted state of that account. HTTP-level faults are the
// server's (LocalHttpServer::setFaultMode); the faults of the game's own
// replies are set here.
class GameWorld {
  public:
    enum class Fault {
        None,
        TruncatedFrame,   // the reply frame lacks its last bytes
        TruncatedTables,  // the command-1 reply: the tables cut in half
        OtherCommand,     // a well-formed reply, but to another command
    };
    struct Identity {
        uint32_t qq = 0;
        std::string skey;
    };

    // Times come from `clock` (Unix seconds).
    GameWorld(LocalHttpServer& server, Clock& clock);

    // Adds the scripted account, or starts it afresh.
    void addAccount(uint32_t qq, const std::string& skey);
    void setFault(Fault fault);

    GameAccount account(uint32_t qq) const;
    void editAccount(uint32_t qq, const std::function<void(GameAccount&)>& edit);

    // The account's session lapses: the game refuses its skey from now on,
    // until a new login renews the session with another one.
    void expireSession(uint32_t qq);
    void renewSession(uint32_t qq, const std::string& skey);
    // The platform's login and the game share their sessions: every
    // successful login at `login` renews that account's session here.
    void acceptLoginsFrom(WebLoginWorld& login);

    // The last request frame that decoded, as a message, and its identity;
    // null and empty before any.
    std::unique_ptr<GameMessage> lastRequest() const;
    Identity lastIdentity() const;
    std::size_t requestCount() const;
    // Every request that decoded, in the order it came: its command id and
    // the selector of the operation it asks for (-1 when it has none).
    struct Request {
        int16_t command = 0;
        int64_t selector = -1;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace sim
