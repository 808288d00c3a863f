/*
 * Plays the game server at "/data/webpkg" for tests. All data sits in one shared State guarded by
 * one mutex. The HTTP handler and the login hook hold that shared pointer, so they keep working
 * after the GameWorld object is gone. serve decodes each frame, records it, checks the account's
 * skey, builds an answer and damages it as the current Fault says. The other methods let a test
 * seed accounts, change sessions and inspect what arrived.
 */
#include "sim/game_world.h"

#include <Poco/NumberParser.h>

#include <map>
#include <mutex>

#include "platform/clock.h"
#include "records/core/game_message.h"
#include "sim/game_world_records.h"
#include "sim/game_world_replies.h"
#include "sim/local_http_server.h"
#include "sim/web_login_world.h"
#include "wire/record.h"

namespace sim {

struct GameWorld::State {
    explicit State(Clock& clock) : clock(clock) {}

    Clock& clock;
    mutable std::mutex mutex;
    std::map<uint32_t, GameAccount> accounts;
    Fault fault = Fault::None;
    std::string lastFrame;
    Identity lastIdentity;
    std::size_t requestCount = 0;
    std::vector<Request> requests;
    // Packed once per world and appended to every reply to the tables command.
    std::string staticTables = packedStaticTables();

    uint32_t now() const { return static_cast<uint32_t>(clock.wallSeconds()); }
    void serve(const HttpExchange& request, HttpReply& reply);
    void renewSession(uint32_t qq, const std::string& skey);
};

namespace {

constexpr int16_t kTablesCommand = 1;
// How many bytes a truncated reply frame lacks.
constexpr std::size_t kTruncatedBytes = 5;

// The selector of the first union inside a command's record: the operation
// the request asks for.
class OperationSelector final : public FieldVisitor {
  public:
    // Called for the command's record, then for the records inside it,
    // which it does not enter.
    void record(const FieldInfo&, RecordSlot& slot) override {
        // The first call is for the command's record itself. Later calls are for records nested in
        // it and are skipped, so only unions directly inside the command count.
        if (entered_) return;
        entered_ = true;
        if (Record* command = slot.get()) command->visitFields(*this);
    }
    void unionField(const FieldInfo&, UnionSlot&, IntRef selector) override {
        // The first union met wins. value stays -1 when there is no body or the command's record
        // holds no union.
        if (value < 0) value = selector.get();
    }
    int64_t value = -1;

  private:
    bool entered_ = false;
};

GameWorld::Request requestKey(GameMessage& message) {
    GameWorld::Request key;
    key.command = message.head->commandId;
    OperationSelector selector;
    if (message.body) message.body->visitCase(key.command, selector);
    key.selector = selector.value;
    return key;
}

}  // namespace

void GameWorld::State::serve(const HttpExchange& request, HttpReply& reply) {
    reply.contentType = "application/octet-stream";
    DecodedGameFrame decoded;
    if (request.method != "POST" || !decodeGameFrame(request.body, decoded)) {
        reply.status = 400;
        return;
    }
    std::lock_guard lock(mutex);
    // Counted and recorded before the session check, so a refused frame still shows in
    // requestCount, requests and lastIdentity.
    ++requestCount;
    lastFrame = request.body;
    lastIdentity = {decoded.qq, decoded.skey};
    requests.push_back(requestKey(*decoded.message));
    const auto account = accounts.find(decoded.qq);
    // expireSession stores an empty skey, and the empty check keeps a frame with an empty skey
    // from matching it.
    if (account == accounts.end() || account->second.skey.empty() ||
        account->second.skey != decoded.skey) {
        // The game does not know this session, or it has lapsed.
        reply.status = 403;
        return;
    }

    GameMessage answer;
    const bool answered =
        fault == Fault::OtherCommand
            ? answerAnotherCommand(account->second, *decoded.message, answer, now())
            : answerRequest(account->second, *decoded.message, answer, now());
    if (!answered) {
        reply.status = 400;
        return;
    }
    completeForPacking(answer);
    std::string body = packGameFrame(answer, decoded.qq, decoded.skey);
    // Taken before the tables are appended, so the truncations below measure from the frame alone.
    const std::size_t frameBytes = body.size();
    const bool withTables =
        decoded.message->head->commandId == kTablesCommand && fault != Fault::OtherCommand;
    if (withTables) body += staticTables;

    // With a 40-byte frame, TruncatedFrame leaves 35 bytes, and a frame of 5 bytes or fewer leaves
    // none. With 1000 bytes of tables, TruncatedTables leaves 40 + 500.
    if (fault == Fault::TruncatedFrame)
        body.resize(frameBytes > kTruncatedBytes ? frameBytes - kTruncatedBytes : 0);
    else if (fault == Fault::TruncatedTables && withTables)
        body.resize(frameBytes + staticTables.size() / 2);
    reply.body = std::move(body);
}

GameWorld::GameWorld(LocalHttpServer& server, Clock& clock)
    : state_(std::make_shared<State>(clock)) {
    // The handler keeps its own copy of the shared pointer, so the server may call it after the
    // world is destroyed.
    auto state = state_;
    server.handle("/data/webpkg", [state](const HttpExchange& request, HttpReply& reply) {
        state->serve(request, reply);
    });
}

void GameWorld::addAccount(uint32_t qq, const std::string& skey) {
    std::lock_guard lock(state_->mutex);
    state_->accounts[qq] = scriptedAccount(qq, skey, state_->now());
}

void GameWorld::setFault(Fault fault) {
    std::lock_guard lock(state_->mutex);
    state_->fault = fault;
}

GameAccount GameWorld::account(uint32_t qq) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->accounts.find(qq);
    // An unknown qq gives a default GameAccount rather than an error.
    return found == state_->accounts.end() ? GameAccount{} : found->second;
}

void GameWorld::editAccount(uint32_t qq, const std::function<void(GameAccount&)>& edit) {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->accounts.find(qq);
    // edit runs while the mutex is held, so it must not call back into GameWorld, which would lock
    // the same non-recursive mutex again. An unknown qq is ignored.
    if (found != state_->accounts.end()) edit(found->second);
}

void GameWorld::State::renewSession(uint32_t qq, const std::string& skey) {
    std::lock_guard lock(mutex);
    if (const auto found = accounts.find(qq); found != accounts.end()) found->second.skey = skey;
}

// An empty skey never matches in serve, so every later frame from this account is refused with
// 403.
void GameWorld::expireSession(uint32_t qq) { state_->renewSession(qq, {}); }

void GameWorld::renewSession(uint32_t qq, const std::string& skey) {
    state_->renewSession(qq, skey);
}

void GameWorld::acceptLoginsFrom(WebLoginWorld& login) {
    // The state, not this object: the login may outlive the world.
    login.onLogin([state = state_](const std::string& qqText, const std::string& skey) {
        unsigned qq = 0;
        // Text that does not parse as an unsigned number is ignored, and so is a qq with no
        // account, inside renewSession.
        if (Poco::NumberParser::tryParseUnsigned(qqText, qq)) state->renewSession(qq, skey);
    });
}

std::unique_ptr<GameMessage> GameWorld::lastRequest() const {
    std::lock_guard lock(state_->mutex);
    DecodedGameFrame decoded;
    // Decoded again from the stored bytes, so each caller gets its own message. The result is
    // nullptr before any frame has arrived.
    return decodeGameFrame(state_->lastFrame, decoded) ? std::move(decoded.message) : nullptr;
}

GameWorld::Identity GameWorld::lastIdentity() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastIdentity;
}

std::size_t GameWorld::requestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->requestCount;
}

std::vector<GameWorld::Request> GameWorld::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

}  // namespace sim
