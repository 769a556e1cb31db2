/*
 * Checks a PS2 or PS1 card's file system, says each finding through the hooks, and offers a repair
 * at most once. A PS2 card is repaired in up to three stages: the pending rewrite is finished
 * first, then the folder fixes are applied, then lost clusters are freed. The file system is
 * checked again after each stage, so the next stage works from the card as the previous one left
 * it. A PS1 card only has orphan blocks freed. Any read or repair failure ends the run as
 * NotChecked with the failure's message.
 */
#include "core/saves/card_check_run.h"

#include <cctype>

#include "core/ps1/card_check.h"
#include "core/ps1/ps1_fs_check.h"
#include "core/ps2fs/fs_check.h"
#include "core/ps2fs/card_layout.h"
#include "core/ps2fs/fs_repair.h"

namespace tq::saves {
namespace {

// Every early exit goes through here with repaired false, including a failure that comes after an
// earlier stage has already written to the card.
CardCheckRun NotChecked(std::string problem) { return {CardCheckVerdict::NotChecked, std::move(problem), false}; }

// A clean report says one line, which is worded differently after a repair. Otherwise it gives a
// count and one indented line per finding: two findings give "Found 2 problem(s):" and then two
// lines starting with two spaces.
template <class Report>
CardCheckVerdict Verdict(const CardCheckHooks& hooks, const Report& report, bool after_repair) {
  if (report.Clean()) {
    hooks.say(after_repair ? "The card was repaired; its file system is now sound." : "The card's file system is sound.");
    return CardCheckVerdict::Sound;
  }
  hooks.say("Found " + std::to_string(report.findings.size()) + " problem(s):");
  for (const auto& finding : report.findings) hooks.say("  " + finding.text);
  return CardCheckVerdict::Damaged;
}

}  // namespace

CardCheckRun RunPs2CardCheck(link::TCardAccess& access, const CardCheckHooks& hooks) {
  if (auto opened = access.OpenCard(); !opened) return NotChecked("the card could not be opened: " + opened.message());
  auto report = ps2fs::CheckPs2FileSystem(access.Pages());
  if (!report) return NotChecked(report.message());
  CardCheckRun run{Verdict(hooks, *report, false), {}, false};
  if (run.verdict == CardCheckVerdict::Sound) return run;
  // want_repair is asked only when at least one stage has work. It is not asked for damage the
  // repair cannot touch, and declining returns the first verdict unchanged.
  const bool fixable = report->pending || !report->lost_clusters.empty() || !report->folder_fixes.empty();
  if (!fixable || !hooks.want_repair()) return run;

  if (report->pending) {
    if (auto finished = ps2fs::FinishPendingRewrite(access, *report->pending); !finished) {
      return NotChecked(finished.message());
    }
    run.repaired = true;
    hooks.say(report->pending->complete ? "The interrupted write was completed."
                                        : "The mark of the interrupted write was discarded.");
    report = ps2fs::CheckPs2FileSystem(access.Pages());
    if (!report) return NotChecked(report.message());
  }
  // Folder fixes are applied only when the re-checked report allows a repair, so a pending rewrite
  // that was just finished may have changed whether they are still needed.
  if (!report->folder_fixes.empty() && report->Repairable()) {
    if (auto fixed = ps2fs::ApplyFolderFixes(hooks.component(), report->folder_fixes); !fixed) {
      return NotChecked(fixed.message());
    }
    run.repaired = true;
    for (const auto& fix : report->folder_fixes) {
      std::string done = fix.folder;
      // The folder's first letter is capitalised because the name begins the line.
      if (!done.empty()) done[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(done[0])));
      // For a folder "save" whose length goes from 3 to 5 and whose last cluster is set, this says
      // "Save now counts 5 entries, and its chain ends there.". With equal lengths it says "Save's
      // chain now ends at its length.".
      if (fix.new_length != fix.old_length) {
        done += " now counts " + std::to_string(fix.new_length) + " entries";
        if (fix.last_cluster != ps2fs::layout::kNoCluster) done += ", and its chain ends there";
      } else {
        done += "'s chain now ends at its length";
      }
      hooks.say(done + ".");
    }
    report = ps2fs::CheckPs2FileSystem(access.Pages());
    if (!report) return NotChecked(report.message());
  }
  // Clusters past a damaged chain look lost to the walk but may be the rest of a file: they are
  // freed only when nothing else is wrong.
  if (!report->lost_clusters.empty() && report->Repairable()) {
    if (auto freed = ps2fs::FreeLostClusters(hooks.component(), report->lost_clusters); !freed) {
      return NotChecked(freed.message());
    }
    run.repaired = true;
    hooks.say("Freed " + std::to_string(report->lost_clusters.size()) + " lost cluster(s).");
    report = ps2fs::CheckPs2FileSystem(access.Pages());
    if (!report) return NotChecked(report.message());
  } else if (!report->lost_clusters.empty()) {
    hooks.say("The lost clusters were left alone: with the other damage it cannot be told whether they belong "
              "to a file.");
  }
  // The final verdict is taken from the last report, which was checked again after the last repair
  // stage.
  run.verdict = Verdict(hooks, *report, true);
  return run;
}

CardCheckRun RunPs1CardCheck(link::TCardAccess& access, const CardCheckHooks& hooks) {
  const ps1::Ps1CardCheck card = ps1::CheckPs1Card(access, {});
  if (!card.ready()) return NotChecked(card.detail);
  auto report = ps1::CheckPs1FileSystem(access);
  if (!report) return NotChecked(report.message());
  CardCheckRun run{Verdict(hooks, *report, false), {}, false};
  // A damaged card with no orphan blocks returns at once, because the PS1 repair has nothing else
  // to offer.
  if (run.verdict == CardCheckVerdict::Sound || report->orphan_slots.empty()) return run;
  if (!report->Repairable()) {
    // Past a broken chain a save's own blocks look like orphans.
    hooks.say("The blocks that belong to no save were left alone: with the other damage it cannot be told "
              "whether they are part of a save.");
    return run;
  }
  // The question comes only after the Repairable test, so the user is never asked about blocks
  // that would then be left alone.
  if (!hooks.want_repair()) return run;
  if (auto freed = ps1::FreeOrphanBlocks(access, report->orphan_slots); !freed) return NotChecked(freed.message());
  run.repaired = true;
  hooks.say("Freed " + std::to_string(report->orphan_slots.size()) + " orphan block(s).");
  report = ps1::CheckPs1FileSystem(access);
  if (!report) return NotChecked(report.message());
  run.verdict = Verdict(hooks, *report, true);
  return run;
}

}  // namespace tq::saves
