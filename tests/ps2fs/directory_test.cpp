// Directory entries: decoding, slot classes, the cursor and stack, free slots, slot counts and the
// unlinking of clusters whose slots have all died.

#include <gtest/gtest.h>

#include "tests/ps2fs/ps2fs_support.h"

namespace tq::ps2fs::fstest {
namespace {

using layout::kEndOfChain;
using layout::kFreeEntry;
using layout::kNoCluster;
// Bit 31 of a FAT entry, which marks a link in use.
constexpr std::uint32_t kInUse = 0x80000000u;

// An erased-flash slot (all 0xFF) and an all-zero slot. The slot-class test expects both to be
// free and dead.
ByteVector Blank() { return ByteVector(512, 0xFF); }
ByteVector Zeros() { return ByteVector(512, 0x00); }
// Builds a file entry (mode 0x8497) with its first cluster stored at byte 16.
ByteVector FileEntry(const std::string& name, std::uint32_t first, std::uint32_t length = 100) {
  ByteVector entry = BuildEntryBytes(0x8497, length, name);
  StoreLe32(entry.data() + 16, first);
  return entry;
}
ByteVector DirEntryBytes(const std::string& name, std::uint32_t first, std::uint32_t length) {
  ByteVector entry = BuildEntryBytes(0x8427, length, name);
  StoreLe32(entry.data() + 16, first);
  return entry;
}
// Clears bit 7 of byte 1, the top bit of the little-endian mode, so for example 0x8497 becomes
// 0x0497.
ByteVector Deleted(ByteVector entry) {
  entry[1] &= 0x7F;
  return entry;
}
// The "." and ".." entries that open a directory's first cluster, both with first cluster 0 and
// length 0.
std::pair<ByteVector, ByteVector> Dots() { return {DirEntryBytes(".", 0, 0), DirEntryBytes("..", 0, 0)}; }
EntryBytes Slot(const ByteVector& bytes) { return EntryBytes(bytes.data(), 512); }

// ---- Decoding ---------------------------------------------------------------------------------

struct ParseCase {
  const char* what;
  ByteVector entry;
  // The tests below also show that a deleted entry takes isDir and firstCluster from this record
  // rather than from its own bytes.
  TfileIP previous;  // the record the entry is read into
  // What ParseEntryBytes returns; when it is false the remaining expectations are unused.
  bool accepted;
  bool isDir;
  // Set for a deleted entry.
  bool absent;
  std::uint32_t firstCluster;
  std::string name;
};

TfileIP PreviouslyRead(bool is_dir, std::uint32_t first) {
  TfileIP record;
  record.isDir = is_dir;
  record.firstCluster = first;
  record.name = "before";
  return record;
}

class ParseEntryTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseEntryTest, DecodesTheSlot) {
  const ParseCase& c = GetParam();
  TfileIP record = c.previous;
  // Poisons entryHead so the test can tell that ParseEntryBytes wrote it. A rejected slot must
  // leave it all zeros; an accepted one must leave a copy of the entry's first bytes.
  record.entryHead.fill(0x5A);
  EXPECT_EQ(ParseEntryBytes(Slot(c.entry), record), c.accepted);
  if (!c.accepted) {
    EXPECT_TRUE(std::all_of(record.entryHead.begin(), record.entryHead.end(), [](std::uint8_t b) { return b == 0; }));
    return;
  }
  EXPECT_EQ(record.isDir, c.isDir);
  EXPECT_EQ(record.absent, c.absent);
  EXPECT_EQ(record.firstCluster, c.firstCluster);
  EXPECT_EQ(record.name, c.name);
  EXPECT_TRUE(std::equal(record.entryHead.begin(), record.entryHead.end(), c.entry.begin()));
}

// Sets byte 2, the low byte of the word at offset 2. Any entry with this set is rejected, and a
// deleted one with it set is not free.
ByteVector WithWord2(ByteVector entry) {
  entry[2] = 1;
  return entry;
}
ByteVector WithMode(ByteVector entry, std::uint16_t mode) {
  StoreLe16(entry.data(), mode);
  return entry;
}

// A "." is a directory with kNoCluster even without the directory mode bit. A 300-character name
// is cut to 256. A deleted entry copies the previous record, for example isDir true and kNoCluster
// after "..", or isDir false and cluster 12 after a file, ignoring its own cluster 30. A mode of 0
// or 0xFFFF, byte 2 set, or erased flash is rejected.
INSTANTIATE_TEST_SUITE_P(
    Entries, ParseEntryTest,
    ::testing::Values(
        ParseCase{"live_file", FileEntry("DATA", 7), {}, true, false, false, 7, "DATA"},
        ParseCase{"live_directory", DirEntryBytes("SAVE", 10, 4), {}, true, true, false, 10, "SAVE"},
        ParseCase{"dot_without_directory_bit", WithMode(FileEntry(".", 3), 0x8497), {}, true, true, false, kNoCluster, "."},
        ParseCase{"dotdot", DirEntryBytes("..", 0, 0), {}, true, true, false, kNoCluster, ".."},
        ParseCase{"deleted_after_dotdot", Deleted(FileEntry("OLD", 30)), PreviouslyRead(true, kNoCluster), true, true,
                  true, kNoCluster, "OLD"},
        ParseCase{"deleted_after_a_file", Deleted(FileEntry("OLD", 30)), PreviouslyRead(false, 12), true, false, true,
                  12, "OLD"},
        ParseCase{"name_without_terminator", FileEntry(std::string(300, 'N'), 5), {}, true, false, false, 5,
                  std::string(256, 'N')},
        ParseCase{"mode_zero", WithMode(FileEntry("A", 1), 0x0000), {}, false, false, false, 0, ""},
        ParseCase{"mode_all_ones", WithMode(FileEntry("A", 1), 0xFFFF), {}, false, false, false, 0, ""},
        ParseCase{"word_at_2_set", WithWord2(FileEntry("A", 1)), {}, false, false, false, 0, ""},
        ParseCase{"erased_flash", Blank(), {}, false, false, false, 0, ""}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.what); });

// Only an existing entry is live. Deleted ordinary entries, erased slots and zeroed slots are free
// and dead. Deleted "." and "..", and a deleted entry with byte 2 set, are dead but never free, so
// they are not reused.
TEST(SlotClassTest, LiveFreeAndDeadSlots) {
  struct Case {
    const char* what;
    ByteVector entry;
    bool live, free, dead;
  };
  const Case cases[] = {
      {"live file", FileEntry("A", 1), true, false, false},
      {"deleted file", Deleted(FileEntry("A", 1)), false, true, true},
      {"deleted \".\"", Deleted(DirEntryBytes(".", 0, 0)), false, false, true},
      {"deleted \"..\"", Deleted(DirEntryBytes("..", 0, 0)), false, false, true},
      {"erased flash", Blank(), false, true, true},
      {"zeros", Zeros(), false, true, true},
      {"deleted with word at 2 set", WithWord2(Deleted(FileEntry("A", 1))), false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLiveSlot(Slot(c.entry)), c.live) << c.what;
    EXPECT_EQ(IsFreeSlot(Slot(c.entry)), c.free) << c.what;
    EXPECT_EQ(IsDeadSlot(Slot(c.entry)), c.dead) << c.what;
  }
}

// ---- Directories on a card --------------------------------------------------------------------

// A save directory "SAVE" at relative cluster 10, listed in the root's second cluster (1).
class DirectoryTest : public FormattedCardTest {
 protected:
  // Slot 0 goes at the start of the cluster's first page and slot 1 at the start of its second
  // page.
  void WriteCluster(std::uint32_t c, const ByteVector& slot0, const ByteVector& slot1) {
    const int page = PageOfRelative(View(), c);
    PatchPage(Image(), page, 0, slot0);
    PatchPage(Image(), page + 1, 0, slot1);
  }
  // The directory's clusters in chain order, each with its two slots.
  void MakeSave(const std::vector<std::pair<ByteVector, ByteVector>>& clusters, std::uint32_t length) {
    // SAVE's entry sits in root cluster 1, slot 0, pointing at cluster 10 with the given length.
    // The blank slot after it ends the root's listing.
    WriteCluster(1, DirEntryBytes("SAVE", 10, length), Blank());
    // The root's count lives at offset 4 of its "." entry in cluster 0.
    PatchLe32(Image(), PageOfRelative(View(), 0), 4, 3);  // root: ".", "..", SAVE
    SetFatEntry(Image(), 0, 1 | kInUse);
    SetFatEntry(Image(), 1, kEndOfChain);
    // The directory's clusters run consecutively from 10. Each links to the next with the in-use
    // bit, and the last ends the chain.
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      const auto c = static_cast<std::uint32_t>(10 + i);
      WriteCluster(c, clusters[i].first, clusters[i].second);
      SetFatEntry(Image(), c, i + 1 < clusters.size() ? (c + 1) | kInUse : kEndOfChain);
    }
  }
  // Mounts from the image as it now stands, so later reads see the patched bytes.
  void Mount() {
    auto mounted = fm_.Volume().MountCard();
    ASSERT_TRUE(mounted.ok()) << mounted.message();
  }
  // The record a read of SAVE's root entry would give: a directory with first cluster 10 whose
  // entry lies in root cluster 1.
  static TfileIP SaveContext() {
    TfileIP context;
    context.isDir = true;
    context.name = "SAVE";
    context.firstCluster = 10;
    context.entryCluster = 1;
    return context;
  }
  TCardVolume& volume() { return fm_.Volume(); }
};

TEST_F(DirectoryTest, CursorListsEntersAndLeavesDirectories) {
  MakeSave({Dots(), {Deleted(FileEntry("GONE", 40)), FileEntry("DATA", 41)}, {FileEntry("MORE", 42), Blank()}}, 5);
  Mount();
  TfileIP record;
  ASSERT_TRUE(*volume().ReadFirstEntry(record));
  EXPECT_EQ(record.name, ".");
  // The length of "." is the root's count of 3, patched in by MakeSave.
  EXPECT_EQ(record.Length(), 3u);
  ASSERT_TRUE(*volume().ReadNextEntry(record));
  EXPECT_EQ(record.name, "..");
  ASSERT_TRUE(*volume().ReadNextEntry(record));
  ASSERT_EQ(record.name, "SAVE");
  EXPECT_EQ(record.entryCluster, 1u);
  EXPECT_EQ(record.entryOffset, 0);
  // The cursor position after SAVE is the second slot of root cluster 1.
  EXPECT_EQ(record.nextCluster, 1u);
  EXPECT_EQ(record.nextOffset, 512);

  // PushDir saves the root position before EnterDir moves the cursor into SAVE, and PopDir
  // restores it later.
  ASSERT_TRUE(volume().PushDir(record).ok());
  ASSERT_TRUE(*volume().EnterDir(record));
  struct Seen {
    std::string name;
    bool absent, isDir;
    std::uint32_t entryCluster;
    std::uint16_t entryOffset;
    std::uint32_t firstCluster;
  };
  std::vector<Seen> seen;
  TfileIP child = record;
  ASSERT_TRUE(*volume().ReadFirstEntry(child));
  do {
    seen.push_back({child.name, child.absent, child.isDir, child.entryCluster, child.entryOffset, child.firstCluster});
    // Every child records the directory it is in (cluster 10) and where that directory's own entry
    // lies (root cluster 1, offset 0).
    EXPECT_EQ(child.dotCluster, 10u);
    EXPECT_EQ(child.parentEntryCluster, 1u);
    EXPECT_EQ(child.parentEntryOffset, 0);
  } while (*volume().ReadNextEntry(child));
  // Five slots are listed, matching SAVE's length of 5, and the blank second slot of cluster 12 is
  // never reached as an entry.
  ASSERT_EQ(seen.size(), 5u) << "the blank slot ends the listing";
  EXPECT_EQ(seen[2].name, "GONE");
  EXPECT_TRUE(seen[2].absent);
  EXPECT_TRUE(seen[2].isDir) << "a deleted entry keeps what the entry before it was";
  EXPECT_EQ(seen[2].firstCluster, kNoCluster);
  EXPECT_EQ(seen[3].name, "DATA");
  EXPECT_EQ(seen[3].firstCluster, 41u);
  EXPECT_EQ(seen[4].name, "MORE");
  // MORE sits in the third cluster, 12, which shows the cursor follows the FAT chain.
  EXPECT_EQ(seen[4].entryCluster, 12u);
  EXPECT_EQ(seen[4].entryOffset, 0);

  ASSERT_TRUE(volume().PopDir(child).ok());
  EXPECT_EQ(child.name, "SAVE");
  // PopDir puts the cursor back after SAVE, where the root's blank slot ends the listing.
  EXPECT_FALSE(*volume().ReadNextEntry(child)) << "the root's blank slot after SAVE ends its listing";

  // A record with kNoCluster, as "." and ".." have, cannot be entered.
  TfileIP dot;
  dot.firstCluster = kNoCluster;
  EXPECT_FALSE(*volume().EnterDir(dot));
}

TEST_F(DirectoryTest, AnEntryWithAttributesEndsTheListing) {
  ByteVector flagged = FileEntry("ATTR", 40);
  // A nonzero byte 32 makes this entry end the listing, even though the length of 4 counts it.
  flagged[32] = 1;
  MakeSave({Dots(), {FileEntry("DATA", 41), flagged}}, 4);
  Mount();
  TfileIP record = SaveContext();
  ASSERT_TRUE(*volume().EnterDir(record));
  std::vector<std::string> names;
  for (auto more = volume().ReadFirstEntry(record); *more; more = volume().ReadNextEntry(record)) {
    names.push_back(record.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "DATA"}));
}

struct FreeSlotCase {
  const char* what;
  std::vector<std::pair<ByteVector, ByteVector>> clusters;
  // The slot's cluster, its byte offset within that cluster (0 or 512), and its index counted
  // across the whole chain.
  FreeSlot expected;
  // Whether a new cluster has to be appended to the chain to make room.
  bool extends;
};

class FindFreeSlotTest : public DirectoryTest, public ::testing::WithParamInterface<FreeSlotCase> {};

TEST_P(FindFreeSlotTest, FindsTheFirstFreeSlotOrAppendsACluster) {
  const FreeSlotCase& c = GetParam();
  // A length of two per cluster counts every slot, so no slot lies past the directory's length.
  MakeSave(c.clusters, static_cast<std::uint32_t>(2 * c.clusters.size()));
  Mount();
  // The chain's last cluster, since the clusters start at 10; for example, two clusters end at 11.
  const std::uint32_t last = static_cast<std::uint32_t>(9 + c.clusters.size());
  // Runs with the directory's own record and with a record of a file inside it; both must resolve
  // to the same directory and slot.
  for (TfileIP context : {SaveContext(), [] {
                            TfileIP file;  // a file's record names the directory holding it
                            file.dotCluster = 10;
                            file.parentEntryCluster = 1;  // and the entry that holds its length
                            return file;
                          }()}) {
    ClusterBuffer buffer{};
    // FindFreeSlot also loads the slot's cluster into buffer.
    auto slot = volume().FindFreeSlot(context, buffer);
    ASSERT_TRUE(slot.ok()) << slot.message();
    EXPECT_EQ(slot->cluster, c.expected.cluster);
    EXPECT_EQ(slot->offset, c.expected.offset);
    EXPECT_EQ(slot->index, c.expected.index);
    if (c.extends) {
      // The appended cluster is linked from the old last cluster, ends the chain, and is handed
      // back erased.
      EXPECT_EQ(volume().Fat().Get(last), c.expected.cluster | kInUse);
      EXPECT_EQ(volume().Fat().Get(c.expected.cluster), kEndOfChain);
      EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xFF; }));
      Mount();  // forget the appended cluster before the second context
    } else {
      // Without an append, the chain still ends where it did.
      EXPECT_EQ(volume().Fat().Get(last), kEndOfChain);
    }
  }
}

// Indexes count slots from the chain's start, so cluster 11 offset 0 is index 2. Deleted dot
// entries are skipped, so both the dot case and the full directory append cluster 2, the lowest
// cluster free after the root's clusters 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Directories, FindFreeSlotTest,
    ::testing::Values(
        FreeSlotCase{"deleted_entry_before_a_live_one",
                     {Dots(), {Deleted(FileEntry("GONE", 40)), FileEntry("DATA", 41)}},
                     {11, 0, 2},
                     false},
        FreeSlotCase{"blank_second_slot_of_the_last_cluster",
                     {Dots(), {FileEntry("A", 40), FileEntry("B", 41)}, {FileEntry("C", 42), Blank()}},
                     {12, 512, 5},
                     false},
        FreeSlotCase{"zeroed_slot", {Dots(), {FileEntry("A", 40), Zeros()}}, {11, 512, 3}, false},
        FreeSlotCase{"deleted_dot_entries_are_not_reused",
                     {{Deleted(DirEntryBytes(".", 0, 0)), Deleted(DirEntryBytes("..", 0, 0))},
                      {FileEntry("A", 40), FileEntry("B", 41)}},
                     {2, 0, 4},
                     true},
        FreeSlotCase{"full_directory_gets_a_new_cluster",
                     {Dots(), {FileEntry("A", 40), FileEntry("B", 41)}},
                     {2, 0, 4},
                     true}),
    [](const ::testing::TestParamInfo<FreeSlotCase>& info) { return std::string(info.param.what); });

// A slot past a directory's length is made part of the directory, in a commit that writes no entry,
// before the entry goes in: a cut between the entry and the length can then never leave a live
// entry the directory does not count.
struct PastLengthCase {
  const char* what;
  std::vector<std::pair<ByteVector, ByteVector>> clusters;
  // The directory's entry count before the call.
  std::uint32_t length;
  FreeSlot expected;
  // The count that must be on the card after the call.
  std::uint32_t length_after;
};

class SlotPastTheLengthTest : public DirectoryTest, public ::testing::WithParamInterface<PastLengthCase> {};

TEST_P(SlotPastTheLengthTest, IsCountedOnTheCardBeforeAnyEntryIsWritten) {
  const PastLengthCase& c = GetParam();
  MakeSave(c.clusters, c.length);
  Mount();
  ClusterBuffer buffer{};
  // The third argument takes a count of free clusters. Given the free count, a slot needing a new
  // cluster fails with CardFull, as the test below shows; 0 lets the slot be prepared on the card
  // now.
  auto slot = volume().FindFreeSlot(SaveContext(), buffer, 0);
  ASSERT_TRUE(slot.ok()) << slot.message();
  EXPECT_EQ(slot->cluster, c.expected.cluster);
  EXPECT_EQ(slot->offset, c.expected.offset);
  EXPECT_EQ(slot->index, c.expected.index);

  // Already on the card, read back by a fresh mount: the slot zeroed, linked and counted.
  Mount();
  // SAVE's count is read from offset 4 of its entry in root cluster 1, slot 0.
  EXPECT_EQ(LoadLe32(View().Entry(1, 0).data() + 4), c.length_after);
  auto chain = volume().Fat().FollowChain(10);
  ASSERT_TRUE(chain.ok());
  EXPECT_EQ(chain->back(), c.expected.cluster);
  const ByteVector slot_bytes = View().Entry(c.expected.cluster, c.expected.offset);
  EXPECT_TRUE(std::all_of(slot_bytes.begin(), slot_bytes.end(), [](std::uint8_t b) { return b == 0; }));
  // The buffer handed back holds the same zeroed slot as the card.
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + c.expected.offset, buffer.begin() + c.expected.offset + 512),
            slot_bytes);
}

// A full chain with count 4 gains cluster 2 as slot index 4, and its count becomes 5. A blank
// second slot at count 3 becomes index 3, and the count becomes 4.
INSTANTIATE_TEST_SUITE_P(
    Directories, SlotPastTheLengthTest,
    ::testing::Values(PastLengthCase{"full_chain_grows", {Dots(), {FileEntry("A", 40), FileEntry("B", 41)}}, 4, {2, 0, 4}, 5},
                      PastLengthCase{"blank_half_of_the_last_cluster",
                                     {Dots(), {FileEntry("A", 40), Blank()}},
                                     3,
                                     {11, 512, 3},
                                     4}),
    [](const ::testing::TestParamInfo<PastLengthCase>& info) { return std::string(info.param.what); });

TEST_F(DirectoryTest, ALiveEntryPastTheLengthRefusesANewEntryAndChangesNothing) {
  // B lies past the length of 3: a write that added it was cut before its length.
  MakeSave({Dots(), {FileEntry("A", 40), FileEntry("B", 41)}}, 3);
  const ByteVector card = ReadFileBytes(Image());
  Mount();
  ClusterBuffer buffer{};
  // The refusal must come both with and without a free-cluster count, and before anything is
  // written.
  for (std::optional<std::uint64_t> after : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{0}}) {
    auto slot = volume().FindFreeSlot(SaveContext(), buffer, after);
    ASSERT_FALSE(slot.ok());
    EXPECT_EQ(slot.code(), FsError::Corrupt);
    EXPECT_NE(slot.message().find("past its length of 3 entries"), std::string::npos) << slot.message();
  }
  EXPECT_TRUE(ReadFileBytes(Image()) == card);
}

// A new cluster is needed here, and asking for all free clusters to stay available leaves none for
// it, so the call fails before it changes the card.
TEST_F(DirectoryTest, ASlotPastTheLengthIsNotPreparedWhenTheRestWouldNotFit) {
  MakeSave({Dots(), {FileEntry("A", 40), FileEntry("B", 41)}}, 4);
  const ByteVector card = ReadFileBytes(Image());
  Mount();
  ClusterBuffer buffer{};
  auto slot = volume().FindFreeSlot(SaveContext(), buffer, volume().Fat().CountFree());
  ASSERT_FALSE(slot.ok());
  EXPECT_EQ(slot.code(), FsError::CardFull) << slot.message();
  EXPECT_TRUE(ReadFileBytes(Image()) == card);
}

// The count is the chain's slots less the blank half of a half-used last cluster. The root has 2 +
// 2 − 1 = 3, and SAVE has 2 + 2 + 2 − 1 = 5.
TEST_F(DirectoryTest, CountsSlotsOfTheChainLessAHalfUsedLastCluster) {
  MakeSave({Dots(), {Deleted(FileEntry("GONE", 40)), FileEntry("DATA", 41)}, {FileEntry("MORE", 42), Blank()}}, 5);
  Mount();
  auto root = volume().CountEntries(TfileIP::Root());
  ASSERT_TRUE(root.ok()) << root.message();
  EXPECT_EQ(*root, 3u) << "root: \".\", \"..\", SAVE over two clusters";
  auto save = volume().CountEntries(SaveContext());
  ASSERT_TRUE(save.ok());
  EXPECT_EQ(*save, 5u) << "the deleted entry still counts as a slot";
}

TEST_F(DirectoryTest, RemovingTheLastLiveEntryOfAClusterUnlinksIt) {
  // SAVE: 10 (".", "..") -> 11 (A, blank) -> 12 (B, blank); A's data 40 -> 41, B's data 42.
  MakeSave({Dots(), {FileEntry("A", 40, 2000), Blank()}, {FileEntry("B", 42), Blank()}}, 4);
  SetFatEntry(Image(), 40, 41 | kInUse);
  SetFatEntry(Image(), 41, kEndOfChain);
  SetFatEntry(Image(), 42, kEndOfChain);
  Mount();

  // RemoveEntry uses where the entry lies, its directory's first cluster (for FAT relinking), and
  // the file's first cluster (for releasing its data).
  TfileIP a;
  a.name = "A";
  a.entryCluster = 11;
  a.entryOffset = 0;
  a.dotCluster = 10;
  a.firstCluster = 40;
  ASSERT_TRUE(volume().RemoveEntry(a).ok());
  const TFatTable& fat = volume().Fat();
  // Cluster 11 held no other live slot, so it is dropped from SAVE's chain and its predecessor 10
  // now links to 12.
  EXPECT_EQ(fat.Get(10), 12u | kInUse) << "the predecessor takes over the link";
  EXPECT_EQ(fat.Get(11), kFreeEntry);
  EXPECT_EQ(fat.Get(40), 41u) << "the file's chain loses only its in-use bits";
  EXPECT_EQ(fat.Get(41), kFreeEntry);
  ClusterBuffer cluster{};
  // CachedRead returns the cached copy of cluster 11, which already holds the cleared mode.
  ASSERT_TRUE(volume().CachedRead(11, cluster).ok());
  EXPECT_EQ(LoadLe16(cluster.data()), 0x0497) << "the exists bit is cleared in the cached cluster";

  TfileIP b = a;
  b.name = "B";
  b.entryCluster = 12;
  b.firstCluster = 42;
  // B was the only live slot of cluster 12, the chain's last cluster, so 12 is dropped as well.
  ASSERT_TRUE(volume().RemoveEntry(b).ok());
  EXPECT_EQ(fat.Get(10), kEndOfChain) << "the predecessor of a removed last cluster ends the chain";
  EXPECT_EQ(fat.Get(12), kFreeEntry);
  EXPECT_EQ(fat.Get(42), kFreeEntry);

  // The FAT went through the cache: committed, the card holds the released chain.
  ASSERT_TRUE(fm_.CommitChanges().ok());
  const CardImageView view = View();
  EXPECT_EQ(view.Fat(10), kEndOfChain);
  EXPECT_EQ(view.Fat(11), kFreeEntry);
  EXPECT_EQ(view.Fat(40), 41u);
}

// Cluster 11 still holds B, so removing A frees only A's data cluster 40 and leaves SAVE's chain
// as it was.
TEST_F(DirectoryTest, AClusterWithALiveSlotStaysLinked) {
  MakeSave({Dots(), {FileEntry("A", 40), FileEntry("B", 41)}}, 4);
  SetFatEntry(Image(), 40, kEndOfChain);
  SetFatEntry(Image(), 41, kEndOfChain);
  Mount();
  TfileIP a;
  a.entryCluster = 11;
  a.dotCluster = 10;
  a.firstCluster = 40;
  ASSERT_TRUE(volume().RemoveEntry(a).ok());
  EXPECT_EQ(volume().Fat().Get(10), 11u | kInUse);
  EXPECT_EQ(volume().Fat().Get(11), kEndOfChain);
  EXPECT_EQ(volume().Fat().Get(40), kFreeEntry);
}

}  // namespace
}  // namespace tq::ps2fs::fstest
