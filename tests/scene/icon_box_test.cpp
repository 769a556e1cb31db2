/*
 * Checks the 36 vertices BuildBox writes for a box centred at (1, 2, 3) with half sizes 0.5, 1 and
 * 2. There are six faces of six vertices each, in the order -z, +z, +x, -x, +y, -y. Each face is
 * two triangles, (a, b, c) then (a, c, d), over its four corners. SetUp builds the box before each
 * test, and the tests read back positions, normals, winding and texture coordinates. Face 1 takes
 * the front rectangle and every other face takes the side rectangle.
 */
#include "core/scene/icon_box.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <tuple>

namespace tq::scene {
namespace {

// Plain 3-vector, used only for the edge and cross-product arithmetic below.
struct Vec {
  float x, y, z;
};
Vec Minus(const IconVertex& a, const IconVertex& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildBox(vertices, box, front, sides); }

  const BoxShape box{{1.0f, 2.0f, 3.0f}, 0.5f, 1.0f, 2.0f};
  const TexRect front{0.0f, 0.7f, 0.0f, 1.0f};
  const TexRect sides{0.8f, 0.9f, 0.1f, 0.2f};
  std::array<IconVertex, kBoxVertices> vertices{};
};

TEST_F(BoxTest, FacesComeInTableOrderWithOutwardNormals) {
  const std::array<Vec, 6> normals = {
      {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}}};
  for (std::size_t face = 0; face < 6; ++face) {
    const Vec n = normals[face];
    for (std::size_t i = 0; i < 6; ++i) {
      const IconVertex& v = vertices[face * 6 + i];
      EXPECT_EQ(std::make_tuple(v.nx, v.ny, v.nz), std::make_tuple(n.x, n.y, n.z))
          << "face " << face << " vertex " << i;
      // Every vertex lies on the face's plane.
      const float along = n.x * (v.x - 1.0f) + n.y * (v.y - 2.0f) + n.z * (v.z - 3.0f);
      // This is the half size along the face's axis. For face 0 (normal 0, 0, -1) at z = 1, along
      // is -(1 - 3) = 2 and half is 2.
      const float half = std::abs(n.x) * 0.5f + std::abs(n.y) * 1.0f + std::abs(n.z) * 2.0f;
      EXPECT_FLOAT_EQ(along, half) << "face " << face << " vertex " << i;
    }
    // Both triangles of a face wind the same way, facing out of the box.
    for (std::size_t t = 0; t < 2; ++t) {
      const IconVertex* tri = &vertices[face * 6 + t * 3];
      // Traced for face 0: b - a = (1, 0, 0) and c - a = (1, -2, 0), so the cross product is (0,
      // 0, -2), and its dot with (0, 0, -1) is 2 > 0.
      const Vec c = Cross(Minus(tri[1], tri[0]), Minus(tri[2], tri[0]));
      EXPECT_GT(c.x * n.x + c.y * n.y + c.z * n.z, 0.0f) << "face " << face << " triangle " << t;
    }
  }
}

TEST_F(BoxTest, EachFaceCoversItsFourCornersAsTwoTrianglesSharingTheDiagonal) {
  for (std::size_t face = 0; face < 6; ++face) {
    const IconVertex* f = &vertices[face * 6];
    // (a, b, c) then (a, c, d)
    EXPECT_EQ(std::make_tuple(f[3].x, f[3].y, f[3].z), std::make_tuple(f[0].x, f[0].y, f[0].z));
    EXPECT_EQ(std::make_tuple(f[4].x, f[4].y, f[4].z), std::make_tuple(f[2].x, f[2].y, f[2].z));
    // With f[3] and f[4] already matched to a and c, four distinct points means a, b, c and d are
    // all different corners.
    std::set<std::tuple<float, float, float>> corners;
    for (std::size_t i = 0; i < 6; ++i) corners.insert({f[i].x, f[i].y, f[i].z});
    EXPECT_EQ(corners.size(), 4u) << "face " << face;
  }
}

TEST_F(BoxTest, FirstFaceStartsAtTheUpperLeftBackCorner) {
  // The -z face: a = (-, +, -), b = (+, +, -), c = (+, -, -), d = (-, -, -).
  const IconVertex& a = vertices[0];
  const IconVertex& b = vertices[1];
  const IconVertex& c = vertices[2];
  const IconVertex& d = vertices[5];
  // Centre minus half x, centre plus half y, centre minus half z: (1 - 0.5, 2 + 1, 3 - 2).
  EXPECT_EQ(std::make_tuple(a.x, a.y, a.z), std::make_tuple(0.5f, 3.0f, 1.0f));
  EXPECT_EQ(std::make_tuple(b.x, b.y, b.z), std::make_tuple(1.5f, 3.0f, 1.0f));
  EXPECT_EQ(std::make_tuple(c.x, c.y, c.z), std::make_tuple(1.5f, 1.0f, 1.0f));
  EXPECT_EQ(std::make_tuple(d.x, d.y, d.z), std::make_tuple(0.5f, 1.0f, 1.0f));
}

TEST_F(BoxTest, FrontFaceTakesItsOwnRectangleAndCornersTakeRectangleCorners) {
  for (std::size_t face = 0; face < 6; ++face) {
    const TexRect& r = face == 1 ? front : sides;
    const IconVertex* f = &vertices[face * 6];
    // Corners a, b, c and d sit at positions 0, 1, 2 and 5 of the face's six vertices.
    const std::array<std::size_t, 4> abcd = {0, 1, 2, 5};
    const std::array<std::pair<float, float>, 4> expected = {
        {{r.tu0, r.tv0}, {r.tu1, r.tv0}, {r.tu1, r.tv1}, {r.tu0, r.tv1}}};
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(std::make_pair(f[abcd[k]].tu, f[abcd[k]].tv), expected[k])
          << "face " << face << " corner " << k;
    }
  }
}

}  // namespace
}  // namespace tq::scene
