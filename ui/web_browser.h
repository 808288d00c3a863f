#pragma once

#include <QTextBrowser>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/stoppable_thread.h"

// A read-only HTML view in place of an embedded web browser. The page is
// fetched by its owner's fetch on a thread of its own and shown as rich
// text; nothing in it runs or reaches out: no scripts, no links
// followed (inside or outside), no pictures or other resources loaded. A page
// that cannot be had leaves the view empty, without a word.
class CWebBrowser : public QTextBrowser {
  public:
    // A larger page is not fetched whole nor shown: laying it out would
    // hold the window.
    static constexpr std::size_t kMaxPageBytes = 1024 * 1024;

    explicit CWebBrowser(QWidget* parent);
    // Stops the fetch and waits for it; the stop ends its request at once.
    ~CWebBrowser() override;

    // The page's bytes, at most `maxBytes` of them ("" when it cannot be
    // had). Runs on the view's own thread; the view's end asks that thread's
    // stop (StopSignal::current()), which the fetch must heed.
    using Fetch = std::function<std::string(const std::string& url, std::size_t maxBytes)>;

    // Until it is set, nothing is fetched and the view stays empty.
    void SetFetch(Fetch fetch) { fetch_ = std::move(fetch); }
    // Shows the page at the address once it came. While a fetch is under
    // way, the newest address waits for it and older ones are dropped.
    void Navigate(const std::string& url);
    // The address of the page shown or coming.
    std::string LocationURL() const { return location_; }
    // Whether a page is still coming.
    bool Busy() const { return loading_; }

  protected:
    QVariant loadResource(int type, const QUrl& name) override;

  private:
    void startFetch(const std::string& url);
    void showPage(const std::string& body);

    Fetch fetch_;
    std::string location_;
    std::optional<std::string> pending_;
    bool loading_ = false;
    StoppableThread fetchThread_;
};
