/*
 * Checks ReadIconModel on model files built by WriteModel. Each file has a 20-byte header with the
 * shape count at byte 4 and the vertex count at byte 16, then the vertices, an animation header
 * and frames, then a plain or run-length texture. Vertices land in the slot in reverse order, one
 * array per shape, offset by the given position. The texture comes from the file or, for
 * untextured models, is painted from vertex colours in 4 x 4 cells. The malformed cases at the end
 * each break one part and expect a given error, a message fragment and an emptied slot.
 */
#include "core/scene/icon_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/scene/icon_conversions.h"
#include "core/scene/icon_texture.h"
#include "tests/scene/icon_test_files.h"

namespace tq::scene {
namespace {

using testing::AnimationFrame;
using testing::ModelFile;
using testing::ModelVertex;
using testing::PlainTexture;
using testing::RunLengthTexture;
using testing::Vertex;
using testing::WriteModel;

constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kGreen{0, 200, 0};
constexpr Rgb kBlue{0, 0, 200};

// A texel word that differs for every (x, y) within a 32 x 32 tile, so misplaced rows show.
std::uint16_t Pattern(int x, int y) {
  // Example, Pattern(33, 70): 33 & 31 = 1, (70 & 31) << 5 = 192, and tile 1 + 4 * 2 = 9 shifted
  // left by 10 is 9216, for a total of 9409.
  return static_cast<std::uint16_t>((x & 31) | ((y & 31) << 5) | (((x / 32) + 4 * (y / 32)) << 10));
}

ModelFile TexturedTriangle() {
  ModelFile model;
  model.vertices = {Vertex({0x1000, 0, 0}, 4095, 0), Vertex({0, 0x1000, 0}, 0, 4095),
                    Vertex({0, 0, 0x1000}, 2048, 2048)};
  model.texture = PlainTexture(Pattern);
  return model;
}

bool TextureIsBlack(const IconSlot& slot) {
  return std::all_of(slot.texture.begin(), slot.texture.end(),
                     [](std::uint8_t b) { return b == 0; });
}

TEST(IconModelTest, StoresVerticesInReverseOrderPlacedAtThePositionForEveryShape) {
  ModelFile model;
  model.shapes = 2;
  for (std::uint16_t i = 0; i < 3; ++i) {
    ModelVertex v;
    // Shape 0 at i units down the x axis of the file, shape 1 at i units along its z axis.
    v.positions = {{static_cast<std::uint16_t>(i * 0x1000), 0, 0},
                   {0, 0, static_cast<std::uint16_t>(i * 0x1000)}};
    // 0x1000 and 0xF000 convert to -1 and 1, the nx and ny checked below.
    v.normal = {0x1000, 0xF000, 0};
    v.u = static_cast<std::uint16_t>(1000 + i);
    v.v = static_cast<std::uint16_t>(2000 + i);
    model.vertices.push_back(v);
  }
  model.texture = PlainTexture(Pattern);
  const auto file = WriteModel(model);

  IconSlot slot;
  // Position (10, 20, 30). File vertex i of shape 0 sits at x = i * 0x1000, which converts to -i,
  // so it is stored at index 2 - i with x = 10 - i.
  ASSERT_TRUE(ReadIconModel(file, slot, {10.0f, 20.0f, 30.0f}));
  EXPECT_TRUE(slot.loaded);
  EXPECT_EQ(slot.shape_count, 2u);
  EXPECT_EQ(slot.vertex_count, 3u);
  EXPECT_EQ(slot.current_shape, 0u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    const IconVertex& s0 = slot.ShapeVertices(0)[2 - i];
    const IconVertex& s1 = slot.ShapeVertices(1)[2 - i];
    const float offset = -static_cast<float>(i);  // coordinates are negated
    EXPECT_FLOAT_EQ(s0.x, 10.0f + offset) << "file vertex " << i;
    EXPECT_FLOAT_EQ(s0.y, 20.0f);
    EXPECT_FLOAT_EQ(s0.z, 30.0f);
    EXPECT_FLOAT_EQ(s1.x, 10.0f);
    EXPECT_FLOAT_EQ(s1.z, 30.0f + offset) << "file vertex " << i;
    // Normals are converted but not placed.
    EXPECT_FLOAT_EQ(s0.nx, -1.0f);
    EXPECT_FLOAT_EQ(s0.ny, 1.0f);
    EXPECT_FLOAT_EQ(s1.nx, -1.0f);
    EXPECT_FLOAT_EQ(s0.tu, (1000.0f + static_cast<float>(i)) / 4095.0f);
    EXPECT_FLOAT_EQ(s1.tv, (2000.0f + static_cast<float>(i)) / 4095.0f);
  }
  // A two-shape model has no shape 2, so its list is empty.
  EXPECT_TRUE(slot.ShapeVertices(2).empty());
}

TEST(IconModelTest, PlainTextureIsReadRowByRowFromTheTop) {
  IconSlot slot;
  ASSERT_TRUE(ReadIconModel(WriteModel(TexturedTriangle()), slot, {}));
  for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 1}, {33, 70}, {127, 127}}) {
    EXPECT_EQ(TexelAt(slot.texture, x, y), Texel16ToRgb(Pattern(x, y))) << x << "," << y;
  }
}

TEST(IconModelTest, AnimationFramesAreSkippedWhateverTheirKeys) {
  ModelFile model = TexturedTriangle();
  // Three frames with 3, 0 and 7 keys; the texture read after them must still line up texel for
  // texel.
  model.frames = {AnimationFrame{3}, AnimationFrame{0}, AnimationFrame{7}};
  IconSlot slot;
  ASSERT_TRUE(ReadIconModel(WriteModel(model), slot, {}));
  EXPECT_EQ(TexelAt(slot.texture, 5, 9), Texel16ToRgb(Pattern(5, 9)));
  EXPECT_EQ(TexelAt(slot.texture, 127, 127), Texel16ToRgb(Pattern(127, 127)));
}

struct TextureTypeCase {
  std::uint32_t texture_type;
  bool run_length;
};

class TextureTypeTest : public ::testing::TestWithParam<TextureTypeCase> {};

// Only bit 3 of the type's first byte chooses the run-length form; real saves carry other bits.
TEST_P(TextureTypeTest, OnlyBitThreeOfTheFirstByteSelectsRunLength) {
  ModelFile model = TexturedTriangle();
  model.texture_type = GetParam().texture_type;
  // 0x4000 = 16384 = 128 * 128 repeats of 0x7C00, so every texel reads as blue 248.
  if (GetParam().run_length) model.texture = RunLengthTexture({0x4000, 0x7C00});
  IconSlot slot;
  ASSERT_TRUE(ReadIconModel(WriteModel(model), slot, {}));
  const Rgb expected = GetParam().run_length ? Rgb{0, 0, 248} : Texel16ToRgb(Pattern(90, 100));
  EXPECT_EQ(TexelAt(slot.texture, 90, 100), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureTypeTest,
                         ::testing::Values(TextureTypeCase{0x07, false},
                                           TextureTypeCase{0x0F, true}, TextureTypeCase{0x0E, true},
                                           TextureTypeCase{0x08, true},
                                           TextureTypeCase{0x06, false},
                                           TextureTypeCase{0x0800, false}));

TEST(IconModelTest, UntexturedModelIsPaintedFromVertexColours) {
  ModelFile model;
  // Two triangles, red-green-blue then green-blue-red, all with u = 0.
  model.vertices = {Vertex({0, 0, 0}, 0, 100, kRed),  Vertex({0, 0, 0}, 0, 200, kGreen),
                    Vertex({0, 0, 0}, 0, 300, kBlue), Vertex({0, 0, 0}, 0, 0, kGreen),
                    Vertex({0, 0, 0}, 0, 0, kBlue),   Vertex({0, 0, 0}, 0, 0, kRed)};
  // Nothing after the vertices and the animation header: an untextured model stops reading there.
  model.with_animation = false;
  auto file = WriteModel(model);
  file.resize(file.size() + 16, 0);

  IconSlot slot;
  ASSERT_TRUE(ReadIconModel(file, slot, {}));
  // Triangle 0 paints cell (0, 0); triangle 1 the cell to its right.
  EXPECT_EQ(TexelAt(slot.texture, 0, 0), kRed);
  // Within a cell, rows 0 and 1 take the first vertex's colour; in rows 2 and 3 the right half
  // takes the second colour and the left half the third.
  EXPECT_EQ(TexelAt(slot.texture, 3, 1), kRed);
  EXPECT_EQ(TexelAt(slot.texture, 2, 2), kGreen);
  EXPECT_EQ(TexelAt(slot.texture, 3, 3), kGreen);
  EXPECT_EQ(TexelAt(slot.texture, 0, 2), kBlue);
  EXPECT_EQ(TexelAt(slot.texture, 1, 3), kBlue);
  // Triangle 1 is green, blue, red, so its cell at x 4 to 7 shows green on top, blue at (6, 2) and
  // red at (4, 3).
  EXPECT_EQ(TexelAt(slot.texture, 4, 0), kGreen);
  EXPECT_EQ(TexelAt(slot.texture, 6, 2), kBlue);
  EXPECT_EQ(TexelAt(slot.texture, 4, 3), kRed);
  // There are only two triangles, so the third cell, at x = 8, stays black.
  EXPECT_EQ(TexelAt(slot.texture, 8, 0), (Rgb{0, 0, 0}));
  // Texture coordinates point into the painted parts; vertex i of the file is stored at 5 - i.
  const auto v = slot.ShapeVertices(0);
  // File vertex 0 takes (2, 1) / 128 inside its rows-0-to-1 part, vertex 1 takes (2, 2) and vertex
  // 2 takes (1, 2); triangle 1's first corner adds the cell's x offset of 4, giving (6, 1).
  EXPECT_FLOAT_EQ(v[5].tu, 2.0f / 128);
  EXPECT_FLOAT_EQ(v[5].tv, 1.0f / 128);
  EXPECT_FLOAT_EQ(v[4].tu, 2.0f / 128);
  EXPECT_FLOAT_EQ(v[4].tv, 2.0f / 128);
  EXPECT_FLOAT_EQ(v[3].tu, 1.0f / 128);
  EXPECT_FLOAT_EQ(v[3].tv, 2.0f / 128);
  EXPECT_FLOAT_EQ(v[2].tu, 6.0f / 128);
  EXPECT_FLOAT_EQ(v[2].tv, 1.0f / 128);
}

TEST(IconModelTest, TriangleAfterTheThousandTwentyFourthReusesTheFirstCell) {
  ModelFile model;
  for (int t = 0; t < 1025; ++t) {
    // 32 cells of 4 texels fill a 128-texel row and 32 rows fill the texture, so there are 1024
    // cells and triangle 1024 wraps to cell 0.
    const Rgb colour = t == 1024 ? kBlue : (t == 32 ? kGreen : kRed);
    for (int k = 0; k < 3; ++k) model.vertices.push_back(Vertex({0, 0, 0}, 0, 0, colour));
  }
  model.texture = PlainTexture(Pattern);  // present but not read
  IconSlot slot;
  ASSERT_TRUE(ReadIconModel(WriteModel(model), slot, {}));
  // Triangle 1024 is painted after triangle 0, so cell 0 shows its blue.
  EXPECT_EQ(TexelAt(slot.texture, 0, 0), kBlue);
  EXPECT_EQ(TexelAt(slot.texture, 0, 4), kGreen);  // triangle 32 starts the second row of cells
  EXPECT_EQ(TexelAt(slot.texture, 127, 127), kRed);
  // File vertices 3072 to 3074 belong to triangle 1024; reversed, its first corner is stored at
  // index 2 and takes cell 0's coordinates.
  const IconVertex& last_triangle_first_corner = slot.ShapeVertices(0)[2];
  EXPECT_FLOAT_EQ(last_triangle_first_corner.tu, 2.0f / 128);
  EXPECT_FLOAT_EQ(last_triangle_first_corner.tv, 1.0f / 128);
}

TEST(IconModelTest, ColourPaintingStopsAtTheFirstVertexWithATextureCoordinate) {
  ModelFile model;
  // File vertex 2 is the first with a u other than 0; the fourth has u = 0 but comes after it.
  model.vertices = {Vertex({0, 0, 0}, 0, 100, kRed), Vertex({0, 0, 0}, 0, 200, kGreen),
                    Vertex({0, 0, 0}, 4095, 4095, kBlue), Vertex({0, 0, 0}, 0, 2048, kBlue)};
  model.texture = PlainTexture(Pattern);
  IconSlot slot;
  ASSERT_TRUE(ReadIconModel(WriteModel(model), slot, {}));
  const auto v = slot.ShapeVertices(0);
  // The two vertices before the textured one took painted coordinates...
  EXPECT_FLOAT_EQ(v[3].tu, 2.0f / 128);
  EXPECT_FLOAT_EQ(v[3].tv, 1.0f / 128);
  EXPECT_FLOAT_EQ(v[2].tv, 2.0f / 128);
  // ...the textured one and every later one keep their own, even with u = 0.
  EXPECT_FLOAT_EQ(v[1].tu, 1.0f);
  EXPECT_FLOAT_EQ(v[1].tv, 1.0f);
  EXPECT_FLOAT_EQ(v[0].tu, 0.0f);
  EXPECT_FLOAT_EQ(v[0].tv, 2048.0f / 4095.0f);
  // The texture comes from the file, not from the colours.
  EXPECT_EQ(TexelAt(slot.texture, 0, 0), Texel16ToRgb(Pattern(0, 0)));
  EXPECT_EQ(TexelAt(slot.texture, 3, 3), Texel16ToRgb(Pattern(3, 3)));
}

TEST(IconModelTest, LargestShapeAndVertexCountsAreAccepted) {
  ModelFile many_shapes = TexturedTriangle();
  many_shapes.shapes = kMaxIconShapes;
  // Each vertex needs one position per shape, so each is padded to kMaxIconShapes with (0, 0xF000,
  // 0), whose y converts to 1.
  for (ModelVertex& v : many_shapes.vertices) v.positions.resize(kMaxIconShapes, {0, 0xF000, 0});
  IconSlot slot;
  ASSERT_TRUE(ReadIconModel(WriteModel(many_shapes), slot, {}));
  EXPECT_EQ(slot.shape_count, kMaxIconShapes);
  EXPECT_FLOAT_EQ(slot.ShapeVertices(kMaxIconShapes - 1)[0].y, 1.0f);

  ModelFile many_vertices = TexturedTriangle();
  // The added vertices sit at x = 0x1000, and the last one is stored first, at x = -1.
  many_vertices.vertices.resize(kMaxShapeVertices, Vertex({0x1000, 0, 0}, 1, 1));
  ASSERT_TRUE(ReadIconModel(WriteModel(many_vertices), slot, {}));
  EXPECT_EQ(slot.shape_count, 1u);
  EXPECT_EQ(slot.vertex_count, kMaxShapeVertices);
  EXPECT_FLOAT_EQ(slot.ShapeVertices(0)[0].x, -1.0f);
}

// Malformed files: each must be refused without reading past the file or writing past a buffer
// (the sanitizer build checks the latter), and must leave the slot showing nothing of the icon that
// was loaded there before.
struct MalformedCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
  IconError expected;
  const char* message_part;
};

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> file, std::size_t cut) {
  file.resize(file.size() - cut);
  return file;
}

// Rewrites one 32-bit little-endian header field of a good model: offset 4 is the shape count, 16
// the vertex count.
std::vector<std::uint8_t> WithHeaderField(std::size_t offset, std::uint32_t value) {
  auto file = WriteModel(TexturedTriangle());
  StoreLe32(file.data() + offset, value);
  return file;
}

// Type 0x0F sets bit 3, so the words are read as a run-length texture.
ModelFile RunLengthModel(std::vector<std::uint16_t> words) {
  ModelFile model = TexturedTriangle();
  model.texture_type = 0x0F;
  model.texture = RunLengthTexture(words);
  return model;
}

// Each case gives the error code and a text the message must contain.
const MalformedCase kMalformed[] = {
    {"EmptyFile", [] { return std::vector<std::uint8_t>{}; }, IconError::TooShort, "header"},
    {"HeaderCutShort",
     [] {
       auto file = WriteModel(TexturedTriangle());
       // 19 bytes, one short of the 20-byte header that comes before the first vertex.
       file.resize(19);
       return file;
     },
     IconError::TooShort, "header"},
    {"NoShapes", [] { return WithHeaderField(4, 0); }, IconError::TooManyShapes, "0 shapes"},
    {"TooManyShapes", [] { return WithHeaderField(4, 257); }, IconError::TooManyShapes,
     "257 shapes"},
    {"HugeShapeCount", [] { return WithHeaderField(4, 0xFFFFFFFF); }, IconError::TooManyShapes,
     "4294967295 shapes"},
    {"TooManyVertices", [] { return WithHeaderField(16, 4097); }, IconError::TooManyVertices,
     "4097 vertices"},
    {"HugeVertexCount", [] { return WithHeaderField(16, 0xFFFFFFFF); }, IconError::TooManyVertices,
     "4294967295 vertices"},
    {"FewerVerticesThanDeclared",
     [] {
       ModelFile model = TexturedTriangle();
       // Declares three vertices but writes two, with nothing after them.
       model.declared_vertices = 3;
       model.vertices.resize(2);
       model.with_animation = false;
       model.texture.clear();
       return WriteModel(model);
     },
     IconError::TooShort, "vertices"},
    {"VertexCountReachesPastTheFile", [] { return WithHeaderField(16, 4096); }, IconError::TooShort,
     "vertices"},
    {"AnimationHeaderCut",
     [] {
       ModelFile model = TexturedTriangle();
       // The file ends right after the three vertices, so the message still names the vertices.
       model.with_animation = false;
       model.texture.clear();
       return WriteModel(model);
     },
     IconError::TooShort, "vertices"},
    {"FrameCountMissing",
     [] {
       ModelFile model = TexturedTriangle();
       model.with_animation = false;
       // Only 16 bytes follow the vertices, so the frame count at byte 16 of the animation header
       // is missing.
       model.texture.assign(16, 0);
       return WriteModel(model);
     },
     IconError::TooShort, "frame count"},
    {"HugeFrameCount",
     [] {
       auto file = WriteModel(TexturedTriangle());
       // 20 + 3 * 24 is the end of the three 24-byte vertices; the frame count lies 16 bytes
       // further on.
       StoreLe32(file.data() + 20 + 3 * 24 + 16, 0xFFFFFFFF);
       return file;
     },
     IconError::TooShort, "animation frame"},
    {"HugeKeyCount",
     [] {
       auto file = WriteModel(TexturedTriangle());
       // The first frame begins 20 bytes past the vertices, and its key count is at byte 4 of the
       // frame.
       StoreLe32(file.data() + 20 + 3 * 24 + 20 + 4, 0xFFFFFFFF);
       return file;
     },
     IconError::TooShort, "keys"},
    {"PlainTextureCut", [] { return Truncated(WriteModel(TexturedTriangle()), 1); },
     IconError::TooShort, "texture"},
    {"RunLengthByteCountMissing", [] { return Truncated(WriteModel(RunLengthModel({})), 4); },
     IconError::TooShort, "byte count"},
    {"RunLengthLongerThanTheFile",
     [] {
       // The words 100 and 0x7C00 make 4 bytes; cutting 1 leaves 3.
       return Truncated(WriteModel(RunLengthModel({100, 0x7C00})), 1);
     },
     IconError::TooShort, "a compressed texture of 4 byte(s) but only 3 follow"},
    {"LiteralRunPastItsData",
     [] {
       // Only five texel words follow the run head, fewer than the run asks for.
       return WriteModel(RunLengthModel({0xFFF0, 1, 2, 3, 4, 5}));
     },
     IconError::CorruptTexture, "needs 16 more"},
    {"RepeatRunWithoutItsTexel",
     [] {
       // Ten repeats of 0x001F use bytes 0 to 3; the word 40 at byte 4 has no texel after it.
       return WriteModel(RunLengthModel({10, 0x001F, 40}));
     },
     IconError::CorruptTexture, "byte 4"},
};

class MalformedModelTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedModelTest, IsRefusedAndLeavesTheSlotEmpty) {
  IconSlot slot;
  // A good model is loaded first, so the refusal has to clear a filled slot.
  ASSERT_TRUE(ReadIconModel(WriteModel(TexturedTriangle()), slot, {}));
  ASSERT_FALSE(TextureIsBlack(slot));

  // The file lives in its own heap block of exactly its size, so any read past it is caught.
  const std::vector<std::uint8_t> file = GetParam().make();
  const IconStatus status = ReadIconModel(file, slot, {1.0f, 2.0f, 3.0f});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.code(), GetParam().expected) << status.message();
  EXPECT_NE(status.message().find(GetParam().message_part), std::string::npos) << status.message();
  EXPECT_FALSE(slot.loaded);
  EXPECT_EQ(slot.shape_count, 0u);
  EXPECT_EQ(slot.vertex_count, 0u);
  EXPECT_TRUE(slot.CurrentShapeVertices().empty());
  EXPECT_TRUE(TextureIsBlack(slot));
}

// The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedModelTest, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::scene
