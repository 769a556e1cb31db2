// The sweep itself: it must catch each way an operation can mishandle a pulled adapter, and pass an
// operation that handles it well. The operations here write two erase blocks of a PS2 card directly.

#include "tests/faults/fault_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/faults/fault_bench.h"

namespace tq::faults {
namespace {

// Pages are counted 16 to a block, so block_no divides by 16 to get 10 and 11.
constexpr int kFirstPage = 10 * 16;  // blocks 10 and 11

// None is the sound operation. Each other value is one way of mishandling a pulled adapter, and
// each must produce its expected violation.
enum class Flaw { None, IgnoresFailures, ErasesBothFirst, NoMessage, TouchesPcFile, RetriesForever };

struct FlawCase {
  const char* name;
  Flaw flaw;
  const char* expected;  // part of a violation the sweep must report; "" for none
};

// Makes gtest print a case by its name.
void PrintTo(const FlawCase& c, std::ostream* out) { *out << c.name; }

class SweepSelfCheck : public FaultBench, public ::testing::WithParamInterface<FlawCase> {
 protected:
  void SetUp() override {
    FaultBench::SetUp();
    bench_.InsertErasedPs2Card(1024);  // 64 blocks: the card needs no file system here
    StartComponent();
    // Old content in every block, so an erased block is neither old nor new.
    ASSERT_NO_FATAL_FAILURE(FillErasedBlocksWithStaleData(bench_.cardPortImage(), 16, true));
  }

  // Puts a 512-byte pattern, seeded with seed + page, at the start of each of the 16 page records;
  // the rest stays 0xFF. Seeds 1 and 100 keep the two blocks' patterns apart.
  Bytes BlockOf(std::uint8_t seed) const {
    Bytes block(kPs2BlockBytes, 0xFF);
    for (std::size_t page = 0; page < 16; ++page) {
      const Bytes data = ps2fs::fstest::Pattern(512, static_cast<std::uint8_t>(seed + page));
      std::copy(data.begin(), data.end(), block.begin() + static_cast<std::ptrdiff_t>(page * kPageRecord));
    }
    return block;
  }

  static link::PageRecord PageOf(const Bytes& block, int page) {
    link::PageRecord record{};
    std::copy_n(block.begin() + page * static_cast<std::ptrdiff_t>(kPageRecord), kPageRecord, record.begin());
    return record;
  }

  OperationOutcome WriteTwoBlocks(Flaw flaw) {
    link::TCardAccess& access = fm_.CardAccess();
    link::PageDevice& pages = access.Pages();
    const Bytes blocks[2] = {BlockOf(1), BlockOf(100)};
    auto page_no = [](int page) { return link::PageNo{static_cast<std::uint32_t>(page)}; };
    auto block_no = [](int b) { return link::BlockNo{static_cast<std::uint32_t>(kFirstPage / 16 + b)}; };
    // These two flaws work page by page. ErasesBothFirst erases both blocks before programming
    // either, so a cut in between leaves two blocks neither old nor new.
    if (flaw == Flaw::ErasesBothFirst || flaw == Flaw::IgnoresFailures) {
      // Page by page: an operation that ignores failures goes on programming after the pull.
      const bool check = flaw != Flaw::IgnoresFailures;
      for (int b = 0; b < 2; ++b) {
        const int first = kFirstPage + 16 * b;
        if (!pages.EraseBlock(block_no(b)) && check) return {false, "erase failed"};
        if (flaw == Flaw::ErasesBothFirst) continue;
        for (int p = 0; p < 16; ++p) {
          if (!pages.ProgramPage(page_no(first + p), PageOf(blocks[b], p)) && check) return {false, "program failed"};
        }
      }
      for (int b = 0; b < 2 && flaw == Flaw::ErasesBothFirst; ++b) {
        for (int p = 0; p < 16; ++p) {
          if (!pages.ProgramPage(page_no(kFirstPage + 16 * b + p), PageOf(blocks[b], p))) return {false, "program failed"};
        }
      }
      return {true, ""};
    }
    // The other flaws use whole-block writes. RetriesForever repeats a failed write until the
    // guard's budget throws.
    for (int b = 0; b < 2; ++b) {
      auto written = access.WriteBlock(block_no(b), blocks[b]);
      while (flaw == Flaw::RetriesForever && !written) written = access.WriteBlock(block_no(b), blocks[b]);
      if (written) continue;
      if (flaw == Flaw::NoMessage) return {false, ""};
      // The PC file is appended to before the failure returns, so the snapshot after the cut
      // differs.
      if (flaw == Flaw::TouchesPcFile) std::ofstream(PcFile("input.bin"), std::ios::app) << "x";
      return {false, written.message()};
    }
    return {true, ""};
  }
};

TEST_P(SweepSelfCheck, ReportsTheFlaw) {
  const FlawCase& c = GetParam();
  ps2fs::fstest::WriteFileBytes(PcFile("input.bin"), Bytes(100, 7));
  SweepSetup sweep = BaseSetup(c.name, bench_.cardPortImage(), kPs2BlockBytes, kPageRecord);
  sweep.block_roles = [] { return std::vector<std::string>(64, "unused"); };
  sweep.read_saves = [] { return CardSaves(); };
  sweep.prepare = [this] { ASSERT_TRUE(fm_.CardAccess().OpenCard()); };
  sweep.run = [this, &c] { return WriteTwoBlocks(c.flaw); };
  const SweepReport report = RunFaultSweep(sweep, bench_.adapter(), link_);

  // The few transfers of two blocks stay under every_cut_up_to.
  ASSERT_EQ(report.cuts_tried, report.transfers) << "two blocks take few transfers: every cut is tried";
  const bool found = std::any_of(report.violations.begin(), report.violations.end(), [&](const std::string& v) {
    return std::string(c.expected).empty() || v.find(c.expected) != std::string::npos;
  });
  if (std::string(c.expected).empty()) {
    EXPECT_TRUE(report.violations.empty()) << report.violations.front();
    // In the sound case every cut fails cleanly except k = transfers, where the write completes.
    EXPECT_EQ(report.clean_failures, report.cuts_tried - 1);
    EXPECT_EQ(report.max_mixed_blocks, 1);
  } else {
    EXPECT_TRUE(found) << "no violation mentions \"" << c.expected << "\"";
  }
}

// IgnoresFailures appears twice because it must cause two separate violations.
INSTANTIATE_TEST_SUITE_P(
    Flaws, SweepSelfCheck,
    ::testing::Values(FlawCase{"Sound", Flaw::None, ""},
                      FlawCase{"IgnoresFailures", Flaw::IgnoresFailures, "reported success but the card is not"},
                      FlawCase{"IgnoresFailuresAndPloughsOn", Flaw::IgnoresFailures, "transfers after the adapter"},
                      FlawCase{"ErasesBothBlocksFirst", Flaw::ErasesBothFirst, "2 blocks neither old nor new"},
                      FlawCase{"FailsWithoutAMessage", Flaw::NoMessage, "failed without a message"},
                      FlawCase{"TouchesAPcFile", Flaw::TouchesPcFile, "PC files: changed"},
                      FlawCase{"RetriesForever", Flaw::RetriesForever, "kept talking to a pulled adapter"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::faults
