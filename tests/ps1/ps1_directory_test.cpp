/*
 * Checks how DecodeDirFrame and DecodeHeaderFrame fill one TPs1SlotTable item from raw frame
 * bytes: the state byte, little-endian size and next-block fields, and a name or title that ends
 * either at a zero byte or at the end of its field.
 */
#include "core/ps1/ps1_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace tq::ps1 {
namespace {

// Writes the state at byte 0, size at bytes 4 to 7, next block at bytes 8 and 9 and the name from
// byte 10; every other byte stays zero.
Ps1Frame DirFrame(std::uint8_t state, std::array<std::uint8_t, 4> size, std::array<std::uint8_t, 2> next,
                  const std::string& name) {
  Ps1Frame frame{};
  frame[0] = state;
  std::copy(size.begin(), size.end(), frame.begin() + 4);
  frame[8] = next[0];
  frame[9] = next[1];
  std::copy(name.begin(), name.end(), frame.begin() + 10);
  return frame;
}

struct StateCase {
  std::uint8_t state;
  bool is_free;
  bool is_link;
  std::uint8_t block_state;
  std::string file_name;
};

TEST(Ps1DirectoryDecode, StateByteGivesUseBlockKindAndName) {
  // The low nibble gives BlockState (0x53 gives 3, 0xA1 gives 1), an A high nibble marks the slot
  // free, and states 2 and 3 are links that get no file name.
  const StateCase cases[] = {
      {0x51, false, false, 1, "BASLUS-01066TNHXG01"},
      {0x52, false, true, 2, ""},
      {0x53, false, true, 3, ""},
      {0xA0, true, false, 0, "BASLUS-01066TNHXG01"},
      {0xA1, true, false, 1, "BASLUS-01066TNHXG01"},
      {0xA2, true, true, 2, ""},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    TPs1SlotTable table;
    // Size bytes 00 20 00 00 read little-endian as 0x2000 = 8192, and next FFFFh gives HasNext
    // false.
    const Ps1Frame frame = DirFrame(c.state, {0x00, 0x20, 0x00, 0x00}, {0xFF, 0xFF}, "BASLUS-01066TNHXG01");
    DecodeDirFrame(table, 3, frame);
    const TPs1FileitemRec& record = table.Items[3];
    EXPECT_EQ(record.IsFree, c.is_free);
    EXPECT_EQ(record.IsLink, c.is_link);
    EXPECT_EQ(record.BlockState, c.block_state);
    EXPECT_EQ(record.FileName, c.file_name);
    EXPECT_EQ(record.Size, 8192u);
    EXPECT_FALSE(record.HasNext);
    EXPECT_EQ(record.DirFrame, frame);
  }
}

TEST(Ps1DirectoryDecode, SizeAndNextBlockAreLittleEndian) {
  TPs1SlotTable table;
  // Bytes 01 40 02 00 give 0x00024001; next bytes 01 00 give block 1, and 0E 00 give 14.
  DecodeDirFrame(table, 0, DirFrame(0x51, {0x01, 0x40, 0x02, 0x00}, {0x01, 0x00}, "A"));
  EXPECT_EQ(table.Items[0].Size, 0x24001u);
  EXPECT_TRUE(table.Items[0].HasNext);
  EXPECT_EQ(table.Items[0].NextBlock, 1);

  DecodeDirFrame(table, 1, DirFrame(0x52, {0, 0, 0, 0}, {0x0E, 0x00}, ""));
  EXPECT_EQ(table.Items[1].NextBlock, 14);
}

TEST(Ps1DirectoryDecode, ErasedFrameIsAFreeSlotWithoutNameOrNext) {
  TPs1SlotTable table;
  Ps1Frame frame;
  frame.fill(0xFF);
  DecodeDirFrame(table, 14, frame);
  EXPECT_TRUE(table.Items[14].IsFree);
  EXPECT_FALSE(table.Items[14].HasNext);
  EXPECT_EQ(table.Items[14].FileName, "");
}

TEST(Ps1DirectoryDecode, NamesAndTitlesFillingTheirFieldHaveNoTerminator) {
  TPs1SlotTable table;
  // 21 name bytes, then a non-zero byte that must not join the name.
  Ps1Frame dir = DirFrame(0x51, {0, 0x20, 0, 0}, {0xFF, 0xFF}, "ABCDEFGHIJKLMNOPQRSTU");
  // The name field spans bytes 10 to 30, so byte 31 must not be read even with no zero terminator.
  dir[31] = 'X';
  DecodeDirFrame(table, 2, dir);
  EXPECT_EQ(table.Items[2].FileName, "ABCDEFGHIJKLMNOPQRSTU");

  Ps1Frame header{};
  header[0] = 'S';
  header[1] = 'C';
  header[2] = 0x13;
  for (int i = 4; i < 96; ++i) header[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('a' + i % 26);
  header[96] = 'Z';  // the palette, not the title
  DecodeHeaderFrame(table, 2, header);
  // The title spans bytes 4 to 95, which is 92 characters starting with 'e' ('a' + 4); 0x13 at
  // byte 2 decodes to IconFlag 3.
  EXPECT_EQ(table.Items[2].Title.size(), 92u);
  EXPECT_EQ(table.Items[2].Title.front(), 'e');
  EXPECT_EQ(table.Items[2].Title.back(), static_cast<char>('a' + 95 % 26));
  EXPECT_EQ(table.Items[2].IconFlag, 3u);
  EXPECT_EQ(table.Items[2].HeaderFrame, header);
  EXPECT_EQ(table.Items[2].FileName, "ABCDEFGHIJKLMNOPQRSTU");

  // A zero at byte 10 ends the title after bytes 4 to 9, giving "efghij".
  header[10] = 0;
  DecodeHeaderFrame(table, 2, header);
  EXPECT_EQ(table.Items[2].Title, "efghij");
}

TEST(Ps1DirectoryDecode, DecodingADirectoryFrameClearsTheOldRecord) {
  TPs1SlotTable table;
  table.Items[5].Title = "OLD TITLE";
  table.Items[5].IconFlag = 2;
  table.Items[5].HeaderFrame.fill(1);
  // A fresh directory frame resets the title, icon flag and header frame left by an earlier header
  // decode.
  DecodeDirFrame(table, 5, DirFrame(0x52, {0, 0, 0, 0}, {0xFF, 0xFF}, "IGNORED"));
  EXPECT_EQ(table.Items[5].Title, "");
  EXPECT_EQ(table.Items[5].IconFlag, 0u);
  EXPECT_EQ(table.Items[5].HeaderFrame, Ps1Frame{});
}

}  // namespace
}  // namespace tq::ps1
