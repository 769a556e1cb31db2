/*
 * Builds demo save images byte by byte from drawings made in code. For PS2, Ps2Save gathers
 * icon.sys, an optional icon model from ModelFile and filler game data. SaveFile then wraps them
 * as a directory header, "." and "..", and each file behind a 512-byte header, padded to 1024
 * bytes. Icon models are Box or Gem triangle lists; their texture is written raw or run-length
 * coded. A PS1 save is a 128-byte directory frame, a first block with title, palette and 4-bit
 * ring icon frames, and filler blocks. Writer appends little-endian values throughout.
 */
#include "tools/demosaves/demo_saves.h"

#include <array>
#include <cmath>
#include <functional>

#include "core/common/bytes.h"

namespace tq::tools {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Appends little-endian values: U32(0x12345678) writes 78 56 34 12. Each call returns the writer
// so calls chain. Take moves the buffer out, so call it once, at the end.
class Writer {
 public:
  Writer& U8(unsigned v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Writer& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  Writer& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Writer& Append(const ByteVector& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  ByteVector Take() { return std::move(bytes_); }

 private:
  ByteVector bytes_;
};

// Copies the text without a terminator; the zero-filled buffer supplies the end. The caller must
// make sure at + text.size() fits.
void PutText(ByteVector& bytes, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// ---- PS2 icons --------------------------------------------------------------------------------------

struct Point {
  float x, y, z;
};

// The model's fixed-point coordinate: the reader negates it and divides by 4096.
std::uint16_t Coordinate(float value) {
  // Example: 1.5 becomes -6144, stored as 0xE800. The value times 4096 must stay within int16; the
  // shapes here reach 3.0, which is 12288.
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(-value * 4096.0f)));
}

struct Triangle {
  std::array<Point, 3> corners;
  std::array<Point, 3> texture;  // u, v in 0..1 (z unused)
  std::array<std::uint32_t, 3> colours;  // 0xRRGGBB
};

// A box of half sizes (hx, hy, hz), its faces textured with the whole picture.
std::vector<Triangle> Box(float hx, float hy, float hz) {
  // Corners 0 to 3 go round the face at -hz and corners 4 to 7 round the face at +hz, in the same
  // order.
  const std::array<Point, 8> c = {{{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, hy, -hz}, {-hx, hy, -hz},
                                   {-hx, -hy, hz}, {hx, -hy, hz}, {hx, hy, hz}, {-hx, hy, hz}}};
  // Each face lists its four corners in winding order and is split into triangles (q0,q1,q2) and
  // (q0,q2,q3).
  const std::array<std::array<int, 4>, 6> faces = {{{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                                                    {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}}};
  const std::array<std::uint32_t, 6> colours = {0xE04040, 0x40E060, 0x4060E0, 0xE0D040, 0xD040E0, 0x40D0E0};
  std::vector<Triangle> triangles;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const auto& q = faces[f];
    // The picture's corners in face order, with v flipped, so corner q0 gets (0,1).
    const std::array<Point, 4> uv = {{{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}};
    const std::uint32_t colour = colours[f];
    triangles.push_back({{c[q[0]], c[q[1]], c[q[2]]}, {uv[0], uv[1], uv[2]}, {colour, colour, colour}});
    triangles.push_back({{c[q[0]], c[q[2]], c[q[3]]}, {uv[0], uv[2], uv[3]}, {colour, colour, colour}});
  }
  return triangles;
}

// A double pyramid (a gem) of radius r and height h, each face its own colour.
std::vector<Triangle> Gem(float r, float h) {
  std::vector<Triangle> triangles;
  constexpr int kSides = 6;
  for (int i = 0; i < kSides; ++i) {
    // One sixth of a full turn per side, so a0 and a1 are 60 degrees apart.
    const float a0 = 6.2831853f * static_cast<float>(i) / kSides;
    const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSides;
    const Point p0{r * std::cos(a0), 0, r * std::sin(a0)};
    const Point p1{r * std::cos(a1), 0, r * std::sin(a1)};
    const float u0 = static_cast<float>(i) / kSides;
    const float u1 = static_cast<float>(i + 1) / kSides;
    const std::uint32_t top = (i % 2) ? 0x60A0FF : 0xA0E0FF;
    const std::uint32_t bottom = (i % 2) ? 0x2040C0 : 0x4060E0;
    // The upper triangle has a white apex at v 0 and equator corners at v 0.5; the lower triangle
    // below mirrors it down to v 1.
    triangles.push_back({{Point{0, h, 0}, p1, p0}, {Point{(u0 + u1) / 2, 0, 0}, {u1, 0.5f, 0}, {u0, 0.5f, 0}},
                         {0xFFFFFF, top, top}});
    triangles.push_back({{Point{0, -h, 0}, p0, p1}, {Point{(u0 + u1) / 2, 1, 0}, {u0, 0.5f, 0}, {u1, 0.5f, 0}},
                         {0x101040, bottom, bottom}});
  }
  return triangles;
}

// ModelFile walks every shape by the first shape's triangle count, so all shapes need that many
// triangles. texel must be set whenever textured is true.
struct Model {
  // One triangle list per shape (the animation's key shapes); all of the same length.
  std::vector<std::vector<Triangle>> shapes;
  bool textured = true;
  bool run_length = false;
  std::function<std::uint16_t(int x, int y)> texel;  // 5 bits each of red (low), green, blue
};

// Keeps the top five bits of each channel: Texel(255, 128, 0) = 31 | (16 << 5) = 0x021F.
std::uint16_t Texel(int red, int green, int blue) {
  return static_cast<std::uint16_t>((red >> 3) | ((green >> 3) << 5) | ((blue >> 3) << 10));
}

// Each packet begins with a 16-bit header. A header n below 0x8000 means the next texel is
// repeated n times; 0x10000 - n means n literal texels follow. Example: A A A B C gives [3][A]
// then [0xFFFE][B][C]. The whole stream is prefixed with its byte length.
ByteVector RunLength(const std::vector<std::uint16_t>& texels) {
  // Runs of one texel where texels repeat, literal stretches elsewhere.
  Writer out;
  std::size_t i = 0;
  while (i < texels.size()) {
    std::size_t run = 1;
    while (i + run < texels.size() && texels[i + run] == texels[i] && run < 0x7FFF) ++run;
    // Only runs of three or more are worth a run packet. A shorter run starts a literal stretch,
    // which therefore holds at least one texel.
    if (run >= 3) {
      out.U16(static_cast<unsigned>(run)).U16(texels[i]);
      i += run;
      continue;
    }
    std::size_t literal = 0;
    while (i + literal < texels.size() && literal < 0x7FFF) {
      const std::size_t at = i + literal;
      // A literal stops where a triple begins, so the next pass codes that triple as a run.
      if (at + 2 < texels.size() && texels[at] == texels[at + 1] && texels[at] == texels[at + 2]) break;
      ++literal;
    }
    out.U16(static_cast<unsigned>(0x10000 - literal));
    for (std::size_t k = 0; k < literal; ++k) out.U16(texels[i + k]);
    i += literal;
  }
  ByteVector stream = out.Take();
  return Writer().U32(static_cast<std::uint32_t>(stream.size())).Append(stream).Take();
}

// Five header words come first. Then, for each vertex, one position per key shape, a normal, u and
// v, and a colour. The animation section follows, and for a textured model a 128 x 128 texture,
// raw or run-length coded.
ByteVector ModelFile(const Model& model) {
  const std::size_t vertices = model.shapes.front().size() * 3;
  Writer out;
  out.U32(0x00010000).U32(static_cast<std::uint32_t>(model.shapes.size()));
  // The fourth and fifth header words hold 1.0 as a float bit pattern and the vertex count, which
  // is triangles times three.
  out.U32(model.run_length ? 0x0F : 0x07).U32(0x3F800000).U32(static_cast<std::uint32_t>(vertices));
  for (std::size_t t = 0; t < model.shapes.front().size(); ++t) {
    for (int corner = 0; corner < 3; ++corner) {
      // Positions are interleaved: each vertex carries one position from every key shape in a row.
      for (const auto& shape : model.shapes) {
        const Point& p = shape[t].corners[static_cast<std::size_t>(corner)];
        out.U16(Coordinate(p.x)).U16(Coordinate(p.y)).U16(Coordinate(p.z)).U16(0);
      }
      const Triangle& triangle = model.shapes.front()[t];
      out.U16(Coordinate(0)).U16(Coordinate(0)).U16(Coordinate(-1)).U16(0);  // normal: towards the viewer
      const Point& uv = triangle.texture[static_cast<std::size_t>(corner)];
      // An untextured model is recognised by its u coordinates being 0.
      out.U16(model.textured ? std::max(1u, static_cast<unsigned>(uv.x * 4095)) : 0);
      out.U16(model.textured ? static_cast<unsigned>(uv.y * 4095) : 0);
      const std::uint32_t colour = triangle.colours[static_cast<std::size_t>(corner)];
      // Red, green and blue bytes followed by 0x80.
      out.U8(colour >> 16).U8((colour >> 8) & 0xFF).U8(colour & 0xFF).U8(0x80);
    }
  }
  // The animation section: one frame without keys.
  const auto frames = static_cast<std::uint32_t>(model.shapes.size());
  out.U32(1).U32(frames).U32(0x3F800000).U32(0).U32(1);
  out.U32(0).U32(0);
  if (!model.textured) return out.Take();
  std::vector<std::uint16_t> texels;
  // Rows outer and columns inner, so texel (x, y) sits at y * 128 + x; raw, the texture is 32768
  // bytes.
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) texels.push_back(model.texel(x, y));
  }
  if (model.run_length) return out.Append(RunLength(texels)).Take();
  for (std::uint16_t texel : texels) out.U16(texel);
  return out.Take();
}

// 964 zero bytes with "PS2D" at 0, the title at 0xC0, and the icon file name in three fields. A
// save without a model names "_SCE8" and gets no icon.ico.
ByteVector IconSys(const std::string& title, const std::string& icon_file) {
  ByteVector bytes(964, 0);
  PutText(bytes, 0, "PS2D");
  // Background colours and light of the console's own save browser; the program here ignores them.
  bytes[0x0C] = 0x40;
  PutText(bytes, 0xC0, title);
  for (std::size_t field : {0x104u, 0x144u, 0x184u}) PutText(bytes, field, icon_file);
  return bytes;
}

// ---- The PS2 save file ------------------------------------------------------------------------------

constexpr std::uint16_t kDirectoryMode = 0x8427;
constexpr std::uint16_t kFileMode = 0x8497;

// 512-byte header: mode at 0, length at 4, two copies of the timestamp at 8 and 24, name at 64.
// For a directory, the length counts its entries, including "." and "..".
ByteVector EntryHeader(std::uint16_t mode, std::uint32_t length, const std::string& name, int day) {
  ByteVector entry(512, 0);
  StoreLe16(entry.data(), mode);
  StoreLe32(entry.data() + 4, length);
  // Second, minute, hour, day, month, year: the saves were made on different December days of 2026.
  const std::array<std::uint8_t, 8> stamp = {0, 30, 15, 12, static_cast<std::uint8_t>(day), 12, 0xEA, 0x07};
  std::copy(stamp.begin(), stamp.end(), entry.begin() + 8);
  std::copy(stamp.begin(), stamp.end(), entry.begin() + 24);
  PutText(entry, 64, name);
  return entry;
}

ByteVector SaveFile(const std::string& directory, const std::vector<std::pair<std::string, ByteVector>>& files, int day) {
  Writer out;
  out.Append(EntryHeader(kDirectoryMode, static_cast<std::uint32_t>(files.size() + 2), directory, day));
  out.Append(EntryHeader(kDirectoryMode, 0, ".", day)).Append(EntryHeader(kDirectoryMode, 0, "..", day));
  for (const auto& [name, data] : files) {
    out.Append(EntryHeader(kFileMode, static_cast<std::uint32_t>(data.size()), name, day)).Append(data);
    // Pads each file to the next multiple of 1024 bytes: 3000 bytes gets 72 bytes of padding, 964
    // gets 60, and 1024 gets none.
    out.Append(ByteVector((data.size() + 1023) / 1024 * 1024 - data.size(), 0));
  }
  return out.Take();
}

ByteVector GameData(std::size_t size, std::uint8_t seed) {
  ByteVector data(size);
  // Deterministic filler: seed 1 gives 1, 8, 15, and so on, with the i >> 8 term shifting the
  // pattern every 256 bytes.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return data;
}

DemoSave Ps2Save(const std::string& directory, const std::string& title, const Model* model, int day,
                 std::size_t data_bytes) {
  std::vector<std::pair<std::string, ByteVector>> files;
  const std::string icon_name = model ? "icon.ico" : "_SCE8";
  files.emplace_back("icon.sys", IconSys(title, icon_name));
  if (model) files.emplace_back("icon.ico", ModelFile(*model));
  // The game-data file is named like the directory; `day` also seeds its bytes.
  files.emplace_back(directory, GameData(data_bytes, static_cast<std::uint8_t>(day)));
  return DemoSave{directory + ".psu", SaveFile(directory, files, day)};
}

// ---- PS1 saves ----------------------------------------------------------------------------------------

constexpr std::size_t kPs1BlockBytes = 8192;
constexpr std::size_t kPs1FrameBytes = 128;

// The header frame, the palette and `frames` 16 x 16 icon frames of a ring whose colour turns.
ByteVector Ps1Block0(const std::string& title, int blocks, int frames, std::uint8_t hue_seed) {
  ByteVector block(kPs1BlockBytes, 0);
  PutText(block, 0, "SC");
  block[2] = static_cast<std::uint8_t>(0x10 + frames);
  block[3] = static_cast<std::uint8_t>(blocks);
  PutText(block, 4, title);
  for (int colour = 0; colour < 16; ++colour) {
    const int red = (colour * 16 + hue_seed) & 0xFF;
    const int green = (255 - colour * 12) & 0xFF;
    const int blue = (colour * 9 + 80) & 0xFF;
    StoreLe16(block.data() + 0x60 + colour * 2, colour == 0 ? 0 : Texel(red, green, blue));
  }
  for (int frame = 0; frame < frames; ++frame) {
    std::uint8_t* pixels = block.data() + 0x80 + static_cast<std::size_t>(frame) * kPs1FrameBytes;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const float dx = static_cast<float>(x) - 7.5f;
        const float dy = static_cast<float>(y) - 7.5f;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Pixels beyond radius 7.5 use palette entry 0. Inside, rings of half a pixel step through
        // entries 1 to 15, moving 3 per frame. Example: pixel (7,7) is about 0.71 from the centre,
        // giving index 2 in frame 0 and 5 in frame 1.
        const int index = distance > 7.5f ? 0 : 1 + (static_cast<int>(distance * 2) + frame * 3) % 15;
        // Two pixels per byte: even x in the low nibble, odd x in the high one, eight bytes per
        // row.
        std::uint8_t& pair = pixels[y * 8 + x / 2];
        pair = static_cast<std::uint8_t>((x % 2 == 0) ? ((pair & 0xF0) | index) : ((pair & 0x0F) | (index << 4)));
      }
    }
  }
  return block;
}

// A 128-byte directory frame carries the size, blocks * 8192, at offset 4 and the name at 10; the
// blocks follow it. Three blocks make 24704 bytes.
DemoSave Ps1Save(const std::string& name, const std::string& title, int blocks, int frames, std::uint8_t seed) {
  ByteVector directory(kPs1FrameBytes, 0);
  directory[0] = 0x51;
  StoreLe32(directory.data() + 4, static_cast<std::uint32_t>(blocks * kPs1BlockBytes));
  directory[8] = 0xFF;
  directory[9] = 0xFF;
  PutText(directory, 10, name);
  Writer out;
  out.Append(directory).Append(Ps1Block0(title, blocks, frames, seed));
  for (int block = 1; block < blocks; ++block) out.Append(GameData(kPs1BlockBytes, static_cast<std::uint8_t>(seed + block)));
  return DemoSave{name + ".ps1", out.Take()};
}

}  // namespace

// Nine saves. The striped, spinning and gradient models serve two saves each. The pointers to
// these local models are only used while each save is built. `day` sets both the timestamp day and
// the filler seed.
std::vector<DemoSave> MakePs2DemoSaves() {
  Model spinning;  // two key shapes: the gem breathes
  spinning.shapes = {Gem(2.2f, 3.0f), Gem(2.8f, 2.2f)};
  spinning.texel = [](int x, int y) { return Texel(40 + x, 80 + y, 255 - x); };
  Model striped;  // run-length texture: long runs of few colours
  striped.shapes = {Box(2.2f, 2.2f, 2.2f)};
  striped.run_length = true;
  striped.texel = [](int x, int y) { return ((x / 16 + y / 16) % 2) ? Texel(250, 200, 40) : Texel(200, 40, 60); };
  Model gradient;  // plain texture
  gradient.shapes = {Box(2.6f, 1.8f, 1.0f)};
  gradient.texel = [](int x, int y) { return Texel(x * 2, y * 2, 128); };
  Model painted;  // no texture: painted from the vertex colours
  painted.shapes = {Gem(2.4f, 2.4f)};
  painted.textured = false;
  Model tall;
  // The first and third key shapes are equal, so the sway returns to where it started.
  tall.shapes = {Box(1.2f, 3.0f, 1.2f), Box(1.5f, 2.6f, 1.5f), Box(1.2f, 3.0f, 1.2f)};
  tall.run_length = true;
  tall.texel = [](int, int y) { return Texel(60, 120 + y, 200); };

  return {
      Ps2Save("BETQ-00001GEM", "Breathing Gem", &spinning, 1, 3000),
      Ps2Save("BETQ-00002BOX", "Checkered Box", &striped, 2, 12000),
      Ps2Save("BETQ-00003SLAB", "Gradient Slab", &gradient, 3, 500),
      Ps2Save("BETQ-00004PAINT", "Painted Gem", &painted, 4, 2048),
      Ps2Save("BETQ-00005SYS", "Console Settings", nullptr, 5, 800),
      Ps2Save("BETQ-00006TOWER", "Swaying Tower", &tall, 6, 40000),
      Ps2Save("BETQ-00007RACE", "Race Replay", &striped, 7, 65536),
      Ps2Save("BETQ-00008QUEST", "Quest Chapter 8", &spinning, 8, 1500),
      Ps2Save("BETQ-00009CITY", "City Builder", &gradient, 9, 9000),
  };
}

// Two one-block saves and one three-block save, with one, two and three icon frames.
std::vector<DemoSave> MakePs1DemoSaves() {
  return {
      Ps1Save("BETQ-10001RING", "RING ONE BLOCK", 1, 3, 10),
      Ps1Save("BETQ-10002SAGA", "SAGA THREE BLOCKS", 3, 2, 90),
      Ps1Save("BETQ-10003NOTE", "NOTE ONE BLOCK", 1, 1, 170),
  };
}

}  // namespace tq::tools
