#include "app/card_worker.h"

#include <QMetaObject>

namespace tq::app {

CardWorker::CardWorker(QObject* parent) : QObject(parent) {
  thread_.setObjectName("card work");
  on_thread_ = new QObject;
  on_thread_->moveToThread(&thread_);
  thread_.start();
}

CardWorker::~CardWorker() {
  thread_.quit();
  thread_.wait();
  delete on_thread_;  // its thread is over: nothing runs on it any more
}

bool CardWorker::Run(std::function<void()> job, std::function<void()> done) {
  if (busy_) return false;
  busy_ = true;
  Q_EMIT busyChanged(true);
  QMetaObject::invokeMethod(on_thread_, [this, job = std::move(job), done = std::move(done)]() mutable {
    job();
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done)] {
          busy_ = false;
          if (done) done();
          Q_EMIT busyChanged(busy_);
        },
        Qt::QueuedConnection);
  }, Qt::QueuedConnection);
  return true;
}

}  // namespace tq::app
