#pragma once
// The scene's transforms in OpenGL's terms. The scene writes row-vector matrices (p' = p x M) with a
// projection whose depth runs from 0 at the near plane to 1 at the far one; OpenGL multiplies column
// vectors and keeps depth from -w to w before mapping it back to 0..1 in the depth buffer.

#include <QMatrix4x4>
#include <QVector3D>

#include "core/scene/scene_math.h"

namespace tq::render {

// The same transform, written for column vectors.
QMatrix4x4 ToGl(const scene::Matrix4& matrix);

// The projection for column vectors, its 0..1 clip depth stretched to OpenGL's -1..1, so the depth
// buffer receives the same values a 0..1 device would store.
QMatrix4x4 ToGlProjection(const scene::Matrix4& projection);

// Where the camera of a rigid view transform stands, in world space (for the specular highlight).
QVector3D EyeOf(const scene::Matrix4& view);

}  // namespace tq::render
