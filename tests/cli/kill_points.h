#pragma once
// Where to kill a run of tq so that every moment of its card writes is covered: the write phase read
// from a link trace (TQ_TRACE) of the same run made whole, and the transfers to kill it at. The
// virtual adapter's TQ_VIRTUAL_KILL_AT=N kills the process as transfer N begins, before it acts.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tq::testing {

// Under the sanitizers every run of tq costs ten times as much: there the sweeps take fewer points
// (the released build's run takes them all), and look for memory faults on the paths after a kill.
#ifdef TQ_SANITIZED_BUILD
inline constexpr std::int64_t kMostKillPoints = 16;
#else
inline constexpr std::int64_t kMostKillPoints = 400;
#endif

struct WritePhase {
  std::int64_t transfers = 0;     // all of the run's transfers
  std::int64_t first_change = 0;  // the first transfer that changes the card (0: none does)
  std::int64_t last_change = 0;
};

// Reads a link trace: one line per transfer ("send <packet hex>", "read N", "write N") and per pause
// ("sleep N", no transfer). A card changes with an erase packet and with a write's data phase.
inline WritePhase WritePhaseOfTrace(const std::string& trace_path) {
  WritePhase phase;
  std::ifstream trace(trace_path);
  std::string line;
  while (std::getline(trace, line)) {
    if (line.starts_with("sleep")) continue;
    ++phase.transfers;
    const bool erase = line.starts_with("send 8c67") || line.starts_with("send 3781");
    if (erase || line.starts_with("write ")) {
      if (phase.first_change == 0) phase.first_change = phase.transfers;
      phase.last_change = phase.transfers;
    }
  }
  return phase;
}

// Kill points over the write phase: from the first change (killed as it begins: nothing written)
// to just after the last, every transfer when they are at most `most`, else `most` spread evenly.
inline std::vector<std::int64_t> KillPointsOf(const WritePhase& phase, std::int64_t most = kMostKillPoints) {
  std::vector<std::int64_t> points;
  if (phase.first_change == 0) return points;
  const std::int64_t first = phase.first_change;
  const std::int64_t last = std::min(phase.last_change + 1, phase.transfers);
  const std::int64_t span = last - first + 1;
  if (span <= most) {
    for (std::int64_t at = first; at <= last; ++at) points.push_back(at);
  } else {
    for (std::int64_t i = 0; i < most; ++i) points.push_back(first + (span - 1) * i / (most - 1));
  }
  return points;
}

}  // namespace tq::testing
