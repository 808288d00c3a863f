#include "platform/stoppable_thread.h"

#include <Poco/Exception.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>
#include <unistd.h>

#include <exception>

struct StoppableThread::Runner : Poco::Runnable {
    Runner(StoppableThread& owner, Body body, std::shared_ptr<const StopSignal> stop)
        : owner(owner), body(std::move(body)), stop(std::move(stop)) {}

    void run() override {
        int code = -1;
        std::string failure;
        try {
            code = body(*stop);
        } catch (const Poco::Exception& e) {
            failure = e.displayText();
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        std::lock_guard lock(owner.mutex_);
        owner.exitCode_ = code;
        owner.failure_ = std::move(failure);
    }

    StoppableThread& owner;
    Body body;
    std::shared_ptr<const StopSignal> stop;
};

StoppableThread::StoppableThread() : stop_(std::make_shared<StopSignal>()) {}

StoppableThread::~StoppableThread() { stopAndJoin(); }

bool StoppableThread::start(Body body, int stackBytes) {
    if (running()) return false;
    join();
    runner_ = std::make_unique<Runner>(*this, std::move(body), stop_);
    thread_ = std::make_unique<Poco::Thread>();
    if (stackBytes > 0) {
        // The system takes stack sizes in whole pages only.
        const long page = ::sysconf(_SC_PAGESIZE);
        thread_->setStackSize(static_cast<int>((stackBytes + page - 1) / page * page));
    }
    try {
        thread_->start(*runner_);
    } catch (const Poco::Exception& e) {
        thread_.reset();
        std::lock_guard lock(mutex_);
        exitCode_ = -1;
        failure_ = e.displayText();
        return false;
    }
    return true;
}

void StoppableThread::requestStop() { stop_->request(); }

void StoppableThread::join() {
    if (!thread_) return;
    thread_->join();
    thread_.reset();
    runner_.reset();
    // A stop asked for before the next start belongs to that run.
    stop_ = std::make_shared<StopSignal>();
}

void StoppableThread::stopAndJoin() {
    requestStop();
    join();
}

bool StoppableThread::running() const { return thread_ && thread_->isRunning(); }

int StoppableThread::exitCode() const {
    std::lock_guard lock(mutex_);
    return exitCode_;
}

std::string StoppableThread::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}
