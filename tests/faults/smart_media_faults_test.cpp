// The adapter pulled out while a SmartMedia card is written: a save imported or deleted, the card
// erased or given back to PC use. The card is an 8 MB SmartMedia holding a PS2 card image with two
// saves; for the whole-card operations its unused blocks hold stale data, so every block changes.

#include <gtest/gtest.h>

#include <limits>

#include "core/media/raw_card_service.h"
#include "tests/faults/card_contents.h"
#include "tests/faults/fault_bench.h"
#include "tests/ps1/ps1_test_support.h"

namespace tq::faults {
namespace {

using ps2fs::fstest::Pattern;
using ps2fs::fstest::SaverContents;

constexpr int kSmartMediaPages = 16384;  // 8 MB, 16-page blocks
constexpr int kTemplateBlocks = media::kTemplatePages / 16;
constexpr std::size_t kBackupCopyBlock = 1023;  // backup block 1 of the 8 MB card image

// A template of page records whose data bytes tell the page, as a physically formatted card's first
// pages would be; the spare bytes never reach the card.
Bytes MakeTemplate() {
  Bytes bytes(static_cast<std::size_t>(media::kTemplatePages) * 528, 0x5A);
  for (int page = 0; page < media::kTemplatePages; ++page) {
    for (int i = 0; i < 512; ++i) bytes[static_cast<std::size_t>(page) * 528 + i] = ps1::testing::PatternByte(page, i);
  }
  return bytes;
}

class SmartMediaFaults : public FaultBench {
 protected:
  void SetUp() override {
    FaultBench::SetUp();
    bench_.InsertErasedSmartMedia(kSmartMediaPages);
    StartComponent();
    fm_.CardAccess().SelectCard(link::DetectedCard::SmartMedia);
    ASSERT_NO_FATAL_FAILURE(FormatCard(1700000000));
    ASSERT_NO_FATAL_FAILURE(ImportSetupSaver({"BASLUS-21001SMSM", {{"DATA", Pattern(6000, 11)}}}));
    ASSERT_NO_FATAL_FAILURE(ImportSetupSaver({"BASLUS-21002SMSM", {{"A", Pattern(900, 12)}, {"B", Pattern(4000, 13)}}}));
  }

  // For the whole-card operations: unused blocks hold stale data, so every block of the card changes.
  void FillUnusedBlocks() { FillErasedBlocksWithStaleData(bench_.smartMediaImage(), 16, false); }

  // Saves written through the block cache, as on a PS2 card: every cut is judged after the mount that
  // finishes an interrupted block rewrite.
  SweepSetup CacheSweepOf(const std::string& operation) {
    SweepSetup sweep = SweepOf(operation);
    sweep.recover = [this] { (void)fm_.Volume().MountCard(); };
    sweep.scratch_blocks = {kBackupCopyBlock};
    sweep.allowed_mixed_blocks = 0;
    sweep.require_consistent_saves = true;
    // The program's own check may find lost clusters and nothing else.
    sweep.check_image = [this](const Bytes&) { return CheckFindingsBeyondLostClusters(); };
    sweep.every_cut_up_to = std::numeric_limits<std::int64_t>::max();
    return sweep;
  }

  void Mount() {
    auto scanned = fm_.ScanPS2Card();
    ASSERT_TRUE(scanned.ok()) << scanned.message();
  }

  SweepSetup SweepOf(const std::string& operation) {
    SweepSetup sweep = BaseSetup(operation, bench_.smartMediaImage(), kPs2BlockBytes, kPageRecord);
    sweep.block_roles = [this] {
      std::vector<std::string> roles = Ps2BlockRoles(bench_.smartMediaImage(), 16);
      // A card without a PS2 file system: after the PC format its first blocks hold the template.
      if (std::all_of(roles.begin(), roles.end(), [](const std::string& r) { return r == "unused"; })) {
        for (int b = 0; b < kTemplateBlocks; ++b) roles[static_cast<std::size_t>(b)] = "PC template";
      }
      return roles;
    };
    sweep.read_saves = [this] { return ReadPs2Saves(); };
    return sweep;
  }
};

TEST_F(SmartMediaFaults, SaveImport) {
  const std::string psu = PcFile("import.psu");
  ps2fs::fstest::WriteFileBytes(psu, ps2fs::fstest::BuildSaverFile({"BASLUS-21003SMSM", {{"NEW", Pattern(5000, 14)}}}));
  SweepSetup sweep = CacheSweepOf("SmartMedia save import (ImportSaver)");
  sweep.prepare = [this] { Mount(); };
  // The saver's entry goes past the root's length, so the root first comes to count that slot in a
  // commit of its own, before the saver's directory is made: the card as the import's second progress
  // step finds it (the first comes before the directory) is a stage of the import.
  std::vector<Bytes> stages;
  sweep.stage_images = &stages;
  sweep.run = [this, psu, &stages] {
    int steps = 0;
    fm_.OnFilebarprocess = [this, &stages, &steps](ps2fs::TfileIP&, int&, int&, int&, bool&) {
      if (++steps == 2) stages.push_back(testing::ReadFileBytes(bench_.smartMediaImage()));
    };
    ps2fs::TfileIP root = ps2fs::TfileIP::Root();
    auto imported = fm_.ImportSaver(testing::FileStream(psu), root);
    fm_.OnFilebarprocess = nullptr;
    return OutcomeOf(imported);
  };
  Sweep(sweep);
}

TEST_F(SmartMediaFaults, SaveDelete) {
  ps2fs::TfileIP saver;
  SweepSetup sweep = CacheSweepOf("SmartMedia save delete (DeleteSaver)");
  sweep.prepare = [this, &saver] {
    auto entries = ScanEntries();
    ASSERT_TRUE(entries.contains("BASLUS-21001SMSM"));
    saver = entries.at("BASLUS-21001SMSM");
  };
  sweep.run = [this, &saver] { return OutcomeOf(fm_.DeleteSaver(saver)); };
  Sweep(sweep);
}

TEST_F(SmartMediaFaults, CardErase) {
  ASSERT_NO_FATAL_FAILURE(FillUnusedBlocks());
  SweepSetup sweep = SweepOf("SmartMedia erase (EraseCard)");
  sweep.run = [this] { return OutcomeOf(raw_.EraseCard()); };
  Sweep(sweep);
}

TEST_F(SmartMediaFaults, PcFormat) {
  ASSERT_NO_FATAL_FAILURE(FillUnusedBlocks());
  ASSERT_NO_FATAL_FAILURE(ps1::testing::WriteWholeFile(fm_.WorkFolder() + "pcf8M.bin", MakeTemplate()));
  SweepSetup sweep = SweepOf("SmartMedia PC format (FormatToPC)");
  // Known finding: the format erases every block of the card first and only then erases and programs
  // the template's 72 blocks, so each template block erased in the first pass holds neither the old
  // card nor the template until the second pass reaches it.
  sweep.allowed_mixed_blocks = kTemplateBlocks;
  sweep.allowance = "template blocks erased by the first pass and not yet programmed";
  sweep.run = [this] { return OutcomeOf(raw_.FormatToPC("pcf8M.bin")); };
  Sweep(sweep);
}

}  // namespace
}  // namespace tq::faults
