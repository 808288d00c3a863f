/*
 * Runs a simulated room service on three loopback ports: a policy port that answers a policy-file
 * request, a login port that checks an account and sends the party list, and a party port where
 * guests join parties, drink and receive pushes. RoomWorld owns one Listener per port. Each
 * Listener accepts on its own thread and serves every connection on a further thread through one
 * of State's serve functions. State's mutex guards the accounts, parties, modes, counters and the
 * record of received messages shared by all these threads. Faults set on the world replace or cut
 * later answers, and stop sets the `stopping` flag that every poll loop checks, then joins every
 * thread.
 */
#include "sim/room_world.h"

#include <Poco/Exception.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "records/room/envelopes.h"
#include "records/room/room_cmd11.h"
#include "records/room/room_cmd2.h"
#include "records/room/room_cmd3.h"
#include "records/room/room_login_cmd1.h"

namespace sim {

namespace {

// Only a request of exactly these bytes is counted in policyRequests. servePolicy reads just this
// many bytes and answers whatever they were.
constexpr const char* kPolicyRequest = "<policy-file-request/>";
constexpr const char* kPolicyFile =
    "<?xml version=\"1.0\"?><cross-domain-policy>"
    "<allow-access-from domain=\"*\" to-ports=\"*\" /></cross-domain-policy>";
// The client reads this many bytes of the policy answer.
constexpr std::size_t kPolicyAnswerBytes = 200;
// Frames from clients are small; anything larger ends the connection.
constexpr std::uint32_t kMaxClientFrame = 64 * 1024;
// Zero seconds and 50'000 microseconds: every poll waits at most 50 ms, so loops notice `stopping`
// or their deadline within about that long.
const Poco::Timespan kPollSlice(0, 50'000);

// Sockets wait in real time, whatever clock the world keeps.
using Deadline = std::chrono::steady_clock::time_point;

// Converts remaining time to the microseconds Poco counts in; e.g. 1.5 s left gives a Timespan of
// 1'500'000.
Poco::Timespan timespanOf(std::chrono::steady_clock::duration duration) {
    return Poco::Timespan(std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

// Four bytes, most significant first, the order readFrame decodes lengths in; e.g. 261 gives 00 00
// 01 05.
std::string u32Bytes(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// One accepted connection, shared with the pushes of other threads.
class Guest {
  public:
    // sendTimeout bounds each whole writeAll, not each single send call.
    Guest(Poco::Net::StreamSocket socket, std::chrono::milliseconds sendTimeout)
        : socket_(std::move(socket)), sendTimeout_(sendTimeout) {}

    // The identity that answers carry: the client's own.
    void setIdentity(std::uint32_t qq, const std::string& skey) {
        // Called for every decoded frame, so each later answer or push carries the identity from
        // the client's latest frame.
        std::lock_guard lock(lock_);
        qq_ = qq;
        skey_ = skey;
    }
    std::string pack(RoomMessage& message) {
        // Packs under the lock so the identity it reads matches a concurrent setIdentity. Nothing
        // is sent.
        std::lock_guard lock(lock_);
        return room::packRoomFrame(message, qq_, skey_);
    }
    bool send(RoomMessage& message) {
        // Packing and writing under one lock keeps an answer and a push from other threads from
        // interleaving their bytes. A message that fails to pack gives "", which writes nothing
        // and returns true.
        std::lock_guard lock(lock_);
        return writeAll(room::packRoomFrame(message, qq_, skey_));
    }
    bool sendAll(const std::string& bytes) {
        std::lock_guard lock(lock_);
        return writeAll(bytes);
    }

    // 0 means in no party. answerDrink and pushToParty find the guest's party by this number.
    std::atomic<std::uint32_t> roomNumber{0};  // set once the join is answered
    // Set by writeAll on failure and by sendFault after most faults. serveParty sends a muted
    // guest no answers, and pushToParty skips it.
    std::atomic<bool> mute{false};             // after a fault: no more answers

  private:
    // A client that does not take what it is sent in time is let go: the
    // connection is shut down, which also ends the thread serving it.
    bool writeAll(const std::string& bytes) {
        const Deadline deadline = std::chrono::steady_clock::now() + sendTimeout_;
        std::size_t sent = 0;
        try {
            while (sent < bytes.size()) {
                // The send timeout is reset each pass to what remains, so the whole write is
                // bounded; e.g. with 10 s allowed and 4 s spent, the next send may block at most 6
                // s.
                const auto left = deadline - std::chrono::steady_clock::now();
                if (left <= std::chrono::steady_clock::duration::zero()) break;
                socket_.setSendTimeout(timespanOf(left));
                const int n = socket_.sendBytes(
                    bytes.data() + sent, static_cast<int>(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            if (sent == bytes.size()) return true;
            // A partial write leaves the stream mid-frame, so the connection is shut down rather
            // than written to again.
            socket_.shutdown();
        } catch (const Poco::Exception&) {
        }
        // Reached on a short write and on any socket exception alike.
        mute = true;
        return false;
    }

    Poco::Net::StreamSocket socket_;
    const std::chrono::milliseconds sendTimeout_;
    std::mutex lock_;  // the socket's writes and the identity
    std::uint32_t qq_ = 0;
    std::string skey_;
};

}  // namespace

// What the listeners' threads share. The mutex guards the plain fields, while `stopping`,
// `handling` and each guest's atomics are read without it.
struct RoomWorld::State {
    State(Clock& c, RoomLimits l) : clock(c), limits(l) {}

    Clock& clock;
    const RoomLimits limits;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    std::map<std::uint32_t, std::string> accounts;
    std::vector<Party> parties;
    PolicyMode policyMode = PolicyMode::Full;
    Fault loginFault = Fault::None;
    Fault partyFault = Fault::None;
    std::size_t policyRequests = 0;
    std::size_t logins = 0;
    std::size_t refusedLogins = 0;
    std::deque<Received> received;
    std::list<std::shared_ptr<Guest>> guests;
    std::list<Poco::Net::StreamSocket> open;  // every accepted connection still served
    Ports ports;
    // Connections being accepted and frames being read or answered.
    std::atomic<int> handling{0};

    // Counts one piece of work in `handling` while it lasts.
    class Handling {
      public:
        // While any instance lives, settled() reports false. A test waiting for a quiet world
        // therefore does not see one while a frame is half read or being answered.
        explicit Handling(State& state) : state_(state) { ++state_.handling; }
        ~Handling() { --state_.handling; }
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;

      private:
        State& state_;
    };

    // Counts a guest among those that the parties' pushes reach while its
    // connection is served, however serving ends.
    class Seat {
      public:
        // The guest enters `guests` under the mutex here and leaves it in the destructor.
        // pushToParty and partyConnections thus see it while serveParty runs, however that loop
        // ends.
        Seat(State& state, std::shared_ptr<Guest> g) : guest(std::move(g)), state_(state) {
            std::lock_guard lock(state_.mutex);
            state_.guests.push_back(guest);
        }
        ~Seat() {
            std::lock_guard lock(state_.mutex);
            state_.guests.remove(guest);
        }
        Seat(const Seat&) = delete;
        Seat& operator=(const Seat&) = delete;

        const std::shared_ptr<Guest> guest;

      private:
        State& state_;
    };

    // Called before the serving thread starts and undone when it ends, so settled() can look at
    // every live connection for unread bytes.
    void track(const Poco::Net::StreamSocket& socket) {
        std::lock_guard lock(mutex);
        open.push_back(socket);
    }
    void untrack(const Poco::Net::StreamSocket& socket) {
        std::lock_guard lock(mutex);
        open.remove(socket);
    }

    // Quiet means nothing counted in `handling` and no tracked socket with bytes waiting. A socket
    // whose available() throws counts as quiet.
    bool settled() {
        if (handling > 0) return false;
        std::lock_guard lock(mutex);
        for (const Poco::Net::StreamSocket& socket : open) {
            try {
                if (socket.available() > 0) return false;
            } catch (const Poco::Exception&) {
            }
        }
        return true;
    }

    // Linear search; the first match wins. The pointer is into `parties` and is used only while
    // the mutex is held.
    Party* findParty(std::uint32_t roomNumber) {
        for (Party& party : parties)
            if (party.roomNumber == roomNumber) return &party;
        return nullptr;
    }

    // Keeps at most kRememberedMessages, dropping the oldest first.
    void remember(Received message) {
        std::lock_guard lock(mutex);
        received.push_back(std::move(message));
        if (received.size() > kRememberedMessages) received.pop_front();
    }

    // --- Reading from a client, giving up when the world stops ---
    Deadline frameDeadline() const {
        // A deadline counted from when the read starts, not from acceptance.
        return std::chrono::steady_clock::now() + limits.frameTimeout;
    }

    // Polls in 50 ms slices so `stopping` and the deadline are checked between waits, and a poll
    // that times out just loops. A read of 0 bytes (peer closed) or any socket exception returns
    // false. A count of 0 returns true at once.
    bool readExactly(Poco::Net::StreamSocket& socket, char* into, std::size_t count,
                     Deadline deadline) {
        std::size_t got = 0;
        while (got < count) {
            if (stopping || std::chrono::steady_clock::now() >= deadline) return false;
            try {
                if (!socket.poll(kPollSlice, Poco::Net::Socket::SELECT_READ)) continue;
                const int n = socket.receiveBytes(into + got, static_cast<int>(count - got));
                if (n <= 0) return false;
                got += static_cast<std::size_t>(n);
            } catch (const Poco::Exception&) {
                return false;
            }
        }
        return true;
    }

    // The whole frame by `deadline`.
    bool readFrame(Poco::Net::StreamSocket& socket, std::string& frame, Deadline deadline) {
        // The five head bytes are a lead byte and a big-endian total length that includes those
        // five; e.g. a lead byte followed by 00 00 01 05 means 261 bytes in all, 256 still to
        // read. The lead byte is not checked here; decoding judges it.
        frame.assign(5, '\0');
        if (!readExactly(socket, frame.data(), 5, deadline)) return false;
        std::uint32_t total = 0;
        for (int i = 1; i <= 4; ++i) total = total << 8 | static_cast<unsigned char>(frame[i]);
        // A total below 5 cannot hold its own head, and one above kMaxClientFrame is refused
        // before anything is allocated. Both end the connection.
        if (total < 5 || total > kMaxClientFrame) return false;
        frame.resize(total);
        return readExactly(socket, frame.data() + 5, total - 5, deadline);
    }

    // Until the client has sent something (or closed); false when the world
    // stops, the connection fails or `deadline` passes first.
    bool awaitData(Poco::Net::StreamSocket& socket, Deadline deadline = Deadline::max()) {
        // Only waits for readability and reads nothing. A closed peer also polls readable, so the
        // caller's next read fails and ends its loop.
        while (!stopping && std::chrono::steady_clock::now() < deadline) {
            try {
                if (socket.poll(kPollSlice, Poco::Net::Socket::SELECT_READ)) return true;
            } catch (const Poco::Exception&) {
                return false;
            }
        }
        return false;
    }

    // Until the client closes the connection or the world stops.
    void waitForClose(Poco::Net::StreamSocket& socket) {
        // Reads and discards one byte at a time until the client closes, counting each read as
        // handling.
        char sink;
        while (awaitData(socket)) {
            const Handling handling(*this);
            if (!readExactly(socket, &sink, 1, frameDeadline())) return;
        }
    }

    // Sends `bytes` one at a time, kTrickleGap apart; false when the
    // connection failed or the world stopped first.
    bool trickle(Guest& guest, const std::string& bytes) {
        // With n bytes this takes at least n times kTrickleGap. `stopping` is checked before every
        // byte.
        for (const char byte : bytes) {
            if (stopping || !guest.sendAll(std::string(1, byte))) return false;
            std::this_thread::sleep_for(kTrickleGap);
        }
        return true;
    }

    // Sends `fault` in place of `answer`; false when the connection is to
    // be closed.
    bool sendFault(Guest& guest, Fault fault, const std::string& answer) {
        // Only None and Trickled send the whole answer and leave the guest able to be answered
        // again. ClosedMidFrame returns false, so the caller closes without muting. Every other
        // fault mutes the guest, which keeps the connection open with nothing more sent.
        switch (fault) {
            case Fault::None:
                return guest.sendAll(answer);
            case Fault::Trickled:
                return trickle(guest, answer);
            case Fault::ClosedMidFrame:
                // Half the bytes, rounded down; e.g. a 261-byte answer sends 130.
                guest.sendAll(answer.substr(0, answer.size() / 2));
                return false;
            case Fault::StalledMidFrame:
                guest.sendAll(answer.substr(0, answer.size() / 2));
                break;
            case Fault::OversizedLength:
                // The head announces 819'206 bytes, but only 64 follow it.
                guest.sendAll("\xCA" + u32Bytes(819'206) + std::string(64, '\0'));
                break;
            case Fault::UndersizedLength:
                // A total of 3 is smaller than the five-byte head itself.
                guest.sendAll("\xCA" + u32Bytes(3) + std::string(16, '\0'));
                break;
            case Fault::HeadOnly:
                // Only the five head bytes, announcing a frame of exactly that size with no body.
                guest.sendAll("\xCA" + u32Bytes(5));
                break;
            case Fault::Silent:
                break;
        }
        guest.mute = true;
        return true;
    }

    // Waits for the first bytes, reads as many bytes as the request string has, whatever they are,
    // and answers by policyMode read under the mutex. Full and Trickled pad the file with NULs to
    // at least 216 bytes and at least one NUL past its end. Modes other than Silent and Trickled
    // send at once. Afterwards Full and ShortThenClose return, so the connection closes, and every
    // other mode holds it open until the client closes.
    void servePolicy(Poco::Net::StreamSocket socket, Deadline firstFrameBy) {
        if (!awaitData(socket, firstFrameBy)) return;
        PolicyMode mode = PolicyMode::Full;
        std::string file(kPolicyFile);
        Guest guest(socket, limits.frameTimeout);
        {
            const Handling handling(*this);
            std::string request(std::char_traits<char>::length(kPolicyRequest), '\0');
            if (!readExactly(socket, request.data(), request.size(), firstFrameBy)) return;
            {
                std::lock_guard lock(mutex);
                if (request == kPolicyRequest) ++policyRequests;
                mode = policyMode;
            }
            if (mode == PolicyMode::Full || mode == PolicyMode::Trickled)
                file.resize(std::max(file.size() + 1, kPolicyAnswerBytes + 16), '\0');
            if (mode != PolicyMode::Silent && mode != PolicyMode::Trickled) guest.sendAll(file);
        }
        // Not counted as handling: the client may stop reading at any byte.
        if (mode == PolicyMode::Trickled && !trickle(guest, file)) return;
        if (mode != PolicyMode::Full && mode != PolicyMode::ShortThenClose) waitForClose(socket);
    }

    // The first frame must be a valid login, whole by firstFrameBy. Later frames have no quiet
    // limit; decoded ones are noted with room 0 until the client closes or the world stops.
    void serveLogin(Poco::Net::StreamSocket socket, Deadline firstFrameBy) {
        if (!awaitData(socket, firstFrameBy) || !answerLogin(socket, firstFrameBy)) return;
        // What comes after the login (the leave message before the client
        // moves on) is only noted.
        std::string frame;
        while (awaitData(socket)) {
            const Handling handling(*this);
            DecodedFrame<RoomMessage> message;
            if (!readFrame(socket, frame, frameDeadline())) return;
            if (room::decodeRoomFrame(frame, message)) note(0, message);
        }
    }

    // False when the connection is to be closed.
    bool answerLogin(Poco::Net::StreamSocket& socket, Deadline deadline) {
        const Handling handling(*this);
        std::string frame;
        DecodedFrame<RoomLoginMessage> login;
        if (!readFrame(socket, frame, deadline) || !room::decodeRoomLoginFrame(frame, login))
            return false;
        // A login is command 1 with sub-op 0 and case0 present. Anything else, an unknown qq or a
        // wrong skey is counted as refused and closes the connection.
        const RoomLoginCmd1* command = login.message->body->case1.get();
        const bool isLogin = login.message->head->commandId == 1 && command &&
                             command->subOp == 0 && command->op && command->op->case0;
        std::vector<room::ListedParty> listed;
        Fault fault;
        {
            std::lock_guard lock(mutex);
            const auto account = accounts.find(login.qq);
            if (!isLogin || account == accounts.end() || account->second != login.skey) {
                ++refusedLogins;
                return false;
            }
            ++logins;
            fault = loginFault;
            for (const Party& party : parties)
                listed.push_back({party.roomNumber, party.guests, party.capacity, party.restricted,
                                  "127.0.0.1",
                                  party.listedWithoutPort ? std::uint16_t{0} : ports.party,
                                  party.creatorName, party.partyName, party.wines});
        }
        // The answer carries the identity the client logged in with.
        Guest guest(socket, limits.frameTimeout);
        const std::unique_ptr<RoomLoginMessage> list = room::partyList(listed);
        return sendFault(guest, fault, room::packRoomLoginFrame(*list, login.qq, login.skey));
    }

    // Copies out fields only for joins, drinks, dance answers and two friend cases. Any other
    // message keeps just room, qq, command and time. A missing qqNumber is noted as 0.
    void note(std::uint32_t roomNumber, const DecodedFrame<RoomMessage>& decoded) {
        const RoomMessage& message = *decoded.message;
        Received note;
        note.roomNumber = roomNumber;
        note.qq = decoded.qq;
        note.command = message.head->commandId;
        // Times come from the world's clock, unlike the sockets' deadlines, so tests that drive
        // that clock see its time here.
        note.atMs = clock.monotonicMs();
        const RoomMessageBody& body = *message.body;
        if (body.case2 && body.case2->op) {
            note.subOp = body.case2->subOp;
            if (const RoomCmd2Op3* join = body.case2->op->case3.get()) {
                note.first = join->partyNumber;
                note.playerText = join->playerText;
                note.avatar = join->avatarAddress;
            }
        } else if (body.case3 && body.case3->op) {
            note.subOp = body.case3->subOp;
            if (const RoomCmd3Op17* drink = body.case3->op->case17.get()) {
                note.first = drink->firstValue;
                note.second = drink->secondValue;
            } else if (const RoomCmd3Op11* dance = body.case3->op->case11.get()) {
                note.first = dance->qqNumber ? dance->qqNumber->Low() : 0;
                note.second = dance->answer;
            }
        } else if (body.case11 && body.case11->op) {
            note.subOp = body.case11->subOp;
            if (const RoomCmd11Op1* ask = body.case11->op->case1.get()) {
                note.first = ask->qqNumber ? ask->qqNumber->Low() : 0;
            } else if (const RoomCmd11Op2* accept = body.case11->op->case4.get()) {
                note.first = accept->qqNumber ? accept->qqNumber->Low() : 0;
                note.second = accept->answer;
            }
        }
        remember(std::move(note));
    }

    void serveParty(Poco::Net::StreamSocket socket, Deadline firstFrameBy) {
        const Seat seat(*this, std::make_shared<Guest>(socket, limits.frameTimeout));
        Guest& guest = *seat.guest;
        std::string frame;
        // A guest may be quiet for long between frames, but not before its
        // first: that one is due whole by `firstFrameBy`, each later one
        // within the limit of its first byte.
        Deadline quietUntil = firstFrameBy;
        while (awaitData(socket, quietUntil)) {
            const Handling handling(*this);
            DecodedFrame<RoomMessage> message;
            const Deadline frameBy = std::min(quietUntil, frameDeadline());
            quietUntil = Deadline::max();
            if (!readFrame(socket, frame, frameBy) || !room::decodeRoomFrame(frame, message)) break;
            // The identity is updated before answering, so the answer carries this frame's qq and
            // skey.
            guest.setIdentity(message.qq, message.skey);
            // Noted with the room the guest was in before this frame; e.g. the join frame itself
            // is noted with room 0.
            note(guest.roomNumber, message);
            // A muted guest's frames are still read and noted but get no answer.
            if (!guest.mute && !answer(guest, *message.message)) break;
        }
    }

    // False when the connection is to be closed.
    bool answer(Guest& guest, const RoomMessage& message) {
        // Only joins and drinks are answered; every other message is noted and left unanswered. A
        // drink never closes the connection.
        const RoomMessageBody& body = *message.body;
        if (body.case2 && body.case2->op && body.case2->op->case3)
            return answerJoin(guest, body.case2->op->case3->partyNumber);
        if (body.case3 && body.case3->op && body.case3->op->case17)
            answerDrink(guest, body.case3->op->case17->firstValue);
        return true;
    }

    // Error answers go out plainly and keep the connection, whatever the party fault; only an
    // admitted join meets the fault. Pushes are made in afterJoin order under the lock and sent
    // after the answer.
    bool answerJoin(Guest& guest, std::uint32_t roomNumber) {
        std::unique_ptr<RoomMessage> answer;
        std::vector<std::unique_ptr<RoomMessage>> pushes;
        bool admitted = false;
        Fault fault;
        {
            std::lock_guard lock(mutex);
            fault = partyFault;
            const Party* party = findParty(roomNumber);
            if (!party) {
                answer = room::errorAnswer(2, 1);  // no such party
            } else if (party->joinError != 0) {
                answer = room::errorAnswer(2, party->joinError);
            } else {
                answer = room::joinAnswer(party->stock);
                for (const RoomPush& push : party->afterJoin) pushes.push_back(push());
                admitted = true;
            }
        }
        if (!admitted) {
            guest.send(*answer);
            return true;
        }
        // The guest is in the party before the answer leaves, so that what
        // it sends next is counted there.
        if (fault == Fault::None) guest.roomNumber = roomNumber;
        // The answer is packed with the guest's identity before the fault decides how much of it
        // is sent.
        if (!sendFault(guest, fault, guest.pack(*answer))) return false;
        // A fault that muted the guest also holds back the afterJoin pushes.
        if (guest.mute) return true;
        for (const auto& push : pushes) guest.send(*push);
        return true;
    }

    // A guest in no party gets no answer at all. drinkError takes precedence; otherwise a missing
    // or empty wine is answered with error 4. A sale takes one from quantity; e.g. 2 becomes 1,
    // and the update lists 1.
    void answerDrink(Guest& guest, std::uint32_t wineId) {
        std::unique_ptr<RoomMessage> answer;
        std::vector<room::StockEntry> stockNow;
        {
            std::lock_guard lock(mutex);
            Party* party = findParty(guest.roomNumber);
            if (!party) return;
            auto entry =
                std::find_if(party->stock.begin(), party->stock.end(),
                             [&](const room::StockEntry& e) { return e.wineId == wineId; });
            if (party->drinkError != 0) {
                answer = room::errorAnswer(3, party->drinkError);
            } else if (entry == party->stock.end() || entry->quantity == 0) {
                answer = room::errorAnswer(3, 4);  // nothing left to sell
            } else {
                --entry->quantity;
                answer = room::drinkAnswer(static_cast<std::uint8_t>(wineId), party->reward);
                stockNow = party->stock;
            }
        }
        guest.send(*answer);
        // stockNow is filled only on a sale, so error answers end here. A sale pushes the new
        // stock to every guest of the party, the drinker included, after the drinker's answer.
        if (stockNow.empty()) return;
        const RoomPush update = [stockNow] { return room::stockUpdate(stockNow); };
        pushToParty(guest.roomNumber, update);
    }

    // Guests are collected under the mutex and written to after it, so a slow client delays only
    // this call, not other threads waiting on the lock. Each guest gets its own newly made
    // message.
    void pushToParty(std::uint32_t roomNumber, const RoomPush& make) {
        std::vector<std::shared_ptr<Guest>> present;
        {
            std::lock_guard lock(mutex);
            for (const auto& guest : guests)
                if (guest->roomNumber == roomNumber && !guest->mute) present.push_back(guest);
        }
        for (const auto& guest : present) {
            const std::unique_ptr<RoomMessage> message = make();
            guest->send(*message);
        }
    }
};

// Accepts connections on one port and serves each on a thread of its own
// until the world stops, up to the limits' number at once: one more is
// closed as soon as it is accepted. Whatever a thread meets, it ends its
// connection at most, never the process.
class RoomWorld::Listener {
  public:
    // Serves one connection, whose first frame is due whole by the deadline.
    using Serve = std::function<void(Poco::Net::StreamSocket, Deadline)>;

    // Binds with address reuse on the given port and starts accepting at once; port() reads back
    // the bound port. The Listener must be destroyed before State, which its threads use.
    Listener(State& state, std::uint16_t port, Serve serve)
        : state_(state), serve_(std::move(serve)) {
        socket_.bind(Poco::Net::SocketAddress("127.0.0.1", port), true);
        socket_.listen(256);
        accepter_ = std::thread([this] { acceptLoop(); });
    }
    // Only joins: the threads end because stop set `stopping` first, which every poll loop checks
    // within a slice. The listening socket is closed after all threads are joined.
    ~Listener() {
        accepter_.join();
        for (Connection& connection : connections_) connection.thread.join();
        socket_.close();
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t port() const { return socket_.address().port(); }
    // A connection waits to be accepted.
    bool pending() const {
        try {
            // A zero-timeout poll: a connection queued but not yet accepted keeps the world
            // unsettled.
            return socket_.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ);
        } catch (const Poco::Exception&) {
            return false;
        }
    }

  private:
    // `done` is shared with the serving thread, so the accepting thread can tell without blocking
    // which threads may be joined.
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Finished threads are reaped every pass and again right after an accept, so a place freed
    // just before counts. A connection over the limit is accepted and closed at once, not left
    // queued.
    void acceptLoop() {
        while (!state_.stopping) {
            reapFinished();
            try {
                if (!socket_.poll(kPollSlice, Poco::Net::Socket::SELECT_READ)) continue;
                const State::Handling handling(state_);
                Poco::Net::StreamSocket client = socket_.acceptConnection();
                // The first-frame deadline counts from acceptance, not from when the serving
                // thread starts.
                const Deadline firstFrameBy =
                    std::chrono::steady_clock::now() + state_.limits.frameTimeout;
                reapFinished();
                if (connections_.size() >= state_.limits.connections) {
                    client.close();
                    continue;
                }
                // Answers go out at once, not held back to be merged.
                client.setNoDelay(true);
                serveOnItsOwnThread(client, firstFrameBy);
            } catch (...) {
                // That connection is dropped (a thread or socket to spare
                // may be missing); the next one is served as before.
            }
        }
    }

    void serveOnItsOwnThread(Poco::Net::StreamSocket client, Deadline firstFrameBy) {
        // Tracked before the thread exists. If creating the thread throws, the socket is untracked
        // and the error goes to acceptLoop, which drops the connection.
        state_.track(client);
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            std::thread thread([this, client, firstFrameBy, done]() mutable {
                try {
                    serve_(client, firstFrameBy);
                } catch (...) {
                    // What the handler met ends its connection only.
                }
                state_.untrack(client);
                // Done before the client can see the end: a client that
                // saw it finds the place free.
                *done = true;
                try {
                    // Shutdown errors, such as on a peer already gone, are ignored so close always
                    // runs.
                    client.shutdown();
                } catch (const Poco::Exception&) {
                }
                client.close();
            });
            connections_.push_back({std::move(thread), done});
        } catch (...) {
            state_.untrack(client);
            throw;
        }
    }

    // Joins only threads that have set `done`, which by then have just the shutdown and close
    // left.
    void reapFinished() {
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (*it->done) {
                it->thread.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }

    State& state_;
    Serve serve_;
    Poco::Net::ServerSocket socket_;
    std::thread accepter_;
    std::list<Connection> connections_;  // touched by the accepting thread only
};

RoomWorld::RoomWorld(Clock& clock, RoomLimits limits)
    : state_(std::make_shared<State>(clock, limits)) {
    // Every world starts with the scripted parties; setParties replaces them.
    setParties(scriptedParties());
}

RoomWorld::~RoomWorld() { stop(); }

void RoomWorld::start(Ports ports) {
    // Stops any running listeners first, so start may be called again. The ports are published
    // under the mutex only after all three Listeners are listening.
    stop();
    State& s = *state_;
    s.stopping = false;
    policy_ = std::make_unique<Listener>(
        s, ports.policy, [&s](Poco::Net::StreamSocket c, Deadline by) { s.servePolicy(c, by); });
    login_ = std::make_unique<Listener>(
        s, ports.login, [&s](Poco::Net::StreamSocket c, Deadline by) { s.serveLogin(c, by); });
    party_ = std::make_unique<Listener>(
        s, ports.party, [&s](Poco::Net::StreamSocket c, Deadline by) { s.serveParty(c, by); });
    std::lock_guard lock(s.mutex);
    s.ports = {policy_->port(), login_->port(), party_->port()};
}

void RoomWorld::stop() {
    // Setting `stopping` before the resets lets every loop end within a poll slice, and each reset
    // joins that Listener's threads. A second call finds nothing left to join.
    state_->stopping = true;
    policy_.reset();
    login_.reset();
    party_.reset();
}

RoomWorld::Ports RoomWorld::ports() const {
    std::lock_guard lock(state_->mutex);
    return state_->ports;
}

void RoomWorld::addAccount(std::uint32_t qq, const std::string& skey) {
    std::lock_guard lock(state_->mutex);
    state_->accounts[qq] = skey;
}

void RoomWorld::setParties(std::vector<Party> parties) {
    std::lock_guard lock(state_->mutex);
    state_->parties = std::move(parties);
}

std::vector<RoomWorld::Party> RoomWorld::scriptedParties() {
    // Five parties, each showing one case: one with 18 guests, one restricted, one with three
    // wines, one refused on join with code 2, and one that pushes a guest arrival, a dance
    // invitation and a friend request after a join. Copies of the last, numbered from 806, fill
    // the list to 30.
    std::vector<Party> parties(5);
    parties[0].roomNumber = 801;
    parties[0].partyName = "满员派对";
    parties[0].guests = 18;
    parties[1].roomNumber = 802;
    parties[1].partyName = "私人派对";
    parties[1].restricted = 1;
    parties[2].roomNumber = 803;
    parties[2].partyName = "果汁派对";
    parties[2].wines = {0, 17, 20};
    parties[3].roomNumber = 804;
    parties[3].partyName = "挤爆的派对";
    parties[3].joinError = 2;  // full by the time the client asks
    parties[4].roomNumber = 805;
    parties[4].afterJoin = {
        [] { return room::guestArrived(20002, "小李"); },
        [] { return room::danceInvitation(20003); },
        [] { return room::friendRequest(20004); },
    };
    // The client starts its search at a random entry below 30: fill the
    // list so that every start finds a party like the last one.
    for (std::uint32_t roomNumber = 806; parties.size() < 30; ++roomNumber) {
        parties.push_back(parties[4]);
        parties.back().roomNumber = roomNumber;
    }
    return parties;
}

void RoomWorld::setPolicyMode(PolicyMode mode) {
    std::lock_guard lock(state_->mutex);
    state_->policyMode = mode;
}

void RoomWorld::setLoginFault(Fault fault) {
    std::lock_guard lock(state_->mutex);
    state_->loginFault = fault;
}

void RoomWorld::setPartyFault(Fault fault) {
    std::lock_guard lock(state_->mutex);
    state_->partyFault = fault;
}

void RoomWorld::push(std::uint32_t roomNumber, const RoomPush& message) {
    // Reaches every unmuted guest whose room is `roomNumber` at the time of the call.
    state_->pushToParty(roomNumber, message);
}

bool RoomWorld::settled() const {
    // Queued connections are checked first, then State's work count and unread bytes.
    for (const auto* listener : {policy_.get(), login_.get(), party_.get()})
        if (listener && listener->pending()) return false;
    return state_->settled();
}

std::size_t RoomWorld::policyRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->policyRequests;
}

std::size_t RoomWorld::logins() const {
    std::lock_guard lock(state_->mutex);
    return state_->logins;
}

std::size_t RoomWorld::refusedLogins() const {
    std::lock_guard lock(state_->mutex);
    return state_->refusedLogins;
}

std::size_t RoomWorld::partyConnections() const {
    std::lock_guard lock(state_->mutex);
    // Counts guests connected to the party port, whether or not they have joined a party.
    return state_->guests.size();
}

std::vector<RoomWorld::Received> RoomWorld::received() const {
    std::lock_guard lock(state_->mutex);
    return {state_->received.begin(), state_->received.end()};
}

std::vector<room::StockEntry> RoomWorld::stock(std::uint32_t roomNumber) const {
    // Returns a copy taken under the lock; an unknown room gives an empty list.
    std::lock_guard lock(state_->mutex);
    const Party* party = state_->findParty(roomNumber);
    return party ? party->stock : std::vector<room::StockEntry>{};
}

}  // namespace sim
