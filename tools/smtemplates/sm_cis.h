#pragma once
// The card identification block: the first good block of a physically formatted card. Hosts look
// for it to recognise the card as a disk and never map it to a logical block.

#include <array>
#include <cstdint>

#include "tools/smtemplates/sm_page.h"

namespace tq::smtemplates {

inline constexpr std::size_t kCisBytes = 128;
// Hosts recognise the CIS by this many leading bytes.
inline constexpr std::size_t kCisSignatureBytes = 10;

// The identification data as a PC-Card style tuple chain: a fixed disk with ATA interface.
const std::array<std::uint8_t, kCisBytes>& CisBytes();

// A CIS sector: the identification data twice, each followed by an identification-data field that
// formatters leave zero. Readers fall back to the second copy when the first is damaged.
struct CisSector {
  std::array<std::uint8_t, kCisBytes> cis;       // 0x000
  std::array<std::uint8_t, kCisBytes> idi;       // 0x080
  std::array<std::uint8_t, kCisBytes> cis_copy;  // 0x100
  std::array<std::uint8_t, kCisBytes> idi_copy;  // 0x180
};
static_assert(sizeof(CisSector) == kPageDataBytes);

Sector MakeCisSector();

// Pages of the CIS block that carry the CIS sector; its other pages stay erased.
inline constexpr std::uint32_t kCisPagesWritten = 2;

}  // namespace tq::smtemplates
