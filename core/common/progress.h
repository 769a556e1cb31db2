#pragma once
// How far a card operation has got, and the user's wish to stop it: the one progress type of the
// program.
//
// For a front-end author: your UserDialogs owns one Progress and hands it out through progress(); its
// receiver draws your gauge or bar (tq draws its terminal bar from it). The card work calls Report(done,
// total) on the thread it runs on. On the desktop that is the worker thread running the flow, so the
// receiver must not touch widgets itself: let it post the two numbers to the user-interface thread
// (a queued call) and return. Cancel() may be called from any thread (a Cancel button on the UI
// thread); an operation that can stop looks at Cancelled() between its steps, stops there and its
// flow ends "cancelled". Operations that must run to the end (a commit, the template write of a PC
// format) do not look. Reset() clears the request before the next operation starts.
//
// The file-manager component's progress events (OnCatalogbarRun, OnFilebarprocess, Onbarprocess, ...)
// keep their names, order and values; ProgressEvent() turns a Progress into such a handler so
// that those events are carried by it. Every other card service counts its steps into a Progress
// through ProgressSteps.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/common/events.h"

namespace tq {

class Progress {
 public:
  // Called with the position (0 ... total) and the total of the operation's current range.
  using Receiver = std::function<void(std::int64_t done, std::int64_t total)>;

  Progress() = default;
  explicit Progress(Receiver receiver) : receiver_(std::move(receiver)) {}
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Set while no operation runs: the receiver is not guarded against a concurrent Report.
  void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

  void Report(std::int64_t done, std::int64_t total) const {
    if (receiver_) receiver_(done, total);
  }

  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const {
    return holds_.load(std::memory_order_relaxed) == 0 && cancelled_.load(std::memory_order_relaxed);
  }
  void Reset() { cancelled_.store(false, std::memory_order_relaxed); }

  // While one lives, Cancelled() says no (a request made meanwhile shows once the last one is gone):
  // for work that mends what a stopped or failed step left, such as putting back a save that a
  // replace had taken off the card, which a stop request must not cut short.
  class RunToEnd {
   public:
    explicit RunToEnd(Progress& progress) : progress_(progress) { progress_.holds_.fetch_add(1); }
    ~RunToEnd() { progress_.holds_.fetch_sub(1); }
    RunToEnd(const RunToEnd&) = delete;
    RunToEnd& operator=(const RunToEnd&) = delete;

   private:
    Progress& progress_;
  };

 private:
  Receiver receiver_;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> holds_{0};
};

// Counts an operation's steps into a Progress: Begin(total) starts at 0, Advance() moves one step on,
// At(done) moves to a position; Stopped() says whether the user asked the work to stop. Without a
// Progress it counts for nobody and never stops.
class ProgressSteps {
 public:
  explicit ProgressSteps(Progress* progress) : progress_(progress) {}

  void Begin(std::int64_t total) {
    total_ = total;
    done_ = 0;
    Report();
  }
  void Advance() {
    ++done_;
    Report();
  }
  void At(std::int64_t done) {
    done_ = done;
    Report();
  }
  bool Stopped() const { return progress_ != nullptr && progress_->Cancelled(); }

 private:
  void Report() const {
    if (progress_) progress_->Report(done_, total_);
  }

  Progress* progress_;
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
};

// The file-manager component keeps its named progress events on its public surface; this shim
// carries them on a Progress.
// A progress event handler carried by `progress`: the event's range and position are reported as
// (process - Min, Max - Min), and a cancel request sets isbreak. The handler refers to `progress`,
// which must outlive it.
// The same for one event call, for handlers that do more than report.
inline void ReportEvent(Progress& progress, int Max, int Min, int process, bool& isbreak) {
  progress.Report(std::int64_t{process} - Min, std::int64_t{Max} - Min);
  if (progress.Cancelled()) isbreak = true;
}
inline TprocessBarEvent ProgressEvent(Progress& progress) {
  return [&progress](int& Max, int& Min, int& process, bool& isbreak) {
    ReportEvent(progress, Max, Min, process, isbreak);
  };
}

}  // namespace tq
