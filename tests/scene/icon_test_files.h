/*
 * ByteWriter appends little-endian integers to a growing buffer and hands it over with Take.
 * WriteModel, PlainTexture, RunLengthTexture, Words and WithCopyHeader each build one part of an
 * icon file with it, and they can be nested, e.g. WithCopyHeader(WriteModel(model)) with
 * model.texture taken from PlainTexture or RunLengthTexture. ModelFile holds the values a case may
 * vary, including a vertex count that differs from the vertices given. TempFolder and ReadFile put
 * those bytes on disk and read them back, and the folder lasts as long as its object.
 */
#pragma once
// Small writers for icon files, so each test builds exactly the file that shows its case.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/scene/icon_texture.h"

namespace tq::scene::testing {

class ByteWriter {
 public:
  ByteWriter& U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  // Low byte first: U16(0x1234) appends 0x34 then 0x12, and U32 likewise writes its low half
  // first.
  ByteWriter& U16(std::uint16_t v) {
    return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8));
  }
  ByteWriter& U32(std::uint32_t v) {
    return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16));
  }
  ByteWriter& Zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  ByteWriter& Append(const std::vector<std::uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // Moves the bytes out, so call it once, after the last write.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Each position and the normal are written as three words plus a zero word, and the colour gets
// 0x80 as a fourth byte.
struct ModelVertex {
  std::vector<std::array<std::uint16_t, 3>> positions;  // one per shape
  std::array<std::uint16_t, 3> normal{};
  std::uint16_t u = 0;
  std::uint16_t v = 0;
  Rgb colour;
};

struct AnimationFrame {
  std::uint32_t keys = 0;
};

struct ModelFile {
  std::uint32_t shapes = 1;
  std::uint32_t texture_type = 0x07;
  std::vector<ModelVertex> vertices;
  std::optional<std::uint32_t> declared_vertices;  // a header that lies about the count
  bool with_animation = true;
  std::vector<AnimationFrame> frames{AnimationFrame{0}};
  std::vector<std::uint8_t>
      texture;  // the bytes after the animation: plain texels or count + stream
};

// The file as stored on the card.
inline std::vector<std::uint8_t> WriteModel(const ModelFile& model) {
  ByteWriter out;
  // Header of five 32-bit words, where 0x3F800000 is the bit pattern of 1.0f. The vertex count is
  // the declared one when set, so a header can disagree with the vertices that follow.
  out.U32(0x00010000).U32(model.shapes).U32(model.texture_type).U32(0x3F800000);
  out.U32(model.declared_vertices.value_or(static_cast<std::uint32_t>(model.vertices.size())));
  // Each vertex takes 8 bytes per position it holds plus 16, e.g. 32 bytes with two positions; the
  // positions written are those the vertex holds, independent of model.shapes.
  for (const ModelVertex& v : model.vertices) {
    for (const auto& p : v.positions) out.U16(p[0]).U16(p[1]).U16(p[2]).U16(0);
    out.U16(v.normal[0]).U16(v.normal[1]).U16(v.normal[2]).U16(0);
    out.U16(v.u).U16(v.v);
    out.U8(v.colour.red).U8(v.colour.green).U8(v.colour.blue).U8(0x80);
  }
  if (model.with_animation) {
    // The frame count is written twice. Then each frame gets a zero word and its key count, and
    // each key gets a zero word and 1.0f.
    out.U32(1).U32(static_cast<std::uint32_t>(model.frames.size())).U32(0x3F800000).U32(0);
    out.U32(static_cast<std::uint32_t>(model.frames.size()));
    for (const AnimationFrame& f : model.frames) {
      out.U32(0).U32(f.keys);
      for (std::uint32_t k = 0; k < f.keys; ++k) out.U32(0).U32(0x3F800000);
    }
  }
  return out.Append(model.texture).Take();
}

// 32768 bytes of texels, word y * 128 + x being texel (x, y).
inline std::vector<std::uint8_t> PlainTexture(const std::function<std::uint16_t(int, int)>& texel) {
  ByteWriter out;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) out.U16(texel(x, y));
  }
  return out.Take();
}

// The byte count then the run-length words.
inline std::vector<std::uint8_t> RunLengthTexture(const std::vector<std::uint16_t>& words) {
  ByteWriter out;
  // This is a byte count, not a word count: three words write 6.
  out.U32(static_cast<std::uint32_t>(words.size() * 2));
  for (std::uint16_t w : words) out.U16(w);
  return out.Take();
}

inline std::vector<std::uint8_t> Words(const std::vector<std::uint16_t>& words) {
  ByteWriter out;
  for (std::uint16_t w : words) out.U16(w);
  return out.Take();
}

// A PC copy of a card file: the 512-byte directory entry, then the file.
inline std::vector<std::uint8_t> WithCopyHeader(const std::vector<std::uint8_t>& card_file) {
  return ByteWriter().Zeros(512).Append(card_file).Take();
}

// A model vertex of one shape.
inline ModelVertex Vertex(std::array<std::uint16_t, 3> position, std::uint16_t u, std::uint16_t v,
                          Rgb colour = {}) {
  ModelVertex vertex;
  vertex.positions = {position};
  // Every vertex built here gets the same normal.
  vertex.normal = {0x1000, 0, 0xF000};
  vertex.u = u;
  vertex.v = v;
  vertex.colour = colour;
  return vertex;
}

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    // Two random_device draws make up the name, so folders made by tests running at the same time
    // are unlikely to clash.
    path_ = std::filesystem::temp_directory_path() /
            ("tq-scene-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // remove_all reports failure into ignored instead of throwing, so the destructor does not
    // throw when the folder cannot be removed.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // No copies, since each copy would remove the same folder when destroyed.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path Write(const std::filesystem::path& relative,
                              const std::vector<std::uint8_t>& bytes) const {
    // relative may hold subfolders, and they are created before the file is opened.
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

}  // namespace tq::scene::testing
