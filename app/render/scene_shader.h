#pragma once
// The one shader program that draws every item of a frame, reproducing the fixed lighting pipeline
// the scene was designed for: per-vertex (Gouraud) lighting by one point light plus an ambient light,
// a material with emission and a specular power, the texture multiplied by the lit colour and the
// specular light added after texturing. Written for GLSL 1.10 / GLSL ES 1.00 so that software
// renderers of OpenGL 2.1 and OpenGL ES 2 both run it.

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <QString>
#include <QVector3D>

#include "core/scene/frame_description.h"

namespace tq::render {

// Attribute locations, fixed before linking so vertex buffers can be set up without asking.
inline constexpr int kPositionAttribute = 0;
inline constexpr int kNormalAttribute = 1;
inline constexpr int kTexCoordAttribute = 2;

class SceneShader {
 public:
  // Compiles and links with the current context; a failure leaves IsReady() false and the reason in
  // Log().
  SceneShader();

  bool IsReady() const { return ready_; }
  const QString& Log() const { return log_; }

  void Bind() { program_.bind(); }
  void Release() { program_.release(); }

  // Per frame.
  void SetCamera(const QMatrix4x4& view_projection, const QVector3D& eye);
  void SetLight(const scene::LightDescription& light, scene::Rgb ambient);
  void SetDevice(const scene::DeviceSettings& device);
  // Per item.
  void SetWorld(const QMatrix4x4& world);
  void SetMaterial(const scene::Material& material);
  void SetTextured(bool textured);

 private:
  QOpenGLShaderProgram program_;
  bool ready_ = false;
  QString log_;
};

}  // namespace tq::render
