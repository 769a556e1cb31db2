// What a run killed while it kept its undo leaves in the working folder, settled by the next run: a
// whole temporary undo file (the command's card writes were all done) goes into place, one cut short
// goes with a word for the user, and the file of a run still going, or a file of the user's, stays.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/media/undo_file.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::media {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The number of a process that has ended.
std::string EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return std::to_string(child);
}

link::WriteRecord ThreeBlockRecord() {
  link::WriteRecord record;
  record.card = link::JournalCard{link::JournalMedium::Ps2Card, 1024, 16, 512};
  record.command = "the saver delete";
  for (std::uint32_t number : {7u, 9u, 12u}) record.units.push_back(link::JournalUnit{number, {}, 1000u + number});
  return record;
}

// The bytes of an undo file for ThreeBlockRecord, each block's previous contents its number.
std::vector<std::uint8_t> UndoFileBytes(const std::string& folder) {
  const std::string path = folder + "made.undo";
  const link::WriteRecord record = ThreeBlockRecord();
  const auto saved = SaveUndoFile(path, record, [&](std::size_t index, std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.end(), static_cast<std::uint8_t>(record.units[index].number));
    return true;
  });
  EXPECT_TRUE(saved) << saved.message();
  auto bytes = ReadFileBytes(path);
  fs::remove(path);
  return bytes;
}

struct SettleCase {
  const char* name;
  const char* left_as;   // "dead": a run that has ended; "live": this run; "earlier": an earlier build's name
  std::size_t cut_to;    // the left file's length; 0: whole
  bool undo_after;       // an undo file is in place after settling, the left one's
  bool lost_said;        // the user is told the last write cannot be undone
  bool left_file_stays;
};

class SettleUndoFileTest : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleUndoFileTest, LeavesWhatTheCommandFinishedAndNothingCutShort) {
  const SettleCase& c = GetParam();
  testing::TempDir temp;
  const std::string folder = temp.path().string() + "/";
  auto bytes = UndoFileBytes(folder);
  ASSERT_GT(bytes.size(), 1000u);
  if (c.cut_to != 0) bytes.resize(c.cut_to);
  const std::string left_as = c.left_as;
  const std::string left = folder + (left_as == "earlier" ? std::string("last-write.undo.new")
                                     : "last-write.undo.tq" + (left_as == "dead" ? EndedProcess() : std::to_string(::getpid())) +
                                           "-Ab12Cd.part");
  WriteFileBytes(left, bytes);
  // A file of the user's that only looks like ours: no process number.
  WriteFileBytes(folder + "last-write.undo.mine", {1, 2, 3});

  const std::string said = SettleUndoFile(folder);

  EXPECT_EQ(fs::exists(left), c.left_file_stays);
  EXPECT_EQ(fs::exists(UndoFilePath(folder)), c.undo_after);
  if (c.undo_after) {
    EXPECT_TRUE(ReadFileBytes(UndoFilePath(folder)) == bytes);
    auto opened = UndoFileReader::Open(UndoFilePath(folder));
    ASSERT_TRUE(opened) << opened.message();
    EXPECT_EQ(opened->record().command, "the saver delete");
    EXPECT_EQ(opened->record().units.size(), 3u);
  }
  if (c.lost_said) {
    EXPECT_THAT(said, HasSubstr("cannot be undone"));
  } else {
    EXPECT_EQ(said, "");
  }
  EXPECT_TRUE(fs::exists(folder + "last-write.undo.mine"));
}

INSTANTIATE_TEST_SUITE_P(
    LeftFiles, SettleUndoFileTest,
    ::testing::Values(SettleCase{"WholeOfAnEndedRun", "dead", 0, true, false, false},
                      SettleCase{"CutInItsHeader", "dead", 20, false, true, false},
                      SettleCase{"CutInAUnit", "dead", 9000, false, true, false},
                      SettleCase{"CutOneByteShort", "dead", 3 * (12 + 8192) + 32 + 16 - 1, false, true, false},
                      SettleCase{"OfARunStillGoing", "live", 20, false, false, true},
                      SettleCase{"WholeOfAnEarlierBuild", "earlier", 0, true, false, false},
                      SettleCase{"CutOfAnEarlierBuild", "earlier", 100, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettleUndoFile, AnUndoFileInPlaceStaysWhenNothingIsLeft) {
  testing::TempDir temp;
  const std::string folder = temp.path().string() + "/";
  const auto bytes = UndoFileBytes(folder);
  WriteFileBytes(UndoFilePath(folder), bytes);
  EXPECT_EQ(SettleUndoFile(folder), "");
  EXPECT_TRUE(ReadFileBytes(UndoFilePath(folder)) == bytes);
}

// An undo cut off while it wrote a unit back names that unit, so the next run writes it again
// whatever it holds; a progress note past the file's units is damage, not progress.
TEST(UndoFileProgress, TheUnitBeingUndoneIsKeptInTheFile) {
  testing::TempDir temp;
  const std::string folder = temp.path().string() + "/";
  WriteFileBytes(UndoFilePath(folder), UndoFileBytes(folder));
  {
    auto opened = UndoFileReader::Open(UndoFilePath(folder));
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->unit_being_undone().has_value());
    ASSERT_TRUE(opened->MarkUndoing(2));
  }
  auto reopened = UndoFileReader::Open(UndoFilePath(folder));
  ASSERT_TRUE(reopened) << reopened.message();
  EXPECT_EQ(reopened->unit_being_undone(), std::optional<std::size_t>(2));

  auto bytes = ReadFileBytes(UndoFilePath(folder));
  bytes[offsetof(UndoFileHeader, undoing)] = 4;  // unit 3 of three
  WriteFileBytes(UndoFilePath(folder), bytes);
  auto damaged = UndoFileReader::Open(UndoFilePath(folder));
  ASSERT_FALSE(damaged);
  EXPECT_THAT(damaged.message(), HasSubstr("progress"));
}

}  // namespace
}  // namespace tq::media
