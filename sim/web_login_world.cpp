/*
 * Simulates the platform's web login with three routes that share one mutex-guarded account map. A
 * client calls /check, which decides whether a captcha is needed and sets a ptvfsession cookie. If
 * a captcha is needed, the client fetches /getimage, which sets verifysession. /login then
 * requires the matching code and cookie, compares the password value with expectedPassword, and
 * answers with a ptuiCB script. Only a full success sets the skey and uin cookies and calls the
 * listener.
 */
#include "sim/web_login_world.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <map>
#include <mutex>

#include "sim/captcha_picture.h"
#include "sim/local_http_server.h"

namespace sim {

struct WebLoginWorld::State {
    std::mutex mutex;
    std::map<std::string, WebLoginWorld::Account> accounts;
    WebLoginWorld::LoginListener loginListener;
};

namespace {

// Returns the 16 raw digest bytes rather than hex, because the password value chains raw digests.
std::string md5Raw(const std::string& bytes) {
    Poco::MD5Engine engine;
    engine.update(bytes);
    const auto& digest = engine.digest();
    return {digest.begin(), digest.end()};
}

// Poco gives lowercase hex, and the platform's value is uppercase.
std::string upperHex(const std::string& bytes) {
    return Poco::toUpper(
        Poco::DigestEngine::digestToHex(Poco::DigestEngine::Digest(bytes.begin(), bytes.end())));
}

// The platform's own reckoning of the password value, kept apart from the
// program's so a slip on either side shows.
std::string expectedPassword(const WebLoginWorld::Account& account, const std::string& code) {
    // Parses the QQ number as unsigned 64-bit; Poco throws for a non-numeric qq, and that throw
    // happens inside the /login handler.
    std::uint64_t number = Poco::NumberParser::parseUnsigned64(account.qq);
    // Writes the number big-endian into 8 bytes. The loop fills from index 7 downward while
    // shifting right, so 10001 (0x2711) becomes six zero bytes followed by 0x27, 0x11.
    std::string qqBytes(8, '\0');
    for (int i = 7; i >= 0; --i, number >>= 8)
        qqBytes[static_cast<std::size_t>(i)] = static_cast<char>(number & 0xFF);
    // first is the uppercase hex of md5(md5(password) + the 8 qq bytes). The result is the
    // uppercase hex of md5(first + the uppercased code), so the code's letter case cannot change
    // it.
    const std::string first = upperHex(md5Raw(md5Raw(account.password) + qqBytes));
    return upperHex(md5Raw(first + Poco::toUpper(code)));
}

// Both cookie values depend only on the QQ number, so /login can tell whether the client carries
// the cookie from the right route for the same account.
std::string checkToken(const std::string& qq) { return "ptvf" + qq; }

std::string captchaToken(const std::string& qq) { return "vs" + qq; }

}  // namespace

std::string LoginReplyText(const std::string& code, const std::string& address,
                           const std::string& message, const std::string& nick) {
    return "ptuiCB('" + code + "','0','" + address + "','0','" + message + "', '" + nick + "');";
}

WebLoginWorld::WebLoginWorld(LocalHttpServer& server) : state_(std::make_shared<State>()) {
    auto state = state_;
    server.handle("/check", [state](const HttpExchange& request, HttpReply& reply) {
        const std::string qq = request.queryValue("uin");
        std::lock_guard lock(state->mutex);
        const auto account = state->accounts.find(qq);
        // A QQ number with no account is treated as needing a captcha.
        const bool needsCaptcha = account == state->accounts.end() || account->second.needsCaptcha;
        reply.contentType = "application/x-javascript";
        // The '1' answer gives an empty code. The '0' answer hands out kCheckCode, which /login
        // then expects exactly.
        reply.body = needsCaptcha
                         ? "ptui_checkVC('1','','\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00');"
                         : std::string("ptui_checkVC('0','") + kCheckCode + "','\\x00\\x00');";
        // The cookie is set on both answers, including for unknown numbers.
        reply.cookies.emplace_back("ptvfsession", checkToken(qq));
    });
    server.handle("/getimage", [](const HttpExchange& request, HttpReply& reply) {
        reply.contentType = "image/png";
        // Every picture shows the same fixed code; the uin value only feeds the cookie.
        reply.body = CaptchaPicture(kCaptchaCode);
        reply.cookies.emplace_back("verifysession", captchaToken(request.queryValue("uin")));
    });
    server.handle("/login", [state](const HttpExchange& request, HttpReply& reply) {
        const std::string qq = request.queryValue("u");
        const std::string code = request.queryValue("verifycode");
        std::lock_guard lock(state->mutex);
        const auto found = state->accounts.find(qq);
        reply.contentType = "application/x-javascript";
        // An unknown account gets code 3 with the same text as a wrong password.
        if (found == state->accounts.end()) {
            reply.body = LoginReplyText("3", "", "您输入的帐号或密码不正确，请重新输入。", "");
            return;
        }
        const WebLoginWorld::Account& account = found->second;
        // The captcha code is compared case-insensitively, while the check code must match
        // exactly. In both cases the cookie must come from the route that matches the account's
        // mode, so a ptvfsession cookie does not satisfy a captcha account.
        const bool codeAccepted =
            account.needsCaptcha
                ? Poco::icompare(code, std::string(kCaptchaCode)) == 0 &&
                      request.cookie("verifysession") == captchaToken(qq)
                : code == kCheckCode && request.cookie("ptvfsession") == checkToken(qq);
        if (!codeAccepted) {
            reply.body = LoginReplyText("4", "", "您输入的验证码不正确，请重新输入。", "");
        } else if (request.queryValue("p") != expectedPassword(account, code)) {
            reply.body = LoginReplyText("3", "", "您输入的帐号或密码不正确，请重新输入。", "");
        } else if (!account.refusal.empty()) {
            reply.body = LoginReplyText("19", "", account.refusal, "");
        } else if (account.securityCard) {
            // For a security card, the reply is code 0 with the card page address, but no cookies
            // are set and the listener is not called.
            reply.body = LoginReplyText(
                "0", "http://" + request.headers.get("Host", "") + "/mibao/verify.html",
                "请输入密保卡。", "");
        } else {
            reply.body = LoginReplyText(
                "0",
                "http://" + request.headers.get("Host", "") + "/qzone/v5/loginsucc.html?para=izone",
                "登录成功！", "玩家" + qq);
            // The skey is "@sk" plus the first seven characters of qq: 10001 gives "@sk10001", and
            // 1234567890 gives "@sk1234567".
            const std::string skey = "@sk" + qq.substr(0, 7);
            reply.cookies.emplace_back("skey", skey);
            reply.cookies.emplace_back("uin", "o" + qq);
            // The listener runs while state->mutex is held, so it must not call addAccount or
            // onLogin.
            if (state->loginListener) state->loginListener(qq, skey);
        }
    });
}

void WebLoginWorld::addAccount(const Account& account) {
    std::lock_guard lock(state_->mutex);
    // An account with the same qq replaces the earlier one.
    state_->accounts[account.qq] = account;
}

void WebLoginWorld::onLogin(LoginListener listener) {
    std::lock_guard lock(state_->mutex);
    state_->loginListener = std::move(listener);
}

}  // namespace sim
