/*
 * Row-vector 4 x 4 transforms: a matrix is stored row by row and a point multiplies it from the
 * left, so a translation sits in row 3 and the w column is never read. The rotations, LookAt and
 * TransformPoint all keep to that layout.
 */
#include "core/scene/scene_math.h"

#include <cmath>

namespace tq::scene {
namespace {

Vec3 Minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalised(Vec3 v) {
  const float length = std::sqrt(Dot(v, v));
  // A zero-length vector comes back unchanged, all zeros, instead of being divided by 0 into NaNs.
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

Matrix4 IdentityMatrix() {
  Matrix4 identity;
  for (int i = 0; i < 4; ++i) identity.at(i, i) = 1.0f;
  return identity;
}

// Each cell is row `row` of `first` times column `column` of `then`, so p x first x then applies
// `first` to the point before `then`.
Matrix4 Multiply(const Matrix4& first, const Matrix4& then) {
  Matrix4 product;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += first.at(row, k) * then.at(k, column);
      product.at(row, column) = sum;
    }
  }
  return product;
}

Matrix4 RotationX(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  Matrix4 r = IdentityMatrix();
  // Example: RotationX(pi/2) has c = 0 and s = 1, and the point (0, 1, 0) then picks up row 1,
  // giving (0, 0, 1), so y turns into z.
  r.at(1, 1) = c;
  r.at(1, 2) = s;
  r.at(2, 1) = -s;
  r.at(2, 2) = c;
  return r;
}

Matrix4 RotationY(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  Matrix4 r = IdentityMatrix();
  r.at(0, 0) = c;
  r.at(0, 2) = -s;
  r.at(2, 0) = s;
  r.at(2, 2) = c;
  return r;
}

Matrix4 RotationZ(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  Matrix4 r = IdentityMatrix();
  r.at(0, 0) = c;
  r.at(0, 1) = s;
  r.at(1, 0) = -s;
  r.at(1, 1) = c;
  return r;
}

Matrix4 Translation(Vec3 offset) {
  Matrix4 t = IdentityMatrix();
  // The offset goes in row 3 because the point's w of 1 multiplies that row.
  t.at(3, 0) = offset.x;
  t.at(3, 1) = offset.y;
  t.at(3, 2) = offset.z;
  return t;
}

Matrix4 LookAt(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 forward = Normalised(Minus(target, eye));
  // Example: for eye (0, 5, -100), the origin as target and up (0, 1, 0), Cross(up, forward) works
  // out to (forward.z, 0, -forward.x), which normalises to (1, 0, 0), so right is +x.
  const Vec3 right = Normalised(Cross(up, forward));
  // forward and right are orthogonal unit vectors, so their cross product is already of unit
  // length.
  const Vec3 true_up = Cross(forward, right);
  Matrix4 view = IdentityMatrix();
  const Vec3 axes[3] = {right, true_up, forward};
  for (int column = 0; column < 3; ++column) {
    view.at(0, column) = axes[column].x;
    view.at(1, column) = axes[column].y;
    view.at(2, column) = axes[column].z;
    // Row 3 holds -dot(axis, eye), so the eye itself transforms to the origin: dot(axis, eye) -
    // dot(axis, eye) = 0 on every axis.
    view.at(3, column) = -Dot(axes[column], eye);
  }
  return view;
}

Vec3 TransformPoint(Vec3 p, const Matrix4& m) {
  // Only rows 0 to 2 and the translation row are used, and column 3 is ignored.
  return {p.x * m.at(0, 0) + p.y * m.at(1, 0) + p.z * m.at(2, 0) + m.at(3, 0),
          p.x * m.at(0, 1) + p.y * m.at(1, 1) + p.z * m.at(2, 1) + m.at(3, 1),
          p.x * m.at(0, 2) + p.y * m.at(1, 2) + p.z * m.at(2, 2) + m.at(3, 2)};
}

}  // namespace tq::scene
