/*
 * Tests ComputeSmEcc over 256-byte half pages in two ways. A table of fixed inputs must give known
 * codes. For every single-bit flip of one pseudo-random half page, the difference between the
 * stored and the recomputed code must name the flipped byte and bit.
 */
#include "tools/smtemplates/sm_ecc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "tools/smtemplates/sm_cis.h"

namespace tq::smtemplates {
namespace {

using HalfPage = std::array<std::uint8_t, kHalfPageBytes>;

HalfPage Filled(std::uint8_t value) {
  HalfPage data;
  data.fill(value);
  return data;
}

// One linear congruential step per byte, keeping bits 16..23 of the state, so a given seed always
// yields the same half page.
HalfPage PseudoRandom(std::uint32_t seed) {
  HalfPage data;
  for (auto& byte : data) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  return data;
}

struct EccVector {
  const char* name;
  HalfPage data;
  SmEcc ecc;
};

std::vector<EccVector> KnownVectors() {
  // Single bits at the two ends of the half page, byte 0 bit 0 and byte 255 bit 7, each give a
  // distinct code.
  HalfPage first_bit = Filled(0x00);
  first_bit[0] = 0x01;
  HalfPage last_bit = Filled(0x00);
  last_bit[255] = 0x80;
  HalfPage cis_half = Filled(0x00);
  std::copy(CisBytes().begin(), CisBytes().end(), cis_half.begin());
  return {
      {"erased", Filled(0xFF), {0xFF, 0xFF, 0xFF}},
      {"zeros", Filled(0x00), {0xFF, 0xFF, 0xFF}},
      {"bit 0 of byte 0", first_bit, {0xAA, 0xAA, 0xAB}},
      {"bit 7 of byte 255", last_bit, {0x55, 0x55, 0x57}},
      {"CIS half page", cis_half, {0x0C, 0xCC, 0xC3}},
  };
}

TEST(SmEcc, MatchesKnownVectors) {
  for (const EccVector& vector : KnownVectors()) {
    EXPECT_EQ(ComputeSmEcc(vector.data), vector.ecc) << vector.name;
  }
}

// What makes the code worth storing: a single flipped bit anywhere in the data shows up in the
// stored-vs-computed difference as the correctable pattern that names its byte and bit.
TEST(SmEcc, EverySingleBitErrorIsLocatedByTheSyndrome) {
  const HalfPage original = PseudoRandom(0x5EED);
  const SmEcc stored = ComputeSmEcc(original);
  for (unsigned index = 0; index < kHalfPageBytes; ++index) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      HalfPage damaged = original;
      damaged[index] ^= static_cast<std::uint8_t>(1u << bit);
      const SmEcc computed = ComputeSmEcc(damaged);
      // The syndrome is the stored code XOR the recomputed one, taken byte by byte.
      const unsigned x0 = stored[0] ^ computed[0];
      const unsigned x1 = stored[1] ^ computed[1];
      const unsigned x2 = stored[2] ^ computed[2];
      SCOPED_TRACE("byte " + std::to_string(index) + " bit " + std::to_string(bit));
      // Each parity pair has exactly one member flipped.
      ASSERT_EQ((x0 ^ (x0 >> 1)) & 0x55, 0x55u);
      ASSERT_EQ((x1 ^ (x1 >> 1)) & 0x55, 0x55u);
      ASSERT_EQ((x2 ^ (x2 >> 1)) & 0x54, 0x54u);
      ASSERT_EQ(x2 & 0x03, 0u) << "the two fixed bits never change";
      // The odd bits of x0 give index bits 0..3, those of x1 give bits 4..7, and odd bits 3, 5 and
      // 7 of x2 give the bit. Example from the vectors: zeros give FF FF FF and bit 0 of byte 0
      // gives AA AA AB, so x0 = x1 = 0x55 and x2 = 0x54; all their odd bits are clear, which
      // locates byte 0, bit 0.
      unsigned located_index = 0;
      for (unsigned k = 0; k < 4; ++k) {
        located_index |= ((x0 >> (2 * k + 1)) & 1u) << k;
        located_index |= ((x1 >> (2 * k + 1)) & 1u) << (k + 4);
      }
      unsigned located_bit = 0;
      for (unsigned k = 0; k < 3; ++k) located_bit |= ((x2 >> (2 * k + 3)) & 1u) << k;
      ASSERT_EQ(located_index, index);
      ASSERT_EQ(located_bit, bit);
    }
  }
}

}  // namespace
}  // namespace tq::smtemplates
