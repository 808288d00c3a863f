/*
 * Puts message boxes and web-page opening behind the platform seams, using Qt. Each entry point
 * first asks whether it runs on the thread that owns the application object. On that thread it
 * acts directly and returns the real result; on any other thread it posts a closure to a
 * UiThreadQueue, so the caller is never blocked. fillBox sets up every box the same way, and
 * answerOf maps the clicked standard button back to the seam's answer. IsWebAddress guards the
 * opener, so only http and https addresses with a host reach the desktop service.
 */
#include "platform/ui/qt_seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QThread>
#include <QUrl>
#include <utility>

namespace {

bool onUserInterfaceThread() {
    // With no application object there is no user-interface thread, so this is false and callers
    // take the non-blocking path.
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

QMessageBox::StandardButtons standardButtons(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageBoxButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageBoxButtons::Ok:
            break;
    }
    // Ok, and any value outside the enum, falls through to a single OK button.
    return QMessageBox::Ok;
}

void fillBox(QMessageBox& box, const std::string& caption, const std::string& text,
             MessageBoxButtons buttons) {
    box.setWindowTitle(QString::fromStdString(caption));
    // Plain text makes the box show characters that look like markup literally instead of
    // rendering them as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    // Every Yes/No box asks the user something.
    if (buttons == MessageBoxButtons::YesNo) box.setIcon(QMessageBox::Question);
    box.setStandardButtons(standardButtons(buttons));
    // In the program's language, whatever translations the system has.
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Ok, "确定"},
        {QMessageBox::Cancel, "取消"},
        {QMessageBox::Yes, "是"},
        {QMessageBox::No, "否"},
    };
    // box.button returns null for a button the box lacks (an Ok box has no Cancel), so only the
    // buttons shown are relabelled.
    for (const auto& [button, label] : texts)
        if (QAbstractButton* shown = box.button(button)) shown->setText(QString::fromUtf8(label));
}

MessageBoxAnswer answerOf(int button) {
    switch (button) {
        case QMessageBox::Cancel:
            return MessageBoxAnswer::Cancel;
        case QMessageBox::Yes:
            return MessageBoxAnswer::Yes;
        case QMessageBox::No:
            return MessageBoxAnswer::No;
        default:
            // Ok and any code not listed map to Ok.
            return MessageBoxAnswer::Ok;
    }
}

class DesktopWebPageOpener : public WebPageOpener {
  public:
    bool openWebPage(const std::string& url) override {
        // This is checked before the thread test, so a refused address returns false on every
        // thread and not only on the user-interface thread.
        if (!IsWebAddress(url)) return false;
        const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
        if (onUserInterfaceThread()) return QDesktopServices::openUrl(address);
        if (!QCoreApplication::instance()) return false;
        // Off the thread, the result of openUrl cannot be waited for, so true only means the
        // request was queued. The closure captures the parsed address by value.
        requests_.Post([address] { QDesktopServices::openUrl(address); });
        return true;
    }

  private:
    UiThreadQueue requests_;
};

}  // namespace

MessageBoxAnswer QtMessageBox::show(const std::string& caption, const std::string& text,
                                    MessageBoxButtons buttons) {
    if (onUserInterfaceThread()) {
        QMessageBox box(QApplication::activeWindow());
        fillBox(box, caption, text, buttons);
        return answerOf(box.exec());
    }
    if (buttons != MessageBoxButtons::Ok)
        return buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::No
                                                   : MessageBoxAnswer::Cancel;
    notices_.Post([caption, text] {
        // The box outlives this closure: show() returns at once, unlike exec(), and
        // WA_DeleteOnClose makes Qt delete the box when the user closes it.
        auto* box = new QMessageBox(QApplication::activeWindow());
        fillBox(*box, caption, text, MessageBoxButtons::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    return MessageBoxAnswer::Ok;
}

WebPageOpener& desktopWebPageOpener() {
    // A function-local static is built on the first call and keeps its queue alive until the
    // program exits.
    static DesktopWebPageOpener opener;
    return opener;
}

bool IsWebAddress(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme().compare("http", Qt::CaseInsensitive) == 0 ||
            url.scheme().compare("https", Qt::CaseInsensitive) == 0) &&
           !url.host().isEmpty();
}
