// The file-manager component's events: exact order and values for scans, commits, imports, exports
// and deletes, and what a handler's abort does.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/ps2fs/ps2fs_support.h"

namespace tq::ps2fs::fstest {
namespace {

class ComponentEventsTest : public FormattedCardTest {
 protected:
  // Records every event as one line of text.
  void Record() {
    fm_.OnAddMainNode = [this](TfileIP&) { log_.push_back("main"); };
    fm_.OnErroroninit = [this] { log_.push_back("error"); };
    fm_.OnAddrootNode = [this](TfileIP& f) { log_.push_back("root " + f.name + (f.absent ? " (absent)" : "")); };
    fm_.OnAddChildNode = [this](TfileIP& f) { log_.push_back("child " + f.name + (f.absent ? " (absent)" : "")); };
    fm_.OnCatalogbarbegin = [this](TfileIP&, int& max, int& min, int& process, bool&) {
      log_.push_back("begin " + Numbers(max, min, process));
    };
    fm_.OnCatalogbarRun = [this](TfileIP&, int&, int&, int& process, bool& isbreak) {
      log_.push_back("run " + std::to_string(process));
      if (abort_at_run_ && abort_at_run_ == ++runs_) isbreak = true;
    };
    fm_.OnCatalogbarEnd = [this](TfileIP&, int& max, int& min, int& process, bool&) {
      log_.push_back("end " + Numbers(max, min, process));
    };
    fm_.OnFilebarprocess = [this](TfileIP&, int& max, int& min, int& process, bool& isbreak) {
      log_.push_back("file " + Numbers(max, min, process));
      if (abort_at_file_ && abort_at_file_ == ++files_) isbreak = true;
    };
  }
  static std::string Numbers(int max, int min, int process) {
    return std::to_string(max) + " " + std::to_string(min) + " " + std::to_string(process);
  }
  std::vector<std::string> Take() { return std::exchange(log_, {}); }

  std::vector<std::string> log_;
  int abort_at_run_ = 0;
  int runs_ = 0;
  int abort_at_file_ = 0;
  int files_ = 0;
};

using Lines = std::vector<std::string>;

TEST_F(ComponentEventsTest, ScanOfAnEmptyCard) {
  Record();
  Scan();
  EXPECT_EQ(Take(), (Lines{"main", "begin 100 0 0", "root .", "root ..", "run 1", "end 100 0 100"}));
}

TEST_F(ComponentEventsTest, ScanOfASaverWithTwoFilesListsOneLevelBelowTheRoot) {
  SaverContents contents;
  contents.name = "SAVE";
  contents.files = {{"F1", Pattern(10, 1)}, {"F2", Pattern(10, 2)}};
  ImportSaver(contents);
  Record();
  Scan();
  EXPECT_EQ(Take(), (Lines{"main", "begin 100 0 0", "root .", "root ..", "run 1", "root SAVE", "run 2", "child .",
                           "child ..", "run 3", "child F1", "run 4", "child F2", "run 5", "end 100 0 100"}));
}

TEST_F(ComponentEventsTest, DeletedEntriesAreReportedButNotCountedAndTheLengthBoundsTheListing) {
  SaverContents contents;
  contents.name = "SAVE";
  contents.files = {{"F1", {}}, {"F2", {}}, {"F3", {}}};
  ImportSaver(contents);
  ASSERT_TRUE(fm_.Volume().DeleteEntry(FindChildEntry("SAVE", "F2")).ok());
  Record();
  Scan();
  Lines children;
  for (const auto& line : Take()) {
    if (line.rfind("child", 0) == 0) children.push_back(line);
  }
  EXPECT_EQ(children, (Lines{"child .", "child ..", "child F1", "child F2 (absent)", "child F3"}));

  // A saver whose length says 4 while five live entries follow lists four.
  ImportSaver({"LONG", {{"G1", {}}, {"G2", {}}, {"G3", {}}}});
  const TfileIP saver = FindRootEntry("LONG");
  PatchLe32(Image(), PageOfRelative(View(), saver.entryCluster) + saver.entryOffset / 512, 4, 4);
  Take();
  Scan();
  Lines long_children;
  bool in_long = false;
  for (const auto& line : Take()) {
    if (line.rfind("root", 0) == 0) in_long = line == "root LONG";
    if (in_long && line.rfind("child", 0) == 0) long_children.push_back(line);
  }
  EXPECT_EQ(long_children, (Lines{"child .", "child ..", "child G1", "child G2"}));
}

TEST_F(ComponentEventsTest, RunProgressWrapsFromMaxToMin) {
  SaverContents contents;
  contents.name = "MANY";
  for (int i = 0; i < 100; ++i) contents.files.push_back({"F" + std::to_string(i), {}});
  ImportSaver(contents);
  Record();
  Scan();
  std::vector<int> runs;
  for (const auto& line : Take()) {
    if (line.rfind("run ", 0) == 0) runs.push_back(std::stoi(line.substr(4)));
  }
  std::vector<int> expected;
  for (int i = 1; i <= 99; ++i) expected.push_back(i);
  for (int i : {0, 1, 2, 3}) expected.push_back(i);
  EXPECT_EQ(runs, expected);
}

TEST_F(ComponentEventsTest, AbortsOfTheScan) {
  ImportSaver({"A", {{"X", {}}}});
  ImportSaver({"B", {{"Y", {}}}});
  Record();

  // At the start: nothing is listed.
  fm_.OnCatalogbarbegin = [this](TfileIP&, int&, int&, int&, bool& isbreak) {
    log_.push_back("begin");
    isbreak = true;
  };
  auto at_begin = fm_.ScanPS2Card();
  ASSERT_FALSE(at_begin.ok());
  EXPECT_EQ(at_begin.code(), FsError::Aborted);
  EXPECT_EQ(Take(), (Lines{"main", "begin"}));

  // Inside the first saver: its listing ends, the next root entry is still reported, then the scan stops.
  Record();
  abort_at_run_ = 3;
  auto in_first = fm_.ScanPS2Card();
  ASSERT_FALSE(in_first.ok());
  EXPECT_EQ(in_first.code(), FsError::Aborted);
  EXPECT_EQ(Take(), (Lines{"main", "begin 100 0 0", "root .", "root ..", "run 1", "root A", "run 2", "child .",
                           "child ..", "run 3", "root B", "run 4"}));

  // Inside the last saver: the listing is incomplete, so the scan fails without its end event.
  runs_ = 0;
  abort_at_run_ = 7;
  auto in_last = fm_.ScanPS2Card();
  ASSERT_FALSE(in_last.ok());
  EXPECT_EQ(in_last.code(), FsError::Aborted);
  const Lines lines = Take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[lines.size() - 2], "child Y");
  EXPECT_EQ(lines.back(), "run 7");
}

TEST_F(ComponentEventsTest, MountAndReadFailuresOfTheScan) {
  Record();
  bench_.InsertErasedPs2Card();
  auto unformatted = fm_.ScanPS2Card();
  ASSERT_FALSE(unformatted.ok());
  EXPECT_EQ(unformatted.code(), FsError::NotFormatted);
  EXPECT_EQ(Take(), (Lines{"error"}));

  FormatCard();
  // A mount moves 138 transfers (query, superblock, the two marker pages of backup block 2, indirect
  // FAT, 64 FAT pages); the 140th is the reply to the root directory's first page.
  bench_.adapter().SetFaultPlan({140, 0});
  auto failed = fm_.ScanPS2Card();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.code(), FsError::LinkFailed) << failed.message();
  EXPECT_EQ(Take(), (Lines{"main", "begin 100 0 0"}));
}

TEST_F(ComponentEventsTest, CommitReportsEachBlockWritten) {
  ASSERT_TRUE(fm_.Volume().MountCard().ok());
  ClusterBuffer data{};
  for (int page : {800, 1600, 3200}) ASSERT_TRUE(fm_.Cache().CachedWriteCluster(page, data).ok());
  Record();
  ASSERT_TRUE(fm_.CommitChanges().ok());
  EXPECT_EQ(Take(), (Lines{"file 2 0 0", "file 2 0 0", "file 2 0 1", "file 2 0 2"}));
  ASSERT_TRUE(fm_.CommitChanges().ok());
  EXPECT_TRUE(Take().empty()) << "an empty cache commits nothing and reports nothing";
}

TEST_F(ComponentEventsTest, ImportReportsTheFilesThenTheCommit) {
  struct Case {
    SaverContents contents;
    Lines own;  // the import's own events before the commit's
    // Blocks rewritten before, by the commit in which the root comes to count the new entry's slot
    // (no events): EMPTY's slot is in a new cluster (its block, which holds the root's first cluster
    // too, and the FAT's), TWO's in the half of that cluster EMPTY left (the root's first block).
    int growth_blocks;
  };
  const Case cases[] = {
      {{"EMPTY", {}}, {"file 100 0 0"}, 2},
      {{"TWO", {{"A", {}}, {"B", Pattern(2000, 1)}}}, {"file 100 0 0", "file 2 0 0", "file 2 0 1", "file 2 0 2"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents.name);
    const std::string path = TempFile(c.contents.name + ".psu");
    WriteFileBytes(path, BuildSaverFile(c.contents));
    Scan();
    bench_.TakeTrace();
    Record();
    Take();
    TfileIP root = TfileIP::Root();
    ASSERT_TRUE(fm_.ImportSaver(FileStream(path), root).ok());
    EXPECT_EQ(root.name, c.contents.name) << "the context now describes the new directory";

    const int blocks = static_cast<int>(BlocksRewritten(bench_.TakeTrace()).size()) - c.growth_blocks;
    ASSERT_GT(blocks, 0);
    Lines expected = c.own;
    const std::string max = std::to_string(blocks - 1);
    expected.push_back("file " + max + " 0 0");
    for (int s = 0; s < blocks; ++s) expected.push_back("file " + max + " 0 " + std::to_string(s));
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(FindRootEntry(c.contents.name).Length(), c.contents.files.size() + 2);
  }
}

TEST_F(ComponentEventsTest, AnAbortedImportOrDeleteCommitsNothing) {
  SaverContents contents{"KEEP", {{"A", {}}, {"B", {}}, {"C", {}}}};
  const std::string path = TempFile("keep.psu");
  WriteFileBytes(path, BuildSaverFile(contents));
  Scan();
  bench_.TakeTrace();
  Record();
  abort_at_file_ = 3;  // after the first file
  TfileIP root = TfileIP::Root();
  auto imported = fm_.ImportSaver(FileStream(path), root);
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.code(), FsError::Aborted);
  EXPECT_EQ(Take(), (Lines{"file 100 0 0", "file 3 0 0", "file 3 0 1"}));
  // The saver's slot, past the root's length, was made part of the root before its files came, in a
  // commit that writes no entry (the root's block, which takes its new cluster, and the FAT's);
  // nothing of the saver reached the card.
  EXPECT_EQ(BlocksRewritten(bench_.TakeTrace()).size(), 2u);
  fm_.OnFilebarprocess = nullptr;
  std::vector<std::string> listed;
  fm_.OnAddrootNode = [&listed](TfileIP& fileip) {
    if (!fileip.absent) listed.push_back(fileip.name);
  };
  Scan();
  fm_.OnAddrootNode = nullptr;
  EXPECT_EQ(listed, (std::vector<std::string>{".", ".."})) << "the aborted saver is on the card";

  ImportSaver(contents);
  const ByteVector card_before = ReadFileBytes(Image());
  const TfileIP saver = FindRootEntry("KEEP");
  bench_.TakeTrace();
  Record();
  files_ = 0;
  abort_at_file_ = 2;
  Take();
  auto deleted = fm_.DeleteSaver(saver);
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.code(), FsError::Aborted);
  EXPECT_EQ(Take(), (Lines{"file 40 0 0", "file 40 0 1", "file 40 0 40"}));
  EXPECT_TRUE(BlocksErased(bench_.TakeTrace()).empty());
  EXPECT_TRUE(ReadFileBytes(Image()) == card_before);
}

TEST_F(ComponentEventsTest, ExportReportsEachEntryAndEachCluster) {
  ImportSaver({"OUT", {{"A", Pattern(2500, 1)}, {"B", {}}}});
  const TfileIP saver = FindRootEntry("OUT");
  Record();
  std::ostringstream out;
  ASSERT_TRUE(fm_.ExportSaver(out, saver).ok());
  EXPECT_EQ(Take(), (Lines{"file 40 0 0",                                // start
                           "file 100 0 0",                               // "."
                           "file 100 0 0", "file 40 0 0",                // ".."
                           "file 100 0 0", "file 100 0 0", "file 100 0 1", "file 100 0 2", "file 40 0 1",  // A
                           "file 100 0 0", "file 40 0 2",                // B: no cluster needed
                           "file 40 0 40"}));

  // A handler's abort stops the backup (that no file is left behind is the PC file's side, tested
  // with the flows' file exports).
  Record();
  abort_at_file_ = 4;
  std::ostringstream stopped_out;
  auto stopped = fm_.ExportSaver(stopped_out, saver);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.code(), FsError::Aborted);
}

}  // namespace
}  // namespace tq::ps2fs::fstest
