// PS1 single-save files and card images written by this program read back as the same save, and the
// signed ones carry a signature the consoles accept.

#include <gtest/gtest.h>

#include "core/formats/card_images.h"
#include "core/formats/ps1_save_formats.h"
#include "core/formats/psv_signature.h"
#include "core/formats/save_files.h"
#include "tests/formats/formats_test_support.h"

namespace tq::formats {
namespace {
using testing::SmallPs1Save;

// Each name is written and read back through ReadSave; .ps1 and .mcs both come back as Ps1File,
// and .mcb and .psx as Ps1Header54.
TEST(Ps1SaveFiles, EveryWrittenFormatReadsBackAsTheSameSave) {
  const Ps1Save save = SmallPs1Save("BASLUS-01066TNHXG01", 3);
  struct Case {
    const char* file_name;
    SaveFormat format;
  };
  // The raw .srm save carries no name of its own, so its file name must be the save's name for
  // Name() to match.
  const Case cases[] = {{"BASLUS-01066TNHXG01.ps1", SaveFormat::Ps1File},
                        {"x.mcs", SaveFormat::Ps1File},
                        {"x.psv", SaveFormat::Psv},
                        {"BASLUS-01066TNHXG01.srm", SaveFormat::RawPs1},
                        {"x.mcb", SaveFormat::Ps1Header54},
                        {"x.psx", SaveFormat::Ps1Header54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    const auto bytes = WritePs1Save(save, c.file_name);
    ASSERT_TRUE(bytes) << bytes.message();
    const auto loaded = ReadSave(*bytes, c.file_name);
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_EQ(loaded->format, c.format);
    EXPECT_EQ(loaded->ps1().Name(), "BASLUS-01066TNHXG01");
    EXPECT_EQ(loaded->ps1().blocks, save.blocks);
  }
}

TEST(Ps1SaveFiles, HeaderOf54BytesCarriesNameAndAsciiTitle) {
  const auto bytes = WritePs1Save(SmallPs1Save("BESCES-00001ABC", 1), "a.mcb");
  ASSERT_TRUE(bytes);
  // One block, so the file is the 54-byte header followed by exactly 8192 bytes of block data.
  ASSERT_EQ(bytes->size(), 54u + 8192u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data())), "BESCES-00001ABC");
  // The title is stored from byte 21 as the ASCII form of the block's Shift-JIS title.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data() + 21)), "REZ 1");
  // The block data starts right after the header, so its first byte is the 'S' of the title block.
  EXPECT_EQ((*bytes)[54], 'S');
}

// The field at 5Ch holds the block size, 2000h, whatever the save's length, as the console writes it.
TEST(Ps1SaveFiles, WrittenPsvIsSignedAndLaidOutAsAConsoleExport) {
  for (const std::uint32_t blocks : {1u, 2u, 3u}) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    const auto bytes = WritePs1Save(SmallPs1Save("BASLUS-00662", static_cast<int>(blocks)), "BASLUS-006623030.PSV");
    ASSERT_TRUE(bytes);
    // The data follows a 0x84-byte header, so for three blocks the file is 0x84 + 0x6000 bytes.
    ASSERT_EQ(bytes->size(), 0x84u + blocks * 8192u);
    EXPECT_TRUE(SignatureMatches(SignatureKind::Ps1, *bytes, 0x08, 0x1C));
    EXPECT_EQ(LoadLe32(bytes->data() + 0x38), 0x14u);
    EXPECT_EQ(LoadLe32(bytes->data() + 0x3C), 1u);
    // Unlike the field at 5Ch, this one grows with the save: it holds the whole data length,
    // 0x6000 for three blocks.
    EXPECT_EQ(LoadLe32(bytes->data() + 0x40), blocks * 0x2000u);
    // The data offset matches the header size checked above.
    EXPECT_EQ(LoadLe32(bytes->data() + 0x44), 0x84u);
    EXPECT_EQ(LoadLe32(bytes->data() + 0x48), 0x200u);
    EXPECT_EQ(LoadLe32(bytes->data() + 0x5C), 0x2000u);
    EXPECT_EQ(LoadLe32(bytes->data() + 0x60), 0x9003u);
  }
}

TEST(Ps1SaveFiles, DamagedFilesAreRefusedWithTheirReason) {
  const Ps1Save good = SmallPs1Save("BASLUS-01066TNHXG01", 2);
  const auto ps1 = *WritePs1Save(good, "a.ps1");
  const auto psv = *WritePs1Save(good, "a.psv");
  // Each lambda takes the bytes by value, so every case damages its own copy of the good file.
  auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
  };
  auto poke32 = [](std::vector<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    StoreLe32(bytes.data() + offset, value);
    return bytes;
  };
  auto blank_name = [](std::vector<std::uint8_t> bytes) {
    // Zeroing this byte leaves an empty name, which the reader must report rather than accept.
    bytes[0x0A] = 0;
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> content;
    const char* file_name;
    FormatError code;
    const char* says;
  };
  // For each case ReadSave must fail, with the expected error code and a message that contains the
  // quoted text.
  const Case cases[] = {
      {".ps1 without a whole block", cut(ps1, 128 + 8191), "a.ps1", FormatError::TooShort, "no whole 8192-byte block"},
      {".ps1 with an empty name", blank_name(ps1), "a.ps1", FormatError::Corrupt, "names its save \"\""},
      {".ps1 of size 0", poke32(ps1, 4, 0), "a.ps1", FormatError::Corrupt, "size of 0 bytes"},
      {".psv cut inside its data", cut(psv, psv.size() - 1), "a.psv", FormatError::TooShort, "inside the save data"},
      {".psv with a size of 16 blocks", poke32(psv, 0x40, 16 * 8192), "a.psv", FormatError::Corrupt, "1 to 15 blocks"},
      {".psv with data placed past its end", poke32(psv, 0x44, 0x7FFFFFFF), "a.psv", FormatError::TooShort,
       "beyond its end"},
      {"raw save of half a block", cut(good.blocks, 4096), "a.srm", FormatError::TooShort, "whole 8192-byte blocks"},
      {"unknown content and extension", std::vector<std::uint8_t>(300, 7), "a.txt", FormatError::Unrecognised,
       "no save file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto loaded = ReadSave(c.content, c.file_name);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.code(), c.code) << loaded.message();
    EXPECT_NE(loaded.message().find(c.says), std::string::npos) << loaded.message();
  }
}

TEST(Ps1CardImages, EveryWrittenFormatHoldsTheSameCard) {
  // A minimal card: the "MC" header, a directory frame in slot 1 and the save's single block in
  // block 1.
  Ps1CardBytes card(kPs1CardBytes, 0);
  card[0] = 'M';
  card[1] = 'C';
  Ps1Frame frame = MakePs1DirectoryFrame("BASLUS-00067DRAX00", 1);
  std::copy(frame.begin(), frame.end(), card.begin() + 128);
  const Ps1Save save = SmallPs1Save("BASLUS-00067DRAX00", 1);
  std::copy(save.blocks.begin(), save.blocks.end(), card.begin() + 8192);

  for (const auto format : {CardImageFormat::Raw, CardImageFormat::Gme, CardImageFormat::Vmp, CardImageFormat::Mem}) {
    SCOPED_TRACE(static_cast<int>(format));
    const auto image = WriteCardImage(card, format);
    // Recognition must pick the format from the image bytes alone, before the image is read back.
    EXPECT_EQ(RecogniseCardImage(image), format);
    const auto back = ReadCardImage(image);
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ(*back, card);
    if (format == CardImageFormat::Vmp) {
      EXPECT_TRUE(SignatureMatches(SignatureKind::Ps1, image, 0x0C, 0x20));
    }
    if (format == CardImageFormat::Gme) {
      EXPECT_EQ(image.size(), 134976u);
      EXPECT_EQ(image[0x15], 'M');
      EXPECT_EQ(image[0x16], 0x51);
      EXPECT_EQ(image[0x26], 0xFF);  // the save's next-block byte: end of chain
    }
  }
  // Reading the saves from the card must find exactly the one directory entry and its block.
  const auto saves = SavesOnCard(card);
  ASSERT_TRUE(saves);
  ASSERT_EQ(saves->size(), 1u);
  EXPECT_EQ((*saves)[0].blocks, save.blocks);
}

TEST(Ps1CardImages, DamagedImagesAreRefused) {
  const Ps1CardBytes card = [] {
    Ps1CardBytes c(kPs1CardBytes, 0);
    c[0] = 'M';
    c[1] = 'C';
    return c;
  }();
  auto gme = WriteCardImage(card, CardImageFormat::Gme);
  // Dropping a single byte is enough for the reader to report TooShort.
  gme.resize(gme.size() - 1);
  auto vmp = WriteCardImage(card, CardImageFormat::Vmp);
  vmp[0x80] = 'X';
  EXPECT_EQ(ReadCardImage(gme).code(), FormatError::TooShort);
  EXPECT_EQ(ReadCardImage(vmp).code(), FormatError::Corrupt);
  EXPECT_EQ(ReadCardImage(std::vector<std::uint8_t>(1000, 0)).code(), FormatError::Unrecognised);

  // A chain that loops back on itself.
  Ps1CardBytes looped = card;
  // Fills directory slots 1 and 2 with a three-block save each and points the 16-bit value at byte
  // 8 of each at the other, so following the chain never reaches an end.
  for (int slot = 0; slot < 2; ++slot) {
    Ps1Frame frame = MakePs1DirectoryFrame("BASLUS-00001LOOP", 3);
    frame[0] = slot == 0 ? 0x51 : 0x52;
    StoreLe16(frame.data() + 8, static_cast<std::uint16_t>(1 - slot));
    // The frame check is recomputed after the edits, so the loop is the only fault left on the
    // card.
    SetFrameCheck(frame);
    std::copy(frame.begin(), frame.end(), looped.begin() + 128 * (slot + 1));
  }
  EXPECT_FALSE(SavesOnCard(looped).ok());
}

}  // namespace
}  // namespace tq::formats
