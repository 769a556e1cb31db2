#pragma once
// Progress of one card operation, told through an Onbarprocess handler. The handler may move the range
// or the position, and sets `isbreak` to ask the operation to stop where it looks at that.

#include "core/common/events.h"

namespace tq {

class ProgressReport {
 public:
  explicit ProgressReport(const TprocessBarEvent& handler) : handler_(handler) {}

  // A new range from 0 to `max`, at position 0, not cancelled; reported at once.
  void Begin(int max) {
    Max = max;
    Min = 0;
    process = 0;
    isbreak = false;
    Report();
  }
  void Advance() {
    ++process;
    Report();
  }
  void Report() { Fire(handler_, Max, Min, process, isbreak); }
  bool cancelled() const { return isbreak; }

  int Max = 0;
  int Min = 0;
  int process = 0;
  bool isbreak = false;

 private:
  const TprocessBarEvent& handler_;
};

}  // namespace tq
