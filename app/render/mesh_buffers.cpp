/*
 * Keeps one GL array buffer per (source, index, shape) key. Bind creates a key's buffer the first
 * time it is seen, uploads the vertices whenever the stored version differs from the frame's
 * content version, and points the three shader attributes into the interleaved IconVertex layout.
 * Unbind undoes the pointers and the binding after the last item, and the destructor deletes every
 * buffer.
 */
#include "app/render/mesh_buffers.h"

#include <cstddef>

#include "app/render/scene_shader.h"
#include "core/scene/icon_slot.h"

namespace tq::render {

MeshBuffers::MeshBuffers() { initializeOpenGLFunctions(); }

MeshBuffers::~MeshBuffers() {
  for (auto& [key, buffer] : buffers_) glDeleteBuffers(1, &buffer.id);
}

int MeshBuffers::Bind(const scene::MeshRef& mesh, std::uint64_t content_version) {
  const Key key{mesh.source, mesh.index, mesh.shape};
  // A key seen for the first time gets a Buffer with id 0, which the next step fills.
  Buffer& buffer = buffers_[key];
  if (buffer.id == 0) {
    glGenBuffers(1, &buffer.id);
    buffer.version = content_version + 1;  // anything but the current version: fill it now
  }
  glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
  // Any version other than the stored one triggers an upload, whether it went up or down.
  if (buffer.version != content_version) {
    const auto bytes = static_cast<GLsizeiptr>(mesh.vertices.size_bytes());
    glBufferData(GL_ARRAY_BUFFER, bytes, mesh.vertices.data(), GL_STATIC_DRAW);
    buffer.version = content_version;
    buffer.vertex_count = static_cast<int>(mesh.vertices.size());
  }
  constexpr GLsizei stride = sizeof(scene::IconVertex);
  glEnableVertexAttribArray(kPositionAttribute);
  glEnableVertexAttribArray(kNormalAttribute);
  glEnableVertexAttribArray(kTexCoordAttribute);
  glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(scene::IconVertex, x)));
  glVertexAttribPointer(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(scene::IconVertex, nx)));
  glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(scene::IconVertex, tu)));
  // Leftover vertices that make no whole triangle are dropped: 8 vertices draw 6.
  return buffer.vertex_count - buffer.vertex_count % 3;
}

void MeshBuffers::Unbind() {
  glDisableVertexAttribArray(kPositionAttribute);
  glDisableVertexAttribArray(kNormalAttribute);
  glDisableVertexAttribArray(kTexCoordAttribute);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace tq::render
