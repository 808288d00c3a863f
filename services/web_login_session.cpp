#include "services/web_login_session.h"

#include <Poco/Format.h>
#include <Poco/MD5Engine.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

#include "http/http_client.h"
#include "platform/code_page.h"
#include "platform/hex.h"
#include "services/text_utils.h"
#include "wire/qq_number.h"

namespace {

constexpr std::size_t kCodeFlagIndex = 14;
constexpr std::size_t kCodeIndex = 18;
constexpr std::size_t kCodeLength = 4;

std::string md5(const std::string& bytes) {
    Poco::MD5Engine engine;
    engine.update(bytes);
    const auto& digest = engine.digest();
    return {digest.begin(), digest.end()};
}

bool isDecimal(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string bigEndian(std::uint64_t value) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    return bytes;
}

// The success page address is one query value, so its separators are escaped.
std::string escapeAddress(const std::string& address) {
    std::string escaped;
    for (char c : address) {
        switch (c) {
            case ':':
                escaped += "%3A";
                break;
            case '/':
                escaped += "%2F";
                break;
            case '?':
                escaped += "%3F";
                break;
            case '=':
                escaped += "%3D";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The platform's texts as they arrive: UTF-8 as it is, anything else read
// as code page 936, so what the callers get is always UTF-8.
std::string receivedText(const std::string& bytes) {
    return isValidUtf8(bytes) ? bytes : cp936ToUtf8(bytes);
}

// The call ptuiCB('…','…','…','…','…', '…'); on one line, in one pass: the
// first call on the line, each field up to the first end of field after it,
// so a field may hold the separators of those after it. Where that fails,
// no later call or end of field on the line can do better: its fields would
// only end further on. No field spans lines.
std::optional<LoginReply> parseLoginCall(std::string_view line) {
    static constexpr std::string_view kCall = "ptuiCB('";
    static constexpr std::string_view kFieldEnds[] = {"','", "','", "','", "','", "', '", "');"};
    std::size_t at = line.find(kCall);
    if (at == std::string_view::npos) return std::nullopt;
    at += kCall.size();
    std::string_view fields[std::size(kFieldEnds)];
    for (std::size_t i = 0; i < std::size(kFieldEnds); ++i) {
        const std::size_t end = line.find(kFieldEnds[i], at);
        if (end == std::string_view::npos) return std::nullopt;
        fields[i] = line.substr(at, end - at);
        at = end + kFieldEnds[i].size();
    }
    return LoginReply{std::string(fields[0]), std::string(fields[2]), std::string(fields[4])};
}

std::string percentEncode(const std::string& text) {
    std::string encoded;
    Poco::URI::encode(text, "!#$&'()*+,/:;=?@[]", encoded);
    return encoded;
}

}  // namespace

std::string LoginPasswordValue(const std::string& passwordBytes, std::uint64_t qq,
                               const std::string& verifyCode) {
    const std::string first = toHex(md5(passwordBytes + bigEndian(qq)), true);
    return toHex(md5(Poco::toUpper(first + verifyCode)), true);
}

std::optional<LoginReply> ParseLoginReply(const std::string& reply) {
    std::string_view rest(reply);
    for (;;) {
        const std::size_t lineEnd = rest.find('\n');
        if (auto parsed = parseLoginCall(rest.substr(0, lineEnd))) return parsed;
        if (lineEnd == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(lineEnd + 1);
    }
}

WebLoginSession::WebLoginSession(const InstallationSettings& settings, ConnectionTimeouts timeouts,
                                 const Clock& clock)
    : httpClient_(std::make_unique<HttpClient>(timeouts)), settings_(settings), clock_(clock) {}

WebLoginSession::~WebLoginSession() = default;

std::unique_ptr<HttpClient> WebLoginSession::TakeHttpClient() { return std::move(httpClient_); }

bool WebLoginSession::refuseUnlessValidUin(const std::string& qq) {
    if (!isDecimal(qq)) {
        lastError_ = "QQ号码只能由数字组成";
        return true;
    }
    // Digits only, but more than the game can carry: the account could log
    // in here and then never play.
    if (!ParseQqNumber(qq)) {
        lastError_ = "QQ号码太长";
        return true;
    }
    lastError_.clear();
    return false;
}

bool WebLoginSession::SetUin(std::string qq) {
    uin_ = std::move(qq);
    return !refuseUnlessValidUin(uin_);
}

bool WebLoginSession::Check() {
    verifyCode_.clear();
    if (refuseUnlessValidUin(uin_) || !httpClient_) return false;
    const std::string reply =
        httpClient_->Get(Poco::format("http://%s/check?uin=%s&appid=15000101&r=0.%u",
                                      settings_.loginCheckHost, uin_, RandomInt(32768, clock_)));
    if (reply.find("ptui_checkVC") == std::string::npos || reply.size() <= kCodeFlagIndex ||
        reply[kCodeFlagIndex] != '0')
        return false;
    verifyCode_ = receivedText(reply.substr(std::min(kCodeIndex, reply.size()), kCodeLength));
    return true;
}

std::string WebLoginSession::GetCaptchaImage() {
    if (refuseUnlessValidUin(uin_) || !httpClient_) return {};
    return httpClient_->Get(Poco::format("http://%s/getimage?aid=15000101&r=0.%u&vc_type=%s&uin=%s",
                                         settings_.loginCaptchaHost, RandomInt(32768, clock_),
                                         std::string("1"), uin_));
}

std::string WebLoginSession::Login(std::string qq, std::string password, std::string verifyCode) {
    if (!verifyCode.empty()) verifyCode_ = std::move(verifyCode);
    if (refuseUnlessValidUin(qq) || !httpClient_) return {};
    const std::uint32_t number = *ParseQqNumber(qq);

    // The platform hashes the password and the code in code page 936.
    const std::string passwordText = utf8ToCp936(password);
    const std::string code = utf8ToCp936(verifyCode_);
    std::string passwordBytes;
    if (passwordText.size() == 32) {
        const auto decoded = fromHex(passwordText);
        if (!decoded) {
            lastError_ = "保存的密码已损坏，请重新输入密码";
            return {};
        }
        passwordDigest_ = passwordText;
        passwordBytes = *decoded;
    } else {
        passwordBytes = md5(passwordText);
        passwordDigest_ = toHex(passwordBytes);
    }

    const std::string& imageCache = settings_.loginImageCacheHost;
    const std::string address =
        "http://" + settings_.loginHost + "/login?ptlang=2052&u=" + qq +
        "&p=" + LoginPasswordValue(passwordBytes, number, code) +
        "&verifycode=" + percentEncode(code) + "&css=http://" + imageCache +
        "/ptcss/b2/qzone/15000101/style.css&mibao_css=m_qzone&aid=15000101&u1=" +
        escapeAddress("http://" + imageCache) +
        "%2Fqzone%2Fv5%2Floginsucc.html%3Fpara%3Dizone&ptredirect=1&h=1&from_ui=1&dumy=&fp="
        "loginerroralert"
        "&action=21-38-12026497&g=1&t=1&dummy=";
    const std::string reply = receivedText(httpClient_->Get(address, kMaxReplyBytes));
    skey_ = httpClient_->GetCookie("skey");
    return reply;
}
