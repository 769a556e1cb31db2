#pragma once
// The 16-byte spare area that SmartMedia keeps beside each 512-byte page, and the logical block
// address field in it through which hosts find where a logical block lives.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "tools/smtemplates/sm_ecc.h"
#include "tools/smtemplates/sm_page.h"

namespace tq::smtemplates {

inline constexpr std::uint8_t kStatusGood = 0xFF;  // data status and block status of a sound page

// The address field is big-endian, unlike everything in the logical format above it.
struct SmBlockAddressField {
  std::array<std::uint8_t, 2> be{};

  std::uint16_t get() const { return static_cast<std::uint16_t>((be[0] << 8) | be[1]); }
  void set(std::uint16_t value) {
    be[0] = static_cast<std::uint8_t>(value >> 8);
    be[1] = static_cast<std::uint8_t>(value);
  }
};
static_assert(sizeof(SmBlockAddressField) == 2);

struct SmSpare {
  std::array<std::uint8_t, 4> reserved;    // 0x0: left 0xFF
  std::uint8_t data_status;                // 0x4: 0xFF while the page's data is sound
  std::uint8_t block_status;               // 0x5: 0xFF while the block is good
  SmBlockAddressField block_address;       // 0x6: logical block address, copy 1
  SmEcc ecc_second_half;                   // 0x8: ECC of data bytes 256..511
  SmBlockAddressField block_address_copy;  // 0xB: logical block address, copy 2
  SmEcc ecc_first_half;                    // 0xD: ECC of data bytes 0..255
};
static_assert(sizeof(SmSpare) == kPageSpareBytes);

// Zone-relative logical blocks run 0..999 (0..499 on 4 MB cards).
inline constexpr std::uint16_t kMaxLogicalBlocksPerZone = 1000;

// The address field of a zone-relative logical block: 0001 0AAA AAAA AAAP, with P making the whole
// word's parity even. Empty for a block number that no zone has.
std::optional<std::uint16_t> EncodeBlockAddress(std::uint16_t logical_block);

// The address word the card identification block carries instead of a logical block.
inline constexpr std::uint16_t kCisBlockAddress = 0x0000;

// The spare of a programmed page: both ECCs over the page's data, the address field in both copies.
SmSpare MakeProgrammedSpare(std::span<const std::uint8_t, kPageDataBytes> data,
                            std::uint16_t address_word);

// The spare of an erased page: every byte 0xFF.
SmSpare MakeErasedSpare();

void StoreSpare(const SmSpare& spare, std::span<std::uint8_t, kPageSpareBytes> out);
SmSpare LoadSpare(std::span<const std::uint8_t, kPageSpareBytes> in);

}  // namespace tq::smtemplates
