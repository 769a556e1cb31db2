#pragma once
// Calls the card thread makes to the user-interface thread that wait for their answer (a dialog, the
// progress box). A plain blocking queued call waits forever once the user-interface thread itself
// waits for the card thread, as it does when the window goes while card work runs; these calls can be
// given up instead, so that the card thread gets its answer ("nothing shown, nothing chosen") and
// reaches the end of its work.

#include <condition_variable>
#include <functional>
#include <mutex>

#include <QObject>

namespace tq::app {

class UiThreadCalls final : public QObject {
  Q_OBJECT
 public:
  explicit UiThreadCalls(QObject* parent = nullptr) : QObject(parent) {}

  // Runs `work` on this object's thread and returns true once it has run; on that thread itself it
  // runs at once. From another thread it returns false, without running `work`, when the calls are
  // given up before `work` starts.
  bool Run(const std::function<void()>& work);

  // Gives up every call from another thread that waits now and every later one. A call whose work
  // has started (a dialog on screen) is still waited for.
  void Abandon();
  bool abandoned() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool abandoned_ = false;
};

}  // namespace tq::app
