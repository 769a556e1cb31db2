#pragma once
// Card work off the user-interface thread: one job at a time runs on a thread of its own, and its
// end is reported back on the user-interface thread. A job offered while another runs is refused,
// so a second button press during card work is ignored rather than queued.

#include <functional>

#include <QObject>
#include <QThread>

namespace tq::app {

class CardWorker final : public QObject {
  Q_OBJECT
 public:
  explicit CardWorker(QObject* parent = nullptr);
  ~CardWorker() override;

  // Runs `job` on the card thread, then `done` on this object's (the user-interface) thread.
  // Returns false, running nothing, while an earlier job has not finished.
  bool Run(std::function<void()> job, std::function<void()> done = {});
  bool busy() const { return busy_; }

 Q_SIGNALS:
  void busyChanged(bool busy);

 private:
  QThread thread_;
  QObject* on_thread_ = nullptr;  // lives on thread_: jobs are queued to it
  bool busy_ = false;
};

}  // namespace tq::app
