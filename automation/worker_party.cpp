// The worker's side of the party client: who starts the party thread.
#include "automation/account_worker.h"
#include "automation/party_client.h"
#include "platform/exception_text.h"

namespace {

constexpr int kPartyStackBytes = 1'024'000;

}  // namespace

void AccountWorker::StartParty() {
    {
        std::lock_guard guard(lock_);
        if (!PartyAllowed()) return;
    }
    // One party thread per client: the previous one must have ended before
    // this thread touches the client's connection.
    partyClient_->SetStopped(1);
    partyThread_.stopAndJoin();

    partyClient_->Connect(env_.settings.roomLoginHost, env_.settings.roomLoginPort);
    partyClient_->Login();
    // A stop or restart may have come while it logged in; checked and
    // started in one hold of the lock, so a later one reaches the session.
    std::lock_guard guard(lock_);
    if (!PartyAllowed()) {
        partyClient_->Close();
        return;
    }
    partyClient_->SetStopped(0);
    partyClient_->SetPlayerState(&partyPlayer_);
    partyThread_.start(
        [this](const StopSignal&) {
            try {
                partyClient_->Run();
            } catch (...) {
                const std::string error = CurrentExceptionText();
                partyClient_->Close();
                // Cut short by a stop, it is no failure of the party.
                if (partyClient_->IsStopped() == 0) Log("派对出错，已停止参加派对：" + error);
            }
            return 0;
        },
        kPartyStackBytes);
}
