#include "app/card_worker.h"

#include <QMetaObject>

#include "app/ui_thread_calls.h"

namespace tq::app {

CardWorker::CardWorker(Progress& stop, UiThreadCalls& calls, QObject* parent)
    : QObject(parent), stop_(stop), calls_(calls) {
  thread_.setObjectName("card work");
  on_thread_ = new QObject;
  on_thread_->moveToThread(&thread_);
  thread_.start();
}

CardWorker::~CardWorker() {
  // The job may wait for an answer from this very thread, which from now on gives none: it gets
  // "nothing chosen" instead and, asked to stop, ends at its next safe point.
  stop_.Cancel();
  calls_.Abandon();
  thread_.quit();
  thread_.wait();
  delete on_thread_;  // its thread is over: nothing runs on it any more
}

bool CardWorker::Run(std::function<void()> job, std::function<void()> done) {
  if (busy_) return false;
  busy_ = true;
  Q_EMIT busyChanged(true);
  OnCardThread(std::move(job), [this, done = std::move(done)] {
    busy_ = false;
    if (done) done();
    Q_EMIT busyChanged(busy_);
  });
  return true;
}

bool CardWorker::RunUpkeep(std::function<void()> job, std::function<void()> done) {
  if (upkeep_pending_) return false;
  upkeep_pending_ = true;
  OnCardThread(std::move(job), [this, done = std::move(done)] {
    upkeep_pending_ = false;
    if (done) done();
  });
  return true;
}

void CardWorker::OnCardThread(std::function<void()> job, std::function<void()> done) {
  QMetaObject::invokeMethod(on_thread_, [this, job = std::move(job), done = std::move(done)]() mutable {
    job();
    // Queued to this object: once it is gone, Qt drops the call.
    QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
  }, Qt::QueuedConnection);
}

}  // namespace tq::app
