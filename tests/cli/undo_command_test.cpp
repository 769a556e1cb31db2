// tq undo, run as a user runs it: after a restore, a delete or a copy the card comes back byte for
// byte on a PS2 card, a SmartMedia card and a PS1 card; a card changed since (here by a run with
// another working folder, as another PC would) is refused untouched; and erase, format and image
// write leave nothing to undo and say so before they start.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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

class TqUndo : public ::testing::Test {
 protected:
  TqUndo() { fs::create_directories(temp.file("adapter")); }
  TqRun TqIn(const std::string& work, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file(work)});
    return RunTq(arguments);
  }
  TqRun Tq(std::vector<std::string> arguments) const { return TqIn("work", std::move(arguments)); }
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }
  std::string SmartMedia() const { return temp.file("adapter/smartmedia.img"); }
  std::string CardFile(const std::string& medium) const { return medium == "sm" ? SmartMedia() : CardPort(); }

  std::string SaveFile(const std::string& medium, const std::string& name, std::uint8_t seed) {
    const std::string path = temp.file(name + (medium == "ps1" ? ".ps1" : ".psu"));
    if (medium == "ps1") {
      WriteFileBytes(path, ps1::testing::MakeSaverFile(name, 2 * 8192, 2, seed));
    } else {
      ps2fs::fstest::SaverContents saver;
      saver.name = name;
      saver.files = {{"icon.sys", ps2fs::fstest::Pattern(964, seed)}, {"DATA", ps2fs::fstest::Pattern(20000, seed)}};
      WriteFileBytes(path, ps2fs::fstest::BuildSaverFile(saver));
    }
    return path;
  }
  // A card of `medium` holding two savers, A and B.
  void MakeCard(const std::string& medium) {
    if (medium == "sm") {
      ASSERT_EQ(RunTq({"mkcard", "sm", SmartMedia(), "--size", "8M"}).exit_code, 0);
      ASSERT_EQ(Tq({"--yes", "--medium", "sm", "format"}).exit_code, 0);
    } else {
      ASSERT_EQ(RunTq({"mkcard", medium, CardPort()}).exit_code, 0);
    }
    const TqRun restored = Tq({"--medium", medium, "restore", SaveFile(medium, "BASLUS-20001A", 1), SaveFile(medium, "BASLUS-20002B", 2)});
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
  }

  TempDir temp;
};

struct UndoCase {
  const char* medium;
  const char* action;  // restore (a new saver), replace (a saver of the same name), delete
};

class TqUndoAfter : public TqUndo, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(TqUndoAfter, TheCardComesBackByteForByteAndOnlyOnce) {
  const UndoCase& c = GetParam();
  MakeCard(c.medium);
  const Bytes before = ReadFileBytes(CardFile(c.medium));
  const std::string action = c.action;
  TqRun changed;
  if (action == "restore") changed = Tq({"--medium", c.medium, "restore", SaveFile(c.medium, "BASLUS-20003C", 3)});
  if (action == "replace") changed = Tq({"--yes", "--medium", c.medium, "restore", SaveFile(c.medium, "BASLUS-20001A", 7)});
  if (action == "delete") changed = Tq({"--yes", "--medium", c.medium, "delete", "BASLUS-20001A"});
  ASSERT_EQ(changed.exit_code, 0) << changed.output;
  ASSERT_FALSE(ReadFileBytes(CardFile(c.medium)) == before);

  const TqRun asked = Tq({"undo"});
  EXPECT_EQ(asked.exit_code, 1) << asked.output;
  EXPECT_THAT(asked.output, HasSubstr("Take back "));
  const TqRun undone = Tq({"--yes", "--stats", "undo"});
  ASSERT_EQ(undone.exit_code, 0) << undone.output;
  EXPECT_THAT(undone.output, HasSubstr("Undone: "));
  EXPECT_TRUE(ReadFileBytes(CardFile(c.medium)) == before) << "the card differs from the one before " << action;

  const TqRun again = Tq({"--yes", "undo"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_THAT(again.output, HasSubstr("there is no write to undo"));
}

INSTANTIATE_TEST_SUITE_P(Cards, TqUndoAfter,
                         ::testing::Values(UndoCase{"ps2", "restore"}, UndoCase{"ps2", "replace"}, UndoCase{"ps2", "delete"},
                                           UndoCase{"sm", "restore"}, UndoCase{"sm", "delete"}, UndoCase{"ps1", "restore"},
                                           UndoCase{"ps1", "replace"}, UndoCase{"ps1", "delete"}),
                         [](const auto& info) { return std::string(info.param.medium) + "_" + info.param.action; });

TEST_F(TqUndo, ACardChangedSinceIsRefusedUntouched) {
  MakeCard("ps2");
  ASSERT_EQ(Tq({"--yes", "delete", "BASLUS-20001A"}).exit_code, 0);
  // Another PC (another working folder) writes the card after the delete.
  const TqRun elsewhere = TqIn("other", {"restore", SaveFile("ps2", "BASLUS-20009ELSEWHERE", 9)});
  ASSERT_EQ(elsewhere.exit_code, 0) << elsewhere.output;
  const Bytes changed = ReadFileBytes(CardPort());

  const TqRun refused = Tq({"--yes", "undo"});
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_THAT(refused.output, HasSubstr("the card no longer holds what the last write"));
  EXPECT_THAT(refused.output, HasSubstr("has changed since"));
  EXPECT_TRUE(ReadFileBytes(CardPort()) == changed);

  // Another card of another size in the port is refused as well.
  fs::remove(CardPort());
  ASSERT_EQ(RunTq({"mkcard", "ps2", CardPort(), "--size", "16M"}).exit_code, 0);
  const TqRun other_card = Tq({"--yes", "undo"});
  EXPECT_EQ(other_card.exit_code, 1);
  EXPECT_THAT(other_card.output, HasSubstr("the last write was made on a PS2 card of 8 MB"));
}

TEST_F(TqUndo, ADamagedUndoFileIsRefusedWithItsReasonAndTheCardUntouched) {
  MakeCard("ps2");
  const TqRun changed = Tq({"restore", SaveFile("ps2", "BASLUS-20003C", 3)});
  ASSERT_EQ(changed.exit_code, 0) << changed.output;
  const Bytes card = ReadFileBytes(CardPort());
  const std::string undo_file = temp.file("work") + "/last-write.undo";
  const Bytes good = ReadFileBytes(undo_file);
  ASSERT_GT(good.size(), 32u);
  // The header's command length, then the first unit's header with its block number.
  const std::size_t first_unit = 32 + (good[28] | good[29] << 8 | good[30] << 16 | std::size_t{good[31]} << 24);

  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"cut short", [](Bytes& b) { b.resize(b.size() - 100); }, "cut short"},
      {"a byte more", [](Bytes& b) { b.push_back(0); }, "bytes after the last unit"},
      {"another file", [](Bytes& b) { b[0] = 'X'; }, "not an undo file"},
      {"an impossible card", [](Bytes& b) { b[8] = 9; }, "its card description is impossible"},
      {"a block outside the card", [&](Bytes& b) { b[first_unit] = 0x60; b[first_unit + 1] = 0xEA; },
       "a unit lies outside the card"},
      {"only a header's start", [](Bytes& b) { b.resize(20); }, "too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = good;
    c.damage(damaged);
    WriteFileBytes(undo_file, damaged);
    const TqRun undo = Tq({"--yes", "undo"});
    EXPECT_NE(undo.exit_code, 0);
    EXPECT_THAT(undo.output, HasSubstr(c.reason));
    EXPECT_EQ(ReadFileBytes(CardPort()), card) << "the card was changed";
  }
  // The file whole again, the undo goes through.
  WriteFileBytes(undo_file, good);
  const TqRun undo = Tq({"--yes", "undo"});
  EXPECT_EQ(undo.exit_code, 0) << undo.output;
}

// Undo files of earlier builds ("TQUNDO01") keep FNV-1a over each block's bytes; those of now
// ("TQUNDO02") over its 64-bit words. Either undoes; the kind the file names is the one checked.
TEST_F(TqUndo, AnUndoFileWithByteChecksumsFromAnEarlierBuildStillUndoes) {
  MakeCard("ps2");
  const Bytes before = ReadFileBytes(CardPort());
  ASSERT_EQ(Tq({"restore", SaveFile("ps2", "BASLUS-20003C", 3)}).exit_code, 0);
  const Bytes after = ReadFileBytes(CardPort());
  const std::string undo_file = temp.file("work") + "/last-write.undo";
  const Bytes now = ReadFileBytes(undo_file);
  ASSERT_EQ(std::string(now.begin(), now.begin() + 8), "TQUNDO02");

  const auto le32 = [](const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24;
  };
  const std::uint32_t pages_per_unit = le32(now, 16);
  const std::uint32_t page_bytes = le32(now, 20);
  const std::uint32_t kept = le32(now, 24);
  ASSERT_EQ(page_bytes, 512u);
  // The same file as an earlier build wrote it: its magic, and each unit's checksum over the bytes
  // of the data the restore left in the block's pages.
  Bytes earlier = now;
  earlier[7] = '1';
  std::size_t at = 32 + le32(now, 28);
  for (std::uint32_t i = 0; i < kept; ++i, at += 12 + std::size_t{pages_per_unit} * page_bytes) {
    const std::uint32_t unit = le32(now, at);
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint32_t p = 0; p < pages_per_unit; ++p) {
      const std::size_t page = std::size_t{unit} * pages_per_unit + p;
      for (std::size_t k = 0; k < 512; ++k) {
        hash ^= after[page * 528 + k];
        hash *= 1099511628211ull;
      }
    }
    for (int k = 0; k < 8; ++k) earlier[at + 4 + k] = static_cast<std::uint8_t>(hash >> (8 * k));
  }
  // Word checksums under the earlier magic do not match: the magic decides.
  Bytes mixed = now;
  mixed[7] = '1';
  WriteFileBytes(undo_file, mixed);
  const TqRun refused = Tq({"--yes", "undo"});
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_THAT(refused.output, HasSubstr("has changed since"));
  EXPECT_TRUE(ReadFileBytes(CardPort()) == after);

  WriteFileBytes(undo_file, earlier);
  const TqRun undone = Tq({"--yes", "undo"});
  ASSERT_EQ(undone.exit_code, 0) << undone.output;
  EXPECT_TRUE(ReadFileBytes(CardPort()) == before);
}

TEST_F(TqUndo, WholeCardWritesSayTheyCannotBeUndoneAndLeaveNothingToUndo) {
  MakeCard("ps2");
  const std::string image = temp.file("card.ps2");
  ASSERT_EQ(Tq({"image", "read", image}).exit_code, 0);
  const std::vector<std::vector<std::string>> steps = {{"--yes", "image", "write", image}, {"--yes", "format"}, {"--yes", "erase"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step[1]);
    // A write that could be undone, then the whole card rewritten.
    const TqRun restored = Tq({"restore", SaveFile("ps2", "BASLUS-20003C", 3)});
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
    const TqRun run = Tq(step);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("cannot be undone"));
    const TqRun undo = Tq({"--yes", "undo"});
    EXPECT_EQ(undo.exit_code, 1);
    EXPECT_THAT(undo.output, HasSubstr("there is no write to undo"));
  }
}

}  // namespace
}  // namespace tq::testing
