// The adapter pulled out while a SmartMedia card is erased or given back to PC use. The card is an
// 8 MB SmartMedia holding a PS2 card image with two saves; its unused blocks hold stale data, so every
// block of the card changes.

#include <gtest/gtest.h>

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
    ASSERT_NO_FATAL_FAILURE(FillErasedBlocksWithStaleData(bench_.smartMediaImage(), 16, false));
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

TEST_F(SmartMediaFaults, CardErase) {
  SweepSetup sweep = SweepOf("SmartMedia erase (EraseCard)");
  sweep.run = [this] { return OutcomeOf(raw_.EraseCard()); };
  Sweep(sweep);
}

TEST_F(SmartMediaFaults, PcFormat) {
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
