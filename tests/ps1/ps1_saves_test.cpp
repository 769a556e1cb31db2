/*
 * Tests save management on a PS1 card through TPs1Card and the save-file functions. It covers
 * scanning the directory slots, importing a save file into free slots, deleting, exporting, and
 * refusing bad files or broken chains. The fixture's Insert writes a built card into the port,
 * starts the bench, scans once and drains the trace. Tests then read the port image back through
 * CardNow, FrameNow and BlockNow and compare it with the builder's bytes. Slot n's directory entry
 * is frame n+1 and its data block starts at byte (n+1)*8192, so slot 3's block begins at frame
 * 4*64. Write order and read counts come from the packet trace.
 */
#include "core/ps1/ps1_card.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/ps1/ps1_frames.h"
#include "core/saves/ps1_card_files.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/support/card_bench.h"

namespace tq::ps1 {
namespace {

using namespace tq::ps1::testing;
namespace cmd = link::command;
namespace fs = std::filesystem;

class Ps1SavesTest : public ::testing::Test {
 protected:
  // Puts the card in the port, starts the link and scans the card.
  void Insert(Ps1CardBuilder& builder) {
    // The copy keeps the card as it was before the operation, so tests can compare against it
    // afterwards.
    card_ = builder;
    WriteWholeFile(bench_.cardPortImage(), card_.bytes());
    bench_.Start();
    // A failed ASSERT inside this helper returns only from Insert, not from the calling test.
    ASSERT_TRUE(ps1_.ScanPS1Card().ok());
    bench_.TakeTrace();
  }
  std::vector<std::uint8_t> CardNow() { return ReadWholeFile(bench_.cardPortImage()); }
  std::vector<std::uint8_t> FrameNow(int frame) {
    const auto card = CardNow();
    return {card.begin() + frame * 128, card.begin() + frame * 128 + 128};
  }
  std::vector<std::uint8_t> BlockNow(int slot) {
    const auto card = CardNow();
    // The slot + 1 offset skips block 0, the directory block; slot 0's data starts at byte 8192.
    return {card.begin() + (slot + 1) * 8192, card.begin() + (slot + 2) * 8192};
  }
  std::string File(const std::string& name) { return bench_.temp().file(name); }

  tq::testing::CardBench bench_;
  TPs1Card ps1_{bench_.access()};
  Ps1CardBuilder card_;
};

// Recomputes the rule of FrameChecksum: the XOR of bytes 0 to 126 must equal byte 127.
bool CheckByteHolds(const std::vector<std::uint8_t>& frame) {
  std::uint8_t x = 0;
  for (int i = 0; i < 127; ++i) x ^= frame[static_cast<std::size_t>(i)];
  return x == frame[127];
}

TEST_F(Ps1SavesTest, ScanDecodesSlotsAndFiresTheCardThenEverySlot) {
  Ps1CardBuilder builder;
  // Slot 3 starts a 16384-byte save titled HELLO whose next link is slot 4, and slot 4 ends the
  // chain with 0xFFFF.
  builder.Directory(3, 0x51, 16384, 4, "BESLEM-99999TONYHAX").Block(3, 1, "HELLO").Directory(4, 0x52, 0, 0xFFFF);
  Insert(builder);

  std::vector<int> indexes;
  std::vector<std::string> names;
  // The card node arrives first with index 15, then one root node per slot 0 to 14, as the
  // expected order below shows.
  ps1_.events().OnPS1MainNode = [&](int index, TPs1FileitemRec&) { indexes.push_back(index); };
  ps1_.events().OnPS1rootNode = [&](int index, TPs1FileitemRec& record) {
    indexes.push_back(index);
    names.push_back(record.FileName);
  };
  int first_max = -1;
  Progress progress([&](std::int64_t, std::int64_t total) {
    if (first_max < 0) first_max = static_cast<int>(total);
  });
  ps1_.SetProgress(&progress);
  ASSERT_TRUE(ps1_.ScanPS1Card().ok());
  EXPECT_EQ(first_max, 14);
  EXPECT_EQ(indexes, (std::vector<int>{15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(names[3], "BESLEM-99999TONYHAX");
  EXPECT_EQ(ps1_.slot(3).Title, "HELLO");
  EXPECT_TRUE(ps1_.slot(4).IsLink);
  // Only slot 3 is listed because slot 4 holds a later block of the same save.
  EXPECT_EQ(ps1_.PS1SaverSlots(), std::vector<int>{3});
  // 13 free: the save occupies two of the 15 slots.
  EXPECT_EQ(ps1_.FreePS1Slots(), 13);

  // The directory frames and the header frame of the one save: 15 + 1 reads. A later block and a
  // free block have no header to read.
  const auto reads = FramesOf(SentPackets(bench_.TakeTrace()), cmd::kPS1FrameRead);
  EXPECT_EQ(reads.size(), 16u);
  EXPECT_EQ(std::count(reads.begin(), reads.end(), 4 * 64), 1);  // slot 3 holds the save
  EXPECT_EQ(std::count(reads.begin(), reads.end(), 5 * 64), 0);  // slot 4 is a later block
  EXPECT_EQ(std::count(reads.begin(), reads.end(), 6 * 64), 0);  // slot 5 is free
}

// Stopping during the scan yields zero root-node events, so nodes are reported only after the
// whole scan finishes.
TEST_F(Ps1SavesTest, StoppedScanFiresNoNodeEvents) {
  Ps1CardBuilder builder;
  Insert(builder);
  int nodes = 0;
  ps1_.events().OnPS1rootNode = [&](int, TPs1FileitemRec&) { ++nodes; };
  Progress stop_after_four;
  stop_after_four.SetReceiver([&stop_after_four](std::int64_t done, std::int64_t) {
    if (done >= 4) stop_after_four.Cancel();
  });
  ps1_.SetProgress(&stop_after_four);
  EXPECT_EQ(ps1_.ScanPS1Card().code(), CardServiceError::Cancelled);
  EXPECT_EQ(nodes, 0);
}

TEST_F(Ps1SavesTest, ThreeBlockSaveFillsTheFreeSlotsTwoFiveAndNine) {
  Ps1CardBuilder builder;
  // Twelve used slots leave exactly slots 2, 5 and 9 free.
  builder.SingleBlockSaves({0, 1, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14});
  Insert(builder);
  const auto file = MakeSaverFile("BASLUS-00001GAME", 3 * 8192, 3, 7);
  WriteWholeFile(File("game.ps1"), file);

  ASSERT_TRUE(tq::saves::ImportPs1SaverFromFile(ps1_, File("game.ps1")).ok());

  struct Expected {
    int slot;
    std::uint8_t state;
    std::uint16_t next;
  };
  // Along the chain 2 to 5 to 9, the states are 0x51, 0x52 and 0x53, and each link points to the
  // next slot, ending in 0xFFFF.
  for (const Expected e : {Expected{2, 0x51, 5}, Expected{5, 0x52, 9}, Expected{9, 0x53, 0xFFFF}}) {
    SCOPED_TRACE(e.slot);
    const auto dir = FrameNow(e.slot + 1);
    EXPECT_EQ(dir[0], e.state);
    EXPECT_EQ(LoadLe16(dir.data() + 8), e.next);
    EXPECT_TRUE(CheckByteHolds(dir));
  }
  // Frame 3 is slot 2's directory entry, which carries the save's size and name.
  const auto first = FrameNow(3);
  EXPECT_EQ(LoadLe32(first.data() + 4), 3u * 8192);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data() + 10)), "BASLUS-00001GAME");
  for (int k = 0; k < 3; ++k) {
    const int slot = std::array{2, 5, 9}[static_cast<std::size_t>(k)];
    // Block k of the file starts after its 128-byte header frame.
    const auto from = file.begin() + 128 + k * 8192;
    EXPECT_EQ(BlockNow(slot), std::vector<std::uint8_t>(from, from + 8192)) << "block of slot " << slot;
  }
  // Nothing else on the card changed.
  auto expected = CardNow();
  // Putting back the old bytes of the three slots' entries and blocks must reproduce the original
  // card exactly if nothing else was written.
  for (int slot : {2, 5, 9}) {
    std::copy_n(card_.bytes().begin() + (slot + 1) * 128, 128, expected.begin() + (slot + 1) * 128);
    std::copy_n(card_.bytes().begin() + (slot + 1) * 8192, 8192, expected.begin() + (slot + 1) * 8192);
  }
  EXPECT_EQ(expected, card_.bytes());

  // The data goes first and the directory last, the first block's frame at the very end.
  const auto writes = FramesOf(SentPackets(bench_.TakeTrace()), cmd::kPS1FrameWrite);
  // 3 blocks of 64 frames plus 3 directory frames make 195 writes.
  ASSERT_EQ(writes.size(), 3u * 64 + 3);
  // Frames 10, 6 and 3 are the entries of slots 9, 5 and 2 in reverse chain order, so the entry
  // for the first block is written last.
  EXPECT_EQ(std::vector<int>(writes.end() - 3, writes.end()), (std::vector<int>{10, 6, 3}));
  // Frame 192 is the first frame of slot 2's block, the start of the data writes.
  EXPECT_EQ(writes.front(), 3 * 64);

  // The slot table follows the card without a scan.
  EXPECT_EQ(ps1_.FindPS1SaverByName("BASLUS-00001GAME"), 2);
  EXPECT_EQ(ps1_.FreePS1Slots(), 0);
}

TEST_F(Ps1SavesTest, OneBlockFileImportsAsAFirstAndLastBlock) {
  Ps1CardBuilder builder;
  Insert(builder);
  WriteWholeFile(File("one.ps1"), MakeSaverFile("BESCES-00002ONE", 8192, 1, 3));
  ASSERT_TRUE(tq::saves::ImportPs1SaverFromFile(ps1_, File("one.ps1")).ok());
  // Frame 1 is slot 0's entry, the first free slot on a formatted card.
  const auto dir = FrameNow(1);
  EXPECT_EQ(dir[0], 0x51);
  EXPECT_EQ(LoadLe16(dir.data() + 8), 0xFFFF);
  EXPECT_EQ(LoadLe32(dir.data() + 4), 8192u);
  EXPECT_TRUE(CheckByteHolds(dir));
  ASSERT_TRUE(ps1_.ScanPS1Card().ok());
  EXPECT_EQ(ps1_.slot(0).FileName, "BESCES-00002ONE");
}

TEST_F(Ps1SavesTest, ImportsThatCannotFitOrAreNoSaveLeaveTheCardUntouched) {
  struct Case {
    const char* what;
    std::vector<int> used_slots;
    std::vector<std::uint8_t> file;
    CardServiceError error;
  };
  auto not_ps1 = MakeSaverFile("X", 8192, 1, 1);
  // Only the first byte changes, from 0x51 to 0x52; the checksum is not redone.
  not_ps1[0] = 0x52;
  // Its size field claims two blocks but the file holds one.
  auto size_past_blocks = MakeSaverFile("X", 2 * 8192, 1, 1);
  auto one_byte_short = MakeSaverFile("X", 8192, 1, 1);
  // 128 + 8192 - 1 bytes: the header frame is whole but the block is not.
  one_byte_short.pop_back();
  // The first two cases separate too few free slots (NotEnoughSpace) from none at all
  // (NoFreeSlot), and the last two separate a file below one frame (NotPs1SaveFile) from a header
  // with too little data (FileTooShort).
  const Case cases[] = {
      {"3 blocks, 2 free slots", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, MakeSaverFile("X", 3 * 8192, 3, 1),
       CardServiceError::NotEnoughSpace},
      {"card full", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, MakeSaverFile("X", 8192, 1, 1),
       CardServiceError::NoFreeSlot},
      {"no whole block", {}, one_byte_short, CardServiceError::FileTooShort},
      {"not a first block's frame", {}, not_ps1, CardServiceError::NotPs1SaveFile},
      {"size larger than its blocks", {}, size_past_blocks, CardServiceError::FileTooShort},
      {"shorter than a frame", {}, std::vector<std::uint8_t>(100, 0x51), CardServiceError::NotPs1SaveFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh bench per case gives each case its own card and trace.
    tq::testing::CardBench bench;
    Ps1CardBuilder builder;
    builder.SingleBlockSaves(c.used_slots);
    WriteWholeFile(bench.cardPortImage(), builder.bytes());
    bench.Start();
    TPs1Card ps1(bench.access());
    ASSERT_TRUE(ps1.ScanPS1Card().ok());
    WriteWholeFile(bench.temp().file("in.ps1"), c.file);
    bench.TakeTrace();

    auto result = tq::saves::ImportPs1SaverFromFile(ps1, bench.temp().file("in.ps1"));
    EXPECT_EQ(result.code(), c.error) << result.message();
    EXPECT_FALSE(HasDataWrites(bench.TakeTrace()));
    EXPECT_EQ(ReadWholeFile(bench.cardPortImage()), builder.bytes());
  }
}

TEST_F(Ps1SavesTest, ImportBrokenOffByTheAdapterLeavesTheDirectoryAsItWas) {
  Ps1CardBuilder builder;
  builder.SingleBlockSaves({0});
  Insert(builder);
  WriteWholeFile(File("two.ps1"), MakeSaverFile("BASLUS-00003TWO", 2 * 8192, 2, 9));
  // The adapter goes away halfway through the data blocks.
  bench_.adapter().SetFaultPlan({.unplug_after = 2 * 64 * 1});
  EXPECT_EQ(tq::saves::ImportPs1SaverFromFile(ps1_, File("two.ps1")).code(), CardServiceError::LinkFailed);
  const auto card = CardNow();
  // The directory block, the first 8192 bytes, matches the card from before the import, so no
  // directory entry was written before the failure.
  EXPECT_TRUE(std::equal(card.begin(), card.begin() + 8192, card_.bytes().begin()));
}

TEST_F(Ps1SavesTest, RoomForASaveCountsFreeSlotsAgainstItsBlocks) {
  Ps1CardBuilder builder;
  builder.SingleBlockSaves({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  Insert(builder);
  // Twelve used slots leave three free, so three blocks fit and four do not.
  EXPECT_TRUE(ps1_.CheckRoomForPS1Saver(3).ok());
  const auto refused = ps1_.CheckRoomForPS1Saver(4);
  EXPECT_EQ(refused.code(), CardServiceError::NotEnoughSpace);
  // rfind at position 0 tests that the message starts with this text; more may follow.
  EXPECT_EQ(refused.message().rfind("Not enough free space to create saver.", 0), 0u);
}

TEST_F(Ps1SavesTest, DeleteMarksEveryBlockDeletedWithFreshCheckBytesAndKeepsTheData) {
  Ps1CardBuilder builder;
  // Slot 4 starts a two-block save chained to slot 5, and slot 6 holds a separate one-block save
  // that must survive.
  builder.Directory(4, 0x51, 16384, 5, "BASLUS-00004DEL").Block(4, 4).Directory(5, 0x52, 0, 0xFFFF).Block(5, 5);
  builder.SingleBlockSaves({6});
  Insert(builder);

  // DeletePS1Saver is given slot + 1, so 5 names the save at slot 4, and its writes go to frames 5
  // and 6, that save's two entries.
  ASSERT_TRUE(ps1_.DeletePS1Saver(5).ok());
  const auto writes = FramesOf(SentPackets(bench_.TakeTrace()), cmd::kPS1FrameWrite);
  EXPECT_EQ(writes, (std::vector<int>{5, 6}));
  const auto first = FrameNow(5);
  const auto second = FrameNow(6);
  EXPECT_EQ(first[0], 0xA1);
  EXPECT_EQ(second[0], 0xA2);
  EXPECT_TRUE(CheckByteHolds(first));
  EXPECT_TRUE(CheckByteHolds(second));
  // Byte 127 changes only because byte 0 changed; bytes 1 to 126 stay as they were.
  EXPECT_NE(first[127], card_.Frame(5)[127]);
  EXPECT_TRUE(std::equal(first.begin() + 1, first.begin() + 127, card_.Frame(5).begin() + 1));
  // Only the directory entries change; both data blocks keep their bytes.
  EXPECT_EQ(BlockNow(4), card_.DataBlock(4));
  EXPECT_EQ(BlockNow(5), card_.DataBlock(5));
  EXPECT_EQ(FrameNow(7), card_.Frame(7));
  EXPECT_EQ(ps1_.PS1SaverSlots(), std::vector<int>{6});
}

TEST_F(Ps1SavesTest, ExportWritesTheFrameAndWholeBlocksInChainOrder) {
  struct Case {
    std::uint32_t size;
    std::size_t file_bytes;
  };
  // A size of 8192 fits one block, giving 8320 bytes; 8193 needs a second block, giving 128 +
  // 16384 = 16512.
  for (const Case c : {Case{8192, 128 + 8192}, Case{8193, 128 + 16384}}) {
    SCOPED_TRACE(c.size);
    tq::testing::CardBench bench;
    Ps1CardBuilder builder;
    // Chain order is slot 7, then slot 2.
    builder.Directory(7, 0x51, c.size, c.size > 8192 ? 2 : 0xFFFF, "BASLUS-00005EXP").Block(7, 70);
    builder.Directory(2, 0x52, 0, 0xFFFF).Block(2, 20);
    WriteWholeFile(bench.cardPortImage(), builder.bytes());
    bench.Start();
    TPs1Card ps1(bench.access());
    ASSERT_TRUE(ps1.ScanPS1Card().ok());

    const std::string path = bench.temp().file("out.ps1");
    ASSERT_TRUE(tq::saves::ExportPs1SaverToFile(ps1, path, 7).ok());
    const auto file = ReadWholeFile(path);
    ASSERT_EQ(file.size(), c.file_bytes);
    // The file opens with slot 7's entry, frame 8, copied as it stands.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 128), builder.Frame(8));
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 128, file.begin() + 128 + 8192), builder.DataBlock(7));
    if (c.file_bytes > 128 + 8192) {
      EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 128 + 8192, file.end()), builder.DataBlock(2));
    }
  }
}

TEST_F(Ps1SavesTest, BrokenChainsFailBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::uint32_t size;            // of the save in slot 4
    std::uint16_t link_of_4;
    std::uint16_t link_of_5;
  };
  // Cases: 4 and 5 link to each other; 15 is one past the last slot; 0x0102 is far outside; and a
  // clean chain of two blocks whose size claims three.
  const Case cases[] = {
      {"loop", 3 * 8192, 5, 4},
      {"link past slot 14", 2 * 8192, 15, 0xFFFF},
      {"link far outside", 2 * 8192, 0x0102, 0xFFFF},
      {"chain shorter than the size", 3 * 8192, 5, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tq::testing::CardBench bench;
    Ps1CardBuilder builder;
    builder.Directory(4, 0x51, c.size, c.link_of_4, "BASLUS-00006BAD").Block(4, 4);
    builder.Directory(5, 0x52, 0, c.link_of_5).Block(5, 5);
    WriteWholeFile(bench.cardPortImage(), builder.bytes());
    bench.Start();
    TPs1Card ps1(bench.access());
    ASSERT_TRUE(ps1.ScanPS1Card().ok());
    bench.TakeTrace();

    const std::string path = bench.temp().file("out.ps1");
    WriteWholeFile(path, {'o', 'l', 'd'});
    auto exported = tq::saves::ExportPs1SaverToFile(ps1, path, 4);
    EXPECT_EQ(exported.code(), CardServiceError::BrokenChain) << exported.message();
    // The export fails before it replaces the existing file.
    EXPECT_EQ(ReadWholeFile(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));

    // Only the last case's chain runs from 4 to 5 and ends with 0xFFFF.
    const bool chain_ends_cleanly = c.link_of_5 == 0xFFFF && c.link_of_4 == 5;
    auto deleted = ps1.DeletePS1Saver(5);
    if (chain_ends_cleanly) {
      // Delete follows the links, not the size: a short chain is still a whole chain to delete.
      EXPECT_TRUE(deleted.ok()) << deleted.message();
    } else {
      EXPECT_EQ(deleted.code(), CardServiceError::BrokenChain) << deleted.message();
      EXPECT_FALSE(HasDataWrites(bench.TakeTrace()));
      EXPECT_EQ(ReadWholeFile(bench.cardPortImage()), builder.bytes());
    }
  }
}

TEST_F(Ps1SavesTest, ExportAndDeleteRefuseSlotsThatStartNoSave) {
  Ps1CardBuilder builder;
  builder.Directory(4, 0x51, 0, 0xFFFF, "BASLUS-00007NIL").Directory(5, 0x52, 0, 0xFFFF);
  Insert(builder);
  const std::string path = File("out.ps1");
  struct Case {
    int slot;
    CardServiceError error;
  };
  // Slot 0 is empty and slot 5 is a later block, so both give NoSaver; slot 4 starts a save of
  // size 0, giving EmptySave; 15 and -1 lie outside the slots.
  for (const Case c : {Case{0, CardServiceError::NoSaver}, Case{5, CardServiceError::NoSaver},
                       Case{4, CardServiceError::EmptySave}, Case{15, CardServiceError::OutsideCard},
                       Case{-1, CardServiceError::OutsideCard}}) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(tq::saves::ExportPs1SaverToFile(ps1_, path, c.slot).code(), c.error);
    // A refused export never creates the target file.
    EXPECT_FALSE(fs::exists(path));
    if (c.error != CardServiceError::EmptySave) {
      EXPECT_EQ(ps1_.DeletePS1Saver(c.slot + 1).code(), c.error);
    }
  }
  EXPECT_FALSE(HasDataWrites(bench_.TakeTrace()));
}

TEST_F(Ps1SavesTest, ExportBrokenOffByTheAdapterKeepsTheOldFileAndLeavesNoScraps) {
  Ps1CardBuilder builder;
  builder.SingleBlockSaves({3});
  Insert(builder);
  const std::string path = File("keep.ps1");
  WriteWholeFile(path, {1, 2, 3});
  // The adapter vanishes partway through exporting the one-block save.
  bench_.adapter().SetFaultPlan({.unplug_after = 40});
  EXPECT_EQ(tq::saves::ExportPs1SaverToFile(ps1_, path, 3).code(), CardServiceError::LinkFailed);
  EXPECT_EQ(ReadWholeFile(path), (std::vector<std::uint8_t>{1, 2, 3}));
  for (const auto& entry : fs::directory_iterator(bench_.temp().path())) {
    // Any leftover file with "partial" in its name fails the test.
    EXPECT_EQ(entry.path().filename().string().find("partial"), std::string::npos) << entry.path();
  }
}

// Files made by other tools: a formatted card and single saves in the frame-then-blocks layout.
class Ps1RealFilesTest : public Ps1SavesTest {
 protected:
  void SetUp() override {
    // TQ_SOURCE_DIR is a build-time path; without the fixtures folder every test here is skipped.
    folder_ = std::string(TQ_SOURCE_DIR) + "/../shared/fixtures/ps1";
    if (!fs::is_directory(folder_)) GTEST_SKIP() << "the shared fixtures folder " << folder_ << " is absent";
  }
  std::string folder_;
};

TEST_F(Ps1RealFilesTest, SavesOfOtherToolsImportAndExportBack) {
  const auto empty_card = ReadWholeFile(folder_ + "/picomemcard-empty.mcr");
  ASSERT_EQ(empty_card.size(), 131072u);
  WriteWholeFile(bench_.cardPortImage(), empty_card);
  bench_.Start();
  ASSERT_TRUE(ps1_.ScanPS1Card().ok());
  EXPECT_EQ(ps1_.FreePS1Slots(), 15);

  const std::string one_block = folder_ + "/tonyhax-thps2-us-tpl.mcs";
  const std::string two_blocks = folder_ + "/tonyhax-tpl.mcs";
  // On the empty card the one-block save goes to slot 0, then the two-block save to slots 1 and 2.
  ASSERT_TRUE(tq::saves::ImportPs1SaverFromFile(ps1_, one_block).ok());
  ASSERT_TRUE(tq::saves::ImportPs1SaverFromFile(ps1_, two_blocks).ok());
  ASSERT_TRUE(ps1_.ScanPS1Card().ok());
  EXPECT_EQ(ps1_.slot(0).FileName, "BASLUS-01066TNHXG01");
  EXPECT_EQ(ps1_.slot(1).FileName, "BESLEM-99999TONYHAX");
  EXPECT_EQ(ps1_.slot(1).NextBlock, 2);
  EXPECT_TRUE(ps1_.slot(2).IsLink);
  EXPECT_EQ(ps1_.slot(1).IconFlag, 1u);

  // A one-block save at slot 0 comes back byte for byte.
  ASSERT_TRUE(tq::saves::ExportPs1SaverToFile(ps1_, File("a.mcs"), 0).ok());
  // Its link stays 0xFFFF, so nothing in the header differs from the imported file.
  EXPECT_EQ(ReadWholeFile(File("a.mcs")), ReadWholeFile(one_block));

  // The two-block save comes back with the link of its new place on this card.
  ASSERT_TRUE(tq::saves::ExportPs1SaverToFile(ps1_, File("b.mcs"), 1).ok());
  const auto original = ReadWholeFile(two_blocks);
  const auto exported = ReadWholeFile(File("b.mcs"));
  ASSERT_EQ(exported.size(), original.size());
  // Bytes 8 and 9 hold the next link, now 2 for its place on this card; bytes 0 to 7, 10 to 126
  // and every block match the source, and byte 127 is recomputed.
  EXPECT_EQ(LoadLe16(exported.data() + 8), 2);
  EXPECT_TRUE(CheckByteHolds(std::vector<std::uint8_t>(exported.begin(), exported.begin() + 128)));
  EXPECT_TRUE(std::equal(exported.begin() + 128, exported.end(), original.begin() + 128));
  EXPECT_TRUE(std::equal(exported.begin(), exported.begin() + 8, original.begin()));
  EXPECT_TRUE(std::equal(exported.begin() + 10, exported.begin() + 127, original.begin() + 10));
}

}  // namespace
}  // namespace tq::ps1
