/*
 * BatchSummary sorts each save's end into the report's done, skipped, left-out and failed lists,
 * and Report prints each list, then a totals line, and turns the lists into the exit code.
 */
#include "cli/batch.h"

namespace tq::cli {

void BatchSummary::Add(const std::string& name, const saves::FlowOutcome& outcome, const std::string& where) {
  using End = saves::FlowOutcome::End;
  switch (outcome.end) {
    case End::Done:
      report_.done.push_back(where.empty() ? name : name + " " + where);
      return;
    case End::Cancelled:
      report_.skipped.push_back(name + ": " + outcome.reason);
      return;
    // A refusal and a failure are both counted as failed, and an empty reason reads "failed" so
    // the line still says why.
    case End::Refused:
    case End::Failed:
      report_.failed.push_back(name + ": " + (outcome.reason.empty() ? "failed" : outcome.reason));
      return;
  }
}

int BatchSummary::Report(Terminal& terminal) const {
  for (const std::string& line : report_.done) terminal.Print(done_verb_ + ": " + line);
  for (const std::string& line : report_.skipped) terminal.Print("skipped: " + line);
  for (const std::string& line : report_.left_out) terminal.Print("left out: " + line);
  for (const std::string& line : report_.failed) terminal.Print("failed: " + line);
  terminal.Print(std::to_string(report_.done.size()) + " " + done_verb_ + ", " + std::to_string(report_.skipped.size()) +
                 " skipped, " + std::to_string(report_.left_out.size()) + " left out, " + std::to_string(report_.failed.size()) +
                 " failed.");
  // Skipped saves, whether cancelled at the flow's question or kept out with no --yes, never
  // change the exit code; one left-out or failed entry is enough for kExitFailed.
  return report_.left_out.empty() && report_.failed.empty() ? kExitOk : kExitFailed;
}

}  // namespace tq::cli
