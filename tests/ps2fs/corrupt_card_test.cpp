// Damaged cards: cycles and out-of-range links in directory and file chains fail the operation with
// a corrupt-card error instead of hanging, growing a file without end, or writing to the card.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/ps2fs/ps2fs_support.h"

namespace tq::ps2fs::fstest {
namespace {

// FAT links written by these tests are a cluster number with this bit set, and a link is read back
// by masking the entry with 0xFFFF.
constexpr std::uint32_t kInUse = 0x80000000u;

// Each test starts from a formatted card that holds one saver, SAVE, with files A and B. It
// patches the image bytes directly, then rescans or remounts so the manager sees the damage.
class CorruptCardTest : public FormattedCardTest {
 protected:
  void SetUp() override {
    FormattedCardTest::SetUp();
    // A is 3000 bytes, so its chain has more than one cluster and a second link that the tests can
    // corrupt.
    ImportSaver({"SAVE", {{"A", Pattern(3000, 1)}, {"B", Pattern(10, 2)}}});
    // Records from the scan give the tests firstCluster, entryCluster and entryOffset, which
    // locate the chains and entries to patch.
    saver_ = FindRootEntry("SAVE");
    file_ = FindChildEntry("SAVE", "A");
  }
  // Asserts the failure first, so that a passing status cannot go on to be read as a code.
  void ExpectCorrupt(const FsStatus& status, const char* what) {
    ASSERT_FALSE(status.ok()) << what;
    EXPECT_EQ(status.code(), FsError::Corrupt) << what << ": " << status.message();
  }

  TfileIP saver_;
  TfileIP file_;
};

TEST_F(CorruptCardTest, AFileChainThatLoopsFailsExportAndDelete) {
  // Reads A's second cluster from the low bits of the first cluster's FAT entry.
  const std::uint32_t second = View().Fat(file_.firstCluster) & 0xFFFF;
  SetFatEntry(Image(), second, file_.firstCluster | kInUse);  // A: first -> second -> first
  Scan();
  std::ostringstream out;
  ExpectCorrupt(fm_.ExportEntry(out, file_), "entry export");
  ExpectCorrupt(fm_.ExportSaver(out, saver_), "saver export");
  EXPECT_EQ(fm_.Volume().DirDepth(), 0u) << "a failure inside the saver leaves the directory stack as it was";
  // Taken after the exports fail and before the deletes. Both deletes must then fail without
  // changing one byte of the image.
  const ByteVector card_before = ReadFileBytes(Image());
  ExpectCorrupt(fm_.DeleteSaver(saver_), "delete");
  EXPECT_EQ(fm_.Volume().DirDepth(), 0u);
  // Rescans so the second delete starts from a fresh scan rather than from whatever state the
  // failed saver delete left.
  Scan();
  ExpectCorrupt(fm_.Volume().DeleteEntry(file_), "file delete");
  EXPECT_TRUE(ReadFileBytes(Image()) == card_before);
}

TEST_F(CorruptCardTest, AFileChainShorterThanItsLengthOrLeavingTheCardFailsExport) {
  SetFatEntry(Image(), file_.firstCluster, 0xFFFFFFFF);  // 3000 bytes in one cluster
  Scan();
  std::ostringstream out;
  ExpectCorrupt(fm_.ExportEntry(out, file_), "short chain");

  // Keeps the in-use bit, so the entry is a real link, but to a cluster the card does not have.
  SetFatEntry(Image(), file_.firstCluster, 9000 | kInUse);  // beyond the card's 8151 clusters
  Scan();
  ExpectCorrupt(fm_.ExportEntry(out, file_), "link beyond the card");
}

TEST_F(CorruptCardTest, ADirectoryChainThatLoopsFailsScanAndImport) {
  // The root's second cluster holds only deleted entries and links back to the first, and the root
  // claims more live entries than a listing can ever reach.
  const ByteVector deleted = BuildEntryBytes(0x0427, 2, "GONE");
  // A cluster spans two pages with one slot at the start of each, so both slots of root cluster 1
  // become deleted entries.
  PatchPage(Image(), PageOfRelative(View(), 1), 0, deleted);
  PatchPage(Image(), PageOfRelative(View(), 1) + 1, 0, deleted);
  // Root cluster 1 links back to cluster 0, closing the loop.
  SetFatEntry(Image(), 1, 0 | kInUse);
  // Offset 4 of the root's first entry holds the root's entry count.
  PatchLe32(Image(), PageOfRelative(View(), 0), 4, 0xFFFFFFFF);
  ExpectCorrupt(fm_.ScanPS2Card(), "scan");
  // Mounting still succeeds; the loop is only found by walks over the directory.
  ASSERT_TRUE(fm_.Volume().MountCard().ok());
  const std::string path = TempFile("new.psu");
  WriteFileBytes(path, BuildSaverFile({"NEW", {{"N", Pattern(10, 3)}}}));
  const ByteVector card_before = ReadFileBytes(Image());
  TfileIP root = TfileIP::Root();
  ExpectCorrupt(fm_.ImportSaver(FileStream(path), root), "import");
  EXPECT_TRUE(ReadFileBytes(Image()) == card_before);
}

TEST_F(CorruptCardTest, ASaverDirectoryLoopingThroughDeletedEntriesFailsEveryWalk) {
  // SAVE: its first cluster (".", "..") -> its second cluster (A, B), now both deleted -> itself.
  const std::uint32_t second = View().Fat(saver_.firstCluster) & 0xFFFF;
  ASSERT_TRUE(fm_.Volume().DeleteEntry(FindChildEntry("SAVE", "B")).ok());
  ASSERT_TRUE(fm_.Volume().DeleteEntry(FindChildEntry("SAVE", "A")).ok());
  ImportSaver({"OTHER", {{"C", Pattern(10, 4)}}});
  saver_ = FindRootEntry("SAVE");
  ASSERT_EQ(View().Fat(saver_.firstCluster), 0xFFFFFFFFu) << "the emptied cluster was unlinked";
  // Fills both slots of SAVE's second cluster with deleted entries, so no live entry ever ends the
  // walk.
  const ByteVector deleted = BuildEntryBytes(0x0497, 10, "GONE");
  PatchPage(Image(), PageOfRelative(View(), second), 0, deleted);
  PatchPage(Image(), PageOfRelative(View(), second) + 1, 0, deleted);
  // First cluster links to second, and second then links to itself.
  SetFatEntry(Image(), saver_.firstCluster, second | kInUse);
  SetFatEntry(Image(), second, second | kInUse);
  // Sets SAVE's entry count, at offset 4 of its entry, to 5, which is more entries than the
  // looping chain can ever yield live.
  PatchLe32(Image(), PageOfRelative(View(), saver_.entryCluster) + saver_.entryOffset / 512, 4, 5);

  ExpectCorrupt(fm_.ScanPS2Card(), "scan");
  ASSERT_TRUE(fm_.Volume().MountCard().ok());
  // The in-memory record keeps a copy of the entry head, so it is given the same count as the
  // card.
  saver_.entryHead[4] = 5;
  std::ostringstream out;
  ExpectCorrupt(fm_.ExportSaver(out, saver_), "saver export");
  const ByteVector card_before = ReadFileBytes(Image());
  ExpectCorrupt(fm_.DeleteSaver(saver_), "delete");
  // A ".." record whose dotCluster is SAVE's first cluster makes ImportEntry place the new entry
  // into SAVE's looping directory.
  TfileIP dotdot = saver_;
  dotdot.name = "..";
  dotdot.dotCluster = saver_.firstCluster;
  const std::string entry = TempFile("entry.bin");
  WriteFileBytes(entry, BuildEntryBytes(0x8497, 0, "NEWFILE"));
  ExpectCorrupt(fm_.Volume().ImportEntry(FileStream(entry), dotdot), "entry import");
  EXPECT_TRUE(ReadFileBytes(Image()) == card_before);
}

TEST_F(CorruptCardTest, ASaverWhoseDirectoryLiesOutsideTheCardFailsTheScan) {
  // Offset 16 of SAVE's entry holds its first cluster, which is set to 9000, past the card.
  PatchLe32(Image(), PageOfRelative(View(), saver_.entryCluster) + saver_.entryOffset / 512, 16, 9000);
  ExpectCorrupt(fm_.ScanPS2Card(), "scan");
}

}  // namespace
}  // namespace tq::ps2fs::fstest
