// A PS1 delete and a PS1 import cut short by a pulled adapter after every one of their transfers. The
// frames are written in an order that keeps every prefix consistent: an import writes its data and
// its later blocks' directory frames before the first block's, a delete marks the first block's frame
// first. So after any cut the save is whole or gone, the other save is untouched, and the only damage
// the check finds is link blocks in use that no save reaches, which freeing them mends.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/ps1/ps1_card.h"
#include "core/ps1/ps1_fs_check.h"
#include "core/saves/ps1_card_files.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/support/card_bench.h"

namespace tq::ps1 {
namespace {

using namespace tq::ps1::testing;
using Bytes = std::vector<std::uint8_t>;

Bytes SlotBytes(const Bytes& card, int slot) {
  Bytes bytes(128 + 8192);
  std::copy(card.begin() + 128 * (slot + 1), card.begin() + 128 * (slot + 2), bytes.begin());
  std::copy(card.begin() + 8192 * (slot + 1), card.begin() + 8192 * (slot + 2), bytes.begin() + 128);
  return bytes;
}

class Ps1CutTest : public ::testing::Test {
 protected:
  // A three-block save "BISLPS-00001CUT" in slots 0 to 2 (or none) and a one-block save in slot 5.
  static Bytes Card(bool with_save) {
    Ps1CardBuilder builder;
    if (with_save) {
      builder.Directory(0, 0x51, 3 * 8192, 1, "BISLPS-00001CUT").Block(0, 1).Directory(1, 0x52, 0, 2).Block(1, 2);
      builder.Directory(2, 0x53, 0, 0xFFFF).Block(2, 3);
    }
    builder.Directory(5, 0x51, 8192, 0xFFFF, "BISLPS-00001KEEP").Block(5, 9);
    return builder.bytes();
  }

  void Load(const Bytes& card) {
    WriteWholeFile(bench_.cardPortImage(), card);
    bench_.adapter().Replug();
    ASSERT_TRUE(ps1_.ScanPS1Card().ok());
  }

  // Runs `operation` on `before` with the adapter pulled after `cut` transfers (0: never) and returns
  // the number of transfers it made.
  std::int64_t Run(const Bytes& before, std::int64_t cut, const std::function<void()>& operation) {
    Load(before);
    const std::int64_t start = bench_.adapter().transfers();
    bench_.adapter().SetFaultPlan({.fail_transfer = 0, .unplug_after = cut});
    operation();
    const std::int64_t made = bench_.adapter().transfers() - start;
    bench_.adapter().Replug();
    return made;
  }

  void SetUp() override {
    bench_.InsertPs1Card();
    bench_.Start();
    WriteWholeFile(File(), MakeSaverFile("BISLPS-00001CUT", 3 * 8192, 3, 4));
  }
  std::string File() { return bench_.temp().file("cut.ps1"); }

  tq::testing::CardBench bench_;
  TPs1Card ps1_{bench_.access()};
};

TEST_F(Ps1CutTest, EveryCutOfADeleteOrAnImportLeavesTheSaveWholeOrGoneAndAtMostOrphans) {
  struct Operation {
    const char* name;
    bool save_before;
    std::function<void()> run;
  };
  const std::vector<Operation> operations = {
      {"delete", true, [this] { (void)ps1_.DeletePS1Saver(DirectoryFrameOf(0)); }},
      {"import", false, [this] { (void)tq::saves::ImportPs1SaverFromFile(ps1_, File()); }},
  };
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    const Bytes before = Card(operation.save_before);
    const std::int64_t transfers = Run(before, 0, operation.run);
    const Bytes after = ReadWholeFile(bench_.cardPortImage());
    ASSERT_GT(transfers, 2);
    int orphaned = 0;
    for (std::int64_t cut = 1; cut < transfers; ++cut) {
      SCOPED_TRACE("cut after transfer " + std::to_string(cut));
      Run(before, cut, operation.run);
      const Bytes card = ReadWholeFile(bench_.cardPortImage());
      EXPECT_EQ(SlotBytes(card, 5), SlotBytes(before, 5)) << "the other save changed";

      auto report = CheckPs1FileSystem(bench_.access());
      ASSERT_TRUE(report.ok()) << report.message();
      EXPECT_TRUE(report->Repairable()) << report->findings.front().text;
      orphaned += report->orphan_slots.empty() ? 0 : 1;
      ASSERT_TRUE(FreeOrphanBlocks(bench_.access(), report->orphan_slots).ok());
      auto mended = CheckPs1FileSystem(bench_.access());
      ASSERT_TRUE(mended.ok());
      EXPECT_TRUE(mended->Clean());

      // The save is there whole, with its data as before or after, or not listed at all.
      ASSERT_TRUE(ps1_.ScanPS1Card().ok());
      if (ps1_.FindPS1SaverByName("BISLPS-00001CUT")) {
        auto read = ps1_.ReadPS1Saver(0);
        ASSERT_TRUE(read.ok()) << read.message();
        const Bytes& whole = operation.save_before ? before : after;
        for (int slot = 0; slot < 3; ++slot) {
          EXPECT_TRUE(std::equal(read->begin() + 128 + 8192 * slot, read->begin() + 128 + 8192 * (slot + 1),
                                 whole.begin() + 8192 * (slot + 1)));
        }
      }
    }
    // A cut between the frames of the directory leaves orphans: the sweep did reach those points.
    EXPECT_GT(orphaned, 0);
  }
}

}  // namespace
}  // namespace tq::ps1
