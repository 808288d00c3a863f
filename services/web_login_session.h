#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "http/connection_timeouts.h"
#include "platform/clock.h"
#include "platform/installation_settings.h"

class HttpClient;

// Logs one account in through the platform's web login: check, captcha
// picture, login. The cookies of all three stay in one HttpClient, which
// the account's game session takes over after a successful login. Texts in
// and out are UTF-8.
class WebLoginSession {
  public:
    // A login reply is a line of script; a longer body is not read.
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

    explicit WebLoginSession(const InstallationSettings& settings, ConnectionTimeouts timeouts = {},
                             const Clock& clock = systemClock());
    ~WebLoginSession();

    // False when the text is not a decimal QQ number that the game can
    // carry (ParseQqNumber); the check, the captcha picture and the login
    // then send nothing.
    bool SetUin(std::string qq);
    // True when no captcha is needed; the platform's code is then kept.
    bool Check();
    std::string GetCaptchaImage();
    // The platform's reply; "" when nothing could be sent (GetLastError()
    // says why), nothing came back or more than a login reply can need.
    // `password` is the typed one or a stored digest (32 hex characters).
    std::string Login(std::string qq, std::string password, std::string verifyCode);

    std::string GetUin() const { return uin_; }
    std::string GetSkey() const { return skey_; }
    std::string GetVerifyCode() const { return verifyCode_; }
    std::string GetPasswordDigest() const { return passwordDigest_; }
    // Why the last call sent nothing; "" otherwise.
    std::string GetLastError() const { return lastError_; }

    HttpClient* GetHttpClient() const { return httpClient_.get(); }
    // Hands the client, cookies and all, to its next owner.
    std::unique_ptr<HttpClient> TakeHttpClient();

  private:
    bool refuseUnlessValidUin(const std::string& qq);

    std::unique_ptr<HttpClient> httpClient_;
    std::string skey_;
    std::string uin_;
    std::string verifyCode_;
    std::string passwordDigest_;
    std::string lastError_;
    InstallationSettings settings_;
    const Clock& clock_;
};

// The password value of the login request: upper-case hex MD5 over the
// upper-cased hex MD5 of (password bytes + 8-byte QQ number) and code.
std::string LoginPasswordValue(const std::string& passwordBytes, std::uint64_t qq,
                               const std::string& verifyCode);

// What the callers read of the platform's login reply,
// ptuiCB('code','…','address','…','message', 'nick');
struct LoginReply {
    std::string code;     // "0": logged in
    std::string address;  // where the platform sends the browser next
    std::string message;  // the platform's words to the user
};

// Nothing when no line of the text holds such a call. Linear in the text's
// length, whatever the text.
std::optional<LoginReply> ParseLoginReply(const std::string& reply);
