// tq check [--repair]: the file-system check of the card in the adapter. It reads the card before
// anything mounts it, lists each damage it finds, and with --repair (after a yes) mends what the card
// itself says how to mend: an interrupted block rewrite is completed or discarded, lost clusters and
// orphan PS1 link blocks are freed. Exit 0 when the card is sound (after the repair, if one ran),
// kExitDamaged when damage remains, 1 when the card could not be checked.

#include "cli/commands.h"
#include "core/ps1/card_check.h"
#include "core/ps1/ps1_fs_check.h"
#include "core/ps2fs/fs_check.h"
#include "core/ps2fs/fs_repair.h"

namespace tq::cli {
namespace {

constexpr const char* kRepairQuestion =
    "Repair the card? Lost clusters and blocks that belong to no save are freed and an interrupted write is "
    "finished; nothing that a save holds is changed.";

template <class Report>
void PrintFindings(Terminal& terminal, const Report& report) {
  for (const auto& finding : report.findings) terminal.Print("  " + finding.text);
}

template <class Report>
int Verdict(Terminal& terminal, const Report& report, bool after_repair) {
  if (report.Clean()) {
    terminal.Print(after_repair ? "The card was repaired; its file system is now sound."
                                : "The card's file system is sound.");
    return kExitOk;
  }
  terminal.Print("Found " + std::to_string(report.findings.size()) + " problem(s):");
  PrintFindings(terminal, report);
  return kExitDamaged;
}

class CheckCommand final : public Command {
 public:
  const char* name() const override { return "check"; }
  const char* help() const override { return "check the card's file system; --repair frees what is lost"; }
  CardUse cardUse() const override { return repair_ ? CardUse::Writes : CardUse::Reads; }
  void Define(CLI::App& sub) override {
    sub.add_flag("--repair", repair_, "after a yes, free lost clusters and orphan blocks and finish an "
                                      "interrupted write");
  }

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    link::TCardAccess& access = **context.CardAccess();
    return *medium == link::DetectedCard::PS1 ? CheckPs1(context, access) : CheckPs2(context, access);
  }

 private:
  bool WantsRepair(Context& context) {
    if (!repair_) {
      context.terminal().Print("`tq check --repair` mends what the card itself says how to mend.");
      return false;
    }
    return context.dialogs().AskYesNo(saves::MessageKind::Warning, kRepairQuestion);
  }

  int CheckPs2(Context& context, link::TCardAccess& access) {
    if (auto opened = access.OpenCard(); !opened) return context.Failed("the card could not be opened: " + opened.message());
    auto report = ps2fs::CheckPs2FileSystem(access.Pages());
    if (!report) return context.Failed(report.message());
    const int verdict = Verdict(context.terminal(), *report, false);
    if (verdict == kExitOk) return verdict;
    const bool fixable = report->pending || !report->lost_clusters.empty();
    if (!fixable) return verdict;
    if (!WantsRepair(context)) return verdict;

    if (report->pending) {
      if (auto finished = ps2fs::FinishPendingRewrite(access, *report->pending); !finished) {
        return context.Failed(finished.message());
      }
      context.terminal().Print(report->pending->complete ? "The interrupted write was completed."
                                                         : "The mark of the interrupted write was discarded.");
      report = ps2fs::CheckPs2FileSystem(access.Pages());
      if (!report) return context.Failed(report.message());
    }
    // Clusters past a damaged chain look lost to the walk but may be the rest of a file: they are
    // freed only when nothing else is wrong.
    if (!report->lost_clusters.empty() && report->Repairable()) {
      saves::SaverSession& session = **context.Session();
      if (auto freed = ps2fs::FreeLostClusters(session.component(), report->lost_clusters); !freed) {
        return context.Failed(freed.message());
      }
      context.terminal().Print("Freed " + std::to_string(report->lost_clusters.size()) + " lost cluster(s).");
      report = ps2fs::CheckPs2FileSystem(access.Pages());
      if (!report) return context.Failed(report.message());
    } else if (!report->lost_clusters.empty()) {
      context.terminal().Print("The lost clusters were left alone: with the other damage it cannot be told "
                               "whether they belong to a file.");
    }
    return Verdict(context.terminal(), *report, true);
  }

  int CheckPs1(Context& context, link::TCardAccess& access) {
    const ps1::Ps1CardCheck card = ps1::CheckPs1Card(access, {});
    if (!card.ready()) return context.Failed(card.detail);
    auto report = ps1::CheckPs1FileSystem(access);
    if (!report) return context.Failed(report.message());
    const int verdict = Verdict(context.terminal(), *report, false);
    if (verdict == kExitOk || report->orphan_slots.empty()) return verdict;
    if (!report->Repairable()) {
      // Past a broken chain a save's own blocks look like orphans.
      context.terminal().Print("The blocks that belong to no save were left alone: with the other damage it "
                               "cannot be told whether they are part of a save.");
      return verdict;
    }
    if (!WantsRepair(context)) return verdict;
    if (auto freed = ps1::FreeOrphanBlocks(access, report->orphan_slots); !freed) return context.Failed(freed.message());
    context.terminal().Print("Freed " + std::to_string(report->orphan_slots.size()) + " orphan block(s).");
    report = ps1::CheckPs1FileSystem(access);
    if (!report) return context.Failed(report.message());
    return Verdict(context.terminal(), *report, true);
  }

  bool repair_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace tq::cli
