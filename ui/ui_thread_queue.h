#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

// Runs jobs on the user-interface thread, posted from any thread, in the
// order they came. A burst of posts costs one event. Jobs still waiting when
// the queue goes are dropped. The hand-off is guarded by a standard mutex, so
// that a race checker sees it.
class UiThreadQueue : public QObject {
  public:
    // Belongs to the application's thread, whichever thread makes it.
    UiThreadQueue();
    ~UiThreadQueue() override;

    void Post(std::function<void()> job);

  protected:
    void customEvent(QEvent* event) override;

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> jobs_;
};
