#include "app/gui/page_fetch.h"

#include "transport/connection_timeouts.h"
#include "transport/http_client.h"

// Returns a fetch function for the browser. It captures the installation's connection timeouts and
// creates a new HTTP client for each GET, capped at maxBytes.
CWebBrowser::Fetch PageFetchFor(const InstallationSettings& settings) {
    return [timeouts = connectionTimeoutsFor(settings)](const std::string& url,
                                                         std::size_t maxBytes) {
        HttpClient client(timeouts);
        return client.Get(url, maxBytes);
    };
}
