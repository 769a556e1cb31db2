// tq icon, run as a user runs it: real icon files of other tools, small files built here for each
// texture kind, the built-in icon, the PNG picture of the texture and files that must be refused.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/scene/icon_builtin.h"
#include "core/scene/icon_conversions.h"
#include "core/scene/icon_loader.h"
#include "core/scene/icon_texture.h"
#include "tests/cli/tq_runner.h"
#include "tests/scene/icon_test_files.h"
#include "tests/support/card_bench.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using scene::testing::ModelFile;
using scene::testing::PlainTexture;
using scene::testing::ReadFile;
using scene::testing::RunLengthTexture;
using scene::testing::Vertex;
using scene::testing::WithCopyHeader;
using scene::testing::WriteModel;

const fs::path kFixtures = fs::path(TQ_SOURCE_DIR) / ".." / "shared" / "fixtures";

// The file is opened with truncation, so rewriting a name that is reused in a loop, such as
// model.icn, leaves no bytes of a longer earlier file behind.
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Pixels are held row by row at three bytes each, so a 128 by 128 picture holds 49152 bytes.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Reads a PNG back with libpng. The header's own bytes are checked too, since the simplified reader
// would quietly convert a picture of any colour type to RGB.
std::optional<Picture> ReadPng(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  // 33 bytes is the 8-byte signature plus the whole IHDR chunk (length, type, 13 data bytes, CRC).
  // Byte 24 is the bit depth and byte 25 the colour type: 8 + 4 + 4 bytes precede the 4-byte width
  // and 4-byte height, which end at 24.
  if (bytes.size() < 33) return std::nullopt;
  const bool eight_bit_rgb = bytes[24] == 8 && bytes[25] == PNG_COLOR_TYPE_RGB;
  if (!eight_bit_rgb) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // The format is set between begin and finish so that finish_read delivers 3 bytes per pixel and
  // PNG_IMAGE_SIZE sizes the buffer for that format. A row stride of 0 asks for tightly packed
  // rows.
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

// What the scene's loader paints for a PC copy, read in this process for comparison.
std::vector<std::uint8_t> LoaderTexture(const fs::path& copy, const fs::path& work_folder) {
  scene::IconSlot slot;
  // The default options are passed, and the caller supplies the folder for the loader's own staged
  // files. On failure the expectation reports the loader's message, and whatever texture the slot
  // holds is still returned, so the comparison that follows fails too.
  const scene::IconStatus status = scene::LoadIconModel(copy, slot, {}, work_folder);
  EXPECT_TRUE(status) << status.message();
  return slot.texture;
}

bool IsUniform(const std::vector<std::uint8_t>& rgb) {
  // Byte i is compared with the same channel of the first pixel; i % 3 picks the channel. For
  // example, byte 5 is checked against rgb[2], the first pixel's blue. An empty or one-pixel
  // buffer counts as uniform.
  for (std::size_t i = 3; i < rgb.size(); ++i) {
    if (rgb[i] != rgb[i % 3]) return false;
  }
  return true;
}

// The leftovers a failed or finished run must not leave: half-written pictures and staged copies.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> found;
  // A folder that was never created has no leftovers, rather than making the directory iterator
  // throw.
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // rfind(..., 0) == 0 is a prefix test. It catches names beginning with "~li", the pattern of
    // the staged copy names ~lico0._ and ~lics0._ used below.
    if (name.find("tq-partial") != std::string::npos || name.rfind("~li", 0) == 0) found.push_back(name);
  }
  return found;
}

// A PS1 save's first block: a header frame with the given display flag, a palette and three
// frames that differ from each other.
std::vector<std::uint8_t> Ps1SaveBlock(std::uint8_t display_flag) {
  // The block is one 8192-byte block of zeros, with the palette at byte 96 and three 128-byte
  // frames at bytes 128, 256 and 384.
  std::vector<std::uint8_t> block(8192, 0);
  block[0] = 'S';
  block[1] = 'C';
  block[2] = display_flag;
  block[3] = 1;
  const std::uint16_t palette[4] = {0x0000, 0x001F, 0x03E0, 0x7C00};  // black, red, green, blue
  for (int i = 0; i < 4; ++i) StoreLe16(block.data() + 96 + 2 * i, palette[i]);
  for (int frame = 0; frame < 3; ++frame) {
    for (int b = 0; b < 128; ++b) {
      // Each byte packs two palette indices in 0..3, one per nibble. The frame number shifts both,
      // so frame 0 starts with 0x10 and frame 1 with 0x21, and no two frames are equal.
      const int low = (b + frame) % 4;
      const int high = (b / 8 + frame + 1) % 4;
      block[static_cast<std::size_t>(128 + frame * 128 + b)] = static_cast<std::uint8_t>(low | high << 4);
    }
  }
  return block;
}

// A ".mcs" single save: the directory frame of the save's first block, then the block.
std::vector<std::uint8_t> Ps1SingleSave(const std::vector<std::uint8_t>& block) {
  // The 128-byte frame carries the block size 8192 little-endian at byte 4 and the save's name
  // from byte 10.
  std::vector<std::uint8_t> file(128, 0);
  file[0] = 0x51;
  StoreLe32(file.data() + 4, 8192);
  file[8] = file[9] = 0xFF;
  const std::string name = "BESLES-00000ICONTEST";
  std::copy(name.begin(), name.end(), file.begin() + 10);
  // Byte 127 starts at zero and becomes the XOR of bytes 0 to 126. It is computed only after every
  // other field is set, so it covers them all.
  for (int i = 0; i < 127; ++i) file[127] ^= file[static_cast<std::size_t>(i)];
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

// The PC copy the saver list makes of a PS1 save: a 512-byte header, then the save's first 2048 bytes.
std::vector<std::uint8_t> Ps1Copy(const std::vector<std::uint8_t>& save) {
  std::vector<std::uint8_t> copy(512, 0);
  // A save shorter than 2048 bytes is copied whole after the header, and anything past 2048 bytes
  // is dropped.
  const std::size_t copied = std::min<std::size_t>(save.size(), 2048);
  copy.insert(copy.end(), save.begin(), save.begin() + static_cast<std::ptrdiff_t>(copied));
  return copy;
}

// Three textured vertices; the texture pattern gives most texels their own colour.
ModelFile TexturedModel() {
  ModelFile model;
  model.vertices = {Vertex({0x1000, 0, 0}, 4095, 0), Vertex({0, 0x1000, 0}, 0, 4095), Vertex({0, 0, 0x1000}, 1, 1)};
  // The product is cast to 16 bits and wraps. For example, texel (127, 127) gives 127 * 648 =
  // 82296, which becomes 82296 - 65536 = 16760.
  model.texture = PlainTexture([](int x, int y) { return static_cast<std::uint16_t>(x * 131 + y * 517); });
  return model;
}

class TqIconCommand : public ::testing::Test {
 protected:
  fs::path Work() const { return temp.path() / "work"; }
  fs::path File(const std::string& name) const { return temp.path() / name; }
  TqRun Icon(std::vector<std::string> arguments) const {
    // Every run gets the fixture's work folder and the icon subcommand ahead of the test's own
    // arguments. Leftovers later inspects that same work folder.
    arguments.insert(arguments.begin(), {"--workdir", Work().string(), "icon"});
    return RunTq(arguments);
  }
  // The loader's texture for a PC copy written into the test's own folder.
  std::vector<std::uint8_t> ExpectedTexture(const std::string& copy_name, const std::vector<std::uint8_t>& copy) const {
    // Copies are staged under "expected", apart from Work(). Their names start with "~li", so
    // tests that check Leftovers(temp.path()) never call this.
    const fs::path path = temp.path() / "expected" / copy_name;
    fs::create_directories(path.parent_path());
    WriteBytes(path, copy);
    return LoaderTexture(path, temp.path() / "expected");
  }
  // gtest builds a new fixture for each test, so each test works in a folder of its own.
  TempDir temp;
};

void ExpectDescription(const TqRun& run, const std::string& kind, int shapes, int vertices,
                       const std::string& texture) {
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Each field must appear as a whole line ending in a newline, so "shapes: 1" does not match
  // output that says "shapes: 12".
  EXPECT_THAT(run.output, HasSubstr("kind: " + kind + "\n"));
  EXPECT_THAT(run.output, HasSubstr("shapes: " + std::to_string(shapes) + "\n"));
  EXPECT_THAT(run.output, HasSubstr("vertices: " + std::to_string(vertices) + "\n"));
  EXPECT_THAT(run.output, HasSubstr("texture: " + texture + "\n"));
}

void ExpectPngOfTexture(const fs::path& png, const std::vector<std::uint8_t>& texture) {
  const std::optional<Picture> picture = ReadPng(png);
  // A failed ASSERT returns only from this helper, so a loop that calls it goes on to its next
  // case.
  ASSERT_TRUE(picture.has_value()) << png << " is not an 8-bit RGB PNG";
  EXPECT_EQ(picture->width, 128);
  EXPECT_EQ(picture->height, 128);
  // The texture must be 49152 bytes, row-major RGB, to compare equal to the PNG's pixels.
  EXPECT_TRUE(picture->rgb == texture) << "the PNG's pixels differ from the loader's texture";
}

struct RealIconCase {
  const char* file;
  // When this is null, no --kind option is given and the command picks the kind itself.
  const char* kind_option;  // nullptr: the default
  const char* kind;
  int shapes, vertices;
  const char* texture;
};

TEST_F(TqIconCommand, RealIconFilesOfOtherToolsLoadAsTheSceneShowsThem) {
  // These fixtures live outside this source tree, so their absence skips the test rather than
  // failing it.
  if (!fs::exists(kFixtures)) GTEST_SKIP() << "the shared fixtures folder " << kFixtures << " is absent";
  const std::vector<RealIconCase> cases = {
      {"opl/opl.icn", nullptr, "PS2 icon model", 1, 792, "run-length"},
      {"apollo/icon.ico", nullptr, "PS2 icon model", 1, 36, "run-length"},
      {"nathanneurotic/list.icn", "ps2", "PS2 icon model", 1, 744, "file"},
      {"ps1/tonyhax-thps2-us-tpl.mcs", "ps1", "PS1 icon", 3, 36, "PS1 frames"},
      {"ps1/tonyhax-tpl.mcs", "ps1", "PS1 icon", 3, 36, "PS1 frames"},
  };
  for (const RealIconCase& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = kFixtures / c.file;
    // Each PNG is named after its fixture's own file name, so the cases write to distinct
    // pictures.
    const fs::path png = File(fs::path(c.file).filename().string() + ".png");
    std::vector<std::string> arguments = {file.string(), "--png", png.string()};
    if (c.kind_option) arguments.insert(arguments.end(), {"--kind", c.kind_option});
    const TqRun run = Icon(arguments);
    ExpectDescription(run, c.kind, c.shapes, c.vertices, c.texture);

    const std::vector<std::uint8_t> bytes = ReadFile(file);
    const bool ps1 = std::string(c.kind) == "PS1 icon";
    // For a PS1 file the first 128 bytes, the .mcs directory frame, are dropped before Ps1Copy
    // builds the copy. A PS2 file instead gets the copy header from WithCopyHeader.
    const std::vector<std::uint8_t> expected =
        ps1 ? ExpectedTexture("~lics0._", Ps1Copy(std::vector<std::uint8_t>(bytes.begin() + 128, bytes.end())))
            : ExpectedTexture("~lico0._", WithCopyHeader(bytes));
    // This guards against the PNG and the loader agreeing only because both are blank.
    EXPECT_FALSE(IsUniform(expected)) << "a real icon's texture shows a picture";
    ExpectPngOfTexture(png, expected);
  }
  // Leftovers is checked once, after every case has run in the shared work folder.
  EXPECT_THAT(Leftovers(Work()), ::testing::IsEmpty());
}

TEST_F(TqIconCommand, ARealIconWhoseTextureCountRunsPastTheFileIsRefused) {
  if (!fs::exists(kFixtures)) GTEST_SKIP() << "the shared fixtures folder " << kFixtures << " is absent";
  const fs::path file = kFixtures / "ps2-save-manager" / "default-icon.icn";
  const TqRun run = Icon({file.string(), "--png", File("default.png").string()});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("tq: The icon file \"" + file.string() + "\" is damaged"));
  EXPECT_THAT(run.output, HasSubstr("announces a compressed texture of"));
  EXPECT_THAT(run.output, Not(HasSubstr("shapes:")));
  EXPECT_FALSE(fs::exists(File("default.png")));
  EXPECT_THAT(Leftovers(Work()), ::testing::IsEmpty());
}

struct TextureKindCase {
  const char* name;
  ModelFile model;
  const char* texture;
};

TEST_F(TqIconCommand, EachTextureKindIsNamedAndItsPngHoldsTheLoadersTexture) {
  ModelFile run_length = TexturedModel();
  run_length.texture_type = 0x0F;
  run_length.texture = RunLengthTexture({0xFFFD, 0x001F, 0x03E0, 0x7C00, 200, 0x7FFF, 1000, 0x0210});
  ModelFile untextured = TexturedModel();
  // The texture is cleared and each vertex gets a distinct colour, so the painted result still
  // varies and passes the IsUniform check below.
  for (auto& vertex : untextured.vertices) vertex.u = 0;
  untextured.vertices[0].colour = {200, 10, 10};
  untextured.vertices[1].colour = {10, 200, 10};
  untextured.vertices[2].colour = {10, 10, 200};
  untextured.texture.clear();
  const std::vector<TextureKindCase> cases = {
      {"plain", TexturedModel(), "file"},
      {"run-length", run_length, "run-length"},
      {"vertex colours", untextured, "vertex colours"},
  };
  for (const TextureKindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = WriteModel(c.model);
    // The same model.icn is rewritten for each case, and WriteBytes truncates it each time.
    WriteBytes(File("model.icn"), file);
    const fs::path png = File(std::string(c.name) + ".png");
    ExpectDescription(Icon({File("model.icn").string(), "--png", png.string()}), "PS2 icon model", 1, 3, c.texture);
    const std::vector<std::uint8_t> expected = ExpectedTexture("~lico0._", WithCopyHeader(file));
    EXPECT_FALSE(IsUniform(expected));
    ExpectPngOfTexture(png, expected);
  }
  // A texel worked out by hand, so a PNG and a loader that both went wrong the same way are caught:
  // texel (3, 5) of the plain texture is word 3 * 131 + 5 * 517.
  const std::optional<Picture> plain = ReadPng(File("plain.png"));
  ASSERT_TRUE(plain.has_value());
  const scene::Rgb texel = scene::Texel16ToRgb(static_cast<std::uint16_t>(3 * 131 + 5 * 517));
  // The offset is (y * 128 + x) * 3. For texel (3, 5) that is (640 + 3) * 3 = 1929, and the
  // expected word is 393 + 2585 = 2978.
  const std::size_t at = (5 * 128 + 3) * 3;
  EXPECT_EQ((scene::Rgb{plain->rgb[at], plain->rgb[at + 1], plain->rgb[at + 2]}), texel);
}

TEST_F(TqIconCommand, APs1SaveReadsTheSameWithOrWithoutItsDirectoryFrame) {
  const std::vector<std::uint8_t> block = Ps1SaveBlock(0x13);
  WriteBytes(File("save.mcs"), Ps1SingleSave(block));
  WriteBytes(File("save.bin"), block);
  ExpectDescription(Icon({"--kind", "ps1", File("save.mcs").string(), "--png", File("mcs.png").string()}), "PS1 icon",
                    3, 36, "PS1 frames");
  ExpectDescription(Icon({"--kind", "ps1", File("save.bin").string(), "--png", File("bin.png").string()}), "PS1 icon",
                    3, 36, "PS1 frames");
  // Both the .mcs file and the bare block are compared with one texture made from the bare block.
  // A directory frame the command failed to skip would shift the frames and break the .mcs
  // comparison.
  const std::vector<std::uint8_t> expected = ExpectedTexture("~lics0._", Ps1Copy(block));
  ExpectPngOfTexture(File("mcs.png"), expected);
  ExpectPngOfTexture(File("bin.png"), expected);
  // Three different frames: the places of frames 1 and 2 differ.
  EXPECT_NE(scene::TexelAt(expected, 0, 0), scene::TexelAt(expected, 64, 0));
}

TEST_F(TqIconCommand, TheBuiltInIconWritesItsMissingPictureAndKeepsOneThatIsThere) {
  // No file argument is needed for the built-in kind.
  const TqRun run = Icon({"--kind", "builtin", "--png", File("builtin.png").string()});
  ExpectDescription(run, "built-in icon", 1, 36, "built-in");
  // The run wrote a missing ps2cfg.bin under the work folder's bin, byte for byte equal to the
  // built-in picture.
  EXPECT_EQ(ReadFile(Work() / "bin" / "ps2cfg.bin"), scene::MakeBuiltinIconPicture());
  ExpectPngOfTexture(File("builtin.png"), LoaderTexture(Work() / scene::kBuiltinIconName, Work()));

  // A picture of the user's own: one colour, top-right pixel included, so the whole texture takes it.
  std::vector<std::uint8_t> picture = scene::MakeBuiltinIconPicture();
  // The header bytes are kept and every pixel byte is cleared before only red is set.
  std::fill(picture.begin() + scene::kBuiltinPictureHeaderBytes, picture.end(), 0);
  for (std::size_t row = 0; row < scene::kBuiltinPictureHeight; ++row) {
    for (std::size_t x = 0; x < scene::kBuiltinPictureWidth; ++x) {
      // Blue, green, red per pixel: only red is lit.
      picture[scene::kBuiltinPictureHeaderBytes + row * scene::kBuiltinPictureRowBytes + x * 3 + 2] = 0xC0;
    }
  }
  WriteBytes(Work() / "bin" / "ps2cfg.bin", picture);
  ExpectDescription(Icon({"--kind", "builtin", "ignored-name", "--png", File("own.png").string()}), "built-in icon", 1,
                    36, "built-in");
  EXPECT_EQ(ReadFile(Work() / "bin" / "ps2cfg.bin"), picture);
  const std::optional<Picture> own = ReadPng(File("own.png"));
  ASSERT_TRUE(own.has_value());
  // The first pixel comes out as red 0xC0, and IsUniform then extends that to every pixel.
  EXPECT_EQ((scene::Rgb{own->rgb[0], own->rgb[1], own->rgb[2]}), (scene::Rgb{0xC0, 0, 0}));
  EXPECT_TRUE(IsUniform(own->rgb));
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> arguments;  // FILE and options; "{png}" is where the picture would go
  const char* message;
};

TEST_F(TqIconCommand, RefusedFilesExitOneSayWhyAndLeaveNoPicture) {
  const std::vector<std::uint8_t> model = WriteModel(TexturedModel());
  // Dropping the last 100 bytes cuts inside the texture, while keeping only the first 40 bytes
  // cuts inside the vertices, which the refusal must place at byte 20.
  WriteBytes(File("cut-in-texture.icn"), std::vector<std::uint8_t>(model.begin(), model.end() - 100));
  WriteBytes(File("cut-in-vertices.icn"), std::vector<std::uint8_t>(model.begin(), model.begin() + 40));
  std::vector<std::uint8_t> no_shapes = model;
  // The 32-bit word at byte 4 is zeroed, and the refusal must then report 0 shapes.
  StoreLe32(no_shapes.data() + 4, 0);
  WriteBytes(File("no-shapes.icn"), no_shapes);
  WriteBytes(File("empty.icn"), {});
  const std::vector<std::uint8_t> save = Ps1SingleSave(Ps1SaveBlock(0x13));
  // 600 bytes is the 128-byte directory frame plus 472 bytes of a block that needs 8192.
  WriteBytes(File("cut.mcs"), std::vector<std::uint8_t>(save.begin(), save.begin() + 600));
  const std::vector<std::uint8_t> block = Ps1SaveBlock(0x13);
  // The frames span bytes 128 to 511, so 300 bytes ends partway through the second frame.
  WriteBytes(File("cut-frames.bin"), std::vector<std::uint8_t>(block.begin(), block.begin() + 300));
  fs::create_directories(File("folder"));

  const std::vector<RefusalCase> cases = {
      {"texture cut short", {File("cut-in-texture.icn").string()}, "the texture at byte"},
      {"vertices cut short", {File("cut-in-vertices.icn").string()}, "the vertices at byte 20"},
      {"no shapes", {File("no-shapes.icn").string()}, "declares 0 shapes"},
      {"empty file", {File("empty.icn").string()}, "the icon model header"},
      {"missing file", {File("missing.icn").string()}, "cannot read the icon file"},
      {"folder", {File("folder").string()}, "is a folder"},
      {"PS2 model read as PS1", {File("cut-in-texture.icn").string(), "--kind", "ps1"}, "is not a PS1 save"},
      {"single save cut short", {File("cut.mcs").string(), "--kind", "ps1"}, "cut short or damaged"},
      {"PS1 frames cut short", {File("cut-frames.bin").string(), "--kind", "ps1"}, "icon frame(s) end at byte"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    // Every case names the same out.png, which must be absent after each refusal.
    arguments.insert(arguments.end(), {"--png", File("out.png").string()});
    const TqRun run = Icon(arguments);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    // The output must begin with "tq: ".
    EXPECT_EQ(run.output.rfind("tq: ", 0), 0u) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.message));
    // The message names the user's file, not the copy the loader read.
    EXPECT_THAT(run.output, HasSubstr(c.arguments[0]));
    EXPECT_FALSE(fs::exists(File("out.png")));
  }
  EXPECT_THAT(Leftovers(Work()), ::testing::IsEmpty());
  // The temp root is checked recursively as well, so staged copies placed beside the user's files
  // are also caught.
  EXPECT_THAT(Leftovers(temp.path()), ::testing::IsEmpty());
}

TEST_F(TqIconCommand, APictureThatCannotBeWrittenFailsWithoutLeavingHalfOfIt) {
  WriteBytes(File("model.icn"), WriteModel(TexturedModel()));
  // A folder named taken.png stands where the PNG would be written.
  fs::create_directories(File("taken.png"));
  struct Case {
    const char* name;
    fs::path png;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing folder", File("missing/out.png"), "No such file or directory"},
      {"a folder in the way", File("taken.png"), "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TqRun run = Icon({File("model.icn").string(), "--png", c.png.string()});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("tq: cannot write the PNG file '" + c.png.string() + "'"));
    EXPECT_THAT(run.output, HasSubstr(c.message));
    EXPECT_THAT(run.output, Not(HasSubstr("shapes:"))) << "a failed run describes nothing";
  }
  // The folder that was in the way must still be a folder after the failed write.
  EXPECT_TRUE(fs::is_directory(File("taken.png")));
  EXPECT_THAT(Leftovers(temp.path()), ::testing::IsEmpty());
}

TEST_F(TqIconCommand, AnExistingPictureIsReplacedWhole) {
  WriteBytes(File("model.icn"), WriteModel(TexturedModel()));
  // The 100000 filler bytes are more than the new picture's size, so any tail of the old file left
  // behind would fail the size check at the end.
  WriteBytes(File("out.png"), std::vector<std::uint8_t>(100000, 0xAB));
  ASSERT_EQ(Icon({File("model.icn").string(), "--png", File("out.png").string()}).exit_code, 0);
  ExpectPngOfTexture(File("out.png"), ExpectedTexture("~lico0._", WithCopyHeader(WriteModel(TexturedModel()))));
  EXPECT_LT(fs::file_size(File("out.png")), 100000u) << "no tail of the old file remains";
}

TEST_F(TqIconCommand, CommandLineMistakesExitTwo) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"no file", {}},
      {"no file for a PS1 save", {"--kind", "ps1"}},
      {"unknown kind", {File("x.icn").string(), "--kind", "ps3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exit code 2 marks mistakes in the command line, as opposed to 1 for refused files. x.icn
    // does not exist, so getting 2 there requires the unknown kind to be rejected before the file
    // is read.
    EXPECT_EQ(Icon(c.arguments).exit_code, 2);
  }
}

}  // namespace
}  // namespace tq::testing
