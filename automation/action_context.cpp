#include "automation/action_context.h"

#include "automation/account_view.h"
#include "platform/stop_signal.h"
#include "services/game_config.h"
#include "services/user_config.h"

std::int32_t AccountOptions::Get(std::int32_t UserConfig::*option) const {
    if (!user_) return 0;
    auto guard = config_.Lock();
    return user_->*option;
}

std::string AccountOptions::Text(std::string UserConfig::*option) const {
    if (!user_) return {};
    auto guard = config_.Lock();
    return user_->*option;
}

void LogLine(AccountView* view, const std::string& text) {
    if (text.empty() || StopSignal::currentRequested()) return;
    if (view) view->AppendLog(text);
}
