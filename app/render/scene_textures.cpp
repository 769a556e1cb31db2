/*
 * Keeps the frame's GL textures: fixed pictures loaded once in the constructor, and icon slot
 * textures uploaded lazily from texels. Bind resolves a reference to a texture name, with 0
 * meaning none, and binds it to unit 0 with the frame's filter. Every method issues GL calls, so
 * the owning context must be current.
 */
#include "app/render/scene_textures.h"

#include <QImage>
#include <QString>

#include "core/scene/icon_slot.h"
#include "core/scene/medium_kind.h"

namespace tq::render {
namespace {

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, so 64 counts; 96 & 95 is 64, so 96 does
// not.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

SceneTextures::SceneTextures(const std::filesystem::path& work_folder) {
  initializeOpenGLFunctions();
  for (std::size_t i = 0; i < medium_.size(); ++i) {
    medium_[i] = LoadPicture(work_folder, std::string(scene::kMediumPictureFiles[i]));
  }
  for (int i = 0; i < scene::kShineFrameCount; ++i) {
    shine_[static_cast<std::size_t>(i)] = LoadPicture(work_folder, scene::ShineFrameFile(i));
  }
}

// glDeleteTextures ignores name 0, so pictures that failed to load and slots never uploaded need
// no check.
SceneTextures::~SceneTextures() {
  for (unsigned t : medium_) glDeleteTextures(1, &t);
  for (unsigned t : shine_) glDeleteTextures(1, &t);
  for (Slot& s : slots_) glDeleteTextures(1, &s.texture);
}

// Returns 0 on failure after recording the message; 0 is the name Bind treats as nothing to show.
unsigned SceneTextures::LoadPicture(const std::filesystem::path& work_folder,
                                    const std::string& relative) {
  const std::filesystem::path file = work_folder / relative;
  QImage image;
  if (!image.load(QString::fromStdString(file.string()))) {
    missing_.push_back("The scene picture " + file.string() +
                       " is missing or unreadable; that part of the scene is drawn without it.");
    return 0;
  }
  // Row 0 of the image is its top row and lands at texture coordinate 0, as the scene expects.
  image = image.convertToFormat(QImage::Format_RGBA8888);
  unsigned texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Only level 0 is uploaded. Bind always sets the minifying filter to linear or nearest; without
  // that, the default mipmapping filter would leave the texture incomplete.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, image.constBits());
  // OpenGL ES 2 repeats only textures whose sides are powers of two.
  const bool repeat = IsPowerOfTwo(image.width()) && IsPowerOfTwo(image.height());
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}

// Returns 0, so the item is drawn untextured, for a slot outside 0..5 or for texels that are not
// exactly kIconTextureBytes long. A slot whose texture exists and whose version matches is
// returned without a new upload.
unsigned SceneTextures::SlotTexture(int slot_index, std::span<const std::uint8_t> texels,
                                    std::uint64_t version) {
  if (slot_index < 0 || slot_index >= static_cast<int>(slots_.size())) return 0;
  if (texels.size() != scene::kIconTextureBytes) return 0;
  Slot& slot = slots_[static_cast<std::size_t>(slot_index)];
  if (slot.texture != 0 && slot.version == version) return slot.texture;
  if (slot.texture == 0) glGenTextures(1, &slot.texture);
  glBindTexture(GL_TEXTURE_2D, slot.texture);
  // RGB rows take three bytes per texel and need not be a multiple of four bytes, hence alignment
  // 1.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, scene::kIconTextureSide, scene::kIconTextureSide, 0,
               GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // the default, which the text painter's glyph uploads expect
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  slot.version = version;
  return slot.texture;
}

bool SceneTextures::Bind(const scene::TextureRef& ref, std::uint64_t content_version,
                         bool linear_filtering) {
  unsigned texture = 0;
  // A negative index turns into a huge size_t and fails the bounds checks below, which leaves
  // texture 0.
  const auto index = static_cast<std::size_t>(ref.index);
  switch (ref.source) {
    case scene::TextureSource::None:
      break;
    case scene::TextureSource::MediumPicture:
      if (index < medium_.size()) texture = medium_[index];
      break;
    case scene::TextureSource::ShineFrame:
      if (index < shine_.size()) texture = shine_[index];
      break;
    case scene::TextureSource::IconSlot:
      texture = SlotTexture(ref.index, ref.texels, content_version);
      break;
  }
  if (texture == 0) return false;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Filtering is per-texture state, so it is set on every bind to follow the current frame.
  const GLint filter = linear_filtering ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  return true;
}

}  // namespace tq::render
