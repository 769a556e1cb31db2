/*
 * Turns a FrameDescription into OpenGL calls. DrawScene sets the viewport, dithering, clear colour
 * and depth test from the frame's device settings, then for each item applies its mode's blend,
 * depth-write and cull states, material, texture, world matrix and mesh, and draws it as
 * triangles. Textures and meshes are uploaded by SceneTextures and MeshBuffers, which reuse their
 * uploads while the frame's content_version stays the same. When the shader did not build only the
 * clear is done, and Problems reports why.
 */
#include "app/render/frame_renderer.h"

#include "app/render/gl_transforms.h"

namespace tq::render {
namespace {

// Only SourceAlpha maps to GL_SRC_ALPHA; every other factor falls through to GL_ONE.
GLenum GlFactor(scene::BlendFactor factor) {
  switch (factor) {
    case scene::BlendFactor::SourceAlpha:
      return GL_SRC_ALPHA;
  }
  return GL_ONE;
}

}  // namespace

FrameRenderer::FrameRenderer(const std::filesystem::path& work_folder) : textures_(work_folder) {
  // Resolves the OpenGL entry points from the current context, so a context must be current here.
  initializeOpenGLFunctions();
}

std::vector<std::string> FrameRenderer::Problems() const {
  std::vector<std::string> problems = textures_.MissingPictures();
  if (!shader_.IsReady()) {
    problems.push_back("The scene's shader could not be built, so nothing is drawn: " +
                       shader_.Log().toStdString());
  }
  return problems;
}

QString FrameRenderer::RendererName() {
  return QString::fromLatin1(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

void FrameRenderer::ApplyRenderStates(scene::RenderMode mode) {
  const scene::RenderStates states = scene::RenderStatesOf(mode);
  // Blending and depth writes are set again for every item, so one item's mode never carries over
  // to the next.
  if (states.alpha_blending) {
    glEnable(GL_BLEND);
    glBlendFunc(GlFactor(states.source_factor), GlFactor(states.destination_factor));
  } else {
    glDisable(GL_BLEND);
  }
  glDepthMask(states.depth_writes ? GL_TRUE : GL_FALSE);
  switch (states.cull) {
    case scene::CullMode::None:
      glDisable(GL_CULL_FACE);
      break;
    case scene::CullMode::CounterClockwise:
      // Window coordinates keep the screen's orientation, so "counter-clockwise on the screen" is
      // OpenGL's counter-clockwise too: clockwise triangles face the camera.
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glCullFace(GL_BACK);
      break;
  }
}

void FrameRenderer::DrawScene(const scene::FrameDescription& frame, QSize viewport,
                              bool depth_buffer) {
  const scene::DeviceSettings& device = frame.device;
  glViewport(0, 0, viewport.width(), viewport.height());
  if (device.dither) {
    glEnable(GL_DITHER);
  } else {
    glDisable(GL_DITHER);
  }
  // Channels of 0..255 are scaled to 0..1 (128 gives about 0.502); alpha is always opaque.
  glClearColor(frame.clear_colour.red / 255.0f, frame.clear_colour.green / 255.0f,
               frame.clear_colour.blue / 255.0f, 1.0f);
  GLbitfield clear = GL_COLOR_BUFFER_BIT;
  // Testing needs both a depth buffer and the device's depth_test; the depth clear needs only the
  // buffer.
  const bool depth_test = depth_buffer && device.depth_test;
  if (depth_buffer) {
    // Writes are turned back on before the clear, because glClear honours the depth mask and the
    // previous frame's last item may have left it off.
    glDepthMask(GL_TRUE);
    glClearDepthf(frame.clear_depth);
    clear |= GL_DEPTH_BUFFER_BIT;
  }
  glClear(clear);
  if (depth_test) {
    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a surface drawn again at the same depth pass.
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }

  if (shader_.IsReady()) {
    shader_.Bind();
    // With column vectors the projection stands on the left: clip = projection x view x point.
    shader_.SetCamera(ToGlProjection(frame.projection) * ToGl(frame.view), EyeOf(frame.view));
    shader_.SetLight(frame.light, device.ambient_light);
    shader_.SetDevice(device);
    for (const scene::DrawItem& item : frame.items) {
      ApplyRenderStates(item.mode);
      shader_.SetMaterial(item.material);
      shader_.SetTextured(
          textures_.Bind(item.texture, frame.content_version, device.linear_filtering));
      shader_.SetWorld(ToGl(item.world));
      const int vertices = meshes_.Bind(item.mesh, frame.content_version);
      // A mesh with fewer than three vertices draws nothing.
      if (vertices > 0) glDrawArrays(GL_TRIANGLES, 0, vertices);
    }
    meshes_.Unbind();
    shader_.Release();
  }

  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

}  // namespace tq::render
