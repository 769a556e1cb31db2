#pragma once
// The vertex buffers of a frame's meshes on the GPU: each medium box, each shape of each icon slot
// and the highlight plane gets its own buffer, filled again only when the scene's content version
// changes (a frame itself never changes geometry).

#include <QOpenGLFunctions>

#include <cstdint>
#include <map>
#include <tuple>

#include "core/scene/frame_description.h"

namespace tq::render {

class MeshBuffers : protected QOpenGLFunctions {
 public:
  MeshBuffers();   // needs the context current
  ~MeshBuffers();  // needs the same context current
  MeshBuffers(const MeshBuffers&) = delete;
  MeshBuffers& operator=(const MeshBuffers&) = delete;

  // Binds the mesh's buffer and points the shader's attributes at it. Returns the number of
  // vertices to draw as a triangle list (0: nothing to draw).
  int Bind(const scene::MeshRef& mesh, std::uint64_t content_version);
  // Leaves no buffer bound and no attribute array enabled, for whoever draws next.
  void Unbind();

 private:
  struct Buffer {
    unsigned id = 0;
    std::uint64_t version = 0;
    int vertex_count = 0;
  };
  using Key = std::tuple<scene::MeshSource, int, std::uint32_t>;
  std::map<Key, Buffer> buffers_;
};

}  // namespace tq::render
