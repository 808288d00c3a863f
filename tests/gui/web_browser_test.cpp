/*
 * Checks that CWebBrowser shows fetched HTML as inert text and fetches only the addresses passed
 * to Navigate, through the fetch function that MakeView installs. WebBrowserTest serves pages from
 * a local HTTP server and inspects which paths it received. The stop test uses raw peers that
 * stall, then checks that destroying a busy view returns promptly.
 */
#include "ui/web_browser.h"

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>

#include "http/http_client.h"
#include "sim/local_http_server.h"
#include "tests/gui/posted_events.h"
#include "tests/support/raw_http_peer.h"

namespace {

using namespace std::chrono_literals;

// As the program's windows fetch, with the default time-outs.
std::unique_ptr<CWebBrowser> MakeView() {
    auto view = std::make_unique<CWebBrowser>(nullptr);
    // The view calls this fetch with a URL and a byte limit; the fetch uses an HttpClient with the
    // default ConnectionTimeouts.
    view->SetFetch([](const std::string& url, std::size_t maxBytes) {
        return HttpClient(ConnectionTimeouts{}).Get(url, maxBytes);
    });
    return view;
}

class WebBrowserTest : public ::testing::Test {
  protected:
    // The server starts before any test navigates; browser is a reference into the object that
    // view owns.
    WebBrowserTest() : view(MakeView()), browser(*view) { server.start(); }

    void serve(const std::string& path, const std::string& body) {
        server.handle(
            path, [body](const sim::HttpExchange&, sim::HttpReply& reply) { reply.body = body; });
    }
    bool requested(const std::string& path) const {
        for (const auto& request : server.receivedRequests())
            if (request.path == path) return true;
        return false;
    }
    void navigate(const std::string& path) {
        browser.Navigate(server.baseUrl() + path);
        // Navigate returns before the load ends, so this waits up to 5000 ms for the view to stop
        // being busy.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !browser.Busy(); }, 5000));
    }

    sim::LocalHttpServer server;
    // Declared after server, so the view is destroyed before the server it may still be talking
    // to.
    std::unique_ptr<CWebBrowser> view;
    CWebBrowser& browser;
};

TEST_F(WebBrowserTest, ShowsThePageAndNothingInItRunsOrReachesOut) {
    serve("/notice.html",
          "<html><head><script>document.write('ran')</script></head><body>"
          "<p>公告 <b>一</b></p><img src=\"/picture.png\"><a href=\"/next.html\">下一页</a>"
          "</body></html>");
    navigate("/notice.html");
    const std::string text = browser.toPlainText().toStdString();
    EXPECT_NE(text.find("公告 一"), std::string::npos) << text;
    EXPECT_NE(text.find("下一页"), std::string::npos) << text;
    EXPECT_EQ(text.find("ran"), std::string::npos) << text;
    // The image was never requested: the view shows the markup but loads nothing that the markup
    // refers to.
    EXPECT_FALSE(requested("/picture.png"));
    EXPECT_TRUE(browser.isReadOnly());

    // Even told to go elsewhere, the view fetches nothing itself.
    browser.setSource(QUrl(QString::fromStdString(server.baseUrl() + "/next.html")));
    ASSERT_TRUE(runPostedEvents());
    EXPECT_FALSE(browser.Busy());
    EXPECT_FALSE(requested("/next.html"));
    EXPECT_EQ(browser.LocationURL(), server.baseUrl() + "/notice.html");
}

TEST_F(WebBrowserTest, APageThatCannotBeHadOrIsTooLargeLeavesTheViewEmpty) {
    serve("/notice.html", "<p>公告</p>");
    // One byte over kMaxPageBytes, so this page is refused as too large.
    serve("/huge.html", std::string(CWebBrowser::kMaxPageBytes + 1, 'x'));
    navigate("/notice.html");
    EXPECT_EQ(browser.toPlainText(), "公告");
    navigate("/huge.html");
    EXPECT_EQ(browser.toPlainText(), "");
    // Loading a good page first means the empty view after the missing page comes from that
    // failure, not from the earlier oversized one.
    navigate("/notice.html");
    navigate("/missing.html");
    EXPECT_EQ(browser.toPlainText(), "");
}

TEST_F(WebBrowserTest, TheNewestAddressWins) {
    serve("/a.html", "<p>甲</p>");
    serve("/b.html", "<p>乙</p>");
    serve("/c.html", "<p>丙</p>");
    // The first two Navigate calls are not waited on; only the last address may end up shown,
    // whatever order the fetches finish in.
    browser.Navigate(server.baseUrl() + "/a.html");
    browser.Navigate(server.baseUrl() + "/b.html");
    navigate("/c.html");
    EXPECT_EQ(browser.toPlainText(), "丙");
}

// With the time-outs of a real installation, only the stop can end these
// exchanges before the view goes.
TEST(WebBrowserStop, AStalledPageHoldsNeitherTheWindowNorTheViewsEnd) {
    struct Case {
        const char* name;
        RawHttpPeer::Responder responder;
    };
    // Set once the peer holds the exchange up.
    std::atomic<bool> stalling{false};
    const Case cases[] = {
        {"silent",
         [&](RawHttpPeer::Link& link) {
             stalling = true;
             // The silent peer sends nothing and holds the request for 60 seconds.
             link.pause(60s);
         }},
        {"trickling",
         [&](RawHttpPeer::Link& link) {
             link.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<p>");
             while (link.send("x")) {
                 stalling = true;
                 if (!link.pause(500ms)) break;
             }
         }},
    };
    for (const Case& c : cases) {
        stalling = false;
        RawHttpPeer peer(c.responder);
        auto view = MakeView();
        view->Navigate(peer.url("/notice.html"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return stalling.load(); }, 5000)) << c.name;
        // The events keep running meanwhile.
        EXPECT_TRUE(runPostedEvents()) << c.name;
        EXPECT_TRUE(view->Busy()) << c.name;
        const auto start = std::chrono::steady_clock::now();
        // Deleting the view while its fetch stalls must stop the fetch; a return within 2 seconds
        // shows the view's end did not wait out the time-outs.
        view.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.name;
    }
}

}  // namespace
