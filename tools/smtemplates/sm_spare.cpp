/*
 * Builds spare areas and copies them in and out of page records. An address word gets its parity
 * bit. A programmed spare starts as an erased one and then takes good status, both address copies
 * and both ECCs. StoreSpare and LoadSpare copy the struct's bytes as they are, which depends on
 * SmSpare being exactly the 16 bytes its static_assert checks.
 */
#include "tools/smtemplates/sm_spare.h"

#include <bit>
#include <cstring>

namespace tq::smtemplates {

std::optional<std::uint16_t> EncodeBlockAddress(std::uint16_t logical_block) {
  if (logical_block >= kMaxLogicalBlocksPerZone) return std::nullopt;
  // The block number sits in bits 10..1; 999 still fits. Block 5 gives 0x100A, which has three
  // bits set, so bit 0 is set and the word becomes 0x100B.
  auto word = static_cast<std::uint16_t>(0x1000 | (logical_block << 1));
  if ((std::popcount(word) & 1) != 0) word |= 1;
  return word;
}

SmSpare MakeProgrammedSpare(std::span<const std::uint8_t, kPageDataBytes> data,
                            std::uint16_t address_word) {
  SmSpare spare = MakeErasedSpare();
  spare.data_status = kStatusGood;
  spare.block_status = kStatusGood;
  spare.block_address.set(address_word);
  spare.block_address_copy.set(address_word);
  // first<> covers data bytes 0..255 and last<> covers 256..511, matching the two ECC fields.
  spare.ecc_first_half = ComputeSmEcc(data.first<kHalfPageBytes>());
  spare.ecc_second_half = ComputeSmEcc(data.last<kHalfPageBytes>());
  return spare;
}

// Every field is filled with 0xFF here, so none of them keeps the zero from the value
// initialisation.
SmSpare MakeErasedSpare() {
  SmSpare spare{};
  spare.reserved.fill(0xFF);
  spare.data_status = 0xFF;
  spare.block_status = 0xFF;
  spare.block_address.set(0xFFFF);
  spare.ecc_second_half.fill(0xFF);
  spare.block_address_copy.set(0xFFFF);
  spare.ecc_first_half.fill(0xFF);
  return spare;
}

void StoreSpare(const SmSpare& spare, std::span<std::uint8_t, kPageSpareBytes> out) {
  std::memcpy(out.data(), &spare, sizeof spare);
}

SmSpare LoadSpare(std::span<const std::uint8_t, kPageSpareBytes> in) {
  SmSpare spare;
  std::memcpy(&spare, in.data(), sizeof spare);
  return spare;
}

}  // namespace tq::smtemplates
