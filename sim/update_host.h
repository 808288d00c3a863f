#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sim {

class LocalHttpServer;

// The maker's update host: version description, release notes, notice page,
// and one archive with its detached signature.
class UpdateHost {
  public:
    // `signingKey`: the raw Ed25519 private key the archives are signed with.
    UpdateHost(LocalHttpServer& server, std::string signingKey);

    // Describes `version` and serves `archive`, signed, at archiveUrl().
    void publish(std::int32_t version, const std::string& archive, std::int32_t force = 0);
    // Serves this description text as it is.
    void setDescription(const std::string& description);
    // Serves this signature instead of the right one.
    void setSignature(const std::string& signature);

    // Valid once the server runs.
    std::string archiveUrl() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
    LocalHttpServer& server_;
};

}  // namespace sim
