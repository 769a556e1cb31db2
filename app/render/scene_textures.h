#pragma once
// The textures of a frame on the GPU: the medium pictures and highlight frames read once from the
// working folder's "bin" folder, and the six icon slot textures, uploaded again only when the
// scene's content version changes.

#include <QOpenGLFunctions>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/scene/frame_description.h"

namespace tq::render {

class SceneTextures : protected QOpenGLFunctions {
 public:
  // Needs the context current; reads the pictures. A picture that cannot be read is drawn as no
  // texture, and MissingPictures() names it.
  explicit SceneTextures(const std::filesystem::path& work_folder);
  ~SceneTextures();  // needs the same context current
  SceneTextures(const SceneTextures&) = delete;
  SceneTextures& operator=(const SceneTextures&) = delete;

  // Binds the texture the reference names to unit 0, with the frame's filtering. Returns false (and
  // binds nothing) when there is none to show.
  bool Bind(const scene::TextureRef& texture, std::uint64_t content_version, bool linear_filtering);

  // One message per picture file that could not be read, naming the file.
  const std::vector<std::string>& MissingPictures() const { return missing_; }

 private:
  unsigned LoadPicture(const std::filesystem::path& work_folder, const std::string& relative);
  unsigned SlotTexture(int slot, std::span<const std::uint8_t> texels, std::uint64_t version);

  std::array<unsigned, 3> medium_{};
  std::array<unsigned, scene::kShineFrameCount> shine_{};
  struct Slot {
    unsigned texture = 0;
    std::uint64_t version = 0;
  };
  std::array<Slot, 6> slots_{};
  std::vector<std::string> missing_;
};

}  // namespace tq::render
