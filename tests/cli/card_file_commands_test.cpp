// tq on card files (--card): every kind users hold, made by tq mkcard, takes saves, lists them, backs
// them up as they went in, deletes, checks and undoes; a PS2 card reads the same in 528-byte records
// and in raw 512-byte pages; the layouts hold up to independent readers; and a file another program
// is using is refused before anything is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/formats/card_images.h"
#include "core/formats/psv_signature.h"
#include "tests/cli/card_file_support.h"
#include "tests/cli/tq_runner.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ps2_image_check.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

struct CardFileCase {
  const char* name;
  const char* kind;  // mkcard's kind: ps2 or ps1
  const char* file;  // its extension picks the layout
  const char* size;  // ps2 only
};
void PrintTo(const CardFileCase& c, std::ostream* out) { *out << c.name; }

// Two saves each: a PS2 card takes .psu files, a PS1 card .ps1 files.
std::vector<std::pair<std::string, Bytes>> SavesFor(const std::string& kind) {
  if (kind == "ps1") {
    return {{"BESLES-00001ONE", ps1::testing::MakeSaverFile("BESLES-00001ONE", 2 * 8192, 2, 3)},
            {"BESLES-00002TWO", ps1::testing::MakeSaverFile("BESLES-00002TWO", 8192, 1, 4)}};
  }
  using ps2fs::fstest::Pattern;
  return {{"BASLUS-30001ONE", ps2fs::fstest::BuildSaverFile({"BASLUS-30001ONE", {{"icon.sys", Pattern(964, 1)},
                                                                                  {"DATA", Pattern(70000, 2)}}})},
          {"BASLUS-30002TWO", ps2fs::fstest::BuildSaverFile({"BASLUS-30002TWO", {{"icon.sys", Pattern(964, 3)},
                                                                                  {"DATA", Pattern(9000, 4)}}})}};
}

class CardFileCommands : public ::testing::TestWithParam<CardFileCase> {
 protected:
  TqRun Tq(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all = {"--card", card_, "--workdir", temp.file("work"), "--yes"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunTq(all);
  }
  // Every save on the card, backed up, by name (PS2 backups without their card positions).
  std::map<std::string, Bytes> Backups(const std::string& kind) {
    const std::string out = temp.file("backups-" + std::to_string(backups_++));
    fs::create_directories(out);
    const TqRun run = Tq({"backup", "--all", out});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::map<std::string, Bytes> saves;
    for (const auto& entry : fs::directory_iterator(out)) {
      saves[entry.path().stem().string()] = ComparableSave(kind == "ps1", ReadFileBytes(entry.path().string()));
    }
    return saves;
  }

  TempDir temp;
  std::string card_;
  int backups_ = 0;
};

// Runs the full cycle on one card: mkcard, restore of two saves, ls, backup, delete, check, a
// refused undo on a copy, then undo. Each ASSERT stops the case when a later step depends on the
// one that failed.
TEST_P(CardFileCommands, RestoreListBackUpDeleteCheckAndUndo) {
  const CardFileCase& c = GetParam();
  card_ = temp.file(c.file);
  std::vector<std::string> make = {"mkcard", c.kind, card_};
  // PS1 cards get no --size; the PS2 cases pass 8M, 16M or 32M.
  if (std::string(c.kind) == "ps2") make.insert(make.end(), {"--size", c.size});
  const TqRun made = RunTq(make);
  ASSERT_EQ(made.exit_code, 0) << made.output;

  std::vector<std::string> restore = {"restore"};
  std::map<std::string, Bytes> expected;
  for (const auto& [name, bytes] : SavesFor(c.kind)) {
    // Each save file is named after its save, with the extension of the card's kind, and one
    // restore call takes both files.
    restore.push_back(temp.file(name + (std::string(c.kind) == "ps1" ? ".ps1" : ".psu")));
    WriteFileBytes(restore.back(), bytes);
    // expected is keyed by save name, so std::map orders it and begin() below is the
    // alphabetically first name: BASLUS-30001ONE for PS2, BESLES-00001ONE for PS1.
    expected[name] = ComparableSave(std::string(c.kind) == "ps1", bytes);
  }
  const TqRun restored = Tq(restore);
  ASSERT_EQ(restored.exit_code, 0) << restored.output;

  const TqRun listed = Tq({"ls"});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  // Only each name's presence in the ls output is checked, not how the listing is laid out.
  for (const auto& [name, bytes] : expected) EXPECT_THAT(listed.output, HasSubstr(name));
  // The backups must equal what went in, compared in the same comparable form on both sides.
  EXPECT_EQ(Backups(c.kind), expected);

  const std::string first = expected.begin()->first;
  const TqRun deleted = Tq({"delete", first});
  ASSERT_EQ(deleted.exit_code, 0) << deleted.output;
  // Only the deleted name has to be gone here; the whole set is compared again after undo.
  EXPECT_FALSE(Backups(c.kind).count(first));
  const TqRun checked = Tq({"check"});
  EXPECT_EQ(checked.exit_code, 0) << checked.output;

  // The undo file is the card file's own: another card file has nothing to undo.
  const std::string other = temp.file(std::string("other-") + c.file);
  // The copy is taken after the delete, so it holds the same bytes as the card and differs only in
  // its path.
  fs::copy_file(card_, other);
  // RunTq is called directly because Tq always passes card_. With the same work directory, the
  // refusal shows that the undo record belongs to the card file and not to the work directory.
  const TqRun elsewhere = RunTq({"--card", other, "--workdir", temp.file("work"), "--yes", "undo"});
  EXPECT_NE(elsewhere.exit_code, 0);
  EXPECT_THAT(elsewhere.output, HasSubstr("no write to undo"));
  // Undo on card_ takes back its last write, the delete, so both saves must be back.
  const TqRun undone = Tq({"undo"});
  ASSERT_EQ(undone.exit_code, 0) << undone.output;
  // Both saves are present again and the deleted one is back in its original content.
  EXPECT_EQ(Backups(c.kind), expected);
}

// Eight cases: PS2 as .ps2 records or raw .mcd/.bin pages at three sizes, and PS1 in four file
// types. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CardFileCommands,
    ::testing::Values(CardFileCase{"Ps2Records8", "ps2", "card.ps2", "8M"},
                      CardFileCase{"Ps2Raw8", "ps2", "card.mcd", "8M"},
                      CardFileCase{"Ps2Records16", "ps2", "card.ps2", "16M"},
                      CardFileCase{"Ps2Raw32", "ps2", "card.bin", "32M"},
                      CardFileCase{"Ps1Raw", "ps1", "card.mcr", ""},
                      CardFileCase{"Ps1Gme", "ps1", "card.gme", ""},
                      CardFileCase{"Ps1Vmp", "ps1", "card.vmp", ""},
                      CardFileCase{"Ps1Mem", "ps1", "card.mem", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The same two saves go onto a records card and a raw card, both made with mkcard's default size.
TEST(CardFileLayouts, RecordsAndRawPagesHoldTheSameCardForIndependentReaders) {
  TempDir temp;
  const std::string records = temp.file("card.ps2");
  const std::string raw = temp.file("card.mcd");
  ASSERT_EQ(RunTq({"mkcard", "ps2", records}).exit_code, 0);
  ASSERT_EQ(RunTq({"mkcard", "ps2", raw}).exit_code, 0);
  std::vector<std::string> restore;
  for (const auto& [name, bytes] : SavesFor("ps2")) {
    restore.push_back(temp.file(name + ".psu"));
    WriteFileBytes(restore.back(), bytes);
  }
  std::map<std::string, std::string> listings;
  // Both cards share one work directory. Restore runs with --yes, while ls runs without it.
  for (const std::string& card : {records, raw}) {
    std::vector<std::string> arguments = {"--card", card, "--workdir", temp.file("work"), "--yes", "restore"};
    arguments.insert(arguments.end(), restore.begin(), restore.end());
    const TqRun restored = RunTq(arguments);
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
    listings[card] = RunTq({"--card", card, "--workdir", temp.file("work"), "ls"}).output;
  }
  // The listings are compared as whole strings, so nothing ls prints may differ between the two
  // layouts, including any mention of the card path.
  EXPECT_EQ(listings[records], listings[raw]);
  // A raw card holds pages only: 8u << 20 = 8,388,608 bytes for the default card.
  EXPECT_EQ(ReadFileBytes(raw).size(), 8u << 20);

  // Every programmed page of the records carries its ECC; the raw pages, given erased spare bytes,
  // are a sound card too.
  const Ps2ImageReport with_ecc = CheckPs2Image(ReadFileBytes(records), ImageSpare::Ps2Ecc);
  EXPECT_TRUE(with_ecc.formatted);
  EXPECT_THAT(with_ecc.problems, ::testing::IsEmpty());
  EXPECT_EQ(with_ecc.directories, 2);
  // The raw file has no spare bytes, so they are added as erased bytes before the same checker
  // reads it. ImageSpare::Untouched is used in place of the ECC mode.
  const Ps2ImageReport padded = CheckPs2Image(PaddedWithErasedSpare(ReadFileBytes(raw)), ImageSpare::Untouched);
  EXPECT_THAT(padded.problems, ::testing::IsEmpty());
  EXPECT_EQ(padded.directories, 2);
}

// Each PS1 layout is made, given one save through tq, and then read back with the formats readers
// instead of tq.
TEST(CardFileLayouts, Ps1ImagesAreWrittenBackInTheirOwnLayoutAndSigned) {
  TempDir temp;
  const Bytes save = ps1::testing::MakeSaverFile("BESLES-00001ONE", 8192, 1, 5);
  WriteFileBytes(temp.file("one.ps1"), save);
  for (const char* name : {"card.vmp", "card.gme", "card.mem", "card.mcr"}) {
    // The trace labels every failure with the layout it came from.
    SCOPED_TRACE(name);
    const std::string card = temp.file(name);
    ASSERT_EQ(RunTq({"mkcard", "ps1", card}).exit_code, 0);
    // The size is taken before the restore, to show that writing back neither grows nor shrinks
    // the file.
    const std::size_t size_before = ReadFileBytes(card).size();
    const TqRun restored = RunTq({"--card", card, "--workdir", temp.file("work"), "--yes", "restore", temp.file("one.ps1")});
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
    const Bytes file = ReadFileBytes(card);
    EXPECT_EQ(file.size(), size_before);
    // ReadCardImage gets only the bytes, so it must recognise the layout from the content. On
    // failure its result carries message().
    auto inside = formats::ReadCardImage(file);
    ASSERT_TRUE(inside) << inside.message();
    auto saves = formats::SavesOnCard(*inside);
    ASSERT_TRUE(saves) << saves.message();
    // Exactly the one restored save must be found on the card.
    ASSERT_EQ(saves->size(), 1u);
    if (std::string(name) == "card.vmp") {
      // Only the .vmp layout is checked for a signature over the written file, with the two
      // offsets passed as given.
      EXPECT_TRUE(formats::SignatureMatches(formats::SignatureKind::Ps1, file, 0x0C, 0x20));
    }
  }
}

// Each test starts from a fresh PS2 records card and one .psu save. before_ is a snapshot that
// proves a refused attempt wrote nothing.
class CardFileInUse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunTq({"mkcard", "ps2", card_}).exit_code, 0);
    // Element 0 of SavesFor("ps2") is the BASLUS-30001ONE save.
    WriteFileBytes(save_, SavesFor("ps2")[0].second);
    before_ = ReadFileBytes(card_);
  }
  TqRun Restore() const {
    return RunTq({"--card", card_, "--workdir", temp_.file("work"), "--yes", "restore", save_});
  }
  TempDir temp_;
  // card_ and save_ are built from temp_ in their initialisers. This works only because temp_ is
  // declared above them and members are initialised in declaration order.
  std::string card_ = temp_.file("card.ps2");
  std::string save_ = temp_.file("one.psu");
  Bytes before_;
};

// An exclusive flock on this process's own descriptor stands in for another running tq.
TEST_F(CardFileInUse, ASecondOfOurProgramsIsRefusedAndTheCardUnchanged) {
  // Held as a running tq holds it.
  const int held = ::open(card_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // LOCK_NB makes flock fail instead of waiting if the file is already locked. Nobody else holds
  // the lock here, so it must return 0.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const TqRun refused = Restore();
  // A refusal must exit with code 1.
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.output, HasSubstr("in use by another Tessa Quillon program"));
  // ls reports the lock too. Only its output is checked, not its exit code.
  const TqRun listed = RunTq({"--card", card_, "--workdir", temp_.file("work"), "ls"});
  EXPECT_THAT(listed.output, HasSubstr("in use"));
  ::close(held);
  // The bytes are compared after close(), which releases the flock, and must equal the snapshot
  // taken in SetUp.
  EXPECT_EQ(ReadFileBytes(card_), before_);
  // Once the lock is gone, the same restore must succeed.
  EXPECT_EQ(Restore().exit_code, 0);
}

TEST_F(CardFileInUse, AFileAnotherProgramHoldsForWritingIsOnlyRead) {
  // An emulator with the card open: this test process, holding it for writing without a lock.
  const int held = ::open(card_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const TqRun refused = Restore();
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.output, HasSubstr("open for writing in"));
  // The refusal must name this test process by its pid, since this process holds the descriptor.
  EXPECT_THAT(refused.output, HasSubstr("(process " + std::to_string(::getpid()) + ")"));
  EXPECT_EQ(ReadFileBytes(card_), before_);
  const TqRun listed = RunTq({"--card", card_, "--workdir", temp_.file("work"), "ls"});
  // Reading is still allowed while another process holds the file for writing: ls must exit 0.
  EXPECT_EQ(listed.exit_code, 0) << listed.output;
  ::close(held);
  // After close() the restore that was refused goes through.
  EXPECT_EQ(Restore().exit_code, 0);
}

TEST(CardFileRefusals, AFileOfNoKnownKindIsNamedWithTheReason) {
  TempDir temp;
  // 1000 'a' bytes in a .txt file match no known card layout.
  WriteFileBytes(temp.file("notes.txt"), Bytes(1000, 'a'));
  const TqRun run = RunTq({"--card", temp.file("notes.txt"), "--workdir", temp.file("work"), "ls"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("is no card file this program knows"));
  // The refused file must still hold exactly its 1000 'a' bytes.
  EXPECT_EQ(ReadFileBytes(temp.file("notes.txt")), Bytes(1000, 'a'));
}

}  // namespace
}  // namespace tq::testing
