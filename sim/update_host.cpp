/*
 * Serves a simulated update site through a LocalHttpServer. Three routes return their bodies from
 * a shared State under its mutex, and two routes return fixed HTML. publish sets the archive, its
 * signature and a JSON description in one locked step, so a request never pairs one archive with
 * another archive's signature. setDescription and setSignature then overwrite a single field to
 * serve altered content. The handlers hold the State by shared_ptr, so the State lives as long as
 * any handler does.
 */
#include "sim/update_host.h"

#include <Poco/Format.h>

#include <mutex>

#include "platform/signature.h"
#include "sim/local_http_server.h"

namespace sim {

struct UpdateHost::State {
    std::mutex mutex;
    std::string signingKey;
    std::string description;
    std::string archive;
    std::string signature;
};

namespace {

// Builds a handler that returns one string member of State, picked by pointer-to-member, with the
// given content type. The member is copied under the lock, so a reply never reads a string that
// publish is halfway through writing.
LocalHttpServer::Handler serve(const std::shared_ptr<UpdateHost::State>& state,
                               std::string UpdateHost::State::*field, std::string contentType) {
    return [state, field, contentType](const HttpExchange&, HttpReply& reply) {
        std::lock_guard lock(state->mutex);
        reply.contentType = contentType;
        reply.body = (*state).*field;
    };
}

// These fixed pages set no content type and keep whatever HttpReply holds by default.
LocalHttpServer::Handler page(std::string html) {
    return [html](const HttpExchange&, HttpReply& reply) { reply.body = html; };
}

}  // namespace

UpdateHost::UpdateHost(LocalHttpServer& server, std::string signingKey)
    : state_(std::make_shared<State>()), server_(server) {
    state_->signingKey = std::move(signingKey);
    server.handle("/kuvo/version.js", serve(state_, &State::description, "application/json"));
    server.handle("/kuvo/update.zip", serve(state_, &State::archive, "application/zip"));
    server.handle("/kuvo/update.zip.sig",
                  serve(state_, &State::signature, "application/octet-stream"));
    server.handle("/kuvo/version.html", page("<html><body><p>新版本说明</p></body></html>"));
    server.handle("/kuvo/notice.html", page("<html><body><p>公告</p></body></html>"));
}

void UpdateHost::publish(std::int32_t version, const std::string& archive, std::int32_t force) {
    std::lock_guard lock(state_->mutex);
    state_->archive = archive;
    // The signature is computed from the same bytes just stored as the archive, under the same
    // lock, so the .sig route matches the .zip route until setSignature replaces it.
    state_->signature = signMessage(state_->signingKey, archive);
    // update_size is archive.size(), formatted with %z for size_t, and update_url is archiveUrl(),
    // which needs the server's base URL. For example, version 3, force 0 and a 120-byte archive
    // give "version": 3, "force": 0, "update_size": 120.
    state_->description = Poco::format(
        R"({"version": %d, "update_url": "%s", "force": %d, "update_size": %z, "doExit": 0, )"
        R"("exitURL": "", "updateway": 0})",
        version, archiveUrl(), force, archive.size());
}

void UpdateHost::setDescription(const std::string& description) {
    std::lock_guard lock(state_->mutex);
    state_->description = description;
}

void UpdateHost::setSignature(const std::string& signature) {
    std::lock_guard lock(state_->mutex);
    state_->signature = signature;
}

// The path must stay equal to the one the constructor registers for the archive route.
std::string UpdateHost::archiveUrl() const { return server_.baseUrl() + "/kuvo/update.zip"; }

}  // namespace sim
