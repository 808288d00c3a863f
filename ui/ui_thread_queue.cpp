#include "ui/ui_thread_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace {

const QEvent::Type kRunJobs = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

UiThreadQueue::UiThreadQueue() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application && thread() != application->thread()) moveToThread(application->thread());
}

UiThreadQueue::~UiThreadQueue() = default;

void UiThreadQueue::Post(std::function<void()> job) {
    std::lock_guard guard(mutex_);
    jobs_.push_back(std::move(job));
    // One event runs everything that comes until it is handled. It is made
    // under the lock that its handler takes, so that a race checker also
    // sees its making come before its deletion.
    if (jobs_.size() == 1) QCoreApplication::postEvent(this, new QEvent(kRunJobs));
}

void UiThreadQueue::customEvent(QEvent*) {
    std::vector<std::function<void()>> jobs;
    {
        std::lock_guard guard(mutex_);
        jobs.swap(jobs_);
    }
    for (std::function<void()>& job : jobs) job();
}
