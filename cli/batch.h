#pragma once
// The batch commands (backup --all, restore of several files): each runs one saver flow per save and
// ends with a summary of what was done, skipped, left out and failed.

#include <string>
#include <vector>

#include "cli/context.h"
#include "cli/terminal.h"
#include "core/saves/batch_report.h"
#include "core/saves/flow_outcome.h"

namespace tq::cli {

int BackupAllSavers(Context& context, const std::string& folder);
int RestoreSeveral(Context& context, const std::vector<std::string>& files);

class BatchSummary {
 public:
  // `done_verb`: "backed up", "restored", "copied".
  explicit BatchSummary(std::string done_verb, saves::BatchReport report = {})
      : done_verb_(std::move(done_verb)), report_(std::move(report)) {}

  // Files the flow ran for: done, cancelled at its question (skipped), or refused or failed.
  void Add(const std::string& name, const saves::FlowOutcome& outcome, const std::string& where = {});
  void Skipped(const std::string& name, const std::string& why) { report_.skipped.push_back(name + ": " + why); }
  void LeftOut(const std::string& name, const std::string& why) { report_.left_out.push_back(name + ": " + why); }
  void Failed(const std::string& name, const std::string& why) { report_.failed.push_back(name + ": " + why); }

  // Prints one line per count and one per file not done; exit 0 only when nothing was left out or
  // failed (a save the user chose to keep, or a file not replaced without --yes, is no failure).
  int Report(Terminal& terminal) const;

 private:
  std::string done_verb_;
  saves::BatchReport report_;
};

}  // namespace tq::cli
