/*
 * A read-only text view that fetches a page on a worker thread and shows it when the worker posts
 * the body back. Only one fetch runs at a time. A Navigate during a fetch is kept in pending_,
 * replacing any address already waiting, and is started when the running fetch delivers its page.
 * Links are not followed and no resources are loaded.
 */
#include "platform/ui/web_browser.h"

#include <QStringDecoder>

#include "transport/http_client.h"

CWebBrowser::CWebBrowser(QWidget* parent) : QTextBrowser(parent) {
    // Link clicks are not followed by the view itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

CWebBrowser::~CWebBrowser() {
    // The fetch posts to this view; it must be over before the view goes.
    fetch_.stopAndJoin();
}

void CWebBrowser::Navigate(const std::string& url) {
    location_ = url;
    // Only the newest address waits; an earlier pending one is overwritten.
    if (fetch_.running()) {
        pending_ = url;
        return;
    }
    startFetch(url);
}

void CWebBrowser::startFetch(const std::string& url) {
    // The last fetch has posted its page and ended; its thread is joined here.
    fetch_.join();
    loading_ = true;
    fetch_.start([this, url, timeouts = timeouts_](const StopSignal& stop) {
        HttpClient client(timeouts);
        std::string body = client.Get(url, kMaxPageBytes);
        // After a stop request from the destructor the view may be going, so nothing is posted.
        if (stop.requested()) return 0;
        QMetaObject::invokeMethod(
            this, [this, body = std::move(body)] { showPage(body); }, Qt::QueuedConnection);
        return 0;
    });
}

void CWebBrowser::showPage(const std::string& body) {
    // A newer address arrived mid-fetch, so this body is stale and is discarded; loading_ stays
    // true while the next fetch runs.
    if (pending_) {
        const std::string next = std::move(*pending_);
        pending_.reset();
        startFetch(next);
        return;
    }
    loading_ = false;
    const QByteArray bytes = QByteArray::fromStdString(body);
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    // decoderForHtml looks for a byte-order mark or a meta charset; without a usable one the bytes
    // are read as UTF-8.
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    setHtml(decoder.decode(bytes));
}

// An empty variant means no image or style sheet the page refers to is ever loaded.
QVariant CWebBrowser::loadResource(int, const QUrl&) { return {}; }
