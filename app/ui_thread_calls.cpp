#include "app/ui_thread_calls.h"

#include <memory>

#include <QMetaObject>
#include <QThread>

namespace tq::app {
namespace {

enum class CallState { Queued, Running, Done, GivenUp };

}  // namespace

bool UiThreadCalls::Run(const std::function<void()>& work) {
  if (QThread::currentThread() == thread()) {
    work();
    return true;
  }
  auto state = std::make_shared<CallState>(CallState::Queued);
  {
    std::lock_guard lock(mutex_);
    if (abandoned_) return false;
  }
  // `work` lives on the calling thread's stack: the queued part touches it only while the caller
  // still waits, which it does until the state says Done.
  QMetaObject::invokeMethod(
      this,
      [this, state, &work] {
        {
          std::lock_guard lock(mutex_);
          if (*state != CallState::Queued) return;
          *state = CallState::Running;
        }
        work();
        {
          std::lock_guard lock(mutex_);
          *state = CallState::Done;
        }
        changed_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return *state == CallState::Done || (abandoned_ && *state == CallState::Queued); });
  if (*state == CallState::Done) return true;
  *state = CallState::GivenUp;
  return false;
}

void UiThreadCalls::Abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

bool UiThreadCalls::abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

}  // namespace tq::app
