#pragma once

#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http/connection_timeouts.h"
#include "platform/installation_settings.h"
#include "platform/stop_signal.h"
#include "wire/macros.h"

class AccountView;
class CGameConfig;
class CResManager;
class Clock;
class GameSession;
class PartyPlayerLink;
class RandomSource;
struct RoomCmd5Op10;
struct RoomCmd5Op10Part1;
struct RoomLoginCmd1Op1;
struct RoomMessage;
struct UserConfig;

// What a party client uses of the world around it; the worker hands over
// its own parts.
struct PartyEnvironment {
    Clock& clock;
    RandomSource& random;
    CGameConfig& config;
    CResManager& resources;
    InstallationSettings settings;  // room login host and port, policy port, avatar host
    ConnectionTimeouts timeouts;
    // How long one look for incoming data waits before the session goes on.
    std::chrono::milliseconds readablePoll{250};
    // How long a frame may take from its first byte; a peer that trickles
    // it slower has lost the connection.
    std::chrono::milliseconds frameLimit{60000};
};

// One account's client of the game's room service: the room login, the list
// of parties, and the party session (joining, drinking, liking, answering
// dances and friend requests, leaving) over one TCP connection. The worker
// connects and logs in, then runs `Run` on a thread of its own; the stop
// flag ends that thread. Waits on other threads (the worker's connect and
// login) end when that thread's own stop (StopSignal::current()) is asked.
class PartyClient {
  public:
    // Frames announce their own length; anything outside these bounds is
    // treated as a lost connection.
    static constexpr std::uint32_t kFrameHeadBytes = 5;
    static constexpr std::uint32_t kMaxFrameBytes = 819'205;

    PartyClient(AccountView* owner, PartyEnvironment environment);
    ~PartyClient();
    PartyClient(const PartyClient&) = delete;
    PartyClient& operator=(const PartyClient&) = delete;

    void SetAccount(std::string qqText, std::string skey);
    // The player as the worker publishes it; the session adds drink stamina.
    void SetPlayerState(PartyPlayerLink* player);
    // 1: the session ends at its next check, and its waits end at once.
    void SetStopped(std::uint32_t value);
    std::uint32_t IsStopped() const;

    // The socket-policy request on the host's policy port, then a connection
    // to `port` (low 16 bits). Reports nothing: a failed connection shows as
    // a failed receive.
    void Connect(const std::string& host, std::uint32_t port);
    // Sends the room login; the session leaves at the deadline this sets.
    void Login();
    // Closes the connection, for a session that is not started after all.
    void Close();
    // True when every byte went out; then pauses up to 2 s.
    bool Send(const std::string& bytes);
    // True when data can be read within the poll time (or the socket has no
    // connection, so that the read fails and the session reconnects).
    bool WaitReadable();
    // Leaves the current server and logs in to the room login service again.
    void Reconnect();
    std::uint32_t Random(std::uint32_t bound);
    void Log(const std::string& text);

    // The party session; returns when it ends.
    void Run();

    void UpdateStock(const RoomCmd5Op10& update);
    void ShowStock();

    // Read by tests and the benchmark; only meaningful while no session runs.
    std::uint32_t leaveCount() const { return leaveCount_; }
    bool drankTooMuch() const { return drankTooMuch_; }
    bool triedParty(std::uint32_t roomNumber) const { return triedParties_.count(roomNumber) != 0; }

  private:
    // What a step of the session asks for next.
    enum class Next { kGoOn, kJoin, kStartOver, kEnd };

    struct PartyInfo {
        std::uint32_t roomNumber = 0;  // 0: none chosen
        std::string host;
        std::uint32_t port = 0;
    };

    struct StockEntry {
        std::uint32_t wineId = 0;
        std::uint32_t drinkValue = 0;  // what a drink request for this entry carries
        std::uint32_t quantity = 0;
    };

    // --- Connection ---
    bool ConnectTo(const Poco::Net::SocketAddress& endpoint);
    // One socket send; the count sent, or -1.
    int SendOnce(const std::string& bytes);
    void CloseSocket();
    // Waits for the socket in slices short enough to notice a stop; false on
    // time-out, stop or error.
    bool AwaitSocket(int mode, std::chrono::milliseconds limit);
    // Each receive waits at most the receive time-out, and none past `until`.
    bool ReceiveExactly(char* into, std::size_t count, std::chrono::steady_clock::time_point until);
    // One whole frame: its head and the rest that the head announces, within
    // the frame limit.
    bool ReadFrame(std::string& frame);
    // The stop that waits on this thread honour: the session's on the party
    // thread, the thread's own elsewhere.
    std::shared_ptr<const StopSignal> CurrentStop() const;
    bool Sleep(std::uint64_t ms);
    // Builds or parses with the room session, under the account lock.
    template <class Use>
    auto WithSession(Use&& use) const {
        std::lock_guard lock(accountLock_);
        return use(*session_);
    }
    // Whether a value read from a message is the protocol constant `word`.
    bool Is(std::int64_t value, CMacros::Name word) const;

    // --- Session ---
    std::int32_t Option(std::int32_t UserConfig::*option) const;
    bool ShouldEnd() const;
    bool WineWanted(std::uint32_t wineId) const;
    Next AwaitPartyList(PartyInfo& party);
    bool ChooseParty(const RoomLoginCmd1Op1& list, PartyInfo& party);
    void Join(const PartyInfo& party);
    Next StayInParty(const PartyInfo& party);
    void Drink();
    Next LostConnection();
    void OnLeftParty();
    // Closes the connection, logs in again and forgets the party for good.
    void GiveUpParty(const PartyInfo& party);

    // --- Reactions to what the room server sends ---
    Next React(const RoomMessage& message, const PartyInfo& party);
    Next OnErrorAnswer(std::uint32_t answeredCommand, std::uint32_t code, const PartyInfo& party);
    Next OnJoined(const RoomMessage& message, const PartyInfo& party);
    void OnPartyNews(const RoomMessage& message);
    void OnRoomAction(const RoomMessage& message);
    void OnFriendMessage(const RoomMessage& message);
    void SetStock(const RoomCmd5Op10Part1* stock);

    AccountView* owner_;
    PartyEnvironment env_;
    const CMacros& macros_;

    // Guards the session's identity and options, which the worker thread
    // sets again after a re-login while a session may be building frames.
    mutable std::mutex accountLock_;
    std::unique_ptr<GameSession> session_;
    UserConfig* config_ = nullptr;

    mutable std::mutex stopLock_;
    std::shared_ptr<StopSignal> stop_;  // requested: `stopped` is 1
    std::atomic<std::thread::id> sessionThread_{};

    std::atomic<PartyPlayerLink*> player_{nullptr};

    // --- Used by one thread at a time: the worker's before a session, the
    // party thread's during it ---
    Poco::Net::StreamSocket socket_;
    bool connected_ = false;
    std::vector<StockEntry> partyStock_;
    std::set<std::uint32_t> triedParties_;  // never chosen again
    bool drankTooMuch_ = false;
    bool joined_ = false;
    std::uint64_t partyDeadline_ = 0;
    std::uint64_t nextDrinkTick_ = 0;
    std::uint64_t nextHeartbeatTick_ = 0;
    std::uint32_t leaveCount_ = 0;
};
