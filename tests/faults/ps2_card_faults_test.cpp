// The adapter pulled out while a PS2 card in the card port is written: save import, save delete, the
// commit of a staged change, the erase of the card and its format. The card holds three saves.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "core/ps2fs/ps2_format.h"
#include "core/ps2fs/replace_in_place.h"
#include "tests/faults/card_contents.h"
#include "tests/faults/fault_bench.h"
#include "tests/support/ps2_image_check.h"

namespace tq::faults {
namespace {

using ps2fs::TfileIP;
using ps2fs::fstest::BuildEntryBytes;
using ps2fs::fstest::ByteVector;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;
using ps2fs::fstest::ReadFileBytes;
using ps2fs::fstest::SaverContents;
using ps2fs::fstest::WriteFileBytes;

constexpr std::int64_t kOldFormatSeconds = 1700000000;
constexpr std::int64_t kNewFormatSeconds = 1800000000;
constexpr std::size_t kBackupCopyBlock = 1023;  // backup block 1 of an 8 MB card

// Sizes chosen so the saves share erase blocks and the larger files cross block boundaries.
SaverContents SaveA() { return {"BASLUS-20001AAAA", {{"DATA", Pattern(3000, 1)}, {"ICON", Pattern(700, 2)}}}; }
SaverContents SaveB() { return {"BASLUS-20002BBBB", {{"BIG", Pattern(9000, 3)}}}; }
SaverContents SaveC() { return {"BASLUS-20003CCCC", {{"ONE", Pattern(100, 4)}, {"TWO", Pattern(2100, 5)}}}; }
// Save B as a later copy of the game writes it: the same name, other files and sizes.
SaverContents SaveBLater() {
  return {"BASLUS-20002BBBB", {{"BIG", Pattern(7000, 13)}, {"NEW", Pattern(2600, 14)}}};
}
SaverContents SaveD() { return {"BESLES-40004DDDD", {{"MAIN", Pattern(12000, 6)}, {"SYS", Pattern(1500, 7)}}}; }

class Ps2CardFaults : public FaultBench {
 protected:
  void SetUp() override {
    FaultBench::SetUp();
    bench_.InsertErasedPs2Card();
    StartComponent();
    ASSERT_NO_FATAL_FAILURE(FormatCard(kOldFormatSeconds));
    for (const SaverContents& saver : {SaveA(), SaveB(), SaveC()}) ASSERT_NO_FATAL_FAILURE(ImportSetupSaver(saver));
  }

  SweepSetup SweepOf(const std::string& operation) {
    SweepSetup sweep = BaseSetup(operation, bench_.cardPortImage(), kPs2BlockBytes, kPageRecord);
    sweep.block_roles = [this] { return Ps2BlockRoles(bench_.cardPortImage(), 16); };
    sweep.read_saves = [this] { return ReadPs2Saves(); };
    return sweep;
  }

  // The operations that rewrite live blocks through the block cache: after each cut the mount
  // finishes or drops the interrupted rewrite, and then no block may be mixed.
  SweepSetup CacheSweepOf(const std::string& operation) {
    SweepSetup sweep = SweepOf(operation);
    sweep.recover = [this] { (void)fm_.Volume().MountCard(); };
    sweep.scratch_blocks = {kBackupCopyBlock};
    sweep.allowed_mixed_blocks = 0;
    sweep.require_consistent_saves = true;
    // The independent check of the image, and the program's own check, which may find lost
    // clusters and nothing else.
    sweep.check_image = [this](const Bytes& image) {
      std::vector<std::string> problems = testing::CheckPs2Image(image).problems;
      for (std::string& problem : CheckFindingsBeyondLostClusters()) problems.push_back(std::move(problem));
      return problems;
    };
    sweep.every_cut_up_to = std::numeric_limits<std::int64_t>::max();
    return sweep;
  }

  void Mount() {
    auto scanned = fm_.ScanPS2Card();
    ASSERT_TRUE(scanned.ok()) << scanned.message();
  }
};

TEST_F(Ps2CardFaults, SaveImport) {
  const std::string psu = PcFile("import.psu");
  WriteFileBytes(psu, BuildSaverFile(SaveD()));
  SweepSetup sweep = CacheSweepOf("PS2 save import (ImportSaver)");
  sweep.prepare = [this] { Mount(); };
  sweep.run = [this, psu] {
    TfileIP root = TfileIP::Root();
    return OutcomeOf(fm_.ImportSaver(testing::FileStream(psu), root));
  };
  Sweep(sweep);
}

TEST_F(Ps2CardFaults, SaveDelete) {
  TfileIP saver;
  SweepSetup sweep = CacheSweepOf("PS2 save delete (DeleteSaver)");
  sweep.prepare = [this, &saver] {
    auto entries = ScanEntries();
    ASSERT_TRUE(entries.contains(SaveB().name));
    saver = entries.at(SaveB().name);
  };
  sweep.run = [this, &saver] { return OutcomeOf(fm_.DeleteSaver(saver)); };
  Sweep(sweep);
}

// LOAD_SAVER over a save of the same name, and EDIT's write-back of a whole saver: after every cut
// the card holds save B as it was or as the new copy, never neither.
TEST_F(Ps2CardFaults, SaveReplace) {
  const ByteVector psu = BuildSaverFile(SaveBLater());
  TfileIP saver;
  SweepSetup sweep = CacheSweepOf("PS2 save replace (ReplaceSaver)");
  sweep.prepare = [this, &saver] {
    auto entries = ScanEntries();
    ASSERT_TRUE(entries.contains(SaveB().name));
    saver = entries.at(SaveB().name);
  };
  std::vector<Bytes> stages;
  sweep.stage_images = &stages;
  sweep.run = [this, &saver, &psu, &stages] {
    std::istringstream in(std::string(psu.begin(), psu.end()));
    TfileIP root = TfileIP::Root();
    if (auto written = fm_.WriteReplacementSaver(in, saver, root); !written) return OutcomeOf(written);
    stages.push_back(ReadFileBytes(bench_.cardPortImage()));
    return OutcomeOf(fm_.ReleaseReplacedSaver(saver));
  };
  Sweep(sweep);
}

// EDIT's write-back of a single file: the file BIG of save B is replaced by an edited copy.
TEST_F(Ps2CardFaults, FileReplace) {
  const ByteVector edited = Pattern(8200, 21);
  ByteVector entry_file = BuildEntryBytes(0x8497, static_cast<std::uint32_t>(edited.size()), "BIG");
  entry_file.insert(entry_file.end(), edited.begin(), edited.end());
  entry_file.resize(512 + (edited.size() + 1023) / 1024 * 1024, 0);
  TfileIP file;
  SweepSetup sweep = CacheSweepOf("PS2 file replace (ReplaceFile)");
  sweep.prepare = [this, &file] {
    auto entries = ScanEntries();
    const std::string name = SaveB().name + "/BIG";
    ASSERT_TRUE(entries.contains(name));
    file = entries.at(name);
  };
  std::vector<Bytes> stages;
  sweep.stage_images = &stages;
  sweep.run = [this, &file, &entry_file, &stages] {
    std::istringstream in(std::string(entry_file.begin(), entry_file.end()));
    TfileIP context = file;
    if (auto written = ps2fs::WriteReplacementFile(fm_.Volume(), in, file, context); !written) return OutcomeOf(written);
    stages.push_back(ReadFileBytes(bench_.cardPortImage()));
    return OutcomeOf(ps2fs::ReleaseReplacedFile(fm_.Volume(), file));
  };
  Sweep(sweep);
}

// A change staged in the block cache and then committed alone: a new file added to save C and one
// file of save A deleted, so the commit rewrites the FAT, two save directories and data blocks. The
// new file's slot lies past save C's length: staged first, it is made part of the directory in a
// commit of its own before anything else is cached, so the staged commit starts from that card.
TEST_F(Ps2CardFaults, CommitOfAStagedChange) {
  const ByteVector extra = Pattern(5000, 9);
  ByteVector entry_file = BuildEntryBytes(0x8497, static_cast<std::uint32_t>(extra.size()), "EXTRA");
  entry_file.insert(entry_file.end(), extra.begin(), extra.end());
  entry_file.resize(512 + (extra.size() + 1023) / 1024 * 1024, 0x5A);
  const std::string entry_path = PcFile("extra.bin");
  WriteFileBytes(entry_path, entry_file);

  SweepSetup sweep = CacheSweepOf("PS2 commit of a staged change (CommitChanges)");
  sweep.prepare = [this, entry_path] {
    auto entries = ScanEntries();
    const std::string removed = SaveA().name + "/DATA";
    const std::string into = SaveC().name + "/..";
    ASSERT_TRUE(entries.contains(removed) && entries.contains(into));
    ps2fs::TCardVolume& volume = fm_.Volume();
    std::ifstream in(entry_path, std::ios::binary);
    TfileIP context = entries.at(into);
    auto created = volume.CreateFileFromStream(in, context, 0);
    ASSERT_TRUE(created.ok()) << created.message();
    auto unlinked = volume.RemoveEntry(entries.at(removed));
    ASSERT_TRUE(unlinked.ok()) << unlinked.message();
    auto counted = volume.StoreEntryCount(entries.at(removed));
    ASSERT_TRUE(counted.ok()) << counted.message();
    ASSERT_GT(fm_.Cache().SlotCount(), 0u);
  };
  std::vector<Bytes> stages;
  sweep.stage_images = &stages;
  sweep.run = [this, &stages] {
    stages.push_back(ReadFileBytes(bench_.cardPortImage()));
    return OutcomeOf(fm_.CommitChanges());
  };
  Sweep(sweep);
}

TEST_F(Ps2CardFaults, CardErase) {
  ASSERT_NO_FATAL_FAILURE(FillErasedBlocksWithStaleData(bench_.cardPortImage(), 16, true));
  SweepSetup sweep = SweepOf("PS2 card erase (EraseCard)");
  sweep.run = [this] { return OutcomeOf(raw_.EraseCard()); };
  Sweep(sweep);
}

// The format as the command line runs it: open, format, close, identify the adapter again.
TEST_F(Ps2CardFaults, CardFormat) {
  ASSERT_NO_FATAL_FAILURE(FillErasedBlocksWithStaleData(bench_.cardPortImage(), 16, true));
  SweepSetup sweep = SweepOf("PS2 card format (FormatPs2Card)");
  // Known: the format erases block 0 first and programs it last, on purpose, so a broken format reads
  // as unformatted rather than as a superblock over half-written tables. While it writes blocks 1..5
  // the erased block 0 and the block in progress are both neither old nor new.
  sweep.allowed_mixed_blocks = 2;
  sweep.allowance = "superblock block erased while another system block is rewritten (block 0 is erased first "
                   "and programmed last by design)";
  sweep.run = [this]() -> OperationOutcome {
    link::TCardAccess& access = fm_.CardAccess();
    if (auto opened = access.OpenCard(); !opened) return {false, "the card could not be opened: " + opened.message()};
    auto formatted =
        ps2fs::FormatPs2Card(access, ps2fs::FormatOptions{ps2fs::Ps2TimeFromUnixSeconds(kNewFormatSeconds), {}});
    access.CloseCard();
    (void)access.IdentifyAdapter();
    return OutcomeOf(formatted);
  };
  Sweep(sweep);
}

}  // namespace
}  // namespace tq::faults
