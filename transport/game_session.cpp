/*
 * Links one account to the game's data endpoint. The constructor derives the post address and the
 * Referer from the installation settings. SetIdentity or UpdateIdentity gives the parsed QQ number
 * and the skey to all three codecs. PostGamePacket sends a packed frame through the borrowed HTTP
 * client. CallGame and GetResTables pack a request with the main codec, post it, and unpack the
 * reply with the same codec. Each failure leaves its reason in lastError_ and gives an empty or
 * null result.
 */
#include "transport/game_session.h"

#include "records/tables/cmd1.h"
#include "records/tables/tables.h"
#include "wire/qq_number.h"

namespace {

const char* const kDataPath = "/data/webpkg";
const char* const kClientProgram = "/myclub.swf?v=1405326590036";

// A host setting may already name its port, after the host; the colons
// of a bracketed IPv6 literal ("[::1]") are not one.
std::string dataAddressOf(const InstallationSettings& settings) {
    std::string authority = settings.gameDataHost;
    const auto hostEnd = authority.starts_with('[') ? authority.find(']') : 0;
    if (authority.find(':', hostEnd) == std::string::npos)
        authority += ":" + std::to_string(settings.gameDataPort);
    return "http://" + authority + kDataPath;
}

}  // namespace

// roomLoginValue2_ is read from the macros once here and is not refreshed later.
GameSession::GameSession(const InstallationSettings& settings)
    : macros_(CMacros::GetInstance()),
      dataAddress_(dataAddressOf(settings)),
      referer_("http://" + settings.gameWebHost + kClientProgram),
      roomLoginValue2_(static_cast<uint32_t>(macros_.Get(CMacros::kRoomLoginValue2))) {}

GameSession::~GameSession() = default;

// The text is parsed before any codec is touched, so a bad number changes nothing. On success all
// three codecs hold the same identity.
bool GameSession::setCodecIdentity(const std::string& qqText, const std::string& skey) {
    const std::optional<std::uint32_t> qq = ParseQqNumber(qqText);
    if (!qq) {
        lastError_ = "QQ number is not a decimal number of 32 bits: \"" + qqText + "\"";
        return false;
    }
    mainCodec_.SetIdentity(*qq, skey);
    roomCodec_.SetIdentity(*qq, skey);
    roomLoginCodec_.SetIdentity(*qq, skey);
    lastError_.clear();
    return true;
}

bool GameSession::SetIdentity(const std::string& qqText, const std::string& skey,
                              HttpClient* client) {
    if (!setCodecIdentity(qqText, skey)) return false;
    // The client is stored only after the identity was accepted, so a failed call keeps the
    // earlier client.
    httpClient_ = client;
    return true;
}

bool GameSession::UpdateIdentity(const std::string& qqText, const std::string& skey) {
    return setCodecIdentity(qqText, skey);
}

HttpClient::HeaderList GameSession::PostHeaders(std::size_t frameBytes) const {
    return {
        {"Accept", "*/*"},
        {"Accept-Language", "zh-CN"},
        {"Referer", referer_},
        {"x-flash-version", "11,3,300,265"},
        {"Accept-Encoding", "gzip, deflate"},
        {"Content-Type", "application/octet-stream"},
        {"Content-Length", std::to_string(frameBytes)},
    };
}

std::string GameSession::PostGamePacket(const std::string& frame) {
    // Both checks record a reason without any network call.
    if (!httpClient_) {
        lastError_ = "no HTTP client";
        return {};
    }
    if (frame.empty()) {
        lastError_ = "nothing to send";
        return {};
    }
    std::string reply =
        httpClient_->Request(HttpClient::POST, dataAddress_, PostHeaders(frame.size()), frame);
    // Success clears lastError_, and a failure takes its reason from the client's own lastError().
    lastError_ = reply.empty() ? "no reply: " + httpClient_->lastError() : std::string();
    return reply;
}

std::unique_ptr<GameMessage> GameSession::CallGame(GameMessage* request) {
    if (!request) {
        lastError_ = "no request";
        return nullptr;
    }
    const std::string frame = mainCodec_.Pack(*request);
    // Pack returns "" when it fails. Checking here gives a more specific reason than
    // PostGamePacket's "nothing to send".
    if (frame.empty()) {
        lastError_ = "request cannot be packed";
        return nullptr;
    }
    const std::string reply = PostGamePacket(frame);
    // PostGamePacket has already recorded why.
    if (reply.empty()) return nullptr;
    PackageBuffer buffer;
    buffer.Load(reply);
    auto message = mainCodec_.Unpack(buffer);
    if (!message) lastError_ = "reply does not decode";
    return message;
}

std::unique_ptr<ResTables> GameSession::GetResTables(bool* complete) {
    std::string reply;
    {
        GameMessage request;
        constexpr auto kBodySlot = &GameMessageBody::case1;
        request.head->commandId = CaseSelector<kBodySlot>::value;
        auto& command = request.body.get()->*kBodySlot = std::make_unique<Cmd1>();
        command->subOp = static_cast<uint8_t>(macros_.Get(CMacros::kResTablesSubOp));
        command->op->case1 = std::make_unique<Cmd1Op1>();
        reply = PostGamePacket(mainCodec_.Pack(request));
    }
    PackageBuffer buffer;
    buffer.Load(reply);
    auto tables = std::make_unique<ResTables>();
    bool decoded = false;
    // The reply message itself is not needed; the tables follow it. Without
    // a decodable frame there is no telling where they start.
    if (mainCodec_.Unpack(buffer)) {
        // unpack signals success by returning 0.
        decoded = tables->unpack(buffer, 0) == 0;
        if (!decoded) lastError_ = "tables do not decode";
    } else if (lastError_.empty()) {
        lastError_ = "reply does not decode";
    }
    if (complete) *complete = decoded;
    // The table set is returned even when decoding failed, so callers must look at `complete` or
    // lastError().
    return tables;
}
