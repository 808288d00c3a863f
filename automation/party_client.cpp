/*
 * Runs one account's client of the room service: a TCP connection made by Connect and Login, then
 * the session that Run drives on a thread of its own. Run loops through three steps.
 * AwaitPartyList reads the server's party list and picks a party. Join connects to that party's
 * server and asks to enter. StayInParty reads at most one frame per pass, hands it to React, and
 * sends heartbeats and drink requests on timers; each leave or give-up logs in again and starts
 * over. Socket waits are cut into slices so that the stop in force on the calling thread ends
 * them: the session's own stop on the Run thread, the thread's own stop elsewhere.
 */
#include "automation/party_client.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Net/DNS.h>
#include <Poco/Net/HostEntry.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/NumberParser.h>
#include <Poco/Timespan.h>
#include <sys/socket.h>

#include <algorithm>
#include <limits>

#include "automation/account_state.h"
#include "automation/account_view.h"
#include "automation/random_source.h"
#include "platform/clock.h"
#include "records/room/room_login_cmd1.h"
#include "services/game_config.h"
#include "services/user_config.h"
#include "transport/game_session.h"
#include "wire/macros.h"

namespace {

// Drink tick value that means no more drink requests; StayInParty skips drinking while
// nextDrinkTick_ holds it.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kIdleMs = 500;
constexpr std::uint64_t kNoPartyWaitMs = 300'000;
constexpr std::uint64_t kReconnectSleepMs = 10'000;
// Deadline that Login sets before any party is joined, 9,999,000 ms or about 2.8 hours; OnJoined
// replaces it with a much shorter stay.
constexpr std::uint64_t kLoginStayMs = 9'999'000;
constexpr std::uint64_t kHeartbeatMs = 5'000;
// After a drink request the next one waits this long plus Random(10000) ms, unless an answer from
// the server resets the tick first.
constexpr std::uint64_t kDrinkRequestWaitMs = 20'000;
// LostConnection reconnects only while fewer leaves than this have been counted; ShouldEnd ends
// the session once the count is above it.
constexpr std::uint32_t kMaxLeaves = 10;
constexpr const char* kPolicyRequest = "<policy-file-request/>";
// Bytes of the policy answer that are read and then thrown away.
constexpr std::size_t kPolicyAnswerBytes = 200;
// The value argument of every room login request.
constexpr std::uint32_t kRoomLoginValue = 0;
// Socket waits are cut into slices this long so that a stop is noticed.
constexpr std::chrono::milliseconds kStopSlice{100};

// Poco::Timespan is built from microseconds, so 250 ms becomes 250,000.
Poco::Timespan toTimespan(std::chrono::milliseconds ms) {
    return Poco::Timespan(std::chrono::duration_cast<std::chrono::microseconds>(ms).count());
}

std::uint32_t bigEndianU32(const char* bytes) {
    std::uint32_t value = 0;
    // Reads four bytes as an unsigned big-endian number, so bytes 00 00 01 05 give 261; the cast
    // to unsigned char keeps bytes of 0x80 and above from sign-extending.
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Marks the calling thread as the one running the session, for its lifetime.
class SessionThreadMark {
  public:
    explicit SessionThreadMark(std::atomic<std::thread::id>& mark) : mark_(mark) {
        // CurrentStop compares the calling thread against this id to decide which stop applies.
        mark_ = std::this_thread::get_id();
    }
    // Clearing the id after Run returns sends CurrentStop back to each thread's own signal, on
    // every thread.
    ~SessionThreadMark() { mark_ = std::thread::id(); }
    SessionThreadMark(const SessionThreadMark&) = delete;
    SessionThreadMark& operator=(const SessionThreadMark&) = delete;

  private:
    std::atomic<std::thread::id>& mark_;
};

}  // namespace

PartyClient::PartyClient(AccountView* owner, PartyEnvironment environment)
    : owner_(owner),
      env_(std::move(environment)),
      macros_(CMacros::GetInstance()),
      session_(std::make_unique<GameSession>(env_.settings)),
      stop_(std::make_shared<StopSignal>()) {
    // A new client starts stopped: IsStopped reads 1 until SetStopped(0) installs a fresh signal.
    stop_->request();
}

PartyClient::~PartyClient() { CloseSocket(); }

void PartyClient::SetAccount(std::string qqText, std::string skey) {
    // The user config is looked up before accountLock_ is taken; the identity and the config
    // pointer then change together under the lock.
    UserConfig* config = env_.config.GetUser(qqText);
    std::lock_guard lock(accountLock_);
    session_->SetIdentity(qqText, skey, nullptr);
    config_ = config;
}

void PartyClient::SetPlayerState(PartyPlayerLink* player) { player_ = player; }

void PartyClient::SetStopped(std::uint32_t value) {
    std::lock_guard lock(stopLock_);
    // A requested signal is replaced rather than reset, so a wait still holding the old pointer
    // stays stopped while later waits see the new, unrequested one. Calling with 0 on a client
    // that is not stopped does nothing.
    if (value != 0)
        stop_->request();
    else if (stop_->requested())
        stop_ = std::make_shared<StopSignal>();
}

std::uint32_t PartyClient::IsStopped() const {
    std::lock_guard lock(stopLock_);
    return stop_->requested() ? 1 : 0;
}

std::shared_ptr<const StopSignal> PartyClient::CurrentStop() const {
    // Only the thread that Run marked gets the session's signal. The aliasing shared_ptr built
    // below has an empty owner, so it points at StopSignal::currentOrNever() without keeping it
    // alive or freeing it.
    if (sessionThread_.load() == std::this_thread::get_id()) {
        std::lock_guard lock(stopLock_);
        return stop_;
    }
    // The thread's signal outlives the call; share it without owning it.
    return std::shared_ptr<const StopSignal>(std::shared_ptr<void>(),
                                             &StopSignal::currentOrNever());
}

// Callers treat false as a wait cut short and skip the steps that follow it.
bool PartyClient::Sleep(std::uint64_t ms) { return env_.clock.sleepFor(ms, *CurrentStop()); }

std::uint32_t PartyClient::Random(std::uint32_t bound) { return env_.random.next(bound); }

void PartyClient::Log(const std::string& text) {
    if (!text.empty() && owner_) owner_->AppendLog(text);
}

bool PartyClient::Is(std::int64_t value, CMacros::Name word) const {
    return macros_.Is(value, word);
}

// Copies the config pointer under accountLock_ and reads the field under the config's own lock.
// Before SetAccount every option reads 0, and ShouldEnd is then true because autoEnterParty is 0.
std::int32_t PartyClient::Option(std::int32_t UserConfig::*option) const {
    UserConfig* config = nullptr;
    {
        std::lock_guard lock(accountLock_);
        config = config_;
    }
    if (!config) return 0;
    auto guard = env_.config.Lock();
    return config->*option;
}

// --- Connection ---

void PartyClient::Connect(const std::string& host, std::uint32_t port) {
    CloseSocket();
    Poco::Net::IPAddress address;
    try {
        // A literal address skips DNS; otherwise the first resolved address is used. An empty
        // lookup leaves the socket closed and connected_ false, so WaitReadable reports data and
        // the next read fails.
        if (!Poco::Net::IPAddress::tryParse(host, address)) {
            const Poco::Net::HostEntry entry = Poco::Net::DNS::hostByName(host);
            if (entry.addresses().empty()) return;
            address = entry.addresses().front();
        }
    } catch (const Poco::Exception&) {
        // No connection: the session's next read fails and it logs in again.
        return;
    }
    // The policy exchange goes to the settings' policy port on the same address; if it fails, the
    // real connection below is still made.
    if (ConnectTo({address, env_.settings.roomPolicyPort})) {
        // The answer only has to be asked for; what it says does not matter.
        const std::string request(kPolicyRequest);
        if (SendOnce(request) > 0) {
            // The whole answer within one receive time-out: a trickling
            // peer cannot stretch it to one time-out per byte.
            std::string answer(kPolicyAnswerBytes, '\0');
            ReceiveExactly(answer.data(), answer.size(),
                           std::chrono::steady_clock::now() + env_.timeouts.receive);
        }
    }
    CloseSocket();
    // Only the low 16 bits are used, so port 70000 connects to 4464.
    ConnectTo({address, static_cast<std::uint16_t>(port & 0xFFFF)});
}

bool PartyClient::ConnectTo(const Poco::Net::SocketAddress& endpoint) {
    CloseSocket();
    try {
        socket_ = Poco::Net::StreamSocket(endpoint.family());
        socket_.connectNB(endpoint);
        // Set before the wait, because AwaitSocket refuses at once on a socket that is not marked
        // connected.
        connected_ = true;
        // A non-blocking connect shows completion as writability; socketError then tells a refused
        // connection from a made one.
        if (!AwaitSocket(Poco::Net::Socket::SELECT_WRITE, env_.timeouts.connect) ||
            socket_.impl()->socketError() != 0) {
            CloseSocket();
            return false;
        }
        // Blocking mode for later sends and receives; each of them is still preceded by
        // AwaitSocket so that a stop is noticed.
        socket_.setBlocking(true);
        // Messages are small and each waits for its answer: send them at once.
        socket_.setNoDelay(true);
        socket_.setSendTimeout(toTimespan(env_.timeouts.send));
        socket_.setReceiveTimeout(toTimespan(env_.timeouts.receive));
        return true;
    } catch (const Poco::Exception&) {
        CloseSocket();
        return false;
    }
}

// Closing a socket that is already closed or was never opened may throw; the error is dropped so
// this can run anywhere, the destructor included.
void PartyClient::CloseSocket() {
    try {
        socket_.close();
    } catch (const Poco::Exception&) {
    }
    connected_ = false;
}

bool PartyClient::AwaitSocket(int mode, std::chrono::milliseconds limit) {
    if (!connected_) return false;
    const std::shared_ptr<const StopSignal> stop = CurrentStop();
    // The peer lives in real time, whatever clock the session runs on.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Each poll lasts at most kStopSlice, with the stop checked before it: a 250 ms limit polls
    // 100, 100 and then about 50 ms.
    for (;;) {
        if (stop->requested()) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        try {
            if (socket_.poll(toTimespan(std::min(left, kStopSlice)), mode)) return true;
        } catch (const Poco::Exception&) {
            return false;
        }
    }
}

int PartyClient::SendOnce(const std::string& bytes) {
    if (!AwaitSocket(Poco::Net::Socket::SELECT_WRITE, env_.timeouts.send)) return -1;
    try {
        // A peer that has gone must not end the program with a signal.
        return socket_.sendBytes(bytes.data(), static_cast<int>(bytes.size()), MSG_NOSIGNAL);
    } catch (const Poco::Exception&) {
        return -1;
    }
}

bool PartyClient::Send(const std::string& bytes) {
    const int sent = SendOnce(bytes);
    // A partial send counts as a failure, and nothing resends the rest.
    if (sent < 0 || static_cast<std::size_t>(sent) != bytes.size()) return false;
    // Every successful send is followed by a pause of Random(2000) ms, which a stop may cut short.
    Sleep(Random(2000));
    return true;
}

bool PartyClient::ReceiveExactly(char* into, std::size_t count,
                                 std::chrono::steady_clock::time_point until) {
    // Loops until all of count is in. A receive of zero bytes, which means the peer closed, ends
    // it with false. A deadline that has already passed makes AwaitSocket give up at once, because
    // its limit is not positive.
    std::size_t received = 0;
    while (received < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (!AwaitSocket(Poco::Net::Socket::SELECT_READ, std::min(left, env_.timeouts.receive)))
            return false;
        int got = 0;
        try {
            got = socket_.receiveBytes(into + received, static_cast<int>(count - received));
        } catch (const Poco::Exception&) {
            return false;
        }
        if (got <= 0) return false;
        received += static_cast<std::size_t>(got);
    }
    return true;
}

bool PartyClient::ReadFrame(std::string& frame) {
    // Called once data is there: the frame's first byte has come.
    const auto until = std::chrono::steady_clock::now() + env_.frameLimit;
    frame.assign(kFrameHeadBytes, '\0');
    if (!ReceiveExactly(frame.data(), kFrameHeadBytes, until)) return false;
    // The frame is read into a buffer of its own announced size, so nothing
    // is held between frames; a size beyond what any frame may have is no
    // frame at all.
    const std::uint32_t total = bigEndianU32(frame.data() + 1);
    // The total counts the head too. A head announcing 5 has no body, and the second read returns
    // true at once; a total below 5 or above kMaxFrameBytes is refused.
    if (total < kFrameHeadBytes || total > kMaxFrameBytes) return false;
    frame.resize(total);
    return ReceiveExactly(frame.data() + kFrameHeadBytes, total - kFrameHeadBytes, until);
}

bool PartyClient::WaitReadable() {
    // A socket that never connected: the read fails at once, which is the
    // lost connection that logs in again.
    if (!connected_) return true;
    try {
        // Waits up to readablePoll; unlike AwaitSocket it does not look at the stop, which the
        // session loops check around it.
        return socket_.poll(toTimespan(env_.readablePoll), Poco::Net::Socket::SELECT_READ);
    } catch (const Poco::Exception&) {
        return false;
    }
}

void PartyClient::Login() {
    Send(WithSession([](GameSession& session) { return session.BuildRoomLogin(kRoomLoginValue); }));
    // This deadline matters only in StayInParty before OnJoined replaces it.
    partyDeadline_ = env_.clock.monotonicMs() + kLoginStayMs;
}

void PartyClient::Close() { CloseSocket(); }

void PartyClient::Reconnect() {
    // A stop during either 10 s sleep returns without a new connection, and the caller's loop then
    // notices the stop. The BuildRoomCmd2Op5 message goes out on the old connection before that
    // connection is closed.
    if (!Sleep(kReconnectSleepMs)) return;
    Send(WithSession([](GameSession& session) { return session.BuildRoomCmd2Op5(); }));
    if (!Sleep(kReconnectSleepMs)) return;
    CloseSocket();
    Connect(env_.settings.roomLoginHost, env_.settings.roomLoginPort);
    Login();
}

void PartyClient::GiveUpParty(const PartyInfo& party) {
    // Recording the room first means ChooseParty never picks it again for the life of this client.
    triedParties_.insert(party.roomNumber);
    // Waits Random(5000) + 1000 ms before logging in again.
    if (!Sleep(Random(5000) + 1000)) return;
    CloseSocket();
    Connect(env_.settings.roomLoginHost, env_.settings.roomLoginPort);
    Login();
}

// --- Session ---

void PartyClient::Run() {
    // Marks this thread for CurrentStop, so every wait inside the session follows the client's own
    // stop flag.
    const SessionThreadMark mark(sessionThread_);
    for (;;) {
        PartyInfo party;
        // kStartOver from any step loops back to waiting for a fresh party list; only kEnd leaves
        // the loop.
        Next next = AwaitPartyList(party);
        if (next == Next::kJoin) {
            Join(party);
            next = StayInParty(party);
        }
        if (next == Next::kEnd) return;
    }
}

bool PartyClient::ShouldEnd() const {
    // Ends on a stop, when autoEnterParty is turned off, or once leaveCount_ is above kMaxLeaves,
    // that is at the eleventh leave.
    return leaveCount_ > kMaxLeaves || IsStopped() == 1 || Option(&UserConfig::autoEnterParty) == 0;
}

bool PartyClient::WineWanted(std::uint32_t wineId) const {
    // canDrinkWine is a bit mask with bit n-1 for wine n, so a mask of 5 wants wines 1 and 3. Ids
    // outside 1..16 are never wanted.
    if (wineId < 1 || wineId > 16) return false;
    const auto allowed = static_cast<std::uint32_t>(Option(&UserConfig::canDrinkWine));
    return (allowed >> (wineId - 1) & 1) != 0;
}

PartyClient::Next PartyClient::AwaitPartyList(PartyInfo& party) {
    for (;;) {
        if (ShouldEnd()) {
            CloseSocket();
            return Next::kEnd;
        }
        // With nothing to read, the loop idles 500 ms and looks again, checking ShouldEnd first.
        if (!WaitReadable()) {
            Sleep(kIdleMs);
            continue;
        }
        std::string frame;
        if (!ReadFrame(frame)) {
            // A read cut short by a stop ends the loop at its top, as a stop.
            if (IsStopped() == 1) continue;
            return LostConnection();
        }
        const std::unique_ptr<RoomLoginMessage> reply =
            WithSession([&](GameSession& session) { return session.ParseRoomLoginReply(frame); });
        // A frame that is not an accepted room login reply carrying the party list is skipped, and
        // so is one that fails to parse.
        const RoomLoginCmd1* login = reply && reply->head && reply->body &&
                                             Is(reply->head->commandId, CMacros::kRoomLoginCommand)
                                         ? reply->body->case1.get()
                                         : nullptr;
        const RoomLoginCmd1Op1* list =
            login && login->op && Is(login->subOp, CMacros::kRoomLoginAccepted)
                ? login->op->case1.get()
                : nullptr;
        if (!list) {
            Sleep(kIdleMs);
            continue;
        }
        if (ChooseParty(*list, party)) return Next::kJoin;
        Log("所有派对都没有需要的酒，等待 5 分钟后刷新...");
        // A stop during the long wait goes back to the loop top, where ShouldEnd returns kEnd.
        if (!Sleep(Random(5000) + kNoPartyWaitMs)) continue;
        Reconnect();
        return Next::kStartOver;
    }
}

bool PartyClient::ChooseParty(const RoomLoginCmd1Op1& list, PartyInfo& party) {
    // The scan starts at a random index below 30 and does not wrap around, so parties before that
    // index are not looked at this time, and a short list may be passed over completely.
    const std::size_t start = Random(30);
    for (std::size_t i = start; i < list.parties.size(); ++i) {
        const RoomLoginCmd1Op15Item* entry = list.parties[i].get();
        if (!entry) continue;
        int wanted = 0;
        if (entry->wines)
            for (std::uint32_t wineId : entry->wines->wineIds) wanted += WineWanted(wineId);
        // An entry that names no server cannot be joined.
        const bool reachable = !entry->host.empty() && entry->port != 0;
        // A party is taken only when it is unrestricted, has room for three more by count (a
        // capacity of 10 accepts up to 7 guests), has not been tried before, serves a wanted wine
        // and can be reached.
        if (entry->restricted != 0 || entry->guestCount + 2 >= entry->capacity ||
            triedParties_.count(entry->roomNumber) != 0 || wanted == 0 || !reachable)
            continue;
        party = {entry->roomNumber, entry->host, entry->port};
        Log(Poco::format("(%d)准备加入【%s】创建的【%s】派对(房号：%u)……", static_cast<int>(i),
                         entry->creatorName, entry->partyName, entry->roomNumber));
        return true;
    }
    return false;
}

void PartyClient::Join(const PartyInfo& party) {
    CloseSocket();
    Connect(party.host, party.port);
    // joined_ stays false until OnJoined sees the server accept the join, so no heartbeat or drink
    // request goes out before then.
    joined_ = false;
    Send(WithSession([](GameSession& session) { return session.BuildRoomCmd1(); }));
    PartyPlayerLink* player = player_;
    // Without a published player, the join carries an empty identity.
    const PartyPlayerLink::Identity me = player ? player->identity() : PartyPlayerLink::Identity{};
    const std::string avatar = Poco::format("http://%s/qzone/%u/%u/100", env_.settings.avatarHost,
                                            me.qqNumber, me.qqNumber);
    Send(WithSession([&](GameSession& session) {
        return session.BuildJoinParty(me.nameUtf8, avatar, party.roomNumber);
    }));
}

PartyClient::Next PartyClient::StayInParty(const PartyInfo& party) {
    for (;;) {
        if (ShouldEnd()) {
            OnLeftParty();
            CloseSocket();
            return Next::kEnd;
        }
        // At most one frame is read and handled on each pass.
        if (WaitReadable()) {
            std::string frame;
            if (!ReadFrame(frame)) {
                if (IsStopped() == 1) continue;
                return LostConnection();
            }
            const std::unique_ptr<RoomMessage> message =
                WithSession([&](GameSession& session) { return session.ParseRoomMessage(frame); });
            if (message && message->head && message->body &&
                React(*message, party) == Next::kStartOver)
                return Next::kStartOver;
        }
        // Each pass pauses Random(1000) + 1000 ms; a stop skips the timers and returns to the
        // ShouldEnd check.
        if (!Sleep(Random(1000) + 1000)) continue;
        const std::uint64_t now = env_.clock.monotonicMs();
        // Heartbeats go out at most every kHeartbeatMs once joined. The next time is taken after
        // the send, so it includes the send's pause.
        if (joined_ && nextHeartbeatTick_ < now) {
            Send(WithSession([](GameSession& session) { return session.BuildRoomHeartbeat(); }));
            nextHeartbeatTick_ = env_.clock.monotonicMs() + kHeartbeatMs;
        }
        // A tick at kNever means drinking is over for this party. An empty stock list when a drink
        // is due counts as a sold-out party, and the session starts over.
        if (joined_ && Option(&UserConfig::autoBuyWine) != 0 && nextDrinkTick_ != kNever &&
            nextDrinkTick_ < now) {
            if (partyStock_.empty()) {
                Log("派对中没酒了！");
                Reconnect();
                return Next::kStartOver;
            }
            Drink();
        }
        // Leaving at the deadline means logging in again; OnJoined sets this deadline ten minutes
        // after joining.
        if (partyDeadline_ < now) {
            Reconnect();
            return Next::kStartOver;
        }
    }
}

void PartyClient::Drink() {
    std::vector<StockEntry> candidates;
    for (const StockEntry& entry : partyStock_)
        if (WineWanted(entry.wineId) && entry.quantity > 0) candidates.push_back(entry);
    // Wines that are out wait for a stock update; the test repeats next pass.
    if (candidates.empty()) return;
    const StockEntry chosen = candidates[Random(static_cast<std::uint32_t>(candidates.size()))];
    Send(WithSession([&](GameSession& session) {
        return session.BuildDrinkWine(chosen.wineId, chosen.drinkValue);
    }));
    // When no candidate was found, the tick is left alone, so the test repeats on every pass.
    // OnRoomAction and OnErrorAnswer set it again when the server answers.
    nextDrinkTick_ = env_.clock.monotonicMs() + kDrinkRequestWaitMs + Random(10000);
}

PartyClient::Next PartyClient::LostConnection() {
    OnLeftParty();
    // The leave just counted is included, so the tenth lost connection (count 10) is not
    // reconnected and the session ends.
    if (leaveCount_ < kMaxLeaves && IsStopped() == 0 && Option(&UserConfig::autoEnterParty) != 0) {
        Reconnect();
        return Next::kStartOver;
    }
    return Next::kEnd;
}

void PartyClient::OnLeftParty() {
    Log("离开了派对。");
    ++leaveCount_;
}
