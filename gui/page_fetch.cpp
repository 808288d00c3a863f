/*
 * Timeouts are read once from the settings; each fetch then makes a fresh client capped at
 * maxBytes.
 */
#include "gui/page_fetch.h"

#include "http/connection_timeouts.h"
#include "http/http_client.h"

CWebBrowser::Fetch PageFetchFor(const InstallationSettings& settings) {
    return [timeouts = connectionTimeoutsFor(settings)](const std::string& url,
                                                         std::size_t maxBytes) {
        HttpClient client(timeouts);
        return client.Get(url, maxBytes);
    };
}
