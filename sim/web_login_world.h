#pragma once

#include <functional>
#include <memory>
#include <string>

namespace sim {

class LocalHttpServer;

// The platform's web login: "/check", "/getimage" and "/login" on one server.
class WebLoginWorld {
  public:
    struct Account {
        std::string qq;
        std::string password;
        bool needsCaptcha = false;
        bool securityCard = false;
        // The platform's message when it refuses the account's login
        // outright (a frozen account, say); "" when it does not.
        std::string refusal = {};
    };

    // The code the check hands out when no captcha is needed, and the one
    // the captcha picture (a PNG) shows.
    static constexpr const char* kCheckCode = "!QAZ";
    static constexpr const char* kCaptchaCode = "kvwx";

    explicit WebLoginWorld(LocalHttpServer& server);

    void addAccount(const Account& account);

    // Called with the QQ number and the new skey of every successful login.
    using LoginListener = std::function<void(const std::string& qq, const std::string& skey)>;
    void onLogin(LoginListener listener);

    struct State;

  private:
    std::shared_ptr<State> state_;
};

// The platform's login reply:
// ptuiCB('code','0','address','0','message', 'nick');
std::string LoginReplyText(const std::string& code, const std::string& address,
                           const std::string& message, const std::string& nick);

}  // namespace sim
