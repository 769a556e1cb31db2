// The file-system check on cards a pulled cable really left, made by the fault injection of the
// sweeps: a delete and an import cut after transfer k, for k spread over each. Written in place (as
// on a card whose backup blocks cannot be used) a cut leaves real damage: erased or half-programmed
// FAT and directory blocks. Written through the backup blocks it leaves an interrupted rewrite.
//
// Each card is judged twice: by `CheckPs2FileSystem` and by the independent image check of the
// tests (tests/support/ps2_image_check, which shares no code with the program). The check must find
// damage on every card the independent check faults, and find nothing but lost clusters on a card it
// passes (the independent check does not look for those). Where the check offers a repair, the
// repaired card must then pass both.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "core/ps2fs/fs_check.h"
#include "core/ps2fs/fs_repair.h"
#include "tests/faults/card_contents.h"
#include "tests/faults/fault_bench.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ps2_image_check.h"

namespace tq::faults {
namespace {

using ps2fs::FsCheckReport;
using ps2fs::FsDamage;
using ps2fs::TfileIP;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;
using ps2fs::fstest::SaverContents;
using ps2fs::fstest::WriteFileBytes;

constexpr int kCutsPerOperation = 90;

SaverContents SaveA() { return {"BASLUS-20001AAAA", {{"DATA", Pattern(3000, 1)}, {"ICON", Pattern(700, 2)}}}; }
SaverContents SaveB() { return {"BASLUS-20002BBBB", {{"BIG", Pattern(9000, 3)}}}; }
SaverContents SaveC() { return {"BASLUS-20003CCCC", {{"ONE", Pattern(100, 4)}, {"TWO", Pattern(2100, 5)}}}; }
SaverContents SaveD() { return {"BESLES-40004DDDD", {{"MAIN", Pattern(12000, 6)}, {"SYS", Pattern(1500, 7)}}}; }
// With it on the card the root's entries fill its clusters, so importing D makes the root grow.
SaverContents SaveE() { return {"BESLES-40005EEEE", {{"E", Pattern(600, 8)}}}; }

const char* DamageName(FsDamage kind) {
  switch (kind) {
    case FsDamage::InterruptedWrite: return "interrupted write";
    case FsDamage::LostChain: return "lost clusters";
    case FsDamage::FreeInUse: return "cluster in use marked free";
    case FsDamage::CrossLinked: return "cluster in two chains";
    case FsDamage::OutsideCard: return "link outside the card";
    case FsDamage::Loop: return "chain loop";
    case FsDamage::BadDotEntry: return "bad \".\" / \"..\"";
    case FsDamage::ShortChain: return "chain shorter than its length";
    case FsDamage::ErasedEntry: return "erased entry";
    case FsDamage::LongChain: return "folder chain past its length";
    case FsDamage::EntryPastLength: return "whole entry past its folder's length";
    case FsDamage::BrokenEntryPastLength: return "damaged entry past its folder's length";
    case FsDamage::Unreadable: return "unreadable tables";
  }
  return "?";
}

// What the cuts of one operation left, as the check saw it.
struct Tally {
  int cards = 0;
  int faulted_independently = 0;
  int repaired = 0;
  int left_for_the_user = 0;  // damage a repair would have to guess at
  int not_a_file_system = 0;  // the check could not read a file system at all
  std::map<FsDamage, int> kinds;

  std::string Text() const {
    std::ostringstream out;
    out << cards << " cut cards, " << faulted_independently << " faulted by the independent check; repaired "
        << repaired << ", left for the user " << left_for_the_user << ", no file system " << not_a_file_system
        << "; found:";
    for (const auto& [kind, count] : kinds) out << " " << DamageName(kind) << " x" << count << ";";
    return out.str();
  }
};

class CheckOfCutCards : public FaultBench {
 protected:
  void SetUpCard(bool root_full) {
    bench_.InsertErasedPs2Card();
    StartComponent();
    ASSERT_NO_FATAL_FAILURE(FormatCard(1700000000));
    for (const SaverContents& saver : {SaveA(), SaveB(), SaveC()}) ASSERT_NO_FATAL_FAILURE(ImportSetupSaver(saver));
    if (root_full) {
      ASSERT_NO_FATAL_FAILURE(ImportSetupSaver(SaveE()));
    }
    old_card_ = testing::ReadFileBytes(bench_.cardPortImage());
    WriteFileBytes(PcFile("import.psu"), BuildSaverFile(SaveD()));
  }

  // Runs the operation on the old card with the adapter pulled after transfer `cut` (0: never).
  // Returns the transfers it made.
  std::int64_t RunCut(bool operation_is_delete, bool in_place, std::int64_t cut) {
    WriteFileBytes(bench_.cardPortImage(), old_card_);
    bench_.adapter().Replug();
    auto entries = ScanEntries();
    if (in_place) fm_.Cache().UseBackupBlocks(std::nullopt);
    bench_.adapter().SetFaultPlan({.unplug_after = cut});
    const std::int64_t start = bench_.adapter().transfers();
    if (operation_is_delete) {
      (void)fm_.DeleteSaver(entries.at(SaveB().name));
    } else {
      TfileIP root = TfileIP::Root();
      (void)fm_.ImportSaver(testing::FileStream(PcFile("import.psu")), root);
    }
    const std::int64_t made = bench_.adapter().transfers() - start;
    bench_.adapter().Replug();
    return made;
  }

  ps2fs::FsResult<FsCheckReport> Check() {
    link::TCardAccess& access = fm_.CardAccess();
    if (auto opened = access.OpenCard(); !opened) {
      ADD_FAILURE() << "the card does not open: " << opened.message();
      return Fail(ps2fs::FsError::NoCard, "no card");
    }
    return ps2fs::CheckPs2FileSystem(access.Pages());
  }

  // Judges the card a cut left, repairs it where the check offers that, and counts what was found.
  void JudgeAndRepair(Tally& tally, const std::string& at) {
    ++tally.cards;
    const auto independent = testing::CheckPs2Image(testing::ReadFileBytes(bench_.cardPortImage()));
    const bool faulted = !independent.problems.empty();
    tally.faulted_independently += faulted ? 1 : 0;
    auto report = Check();
    if (!report) {
      // No file system to walk (an erased superblock or FAT): the independent check must agree.
      ++tally.not_a_file_system;
      EXPECT_TRUE(faulted) << at << "the check read no file system (" << report.message()
                           << ") on a card the independent check passes";
      return;
    }
    std::set<FsDamage> found;
    for (const auto& finding : report->findings) found.insert(finding.kind);
    for (FsDamage kind : found) ++tally.kinds[kind];
    if (faulted) {
      EXPECT_FALSE(report->Clean()) << at << "the check passed a card the independent check faults: "
                                    << independent.problems.front();
    } else {
      for (const auto& finding : report->findings) {
        EXPECT_EQ(finding.kind, FsDamage::LostChain)
            << at << "the check found \"" << finding.text << "\" on a card the independent check passes";
      }
    }
    if (report->Clean()) return;
    if (!report->Repairable()) {
      ++tally.left_for_the_user;
      return;
    }

    // The repair tq check --repair makes: the interrupted rewrite first, then the lost clusters.
    if (report->pending) {
      auto finished = ps2fs::FinishPendingRewrite(fm_.CardAccess(), *report->pending);
      ASSERT_TRUE(finished.ok()) << at << finished.message();
      report = Check();
      ASSERT_TRUE(report.ok()) << at << report.message();
    }
    if (!report->folder_fixes.empty()) {
      ASSERT_TRUE(report->Repairable()) << at << "an interrupted write completed left damage: "
                                        << report->findings.front().text;
      auto fixed = ps2fs::ApplyFolderFixes(fm_, report->folder_fixes);
      ASSERT_TRUE(fixed.ok()) << at << fixed.message();
      report = Check();
      ASSERT_TRUE(report.ok()) << at << report.message();
    }
    if (!report->lost_clusters.empty()) {
      ASSERT_TRUE(report->Repairable()) << at << "an interrupted write completed left damage: "
                                        << report->findings.front().text;
      auto freed = ps2fs::FreeLostClusters(fm_, report->lost_clusters);
      ASSERT_TRUE(freed.ok()) << at << freed.message();
      report = Check();
      ASSERT_TRUE(report.ok()) << at << report.message();
    }
    EXPECT_TRUE(report->Clean()) << at << "after the repair the check still finds: " << report->findings.front().text;
    const auto repaired = testing::CheckPs2Image(testing::ReadFileBytes(bench_.cardPortImage()));
    EXPECT_TRUE(repaired.problems.empty()) << at << "after the repair the independent check finds: "
                                           << repaired.problems.front();
    ++tally.repaired;
  }

  Tally SweepCuts(bool operation_is_delete, bool in_place) {
    Tally tally;
    const std::int64_t transfers = RunCut(operation_is_delete, in_place, 0);
    for (int i = 1; i <= kCutsPerOperation; ++i) {
      const std::int64_t cut = std::max<std::int64_t>(1, transfers * i / (kCutsPerOperation + 1));
      RunCut(operation_is_delete, in_place, cut);
      JudgeAndRepair(tally, "cut after transfer " + std::to_string(cut) + " of " + std::to_string(transfers) + ": ");
      if (::testing::Test::HasFatalFailure()) break;
    }
    return tally;
  }

  // The clusters of the root's chain on the card as it now is.
  std::size_t RootChainClusters() {
    const Bytes card = testing::ReadFileBytes(bench_.cardPortImage());
    return testing::CheckPs2Image(card).root_clusters;
  }

  Bytes old_card_;
};

struct CutCase {
  const char* name;
  bool delete_operation;
  bool in_place;
  bool root_full = false;  // the import makes the root grow by a cluster
};

class CheckOfCutCardsTable : public CheckOfCutCards, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CheckOfCutCardsTable, AgreesWithTheIndependentCheckAndRepairsWhatItOffers) {
  const CutCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(SetUpCard(c.root_full));
  if (c.root_full) {
    const auto before = RootChainClusters();
    RunCut(c.delete_operation, c.in_place, 0);
    ASSERT_EQ(RootChainClusters(), before + 1) << "the import was meant to make the root grow";
  }
  const Tally tally = SweepCuts(c.delete_operation, c.in_place);
  std::cout << "[ cut cards ] " << c.name << ": " << tally.Text() << "\n";
  if (c.root_full) {
    // The slot past the root's length is counted before the entry is written: no cut leaves a live
    // entry the root does not count.
    EXPECT_EQ(tally.kinds.count(FsDamage::EntryPastLength) + tally.kinds.count(FsDamage::BrokenEntryPastLength), 0u)
        << tally.Text();
  }
  if (c.in_place) {
    // Written in place, some cuts must have left damage for the check to find, or the table tests nothing.
    EXPECT_GT(tally.faulted_independently, 0) << tally.Text();
  } else {
    // Through the backup blocks every cut is repairable, and some leave a rewrite to complete.
    EXPECT_GT(tally.kinds.count(FsDamage::InterruptedWrite) ? tally.kinds.at(FsDamage::InterruptedWrite) : 0, 0) << tally.Text();
    EXPECT_EQ(tally.left_for_the_user + tally.not_a_file_system, 0) << tally.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Cuts, CheckOfCutCardsTable,
                         ::testing::Values(CutCase{"DeleteInPlace", true, true},
                                           CutCase{"ImportInPlace", false, true},
                                           CutCase{"DeleteThroughBackupBlocks", true, false},
                                           CutCase{"ImportThroughBackupBlocks", false, false},
                                           CutCase{"ImportGrowingTheRootInPlace", false, true, true},
                                           CutCase{"ImportGrowingTheRootThroughBackupBlocks", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::faults
