#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/room/envelopes.h"
#include "sim/room_messages.h"

class Clock;

namespace sim {

// A message that a party server sends; made afresh for each guest.
using RoomPush = std::function<std::unique_ptr<RoomMessage>()>;

// Where the room servers listen.
struct RoomPorts {
    std::uint16_t policy = 0;
    std::uint16_t login = 0;
    std::uint16_t party = 0;
};

// What the room servers allow their clients at most.
struct RoomLimits {
    // Connections each server holds at once; more are closed as soon as
    // they are accepted.
    std::size_t connections = 256;
    // A connection's first frame (or the policy request) must arrive whole
    // within this long of the connection's accept, and every later frame
    // within as long of its first byte, however they trickle; a client may
    // be quiet for long between frames only. What the server sends must
    // leave within as long. Otherwise the connection is closed.
    std::chrono::milliseconds frameTimeout{10000};
};

// The game's room service on loopback: a socket-policy listener, the room
// login service that checks the account in the login frame and answers
// with the list of parties, and one party server that hosts every listed
// party. The party server answers joins (with the party's stock or an
// error code), answers drinks from the stock and tells every guest of the
// new stock, and pushes what a party is scripted to push after a join.
// Times of what it receives come from `clock`.
class RoomWorld {
  public:
    enum class PolicyMode {
        Full,            // a whole policy file, then the connection is closed
        ShortThenClose,  // fewer bytes than the client reads, then closed
        ShortKeptOpen,   // fewer bytes than the client reads, kept open
        Silent,          // nothing, kept open
        Trickled,        // a whole policy file, one byte every kTrickleGap, kept open
    };
    // What a server sends instead of its next answer (the party list, a join
    // answer). A fault stays until it is set back to None.
    enum class Fault {
        None,
        ClosedMidFrame,    // half the answer, then the connection is closed
        OversizedLength,   // a frame head announcing more than any frame may hold
        UndersizedLength,  // a frame head announcing less than its own head
        StalledMidFrame,   // half the answer, then nothing, kept open
        HeadOnly,          // a frame head announcing just itself, then nothing
        Silent,            // nothing, kept open
        Trickled,          // the answer one byte every kTrickleGap
    };
    // Between the bytes of a trickled answer, in real time.
    static constexpr std::chrono::milliseconds kTrickleGap{100};

    struct Party {
        std::uint32_t roomNumber = 0;
        std::uint8_t guests = 2;
        std::uint8_t capacity = 20;
        std::uint8_t restricted = 0;
        std::string creatorName = "派对主人";
        std::string partyName = "周末派对";
        std::array<std::uint32_t, 3> wines{1, 2, 3};
        std::vector<room::StockEntry> stock{{1, 11, 60}, {2, 12, 60}, {3, 13, 60}};
        std::uint8_t joinError = 0;   // nonzero: every join is refused with this code
        std::uint8_t drinkError = 0;  // nonzero: every drink is refused with this code
        room::DrinkReward reward{0, 0, 10, 3};
        bool listedWithoutPort = false;
        std::vector<RoomPush> afterJoin;  // sent to each guest right after its join answer
    };

    // One room message that a server received.
    struct Received {
        std::uint32_t roomNumber = 0;  // the party; 0 on the room login service
        std::uint32_t qq = 0;          // of the frame
        std::int16_t command = 0;
        int subOp = -1;            // -1: a command without sub-operations
        std::uint32_t first = 0;   // join: party; drink: wine id; answers: QQ number
        std::uint32_t second = 0;  // drink: its value; answers: the answer
        std::string playerText;    // join
        std::string avatar;        // join
        std::uint64_t atMs = 0;    // the clock's monotonic time on arrival
    };

    using Ports = RoomPorts;

    explicit RoomWorld(Clock& clock, RoomLimits limits = {});
    ~RoomWorld();  // stop()
    RoomWorld(const RoomWorld&) = delete;
    RoomWorld& operator=(const RoomWorld&) = delete;

    // Listens on 127.0.0.1; a port of 0 is chosen by the system.
    void start(Ports ports = {});
    void stop();
    Ports ports() const;

    void addAccount(std::uint32_t qq, const std::string& skey);
    void setParties(std::vector<Party> parties);
    // The list the world starts with: parties that are full, closed, offer no
    // wine anyone wants or refuse the join, then 26 to join, each of which
    // pushes a guest, a dance invitation and a friend request.
    static std::vector<Party> scriptedParties();
    void setPolicyMode(PolicyMode mode);
    void setLoginFault(Fault fault);
    void setPartyFault(Fault fault);
    // Sends a message to every guest of the party now.
    void push(std::uint32_t roomNumber, const RoomPush& message);

    // True when every connection has been accepted and everything clients
    // sent so far has been read and answered. Tests hold their clock until
    // then, so that times of arrival are the times of sending.
    bool settled() const;

    std::size_t policyRequests() const;
    // Room logins whose frame carried a known account, and those refused.
    std::size_t logins() const;
    std::size_t refusedLogins() const;
    // Connections the party server serves now; a quiet client's stays
    // until the client closes it.
    std::size_t partyConnections() const;
    // The latest room messages received, oldest first (at most
    // kRememberedMessages).
    std::vector<Received> received() const;
    static constexpr std::size_t kRememberedMessages = 4096;
    std::vector<room::StockEntry> stock(std::uint32_t roomNumber) const;

    struct State;

  private:
    class Listener;

    std::shared_ptr<State> state_;
    std::unique_ptr<Listener> policy_;
    std::unique_ptr<Listener> login_;
    std::unique_ptr<Listener> party_;
};

}  // namespace sim
