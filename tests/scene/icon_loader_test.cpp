/*
 * Checks LoadIconModel, which picks a reader from the file name alone and fills an IconSlot. PS2
 * model copies and PS1 icon copies sit behind a 512-byte entry header. The built-in icon instead
 * reads its picture from bin/ps2cfg.bin under the given working folder. Each test writes its files
 * into a TempFolder and loads them into the fixture's slot. A failure must return an error code
 * and a message naming the file, and must leave the slot empty. A last group loads real icon
 * files, but only when a shared fixtures folder exists.
 */
#include "core/scene/icon_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "core/scene/icon_builtin.h"
#include "core/scene/icon_conversions.h"
#include "core/scene/icon_texture.h"
#include "tests/scene/icon_test_files.h"

namespace tq::scene {
namespace {

using testing::PlainTexture;
using testing::ReadFile;
using testing::TempFolder;
using testing::Vertex;
using testing::WithCopyHeader;
using testing::WriteModel;

struct KindCase {
  const char* path;
  IconKind kind;
};

class IconKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(IconKindTest, FileNameChoosesTheReader) {
  EXPECT_EQ(IconKindOfPath(GetParam().path), GetParam().kind) << GetParam().path;
}

// As these cases show, ~lico gives a PS2 model, ~lics a PS1 icon and _SCE8 the built-in icon; when
// ~lics and _SCE8 both appear, ~lics wins.
INSTANTIATE_TEST_SUITE_P(Paths, IconKindTest,
                         ::testing::Values(KindCase{"/home/u/tq/tmp/~lico0._", IconKind::Ps2Model},
                                           KindCase{"/home/u/tq/tmp/~lics12._", IconKind::Ps1Icon},
                                           KindCase{"/home/u/tq/_SCE8", IconKind::Builtin},
                                           // The PS1 mark is tested first.
                                           KindCase{"/home/u/tq/~lics_SCE8", IconKind::Ps1Icon},
                                           // Only the file name counts, not the folders above it.
                                           KindCase{"/home/~lics/_SCE8/tmp/~lico1._",
                                                    IconKind::Ps2Model}));

// Three vertices, one on each axis at 0x1000, with a plain texture whose texel at (x, y) is x ^ y.
std::vector<std::uint8_t> SmallModel() {
  testing::ModelFile model;
  model.vertices = {Vertex({0x1000, 0, 0}, 4095, 0), Vertex({0, 0x1000, 0}, 0, 4095),
                    Vertex({0, 0, 0x1000}, 1, 1)};
  model.texture = PlainTexture([](int x, int y) { return static_cast<std::uint16_t>(x ^ y); });
  return WriteModel(model);
}

bool TextureIsBlack(const IconSlot& slot) {
  return std::all_of(slot.texture.begin(), slot.texture.end(),
                     [](std::uint8_t b) { return b == 0; });
}

class LoadIconModelTest : public ::testing::Test {
 protected:
  TempFolder work;
  IconSlot slot;
};

TEST_F(LoadIconModelTest, ModelCopySkipsTheEntryHeader) {
  const auto file = work.Write("tmp/~lico0._", WithCopyHeader(SmallModel()));
  // The model is placed at (0, 1, 0) and stored in reverse. Stored vertex 2 is file vertex 0, at x
  // = -1. Stored vertex 1 is file vertex 1, at y = 1 - 1 = 0.
  ASSERT_TRUE(LoadIconModel(file, slot, {0.0f, 1.0f, 0.0f}, work.path()));
  EXPECT_EQ(slot.shape_count, 1u);
  EXPECT_EQ(slot.vertex_count, 3u);
  EXPECT_FLOAT_EQ(slot.ShapeVertices(0)[2].x, -1.0f);
  EXPECT_FLOAT_EQ(slot.ShapeVertices(0)[1].y, 0.0f);
  EXPECT_EQ(TexelAt(slot.texture, 3, 5), Texel16ToRgb(3 ^ 5));
}

TEST_F(LoadIconModelTest, Ps1CopyIsReadAsAPs1Icon) {
  // 512 header bytes followed by 2048 bytes of PS1 data; the offsets below count from the start of
  // the copy.
  std::vector<std::uint8_t> copy(512 + 2048, 0);
  copy[514] = 0x11;
  StoreLe16(copy.data() + 608 + 2, 0x001F);  // palette 1: red
  // Bytes 640 to 767 all hold 0x11, so both halves of each byte select palette entry 1, the red
  // one set above.
  std::fill(copy.begin() + 640, copy.begin() + 768, 0x11);
  const auto file = work.Write("tmp/~lics3._", copy);
  ASSERT_TRUE(LoadIconModel(file, slot, {}, work.path()));
  EXPECT_EQ(slot.shape_count, 3u);
  EXPECT_EQ(slot.vertex_count, 36u);
  EXPECT_EQ(TexelAt(slot.texture, 31, 31), (Rgb{248, 0, 0}));
}

TEST_F(LoadIconModelTest, BuiltinIconReadsThePictureFromTheWorkingFolder) {
  const auto picture = MakeBuiltinIconPicture();
  work.Write("bin/ps2cfg.bin", picture);
  ASSERT_TRUE(LoadIconModel(work.path() / "_SCE8", slot, {}, work.path()));
  EXPECT_EQ(slot.shape_count, 1u);
  EXPECT_EQ(slot.vertex_count, 36u);
  // The fill is the picture's top-right pixel, the last pixel of the file.
  const std::size_t last = picture.size() - 2 - 3;
  // 4082 - 5 = 4077 is where pixel 69 of file row 18 begins, stored blue, green, red.
  EXPECT_EQ(TexelAt(slot.texture, 120, 5),
            (Rgb{picture[last + 2], picture[last + 1], picture[last]}));
}

TEST_F(LoadIconModelTest, BuiltinIconWithoutItsPictureIsRefused) {
  // A model is loaded first, so the failed built-in load has a filled slot to clear.
  work.Write("tmp/~lico0._", WithCopyHeader(SmallModel()));
  ASSERT_TRUE(LoadIconModel(work.path() / "tmp/~lico0._", slot, {}, work.path()));
  const IconStatus status = LoadIconModel(work.path() / "_SCE8", slot, {}, work.path());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.code(), IconError::CannotOpen);
  // The message names the picture path that could not be opened.
  EXPECT_NE(status.message().find("bin/ps2cfg.bin"), std::string::npos) << status.message();
  EXPECT_FALSE(slot.loaded);
  EXPECT_EQ(slot.vertex_count, 0u);
  EXPECT_TRUE(TextureIsBlack(slot));
}

TEST_F(LoadIconModelTest, MissingCopyIsRefusedNamingTheFile) {
  const auto missing = work.path() / "tmp/~lico4._";
  const IconStatus status = LoadIconModel(missing, slot, {}, work.path());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.code(), IconError::CannotOpen);
  EXPECT_NE(status.message().find(missing.string()), std::string::npos) << status.message();
  EXPECT_FALSE(slot.loaded);
}

TEST_F(LoadIconModelTest, CopyShorterThanItsEntryHeaderIsRefused) {
  // 300 bytes cannot hold the 512-byte entry header, so nothing is read as a model.
  const auto file = work.Write("tmp/~lico0._", std::vector<std::uint8_t>(300, 0));
  const IconStatus status = LoadIconModel(file, slot, {}, work.path());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.code(), IconError::TooShort);
  EXPECT_NE(status.message().find("512-byte entry header"), std::string::npos) << status.message();
}

TEST_F(LoadIconModelTest, DamagedModelMessageNamesTheFileAndReassuresAboutTheSave) {
  auto model = SmallModel();
  // Offset 4 of the model holds its shape count; 1000 is above the 256 the message allows.
  StoreLe32(model.data() + 4, 1000);
  const auto file = work.Write("tmp/~lico0._", WithCopyHeader(model));
  const IconStatus status = LoadIconModel(file, slot, {}, work.path());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.code(), IconError::TooManyShapes);
  EXPECT_EQ(status.message(), "The icon file \"" + file.string() +
                                  "\" is damaged: it declares 1000 shapes; an icon model has 1 to "
                                  "256. The save's icon is not shown; its other files are not "
                                  "affected.");
}

// Icon files made by other people's tools. They are not part of the project; the check runs only
// where the shared fixtures folder sits next to the repository.
class RealIconFileTest : public LoadIconModelTest {
 protected:
  void SetUp() override {
    // TQ_SOURCE_DIR is a macro the build defines; the fixtures folder is looked for one level
    // above it.
    fixtures = std::filesystem::path(TQ_SOURCE_DIR) / ".." / "shared" / "fixtures";
    if (!std::filesystem::is_directory(fixtures)) {
      // Skipping rather than failing keeps the suite passing where the folder is absent.
      GTEST_SKIP() << "no shared fixtures folder at " << fixtures
                   << "; real icon files not checked";
    }
  }

  // Loads a card file the way the saver list hands it over: as a PC copy behind an entry header.
  IconStatus LoadCardFile(const char* relative) {
    // EXPECT rather than ASSERT, so a missing file is reported and the load still runs on the
    // empty bytes.
    const auto bytes = ReadFile(fixtures / relative);
    EXPECT_FALSE(bytes.empty()) << relative;
    const auto copy = work.Write("tmp/~lico0._", WithCopyHeader(bytes));
    // Every file is written under the same ~lico0._ name, which makes IconKindOfPath choose the
    // PS2 model reader.
    return LoadIconModel(copy, slot, {0.0f, -2.0f, 0.0f}, work.path());
  }

  std::filesystem::path fixtures;
};

struct RealCase {
  const char* file;
  std::uint32_t vertices;
};

class RealIconLoadsTest : public RealIconFileTest,
                          public ::testing::WithParamInterface<RealCase> {};

TEST_P(RealIconLoadsTest, LoadsWithGeometryAndATexture) {
  const IconStatus status = LoadCardFile(GetParam().file);
  ASSERT_TRUE(status) << status.message();
  EXPECT_EQ(slot.shape_count, 1u);
  EXPECT_EQ(slot.vertex_count, GetParam().vertices);
  for (const IconVertex& v : slot.CurrentShapeVertices()) {
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    // IconCoordinate keeps each value within about ±8, and the shape is placed at x = 0.
    ASSERT_LT(std::abs(v.x), 8.0f);
    ASSERT_LE(v.tu, 4096.0f / 4095.0f);
  }
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const Rgb t = TexelAt(slot.texture, x, y);
      colours.insert({t.red, t.green, t.blue});
    }
  }
  EXPECT_GT(colours.size(), 8u) << "a real icon's texture has more than a few colours";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealIconLoadsTest,
                         ::testing::Values(RealCase{"opl/opl.icn", 792},
                                           RealCase{"apollo/icon.ico", 36},
                                           RealCase{"nathanneurotic/list.icn", 744}));

// Its compressed texture announces 0xB22D0000 bytes, far more than the file holds.
TEST_F(RealIconFileTest, DamagedIconIsRefusedWithoutReadingPastTheFile) {
  // A good icon is loaded first, so the refusal has to clear a filled slot.
  ASSERT_TRUE(LoadCardFile("apollo/icon.ico"));
  const IconStatus status = LoadCardFile("ps2-save-manager/default-icon.icn");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.code(), IconError::TooShort);
  EXPECT_NE(status.message().find("the byte count at byte 920 announces a compressed texture of "
                                  "2989293568 byte(s) but only 11698 follow"),
            std::string::npos)
      << status.message();
  EXPECT_FALSE(slot.loaded);
  EXPECT_TRUE(TextureIsBlack(slot));
}

}  // namespace
}  // namespace tq::scene
