#pragma once
// How a card flow ended, beside what it told the user: whether it got through, and the detail of a
// failure (which file, which frame, what the adapter did) that its fixed texts leave out. The desktop
// program shows only the texts; tq adds the detail on stderr and turns the end into its exit code.

#include <string>

namespace tq::saves {

struct FlowReport {
  enum class End { Done, Stopped, Failed };

  End end = End::Stopped;
  std::string detail;

  static FlowReport Done() { return {End::Done, {}}; }
  // The user said no or cancelled, or there was nothing to act on.
  static FlowReport Stopped(std::string detail = {}) { return {End::Stopped, std::move(detail)}; }
  static FlowReport Failed(std::string detail = {}) { return {End::Failed, std::move(detail)}; }

  bool done() const { return end == End::Done; }
};

}  // namespace tq::saves
