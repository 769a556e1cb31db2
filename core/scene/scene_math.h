#pragma once
// Points and 4 x 4 transforms of the scene. Matrices follow the row-vector convention of the
// console-era 3D libraries the scene was designed for: a point is the row (x, y, z, 1) on the LEFT,
// p' = p x M, and Multiply(first, then) applies `first` before `then`. The space is left-handed
// (x right, y up, z into the screen), and a positive angle turns clockwise when seen looking down
// the axis toward the origin. A column-vector renderer may upload the 16 floats as they are into a
// column-major matrix: that transposes them, which is exactly the change of convention.

#include <array>

namespace tq::scene {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

struct Matrix4 {
  std::array<float, 16> m{};  // row by row
  float at(int row, int column) const { return m[static_cast<std::size_t>(row * 4 + column)]; }
  float& at(int row, int column) { return m[static_cast<std::size_t>(row * 4 + column)]; }
};

Matrix4 IdentityMatrix();
Matrix4 Multiply(const Matrix4& first, const Matrix4& then);
Matrix4 RotationX(float radians);
Matrix4 RotationY(float radians);
Matrix4 RotationZ(float radians);
Matrix4 Translation(Vec3 offset);
// A camera at `eye` looking at `target`, `up` giving the screen's upward direction.
Matrix4 LookAt(Vec3 eye, Vec3 target, Vec3 up);

// p x M for the point (x, y, z, 1), without the division by w (the scene's world and view
// transforms are affine).
Vec3 TransformPoint(Vec3 point, const Matrix4& matrix);

}  // namespace tq::scene
