#include "ui/qt_seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The room a title bar takes besides its caption: the window's icon, its
// buttons and their margins.
constexpr int kTitleBarChrome = 160;

// How often a started program whose end cannot be watched is asked after.
constexpr std::chrono::milliseconds kUnwatchedPollInterval{200};

bool onUserInterfaceThread() {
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
    return QMessageBox::Ok;
}

void fillBox(QMessageBox& box, const std::string& caption, const std::string& text,
             MessageBoxButtons buttons) {
    box.setWindowTitle(QString::fromStdString(caption));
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
    for (const auto& [button, label] : texts)
        if (QAbstractButton* shown = box.button(button)) shown->setText(QString::fromUtf8(label));
    // A window manager puts the caption in a title bar beside the window's
    // icon and buttons, often in a larger font: a box as narrow as a short
    // text ("QQ号码太长") would show it cut to "··". Last, as the box lays
    // itself out anew when its contents change.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth =
            2 * box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarChrome;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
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
            return MessageBoxAnswer::Ok;
    }
}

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
        auto* box = new QMessageBox(QApplication::activeWindow());
        fillBox(*box, caption, text, MessageBoxButtons::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    return MessageBoxAnswer::Ok;
}

ProgramWebPageOpener::ProgramWebPageOpener(std::string program,
                                           ChildProgram::EndDescriptorOpener openEndDescriptor)
    : program_(std::move(program)),
      openEndDescriptor_(openEndDescriptor),
      unwatchedPoll_(new QTimer(&started_)) {
    unwatchedPoll_->setInterval(kUnwatchedPollInterval);
    QObject::connect(unwatchedPoll_, &QTimer::timeout, &started_, [this] { pollUnwatched(); });
    // The timer goes along: it is a child.
    QCoreApplication* application = QCoreApplication::instance();
    if (application && started_.thread() != application->thread())
        started_.moveToThread(application->thread());
}

ProgramWebPageOpener::~ProgramWebPageOpener() = default;

bool ProgramWebPageOpener::openWebPage(const std::string& url, Failed failed) {
    if (!IsWebAddress(url) || !QCoreApplication::instance()) return false;
    const QString program = QStandardPaths::findExecutable(QString::fromStdString(program_));
    if (program.isEmpty()) return false;
    const QString address =
        QString::fromUtf8(QUrl(QString::fromStdString(url), QUrl::StrictMode).toEncoded());
    if (onUserInterfaceThread())
        run(program, address, std::move(failed));
    else
        requests_.Post([this, program, address, failed = std::move(failed)] {
            run(program, address, failed);
        });
    return true;
}

void ProgramWebPageOpener::run(const QString& program, const QString& address, Failed failed) {
    std::unique_ptr<ChildProgram> started =
        ChildProgram::Start(program.toStdString(), {address.toStdString()}, openEndDescriptor_);
    if (!started) {
        if (failed) QMetaObject::invokeMethod(&started_, failed, Qt::QueuedConnection);
        return;
    }
    if (started->endDescriptor() < 0) {
        unwatched_.push_back({std::move(started), std::move(failed)});
        unwatchedPoll_->start();
        return;
    }
    // The watch owns the program's handle: both go when it ends or when the
    // opener goes, and the program runs on.
    auto* watch = new QSocketNotifier(started->endDescriptor(), QSocketNotifier::Read, &started_);
    QObject::connect(watch, &QSocketNotifier::activated, watch,
                     [watch, program = std::shared_ptr<ChildProgram>(std::move(started)),
                      failed = std::move(failed)] {
                         const std::optional<bool> succeeded = program->Ended();
                         if (!succeeded) return;
                         watch->setEnabled(false);
                         watch->deleteLater();
                         if (!*succeeded && failed) failed();
                     });
}

void ProgramWebPageOpener::pollUnwatched() {
    std::erase_if(unwatched_, [this](Unwatched& started) {
        const std::optional<bool> succeeded = started.program->Ended();
        // Told after this poll returns, each failure on its own: telling may
        // show a modal box, and while this timer's slot runs Qt does not
        // fire the timer again, so a box shown from here would hold back
        // every later end and failure until it closed.
        if (succeeded && !*succeeded && started.failed)
            QMetaObject::invokeMethod(&started_, started.failed, Qt::QueuedConnection);
        return succeeded.has_value();
    });
    if (unwatched_.empty()) unwatchedPoll_->stop();
}

bool ProgramWebPageOpener::Busy() const {
    const QList<QSocketNotifier*> watches = started_.findChildren<QSocketNotifier*>();
    return !unwatched_.empty() ||
           std::any_of(watches.begin(), watches.end(),
                       [](const QSocketNotifier* watch) { return watch->isEnabled(); });
}

WebPageOpener& desktopWebPageOpener() {
    static ProgramWebPageOpener opener("xdg-open");
    return opener;
}

bool IsWebAddress(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme().compare("http", Qt::CaseInsensitive) == 0 ||
            url.scheme().compare("https", Qt::CaseInsensitive) == 0) &&
           !url.host().isEmpty();
}
