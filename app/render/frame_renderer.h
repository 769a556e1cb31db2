#pragma once
// Draws the scene part of a FrameDescription with OpenGL 2.1 / OpenGL ES 2 features: the clear,
// the camera, the light, and every item in order with its mode's render states, material, texture
// and world transform. It decides nothing: every value comes from the description.

#include <QOpenGLFunctions>
#include <QSize>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/render/mesh_buffers.h"
#include "app/render/scene_shader.h"
#include "app/render/scene_textures.h"
#include "core/scene/frame_description.h"

namespace tq::render {

class FrameRenderer : protected QOpenGLFunctions {
 public:
  // Needs a current context for its whole life (the destructor frees what it uploaded). Reads the
  // pictures from the working folder's "bin" folder.
  explicit FrameRenderer(const std::filesystem::path& work_folder);

  // Clears and draws the items into the bound framebuffer of `viewport` device pixels. Without a
  // depth buffer the depth test and the depth clear are left out, as for a device without one.
  // Leaves blending, culling and depth testing off and no program or buffer bound, so a painter
  // can write text over the picture next.
  void DrawScene(const scene::FrameDescription& frame, QSize viewport, bool depth_buffer);

  // What stands in the way of drawing right: a shader that did not build, pictures not found.
  std::vector<std::string> Problems() const;
  // The OpenGL renderer string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  QString RendererName();

 private:
  void ApplyRenderStates(scene::RenderMode mode);

  SceneShader shader_;
  SceneTextures textures_;
  MeshBuffers meshes_;
};

}  // namespace tq::render
