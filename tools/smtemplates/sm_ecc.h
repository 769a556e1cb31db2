#pragma once
// The SmartMedia ECC: a Hamming code over 256 data bytes in 3 bytes, able to correct one flipped
// bit. A page carries two of them, one per half.

#include <array>
#include <cstdint>
#include <span>

#include "tools/smtemplates/sm_page.h"

namespace tq::smtemplates {

// Byte 0: line parities LP7..LP0, byte 1: LP15..LP8, byte 2: column parities CP5..CP0 in bits 7..2
// with bits 1..0 set; every parity stored inverted, so erased (all 0xFF) data has an all-0xFF ECC.
using SmEcc = std::array<std::uint8_t, 3>;

SmEcc ComputeSmEcc(std::span<const std::uint8_t, kHalfPageBytes> half_page);

}  // namespace tq::smtemplates
