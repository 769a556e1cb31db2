// tq check on damaged cards, run as a user runs it: every kind of damage on a PS2 card and a PS1 card
// is found and named, the check alone changes nothing, --repair changes nothing without a yes, and
// with one it mends exactly the damage the card says how to mend (after which the check passes and
// the saves read back as before) and leaves every other card byte for byte as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "tests/cli/tq_runner.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::CardImageView;
using ps2fs::fstest::PageOfRelative;
using ps2fs::fstest::PatchLe32;
using ps2fs::fstest::PatchPage;
using ps2fs::fstest::Pattern;
using ps2fs::fstest::SaverContents;
using ps2fs::fstest::SetFatEntry;

constexpr int kExitDamaged = 3;
constexpr std::uint32_t kInUse = 0x80000000u;
constexpr std::uint32_t kEnd = 0xFFFFFFFFu;
constexpr std::size_t kRecord = 528;
constexpr int kPagesPerBlock = 16;
// The standard 8 MB card: the backup blocks are its last two.
constexpr int kBackupBlock1 = 1023;
constexpr int kBackupBlock2 = 1022;

SaverContents CardSaver() {
  return {"BASLUS-20001GOOD", {{"icon.sys", Pattern(964, 1)}, {"DATA", Pattern(3000, 2)}}};
}

// Where the saver's clusters lie: its directory (whose second cluster holds icon.sys and DATA) and the
// clusters of icon.sys and of DATA.
struct SaverClusters {
  std::uint32_t directory = 0;
  std::uint32_t files = 0;  // the directory's second cluster: icon.sys at 0, DATA at 512
  std::uint32_t icon = 0;
  std::uint32_t data_first = 0;
  std::uint32_t data_last = 0;
};

SaverClusters LocateSaver(const std::string& image) {
  const CardImageView view(image);
  SaverClusters found;
  found.directory = LoadLe32(view.Entry(1, 0).data() + 16);
  found.files = view.Fat(found.directory) & 0x7FFFFFFFu;
  found.icon = LoadLe32(view.Entry(found.files, 0).data() + 16);
  found.data_first = LoadLe32(view.Entry(found.files, 512).data() + 16);
  found.data_last = found.data_first;
  while (view.Fat(found.data_last) != kEnd) found.data_last = view.Fat(found.data_last) & 0x7FFFFFFFu;
  return found;
}

// The first free cluster of the card and the two after it.
std::uint32_t FreeCluster(const std::string& image) {
  const CardImageView view(image);
  std::uint32_t c = 0;
  while ((view.Fat(c) & kInUse) != 0) ++c;
  return c;
}

// Rewrites a PS1 directory frame through `change`, then mends its check byte unless told not to.
void ChangePs1Frame(const std::string& image, int slot, const std::function<void(std::uint8_t*)>& change,
                    bool mend_check = true) {
  Bytes card = ReadFileBytes(image);
  std::uint8_t* frame = card.data() + 128 * (slot + 1);
  change(frame);
  if (mend_check) {
    frame[127] = 0;
    for (int i = 0; i < 127; ++i) frame[127] ^= frame[i];
  }
  WriteFileBytes(image, card);
}

// A block rewrite of the console's protocol cut short: backup block 1 holds `target`'s new image
// (the old one with `change` applied to its bytes) and backup block 2 carries the marks asked for.
void CutRewrite(const std::string& image, int target, int marks, const std::function<void(Bytes&)>& change) {
  Bytes card = ReadFileBytes(image);
  const std::size_t block_bytes = kRecord * kPagesPerBlock;
  Bytes block(card.begin() + static_cast<std::ptrdiff_t>(block_bytes * target),
              card.begin() + static_cast<std::ptrdiff_t>(block_bytes * (target + 1)));
  change(block);
  std::copy(block.begin(), block.end(), card.begin() + static_cast<std::ptrdiff_t>(block_bytes * kBackupBlock1));
  for (int page = 0; page < marks; ++page) {
    StoreLe32(card.data() + block_bytes * kBackupBlock2 + kRecord * page, static_cast<std::uint32_t>(target) | kInUse);
  }
  WriteFileBytes(image, card);
}

enum class Port { Ps2, Ps1 };

struct DamageCase {
  const char* name;
  Port card;
  std::function<void(const std::string& image)> make;
  const char* finding;  // what the check says of it
  bool repairable;
  // After the repair, when it mends the card: what `tq ls` shows (the saves as they now are).
  const char* listed_after = "";
};

std::vector<DamageCase> DamageCases() {
  return {
      {"a lost cluster", Port::Ps2, [](const std::string& image) { SetFatEntry(image, FreeCluster(image), kEnd); },
       "1 cluster(s) are marked in use but belong to no file or folder", true, "BASLUS-20001GOOD"},
      {"a lost chain of three clusters", Port::Ps2,
       [](const std::string& image) {
         const std::uint32_t c = FreeCluster(image);
         SetFatEntry(image, c, (c + 1) | kInUse);
         SetFatEntry(image, c + 1, (c + 2) | kInUse);
         SetFatEntry(image, c + 2, kEnd);
       },
       "3 cluster(s) are marked in use but belong to no file or folder (lost chains starting at clusters", true,
       "BASLUS-20001GOOD"},
      {"a cluster of a file marked free", Port::Ps2,
       [](const std::string& image) { SetFatEntry(image, LocateSaver(image).data_first, LocateSaver(image).data_last); },
       "of the file \"BASLUS-20001GOOD/DATA\" is marked free in the FAT", false},
      {"a cluster in two files", Port::Ps2,
       [](const std::string& image) {
         const SaverClusters saver = LocateSaver(image);
         SetFatEntry(image, saver.data_last, saver.icon | kInUse);
       },
       "belongs to both the file \"BASLUS-20001GOOD/icon.sys\" and the file \"BASLUS-20001GOOD/DATA\"", false},
      {"a file whose chain loops", Port::Ps2,
       [](const std::string& image) {
         const SaverClusters saver = LocateSaver(image);
         SetFatEntry(image, saver.data_last, saver.data_first | kInUse);
       },
       "The chain of the file \"BASLUS-20001GOOD/DATA\" loops back to cluster", false},
      {"a folder whose chain loops", Port::Ps2,
       [](const std::string& image) {
         const SaverClusters saver = LocateSaver(image);
         SetFatEntry(image, saver.files, saver.directory | kInUse);
       },
       "The chain of the folder \"BASLUS-20001GOOD\" loops back to cluster", false},
      {"a file starting outside the card", Port::Ps2,
       [](const std::string& image) {
         PatchLe32(image, PageOfRelative(CardImageView(image), LocateSaver(image).files) + 1, 16, 60000);
       },
       "The file \"BASLUS-20001GOOD/DATA\" starts at cluster 60000, outside the card", false},
      {"a chain linking outside the card", Port::Ps2,
       [](const std::string& image) { SetFatEntry(image, LocateSaver(image).data_first, 60000 | kInUse); },
       "to cluster 60000, outside the card", false},
      {"a folder whose \".\" is renamed", Port::Ps2,
       [](const std::string& image) {
         PatchPage(image, PageOfRelative(CardImageView(image), LocateSaver(image).directory), 64, {'x', 0});
       },
       "The folder \"BASLUS-20001GOOD\" holds \"x\" (mode 8427h) where its \".\" entry belongs", false},
      {"a folder whose \"..\" is deleted", Port::Ps2,
       [](const std::string& image) {
         PatchPage(image, PageOfRelative(CardImageView(image), LocateSaver(image).directory) + 1, 0, {0x27, 0x04});
       },
       "where its \"..\" entry belongs", false},
      {"a file longer than its chain", Port::Ps2,
       [](const std::string& image) {
         PatchLe32(image, PageOfRelative(CardImageView(image), LocateSaver(image).files) + 1, 4, 9000);
       },
       "The file \"BASLUS-20001GOOD/DATA\" holds 9000 bytes, but its chain ends after 3 of the 9 clusters", false},
      // The entries the length counts past the chain are out of reach; what they own looks lost, so a
      // repair would free saves. It is left alone.
      {"a folder whose length counts entries past its chain", Port::Ps2,
       [](const std::string& image) { PatchLe32(image, PageOfRelative(CardImageView(image), 1), 4, 9); },
       "The folder \"BASLUS-20001GOOD\" counts 9 entries, but its chain ends after 2 cluster(s)", false},
      // A rewrite in place cut short: the slot of DATA reads erased, and DATA's clusters look lost.
      {"an erased slot inside a folder", Port::Ps2,
       [](const std::string& image) {
         PatchPage(image, PageOfRelative(CardImageView(image), LocateSaver(image).files) + 1, 0, Bytes(512, 0xFF));
       },
       "The folder \"BASLUS-20001GOOD\" holds an erased slot at entry 3", false},
      // A folder that grew, cut before its length counted what the new cluster holds. With nothing
      // there the chain ends at the length; a whole entry there is what the cut write was adding, and
      // the length comes to count it; an entry whose name is taken or whose clusters were freed meanwhile
      // is left alone, and what it reaches is never freed.
      {"a root chain running past its length, empty there", Port::Ps2,
       [](const std::string& image) {
         const std::uint32_t extra = FreeCluster(image);
         SetFatEntry(image, 1, extra | kInUse);
         SetFatEntry(image, extra, kEnd);
         const int page = PageOfRelative(CardImageView(image), extra);
         PatchPage(image, page, 0, Bytes(512, 0));
         PatchPage(image, page + 1, 0, Bytes(512, 0));
       },
       "The root directory counts 3 entries, but its chain goes on for 1 cluster(s) past them that hold none", true,
       "BASLUS-20001GOOD"},
      {"a whole saver past the root's length", Port::Ps2,
       [](const std::string& image) { PatchLe32(image, PageOfRelative(CardImageView(image), 0), 4, 2); },
       "The root directory holds \"BASLUS-20001GOOD\" at entry 2, past its length of 2 entries", true,
       "BASLUS-20001GOOD"},
      {"a saver past the root's length whose name is taken", Port::Ps2,
       [](const std::string& image) {
         const CardImageView view(image);
         const auto entry = view.Entry(1, 0);
         PatchPage(image, PageOfRelative(view, 1) + 1, 0, Bytes(entry.begin(), entry.end()));
       },
       "and its name is taken by another entry of the folder", false},
      {"a saver past the root's length whose clusters were freed", Port::Ps2,
       [](const std::string& image) {
         PatchLe32(image, PageOfRelative(CardImageView(image), 0), 4, 2);
         SetFatEntry(image, LocateSaver(image).data_first, LocateSaver(image).data_last);
       },
       "past its length of 2 entries: a write that added it was cut short before the length counted it, and it is "
       "damaged",
       false},
      {"a rewrite cut short after backup block 1 was written", Port::Ps2,
       // The new image of the root's block renames the saver.
       [](const std::string& image) {
         const int page = PageOfRelative(CardImageView(image), 1);
         CutRewrite(image, page / kPagesPerBlock, 2, [page](Bytes& block) {
           const std::string name = "BASLUS-20001FINE";
           std::copy(name.begin(), name.end(), block.begin() + static_cast<std::ptrdiff_t>(kRecord * (page % kPagesPerBlock) + 64));
         });
       },
       "A rewrite of erase block 5 was cut short after its new content reached backup block 1023", true,
       "BASLUS-20001FINE"},
      {"a rewrite cut short while backup block 1 was written", Port::Ps2,
       [](const std::string& image) {
         CutRewrite(image, 5, 1, [](Bytes& block) { std::fill(block.begin() + 4000, block.end(), 0xFF); });
       },
       "A rewrite was cut short before it began (backup block 1022 is marked, erase block 5 was not touched)", true,
       "BASLUS-20001GOOD"},
      {"the first block of a PS1 save deleted", Port::Ps1,
       [](const std::string& image) { ChangePs1Frame(image, 0, [](std::uint8_t* frame) { frame[0] = 0xA1; }); },
       "2 block(s) in use belong to no save (slots 1, 2)", true, "BISLPS-00001TWO"},
      {"a PS1 chain that loops", Port::Ps1,
       [](const std::string& image) { ChangePs1Frame(image, 1, [](std::uint8_t* frame) { StoreLe16(frame + 8, 1); }); },
       "The chain of the save in slot 0 (\"BISLPS-00001ONE\") loops back to slot 1.", false},
      {"a PS1 chain leaving the slots", Port::Ps1,
       [](const std::string& image) { ChangePs1Frame(image, 1, [](std::uint8_t* frame) { StoreLe16(frame + 8, 15); }); },
       "links slot 1 to 15, outside the slots 0 to 14", false},
      {"a PS1 block in two saves", Port::Ps1,
       [](const std::string& image) { ChangePs1Frame(image, 3, [](std::uint8_t* frame) { StoreLe16(frame + 8, 1); }); },
       "Slot 1 is in the chains of both the save in slot 0 and the save in slot 3", false},
      {"a PS1 chain running into a free block", Port::Ps1,
       [](const std::string& image) { ChangePs1Frame(image, 4, [](std::uint8_t* frame) { frame[0] = 0xA3; }); },
       "links slot 3 to slot 4, which is free", false},
      {"a PS1 save larger than its chain", Port::Ps1,
       [](const std::string& image) { ChangePs1Frame(image, 3, [](std::uint8_t* frame) { StoreLe32(frame + 4, 3 * 8192); }); },
       "is 24576 bytes (3 blocks), but its chain holds 2", false},
      {"a PS1 directory frame with a bad check byte", Port::Ps1,
       [](const std::string& image) {
         ChangePs1Frame(image, 2, [](std::uint8_t* frame) { frame[40] ^= 0x01; }, false);
       },
       "The directory frame of slot 2 has check byte", false},
  };
}

class TqCheck : public ::testing::Test {
 protected:
  // The two cards every case starts from, made with tq itself: a PS2 card with one saver, a PS1 card
  // with a save of three blocks (slots 0 to 2) and one of two (slots 3 and 4).
  static void SetUpTestSuite() {
    suite_ = std::make_unique<TempDir>();
    const std::string ps2 = suite_->file("ps2.img");
    ASSERT_EQ(RunTq({"mkcard", "ps2", ps2}).exit_code, 0);
    WriteFileBytes(suite_->file("saver.psu"), BuildSaverFile(CardSaver()));
    ps2_card_ = CardWith(ps2, {suite_->file("saver.psu")});
    const TqRun backup = RunTq({"--adapter", "virtual:" + suite_->file("adapter"), "--workdir", suite_->file("work"),
                                "backup", "1", suite_->file("backup.psu")});
    ASSERT_EQ(backup.exit_code, 0) << backup.output;
    ps2_backup_ = ReadFileBytes(suite_->file("backup.psu"));

    const std::string ps1 = suite_->file("ps1.img");
    ASSERT_EQ(RunTq({"mkcard", "ps1", ps1}).exit_code, 0);
    WriteFileBytes(suite_->file("one.ps1"), ps1::testing::MakeSaverFile("BISLPS-00001ONE", 3 * 8192, 3, 7));
    WriteFileBytes(suite_->file("two.ps1"), ps1::testing::MakeSaverFile("BISLPS-00001TWO", 2 * 8192, 2, 8));
    ps1_card_ = CardWith(ps1, {suite_->file("one.ps1"), suite_->file("two.ps1")});
  }
  static void TearDownTestSuite() { suite_.reset(); }

  static Bytes CardWith(const std::string& image, const std::vector<std::string>& files) {
    const std::string adapter = suite_->file("adapter");
    fs::create_directories(adapter);
    fs::copy_file(image, adapter + "/card-port.img", fs::copy_options::overwrite_existing);
    for (const std::string& file : files) {
      const TqRun restored =
          RunTq({"--adapter", "virtual:" + adapter, "--workdir", suite_->file("work"), "restore", file});
      EXPECT_EQ(restored.exit_code, 0) << restored.output;
    }
    return ReadFileBytes(adapter + "/card-port.img");
  }

  TqCheck() { fs::create_directories(temp.file("adapter")); }
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }
  void Insert(Port port) { WriteFileBytes(CardPort(), port == Port::Ps2 ? ps2_card_ : ps1_card_); }
  TqRun Tq(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(),
                     {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return RunTq(arguments, "timeout 60");
  }

  static std::unique_ptr<TempDir> suite_;
  static Bytes ps2_card_;
  static Bytes ps1_card_;
  static Bytes ps2_backup_;
  TempDir temp;
};

std::unique_ptr<TempDir> TqCheck::suite_;
Bytes TqCheck::ps2_card_;
Bytes TqCheck::ps1_card_;
Bytes TqCheck::ps2_backup_;

TEST_F(TqCheck, CardsAsTqLeavesThemAreSound) {
  for (Port port : {Port::Ps2, Port::Ps1}) {
    Insert(port);
    const TqRun run = Tq({"check"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("The card's file system is sound."));
  }
}

TEST_F(TqCheck, FindsEachDamageAndRepairsOnlyWhatTheCardSaysHowToRepair) {
  ASSERT_FALSE(ps2_card_.empty());
  ASSERT_FALSE(ps1_card_.empty());
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    Insert(c.card);
    c.make(CardPort());
    const Bytes damaged = ReadFileBytes(CardPort());

    const TqRun check = Tq({"check"});
    EXPECT_EQ(check.exit_code, kExitDamaged) << check.output;
    EXPECT_THAT(check.output, HasSubstr(c.finding));
    EXPECT_TRUE(ReadFileBytes(CardPort()) == damaged) << "the check changed the card";

    // No terminal and no --yes: the question is answered no.
    const TqRun refused = Tq({"check", "--repair"});
    EXPECT_EQ(refused.exit_code, kExitDamaged) << refused.output;
    EXPECT_TRUE(ReadFileBytes(CardPort()) == damaged) << "a repair ran without a yes";

    const TqRun repair = Tq({"--yes", "check", "--repair"});
    if (!c.repairable) {
      EXPECT_EQ(repair.exit_code, kExitDamaged) << repair.output;
      EXPECT_TRUE(ReadFileBytes(CardPort()) == damaged) << "a repair guessed";
      continue;
    }
    EXPECT_EQ(repair.exit_code, 0) << repair.output;
    EXPECT_THAT(repair.output, HasSubstr("The card was repaired; its file system is now sound."));
    const TqRun again = Tq({"check"});
    EXPECT_EQ(again.exit_code, 0) << again.output;
    const TqRun listed = Tq({"ls"});
    EXPECT_EQ(listed.exit_code, 0) << listed.output;
    EXPECT_THAT(listed.output, HasSubstr(c.listed_after));
    if (c.card == Port::Ps2 && std::string(c.listed_after) == CardSaver().name) {
      // The saver reads back byte for byte as from the undamaged card.
      fs::remove(temp.file("back.psu"));
      const TqRun backup = Tq({"backup", "1", temp.file("back.psu")});
      ASSERT_EQ(backup.exit_code, 0) << backup.output;
      EXPECT_TRUE(ReadFileBytes(temp.file("back.psu")) == ps2_backup_);
    }
  }
}

// An interrupted rewrite is finished before the rest of the card is judged: the check reads the
// named block from backup block 1, so a rewrite that unlinked a file's last reference shows what
// the card will hold, and the repair leaves the backup blocks as the console expects them.
TEST_F(TqCheck, RepairOfAnInterruptedRewriteLeavesTheSecondBackupBlockErased) {
  Insert(Port::Ps2);
  const int page = PageOfRelative(CardImageView(CardPort()), 1);
  CutRewrite(CardPort(), page / kPagesPerBlock, 2, [](Bytes&) {});
  const TqRun repair = Tq({"--yes", "check", "--repair"});
  EXPECT_EQ(repair.exit_code, 0) << repair.output;
  EXPECT_THAT(repair.output, HasSubstr("The interrupted write was completed."));
  const Bytes card = ReadFileBytes(CardPort());
  const std::size_t block_bytes = kRecord * kPagesPerBlock;
  EXPECT_TRUE(std::all_of(card.begin() + static_cast<std::ptrdiff_t>(block_bytes * kBackupBlock2),
                          card.begin() + static_cast<std::ptrdiff_t>(block_bytes * (kBackupBlock2 + 1)),
                          [](std::uint8_t b) { return b == 0xFF; }));
  // Everything but the backup blocks is the card as it was.
  EXPECT_TRUE(std::equal(card.begin(), card.begin() + static_cast<std::ptrdiff_t>(block_bytes * kBackupBlock2),
                         ps2_card_.begin()));
}

}  // namespace
}  // namespace tq::testing
