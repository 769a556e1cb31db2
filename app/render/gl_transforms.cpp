#include "app/render/gl_transforms.h"

namespace tq::render {

QMatrix4x4 ToGl(const scene::Matrix4& matrix) {
  QMatrix4x4 gl;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) gl(row, column) = matrix.at(column, row);
  }
  return gl;
}

QMatrix4x4 ToGlProjection(const scene::Matrix4& projection) {
  // z' = 2 z - w takes the clip range 0..w to -w..w.
  QMatrix4x4 depth_range;
  depth_range(2, 2) = 2.0f;
  depth_range(2, 3) = -1.0f;
  return depth_range * ToGl(projection);
}

QVector3D EyeOf(const scene::Matrix4& view) {
  // The view is p x R + t with R orthonormal, so the eye is -t x transpose(R).
  QVector3D eye;
  for (int axis = 0; axis < 3; ++axis) {
    float sum = 0.0f;
    for (int column = 0; column < 3; ++column) sum += view.at(3, column) * view.at(axis, column);
    eye[axis] = -sum;
  }
  return eye;
}

}  // namespace tq::render
