/*
 * Builds the scene's single shader program from the two embedded GLSL sources and feeds it
 * uniforms. The vertex stage computes a lit colour and a specular term per vertex, and the
 * fragment stage multiplies in the texture and adds the specular afterwards. The constructor fixes
 * attribute locations, compiles and links, then points the sampler at unit 0. The setters write
 * uniforms, which apply to the bound program, so callers bind first, set the per-frame values,
 * then set the per-item ones for each item.
 */
#include "app/render/scene_shader.h"

#include <QVector4D>

namespace tq::render {
namespace {

// Lighting happens in world space, where the scene gives the light's position. A point light lights
// only within its range; its attenuation is constant.
constexpr const char* kVertexShader = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texcoord;

uniform mat4 u_world;
uniform mat4 u_view_projection;
uniform vec3 u_eye;
uniform vec3 u_light_position;
uniform vec4 u_light_colour;
uniform float u_light_range;
uniform float u_light_attenuation;
uniform vec4 u_ambient_light;
uniform vec4 u_diffuse;
uniform vec4 u_ambient;
uniform vec4 u_specular;
uniform vec4 u_emissive;
uniform float u_power;
uniform float u_specular_on;

varying vec4 v_colour;
varying vec3 v_specular;
varying vec2 v_texcoord;

void main() {
  vec4 world_position = u_world * vec4(a_position, 1.0);
  gl_Position = u_view_projection * world_position;
  v_texcoord = a_texcoord;

  vec3 normal = normalize((u_world * vec4(a_normal, 0.0)).xyz);
  vec3 to_light = u_light_position - world_position.xyz;
  float distance = length(to_light);
  vec3 light_direction = to_light / max(distance, 0.0001);
  float reach = distance <= u_light_range ? 1.0 / u_light_attenuation : 0.0;
  float facing = max(dot(normal, light_direction), 0.0);

  vec3 lit = u_emissive.rgb + u_ambient.rgb * u_ambient_light.rgb +
             u_diffuse.rgb * u_light_colour.rgb * facing * reach;
  v_colour = vec4(clamp(lit, 0.0, 1.0), u_diffuse.a);

  vec3 halfway = normalize(normalize(u_eye - world_position.xyz) + light_direction);
  float shine = facing > 0.0 ? pow(max(dot(normal, halfway), 0.0), u_power) : 0.0;
  v_specular = clamp(u_specular.rgb * u_light_colour.rgb * shine * reach * u_specular_on, 0.0, 1.0);
}
)";

// Specular is added after texturing, so a dark texel still shows the highlight; the sum is capped
// at 1 per channel, while alpha is the lit colour's alpha times the texel's.
constexpr const char* kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform float u_textured;

varying vec4 v_colour;
varying vec3 v_specular;
varying vec2 v_texcoord;

void main() {
  vec4 colour = v_colour;
  if (u_textured > 0.5) colour *= texture2D(u_texture, v_texcoord);
  gl_FragColor = vec4(min(colour.rgb + v_specular, vec3(1.0)), colour.a);
}
)";

QVector4D Vector(const scene::ColourF& c) { return QVector4D(c.red, c.green, c.blue, c.alpha); }

// Byte channels are scaled to 0..1 with alpha 1: red 255 gives 1.0, and 128 gives about 0.502.
QVector4D Vector(scene::Rgb c) {
  return QVector4D(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1.0f);
}

}  // namespace

// Locations bound before linking take effect at the link, so they match the fixed constants that
// vertex buffers use.
SceneShader::SceneShader() {
  program_.bindAttributeLocation("a_position", kPositionAttribute);
  program_.bindAttributeLocation("a_normal", kNormalAttribute);
  program_.bindAttributeLocation("a_texcoord", kTexCoordAttribute);
  // The && chain stops at the first failure, so a vertex compile error skips the fragment and link
  // steps, and log_ holds that error.
  ready_ = program_.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
           program_.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) &&
           program_.link();
  log_ = program_.log();
  // The sampler is set once to unit 0, where SceneTextures::Bind puts every texture; the program
  // must be bound for the uniform to land.
  if (ready_) {
    program_.bind();
    program_.setUniformValue("u_texture", 0);
    program_.release();
  }
}

void SceneShader::SetCamera(const QMatrix4x4& view_projection, const QVector3D& eye) {
  program_.setUniformValue("u_view_projection", view_projection);
  program_.setUniformValue("u_eye", eye);
}

// A constant attenuation of zero or less becomes 1, because the shader divides by it: 0 gives full
// reach, and 2 halves the diffuse and specular light. Beyond light.range the reach is 0, and only
// emissive and ambient colour remain.
void SceneShader::SetLight(const scene::LightDescription& light, scene::Rgb ambient) {
  program_.setUniformValue("u_light_position",
                           QVector3D(light.position.x, light.position.y, light.position.z));
  program_.setUniformValue("u_light_colour", Vector(light.colour));
  program_.setUniformValue("u_light_range", light.range);
  program_.setUniformValue("u_light_attenuation",
                           light.constant_attenuation > 0.0f ? light.constant_attenuation : 1.0f);
  program_.setUniformValue("u_ambient_light", Vector(ambient));
}

// Passed as a 0 or 1 multiplier that zeroes the specular term in the vertex stage.
void SceneShader::SetDevice(const scene::DeviceSettings& device) {
  program_.setUniformValue("u_specular_on", device.specular ? 1.0f : 0.0f);
}

void SceneShader::SetWorld(const QMatrix4x4& world) { program_.setUniformValue("u_world", world); }

// The diffuse alpha becomes the alpha the fragment stage writes, before any texel alpha is
// multiplied in.
void SceneShader::SetMaterial(const scene::Material& material) {
  program_.setUniformValue("u_diffuse", Vector(material.diffuse));
  program_.setUniformValue("u_ambient", Vector(material.ambient));
  program_.setUniformValue("u_specular", Vector(material.specular));
  program_.setUniformValue("u_emissive", Vector(material.emissive));
  // A power of 0 would make pow(0, 0) undefined on some drivers; it also means no highlight.
  program_.setUniformValue("u_power", material.specular_power > 0.0f ? material.specular_power
                                                                     : 1.0f);
}

// A float flag, because the fragment stage tests it against 0.5.
void SceneShader::SetTextured(bool textured) {
  program_.setUniformValue("u_textured", textured ? 1.0f : 0.0f);
}

}  // namespace tq::render
