#include "tools/smtemplates/sm_ecc.h"

#include <bit>

namespace tq::smtemplates {
namespace {

unsigned Parity(unsigned value) { return static_cast<unsigned>(std::popcount(value)) & 1U; }

}  // namespace

SmEcc ComputeSmEcc(std::span<const std::uint8_t, kHalfPageBytes> half_page) {
  // Line parity bit 2k covers the bytes whose index has bit k clear, bit 2k+1 those with bit k set.
  unsigned line_parity = 0;  // LP15..LP0
  unsigned column_sum = 0;   // XOR of all bytes; the column parities come from it
  for (unsigned index = 0; index < kHalfPageBytes; ++index) {
    const unsigned byte = half_page[index];
    column_sum ^= byte;
    if (Parity(byte) == 0) continue;
    for (unsigned k = 0; k < 8; ++k) {
      const bool bit_set = ((index >> k) & 1U) != 0;
      line_parity ^= 1U << (2 * k + (bit_set ? 1 : 0));
    }
  }
  const unsigned column_parity =
      Parity(column_sum & 0x55) | (Parity(column_sum & 0xAA) << 1) |
      (Parity(column_sum & 0x33) << 2) | (Parity(column_sum & 0xCC) << 3) |
      (Parity(column_sum & 0x0F) << 4) | (Parity(column_sum & 0xF0) << 5);
  return SmEcc{
      static_cast<std::uint8_t>(~line_parity & 0xFF),
      static_cast<std::uint8_t>(~(line_parity >> 8) & 0xFF),
      static_cast<std::uint8_t>((~(column_parity << 2) & 0xFC) | 0x03),
  };
}

}  // namespace tq::smtemplates
