// The readers against files made by other tools: each save read from them must equal the raw save
// the same source holds, and the signed files must verify with the signing this program writes.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/formats/card_images.h"
#include "core/formats/psv.h"
#include "core/formats/psv_signature.h"
#include "core/formats/save_files.h"
#include "tests/formats/formats_test_support.h"

namespace tq::formats {
namespace {
namespace fs = std::filesystem;
using testing::FileBytes;
using testing::RealFilesFolder;

// Fixture for tests that read files made by other tools from the shared sample folder, which
// `SetUp` stores in `folder_`.
class RealFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto folder = RealFilesFolder();
    // `GTEST_SKIP` in `SetUp` stops the test before its body runs, so a clone without the sample
    // folder passes these tests as skipped instead of failing them.
    if (!folder) GTEST_SKIP() << "the shared folder of real sample files is not beside this clone";
    folder_ = *folder;
  }
  // Reads a sample by its path relative to the sample folder, for example "formats/sotn-0.VMP".
  std::vector<std::uint8_t> Bytes(const std::string& name) { return FileBytes(folder_ / name); }
  fs::path folder_;
};

// Returns the first save whose `Name()` equals `name`, or `nullptr` if none does; the pointer
// points into `saves` and is only valid while that vector lives.
const Ps1Save* SaveNamed(const std::vector<Ps1Save>& saves, const std::string& name) {
  const auto found = std::find_if(saves.begin(), saves.end(), [&](const Ps1Save& s) { return s.Name() == name; });
  return found == saves.end() ? nullptr : &*found;
}

TEST_F(RealFiles, CardImagesHoldTheRawSavesOfTheirSource) {
  struct Case {
    const char* image;
    CardImageFormat format;
    std::vector<std::pair<const char*, const char*>> saves;  // name on the card, raw save file
  };
  const Case cases[] = {
      {"formats/sotn-1782.gme", CardImageFormat::Gme,
       {{"BASLUS-00067DRAX00", "formats/sotn-1782-BASLUS-00067DRAX00.srm"},
        {"BASLUS-00067DRAX01", "formats/sotn-1782-BASLUS-00067DRAX01.srm"}}},
      {"formats/sotn-0.VMP", CardImageFormat::Vmp, {{"BASLUS-00067DRAX00", "formats/sotn-0-BASLUS-00067DRAX00.srm"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const auto content = Bytes(c.image);
    // Recognition is checked apart from reading, so a wrong guess of the format fails even when
    // `ReadCardImage` succeeds.
    EXPECT_EQ(RecogniseCardImage(content), c.format);
    const auto card = ReadCardImage(content);
    ASSERT_TRUE(card) << card.message();
    const auto saves = SavesOnCard(*card);
    ASSERT_TRUE(saves) << saves.message();
    // The count must match as well, so an extra save found on the card fails even though each
    // listed one is present.
    EXPECT_EQ(saves->size(), c.saves.size());
    for (const auto& [name, raw] : c.saves) {
      const Ps1Save* save = SaveNamed(*saves, name);
      ASSERT_NE(save, nullptr) << name;
      // The whole block data of the save on the card must equal, byte for byte, the raw save file
      // that the same source holds.
      EXPECT_EQ(save->blocks, Bytes(raw)) << name;
    }
  }
}

TEST_F(RealFiles, RawSavesAreNamedByTheirFileNames) {
  // The expected name is the file name without its leading "sotn-1782-" and its ".srm" extension.
  const auto loaded = ReadSave(Bytes("formats/sotn-1782-BASLUS-00067DRAX01.srm"), "sotn-1782-BASLUS-00067DRAX01.srm");
  ASSERT_TRUE(loaded) << loaded.message();
  EXPECT_EQ(loaded->format, SaveFormat::RawPs1);
  EXPECT_EQ(loaded->ps1().Name(), "BASLUS-00067DRAX01");
  EXPECT_EQ(loaded->ps1().BlockCount(), 1u);
}

TEST_F(RealFiles, Ps3ExportOfAPs1SaveEqualsTheSaveOnTheRawCard) {
  const auto psv = Bytes("formats/sfex2-BASLUS-0110553595354454D.PSV");
  const auto loaded = ReadSave(psv, "sfex2-BASLUS-0110553595354454D.PSV");
  ASSERT_TRUE(loaded) << loaded.message();
  ASSERT_TRUE(loaded->IsPs1());
  EXPECT_EQ(loaded->ps1().Name(), "BASLUS-01105SYSTEM");

  const auto card = ReadCardImage(Bytes("formats/sfex2-17782.mcr"));
  ASSERT_TRUE(card) << card.message();
  const auto saves = SavesOnCard(*card);
  ASSERT_TRUE(saves) << saves.message();
  const Ps1Save* on_card = SaveNamed(*saves, "BASLUS-01105SYSTEM");
  ASSERT_NE(on_card, nullptr);
  EXPECT_EQ(loaded->ps1().blocks, on_card->blocks);
  // The export name keeps the first twelve characters and writes "SYSTEM" as the hexadecimal of
  // its ASCII bytes, 53 59 53 54 45 4D.
  EXPECT_EQ(psv::ExportFileName("BASLUS-01105SYSTEM"), "BASLUS-0110553595354454D.PSV");
  // Written again, the save's header is the console's, field for field (the seed and the signature
  // before it aside).
  const auto written = psv::WritePs1(*on_card);
  // The sizes must match first, because `std::equal` on the next line reads 0x54 bytes of `psv`
  // from offset 0x30.
  ASSERT_EQ(written.size(), psv.size());
  EXPECT_TRUE(std::equal(written.begin() + 0x30, written.begin() + 0x84, psv.begin() + 0x30));
}

TEST_F(RealFiles, SignaturesOfConsoleMadeFilesVerify) {
  struct Case {
    const char* file;
    std::size_t seed;
    std::size_t signature;
  };
  // The seed and signature offsets differ by format: 0x08 and 0x1C in the PSV file, 0x0C and 0x20
  // in the VMP file.
  for (const Case& c : {Case{"formats/sfex2-BASLUS-0110553595354454D.PSV", 0x08, 0x1C}, Case{"formats/sotn-0.VMP", 0x0C, 0x20}}) {
    SCOPED_TRACE(c.file);
    auto content = Bytes(c.file);
    EXPECT_TRUE(SignatureMatches(SignatureKind::Ps1, content, c.seed, c.signature));
    // One changed byte of save data must break it, or the check proves nothing.
    content[content.size() - 100] ^= 1;
    // The flipped byte lies 100 bytes before the end, so each sample must be longer than 100
    // bytes.
    EXPECT_FALSE(SignatureMatches(SignatureKind::Ps1, content, c.seed, c.signature));
  }
}

TEST_F(RealFiles, SinglePs1SaveFilesOfOtherToolsRead) {
  const auto content = FileBytes(folder_ / "ps1/tonyhax-tpl.mcs");
  const auto loaded = ReadSave(content, "tonyhax-tpl.mcs");
  ASSERT_TRUE(loaded) << loaded.message();
  EXPECT_EQ(loaded->format, SaveFormat::Ps1File);
  EXPECT_EQ(loaded->ps1().BlockCount(), 2u);
  // The first 128 bytes of the ".mcs" file are its header; everything after them must be the
  // save's blocks, and the earlier two-block check makes sure `blocks` is at least that long.
  EXPECT_TRUE(std::equal(content.begin() + 128, content.end(), loaded->ps1().blocks.begin()));
}

}  // namespace
}  // namespace tq::formats
