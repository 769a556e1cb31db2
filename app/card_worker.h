#pragma once
// Card work off the user-interface thread: one job at a time runs on a thread of its own, and its
// end is reported back on the user-interface thread. A job offered while another runs is refused,
// so a second button press during card work is ignored rather than queued.

#include <functional>

#include <QObject>
#include <QThread>

#include "core/common/progress.h"

namespace tq::app {

class UiThreadCalls;

class CardWorker final : public QObject {
  Q_OBJECT
 public:
  // `stop` is the stop request of the work it runs and `calls` the way that work waits for the
  // user-interface thread: both are used when the worker goes, so that its destruction never waits
  // for more than the step (a transfer) in progress.
  CardWorker(Progress& stop, UiThreadCalls& calls, QObject* parent = nullptr);
  // Asks the running job to stop, gives up its waits for the user-interface thread and waits for
  // the card thread to end.
  ~CardWorker() override;

  // Runs `job` on the card thread, then `done` on this object's (the user-interface) thread.
  // Returns false, running nothing, while an earlier job has not finished.
  bool Run(std::function<void()> job, std::function<void()> done = {});
  bool busy() const { return busy_; }

  // Runs `job` on the card thread after whatever was offered before it, then `done` here, without
  // making the worker busy: upkeep of the link (the device poll) that must not refuse a button's
  // work, nor be refused by it. Returns false, running nothing, while earlier upkeep has not
  // finished.
  bool RunUpkeep(std::function<void()> job, std::function<void()> done = {});
  bool upkeepPending() const { return upkeep_pending_; }

 Q_SIGNALS:
  void busyChanged(bool busy);

 private:
  void OnCardThread(std::function<void()> job, std::function<void()> done);

  Progress& stop_;
  UiThreadCalls& calls_;
  QThread thread_;
  QObject* on_thread_ = nullptr;  // lives on thread_: jobs are queued to it
  bool busy_ = false;
  bool upkeep_pending_ = false;
};

}  // namespace tq::app
