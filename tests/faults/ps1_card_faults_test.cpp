// The adapter pulled out while a PS1 card is written: save import and delete, and whole-card writes
// from ".pss" and ".mem" images. The card holds three saves, one of them two blocks long. A PS1 card is
// written frame by frame; a "block" here is one of its sixteen 64-frame blocks.

#include <gtest/gtest.h>

#include <cstring>

#include "core/ps1/ps1_image.h"
#include "core/saves/ps1_card_files.h"
#include "tests/faults/card_contents.h"
#include "tests/faults/fault_bench.h"
#include "tests/ps1/ps1_test_support.h"

namespace tq::faults {
namespace {

using ps1::testing::MakeSaverFile;
using ps1::testing::Ps1CardBuilder;
using ps1::testing::WriteWholeFile;

constexpr std::size_t kFrame = 128;
constexpr std::size_t kPs1Block = 64 * kFrame;

// SAVE0 and SAVE4 of one block, TWOBLOCK in slots 1 and 2; slots 3 and 5 onward are free.
Ps1CardBuilder OldCard() {
  Ps1CardBuilder card;
  card.SingleBlockSaves({0, 4});
  card.Directory(1, 0x51, 2 * 8192, 2, "TWOBLOCK").Directory(2, 0x52, 0, 0xFFFF).Block(1, 201).Block(2, 202);
  return card;
}

// The image a whole-card write puts on: SAVE0 as before, SAVE3, and THREEBLOCK in slots 7 to 9.
Ps1CardBuilder NewCard() {
  Ps1CardBuilder card;
  card.SingleBlockSaves({0, 3});
  card.Directory(7, 0x51, 3 * 8192, 8, "THREEBLOCK").Directory(8, 0x52, 0, 9).Directory(9, 0x53, 0, 0xFFFF);
  card.Block(7, 301).Block(8, 302).Block(9, 303);
  return card;
}

class Ps1CardFaults : public FaultBench {
 protected:
  void SetUp() override {
    FaultBench::SetUp();
    ASSERT_NO_FATAL_FAILURE(WriteWholeFile(bench_.cardPortImage(), OldCard().bytes()));
    StartComponent();
  }

  SweepSetup SweepOf(const std::string& operation) {
    SweepSetup sweep = BaseSetup(operation, bench_.cardPortImage(), kPs1Block, kFrame);
    sweep.block_roles = [] { return Ps1BlockRoles(); };
    sweep.read_saves = [this] { return ReadPs1Saves(); };
    return sweep;
  }

  void Scan() {
    auto scanned = ps1_.ScanPS1Card();
    ASSERT_TRUE(scanned.ok()) << scanned.message();
  }
};

TEST_F(Ps1CardFaults, SaveImport) {
  const std::string path = PcFile("import.ps1");
  WriteWholeFile(path, MakeSaverFile("BESLES-NEWSAVE", 2 * 8192, 2, 77));
  SweepSetup sweep = SweepOf("PS1 save import (ImportPS1Saver)");
  sweep.prepare = [this] { Scan(); };
  sweep.run = [this, path] { return OutcomeOf(tq::saves::ImportPs1SaverFromFile(ps1_, path)); };
  Sweep(sweep);
}

TEST_F(Ps1CardFaults, SaveDelete) {
  SweepSetup sweep = SweepOf("PS1 save delete (DeletePS1Saver)");
  sweep.prepare = [this] { Scan(); };
  sweep.run = [this] { return OutcomeOf(ps1_.DeletePS1Saver(1 + 1)); };  // TWOBLOCK, slot 1
  Sweep(sweep);
}

TEST_F(Ps1CardFaults, WholeCardFromPss) {
  const std::string path = PcFile("card.pss");
  WriteWholeFile(path, NewCard().bytes());
  SweepSetup sweep = SweepOf("PS1 whole-card write from .pss (FileToPS1Card)");
  sweep.run = [this, path] { return OutcomeOf(tq::saves::LoadPssImage(ps1_, path)); };
  Sweep(sweep);
}

TEST_F(Ps1CardFaults, WholeCardFromMem) {
  const ps1::MemImageHeader header = ps1::MakeMemImageHeader();
  std::vector<std::uint8_t> mem(sizeof header);
  std::memcpy(mem.data(), &header, sizeof header);
  Ps1CardBuilder card = NewCard();
  mem.insert(mem.end(), card.bytes().begin(), card.bytes().end());
  const std::string path = PcFile("card.mem");
  WriteWholeFile(path, mem);
  SweepSetup sweep = SweepOf("PS1 whole-card write from .mem (LoadMemImage)");
  sweep.run = [this, path] { return OutcomeOf(tq::saves::LoadMemImage(fm_.CardAccess(), path)); };
  Sweep(sweep);
}

}  // namespace
}  // namespace tq::faults
