/*
 * Reads a PS2 icon model file: the header, then the vertex records with a position for each shape,
 * then the animation section, which is skipped, and finally the texture. Every count in the file
 * is checked against the bytes that remain before it is used, through IconCursor. A model whose u
 * coordinates are zero gets a texture painted from its vertex colours by ColourMap. ReadIconModel
 * clears the slot on any failure, so a half-filled slot is never left showing.
 */
#include "core/scene/icon_model.h"

#include <array>
#include <cstring>
#include <string>

#include "core/scene/icon_colour_map.h"
#include "core/scene/icon_conversions.h"
#include "core/scene/icon_cursor.h"
#include "core/scene/icon_rle.h"
#include "core/scene/icon_texture.h"

namespace tq::scene {
namespace {

// The message gives the cursor's offset and how many bytes remain, so it reports where the file
// ended short.
Failure<IconError> EndsEarly(const IconCursor& at, std::uint64_t needed, const char* what) {
  return Fail(IconError::TooShort, "the file is cut short: " + std::string(what) + " at byte " +
                                       std::to_string(at.offset()) + " needs " +
                                       std::to_string(needed) + " byte(s) but only " +
                                       std::to_string(at.remaining()) + " remain");
}

struct RawVertex {
  std::array<std::uint16_t, 3> normal;
  std::uint16_t u, v;
  Rgb colour;
};

IconStatus SkipAnimation(IconCursor& in) {
  if (!in.Has(4)) return EndsEarly(in, 4, "the animation frame count");
  const std::uint32_t frames = in.U32();
  // Each frame takes at least 8 bytes, so a false frame count runs into the end of the file
  // quickly.
  for (std::uint32_t f = 0; f < frames; ++f) {
    // Each frame's 8 bytes hold a shape id and a key count.
    if (!in.Has(8)) return EndsEarly(in, 8, "an animation frame");
    in.U32();  // shape id, unused
    // The product is taken in 64 bits, so a key count near 2^32 cannot wrap into a small number
    // that would pass the check.
    const std::uint64_t key_bytes = static_cast<std::uint64_t>(in.U32()) * kAnimationKeyBytes;
    if (!in.Has(key_bytes)) return EndsEarly(in, key_bytes, "the keys of an animation frame");
    in.Skip(key_bytes);
  }
  return IconStatus::Ok();
}

IconStatus ReadTexture(IconCursor& in, bool run_length, std::span<std::uint8_t> texture) {
  if (run_length) {
    if (!in.Has(4)) return EndsEarly(in, 4, "the texture's byte count");
    const std::size_t count_at = in.offset();
    const std::uint32_t stream_bytes = in.U32();
    if (!in.Has(stream_bytes)) {
      return Fail(IconError::TooShort,
                  "the file is cut short: the byte count at byte " + std::to_string(count_at) +
                      " announces a compressed texture of " + std::to_string(stream_bytes) +
                      " byte(s) but only " + std::to_string(in.remaining()) + " follow");
    }
    // The compressed stream is passed as a view of its own length, so the decoder cannot read past
    // the announced byte count.
    return DecodeRunLengthTexture(in.Peek(stream_bytes), texture);
  }
  if (!in.Has(kPlainTextureBytes)) return EndsEarly(in, kPlainTextureBytes, "the texture");
  for (int y = 0; y < kIconTextureSide; ++y) {
    // Each texel is two bytes, read across rows from the top.
    for (int x = 0; x < kIconTextureSide; ++x) PlotTexel(texture, x, y, Texel16ToRgb(in.U16()));
  }
  return IconStatus::Ok();
}

IconStatus ReadModel(Bytes card_file, IconSlot& slot, IconPosition position) {
  IconCursor in(card_file);
  if (!in.Has(sizeof(IconModelHeader))) {
    return EndsEarly(in, sizeof(IconModelHeader), "the icon model header");
  }
  IconModelHeader header;
  std::memcpy(&header, card_file.data(), sizeof header);
  in.Skip(sizeof header);

  const std::uint32_t shapes = header.shape_count;
  const std::uint32_t vertices = header.vertex_count;
  // Zero shapes is refused as well as too many, because a slot needs at least one shape to draw.
  if (shapes == 0 || shapes > kMaxIconShapes) {
    return Fail(IconError::TooManyShapes, "it declares " + std::to_string(shapes) +
                                              " shapes; an icon model has 1 to " +
                                              std::to_string(kMaxIconShapes));
  }
  if (vertices > kMaxShapeVertices) {
    return Fail(IconError::TooManyVertices, "it declares " + std::to_string(vertices) +
                                                " vertices; an icon model has at most " +
                                                std::to_string(kMaxShapeVertices));
  }
  const bool run_length = (header.texture_type.raw[0] & kRunLengthTextureBit) != 0;
  // Each vertex record holds one position per shape, followed by the shared tail of normal,
  // texture coordinates and colour.
  const std::uint64_t record_bytes = kShapePositionBytes * shapes + kVertexTailBytes;
  // The vertex records and the part of the animation header read before the texture is decided.
  const std::uint64_t body_bytes = record_bytes * vertices + (kAnimationHeaderBytes - 4);
  if (!in.Has(body_bytes)) return EndsEarly(in, body_bytes, "the vertices");

  PrepareIconSlot(slot, position, shapes, vertices);
  ColourMap colour_map;
  bool untextured = true;
  for (std::uint32_t i = 0; i < vertices; ++i) {
    const Bytes positions = in.Peek(kShapePositionBytes * shapes);
    in.Skip(positions.size());
    RawVertex raw{};
    for (auto& n : raw.normal) n = in.U16();
    in.U16();  // nw, unused
    raw.u = in.U16();
    raw.v = in.U16();
    raw.colour.red = in.U8();
    raw.colour.green = in.U8();
    raw.colour.blue = in.U8();
    in.U8();  // alpha, unused

    // Once any vertex has a non-zero u, untextured stays false. Vertices read before that one keep
    // the painted coordinates, and every later vertex uses its own.
    if (raw.u != 0) untextured = false;  // only u decides, as the console's tools write it
    TexCoord tex{IconTexCoord(raw.u), IconTexCoord(raw.v)};
    if (untextured) tex = colour_map.PaintCorner(raw.colour);

    // The vertices are stored in reverse order: with 3 vertices, the first one read goes to index
    // 2.
    const std::uint32_t index = vertices - 1 - i;
    for (std::uint32_t s = 0; s < shapes; ++s) {
      const std::uint8_t* p = positions.data() + kShapePositionBytes * s;
      // Every shape gets its own position, but all shapes share the vertex's normal and texture
      // coordinates. Positions are moved by the slot's scene position, while normals are not.
      ShapeVerticesForWriting(slot, s)[index] =
          IconVertex{IconCoordinate(LoadLe16(p)) + position.x,
                     IconCoordinate(LoadLe16(p + 2)) + position.y,
                     IconCoordinate(LoadLe16(p + 4)) + position.z,
                     IconCoordinate(raw.normal[0]),
                     IconCoordinate(raw.normal[1]),
                     IconCoordinate(raw.normal[2]),
                     tex.tu,
                     tex.tv};
    }
  }
  in.Skip(kAnimationHeaderBytes - 4);

  if (untextured) {
    colour_map.CopyTo(slot.texture);
    slot.texture_kind = IconTextureKind::VertexColours;
    // A model painted from vertex colours returns here, without reading the animation section or
    // any texture.
    return IconStatus::Ok();
  }
  if (IconStatus skipped = SkipAnimation(in); !skipped) return skipped;
  // The kind is set before the texture is read. If the read then fails, ReadIconModel clears the
  // slot.
  slot.texture_kind = run_length ? IconTextureKind::RunLength : IconTextureKind::Plain;
  return ReadTexture(in, run_length, slot.texture);
}

}  // namespace

IconStatus ReadIconModel(Bytes card_file, IconSlot& slot, IconPosition position) {
  IconStatus status = ReadModel(card_file, slot, position);
  // Vertices written before a later failure, such as a damaged texture, are wiped here along with
  // everything else in the slot.
  if (!status) ClearIconSlot(slot);
  return status;
}

}  // namespace tq::scene
