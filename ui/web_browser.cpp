/*
 * Fetches pages on a worker thread and shows them as HTML on the view's thread. Navigate starts a
 * fetch or, while one runs, keeps only the newest address in pending_; the worker's queued
 * showPage then either chains to that address, dropping the stale body, or decodes and shows it.
 */
#include "ui/web_browser.h"

#include <QStringDecoder>

CWebBrowser::CWebBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

CWebBrowser::~CWebBrowser() {
    // The fetch posts to this view; it must be over before the view goes.
    fetchThread_.stopAndJoin();
}

void CWebBrowser::Navigate(const std::string& url) {
    location_ = url;
    if (fetchThread_.running()) {
        pending_ = url;
        return;
    }
    startFetch(url);
}

void CWebBrowser::startFetch(const std::string& url) {
    // The last fetch has posted its page and ended; its thread is joined here.
    fetchThread_.join();
    loading_ = true;
    fetchThread_.start([this, url, fetch = fetch_](const StopSignal& stop) {
        std::string body = fetch ? fetch(url, kMaxPageBytes) : std::string();
        // After a stop nothing is posted, so no call reaches a view that is being destroyed.
        if (stop.requested()) return 0;
        QMetaObject::invokeMethod(
            this, [this, body = std::move(body)] { showPage(body); }, Qt::QueuedConnection);
        return 0;
    });
}

void CWebBrowser::showPage(const std::string& body) {
    if (pending_) {
        const std::string next = std::move(*pending_);
        pending_.reset();
        startFetch(next);
        return;
    }
    loading_ = false;
    const QByteArray bytes = QByteArray::fromStdString(body);
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    // When the page's byte order mark or meta charset gives no usable decoder, the bytes are read
    // as UTF-8.
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    setHtml(decoder.decode(bytes));
}

QVariant CWebBrowser::loadResource(int, const QUrl&) { return {}; }
