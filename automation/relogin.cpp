// Logging the account in again through the platform's web login when its
// game session has lapsed; no user input is asked for.
#include <Poco/Format.h>

#include <string>

#include "automation/account_worker.h"
#include "platform/seams.h"
#include "services/user_config.h"
#include "services/web_login_session.h"

namespace {

const char* const kNoticeCaption = "温馨提示";

}  // namespace

std::string AccountWorker::Relogin() {
    const std::string qqText = Poco::format("%u", state_.player.qqNumber);
    WebLoginSession login(env_.settings, env_.timeouts, env_.clock);
    login.SetUin(qqText);
    if (!login.Check()) {
        const std::string text = "自动重登录失败，需要验证码。";
        Log(text);
        Notify(text);
        return {};
    }

    const std::string reply =
        login.Login(qqText, TextOption(&UserConfig::pwd), login.GetVerifyCode());
    // A security card sends the login to a page of its own.
    if (const auto parsed = ParseLoginReply(reply);
        parsed && parsed->address.find("mibao") != std::string::npos) {
        Notify("暂时不支持密保卡保护的账号登录。");
        return {};
    }
    std::string skey = login.GetSkey();
    if (skey.empty()) Notify("暂时不支持密保卡、保密手机、令牌等手段保护的账号登录。");
    return skey;
}

void AccountWorker::Notify(const std::string& text) {
    // A login cut short by the worker's stop is nothing to tell the user.
    if (StopSignal::currentRequested()) return;
    env_.messageBoxes.show(kNoticeCaption, text, MessageBoxButtons::Ok);
}
