/*
 * Maps a raw SmartMedia page image onto logical blocks the way a host driver would, apart from the
 * code that builds templates. The constructor runs FindCis and then MapBlocks, and that order
 * matters because mapping starts only after the CIS block. Every scanned page's spare area is
 * checked for status bytes, matching address copies, a decodable address and ECC, and each failure
 * is appended as text to problems_, while map_ records which physical block holds each logical
 * block. ReadLogicalSector then serves sectors through map_ without checking anything again.
 */
#include "sm_card_reader.h"

#include <algorithm>
#include <array>
#include <bit>

#include "tools/smtemplates/sm_ecc.h"

namespace tq::smtemplates::testing {
namespace {

// The leading CIS bytes host drivers compare to recognise the identification block.
constexpr std::array<std::uint8_t, 10> kCisSignature{0x01, 0x03, 0xD9, 0x01, 0xFF,
                                                     0x18, 0x02, 0xDF, 0x01, 0x20};
// Only the first 8 pages of each candidate block are searched for the signature.
constexpr std::uint32_t kCisSearchPages = 8;

bool IsErased(const PageRecord& page) {
  return std::all_of(page.begin(), page.end(), [](std::uint8_t b) { return b == 0xFF; });
}

// Counting set bits tolerates a few cleared bits: 0xFE has 7 ones and passes a minimum of 7, while
// 0xF0 has 4 and fails a minimum of 5.
bool StatusValid(std::uint8_t status, int min_ones) { return std::popcount(status) >= min_ones; }

// The first half page's ECC is stored at spare bytes 13..15 and the second half's at 8..10.
bool EccMatches(const PageRecord& page) {
  const auto data = DataOf(page);
  const auto spare = SpareOf(page);
  const SmEcc first = ComputeSmEcc(data.first<kHalfPageBytes>());
  const SmEcc second = ComputeSmEcc(data.last<kHalfPageBytes>());
  return std::equal(first.begin(), first.end(), spare.begin() + 13) &&
         std::equal(second.begin(), second.end(), spare.begin() + 8);
}

}  // namespace

// Bits 12..15 must be 0001 and the whole word must hold an even number of ones, parity bit
// included; the address is bits 1..11. Example: 0x1007 has four ones, so it passes, and (0x1007 >>
// 1) & 0x7FF is 3. An erased 0xFFFF fails the first test.
std::optional<std::uint16_t> DecodeAddressField(std::uint8_t high, std::uint8_t low) {
  const unsigned word = (static_cast<unsigned>(high) << 8) | low;
  if ((word & 0xF000) != 0x1000) return std::nullopt;
  if ((std::popcount(word) & 1) != 0) return std::nullopt;
  return static_cast<std::uint16_t>((word >> 1) & 0x7FF);
}

// The span does not own the pages, so the image must outlive the reader.
SmCardReader::SmCardReader(std::span<const PageRecord> pages, std::uint32_t pages_per_block,
                           std::uint32_t cis_search_blocks)
    : pages_(pages), pages_per_block_(pages_per_block), cis_search_blocks_(cis_search_blocks) {
  FindCis();
  MapBlocks();
}

// A trailing partial block is ignored, a block whose first page has a bad block status is skipped,
// and the first page matching the signature at offset 0 or 0x100 decides; with no match cis_block_
// stays empty.
void SmCardReader::FindCis() {
  const std::uint32_t blocks = static_cast<std::uint32_t>(pages_.size()) / pages_per_block_;
  for (std::uint32_t block = 0; block < std::min(blocks, cis_search_blocks_); ++block) {
    const PageRecord& first = pages_[block * pages_per_block_];
    if (!StatusValid(SpareOf(first)[5], 7)) continue;  // a bad block
    for (std::uint32_t page = 0; page < kCisSearchPages; ++page) {
      const PageRecord& record = pages_[block * pages_per_block_ + page];
      if (!StatusValid(SpareOf(record)[4], 5)) continue;
      const auto data = DataOf(record);
      const bool first_copy = std::equal(kCisSignature.begin(), kCisSignature.end(), data.begin());
      const bool second_copy =
          std::equal(kCisSignature.begin(), kCisSignature.end(), data.begin() + 0x100);
      if (first_copy || second_copy) {
        cis_block_ = block;
        return;
      }
    }
  }
}

void SmCardReader::MapBlocks() {
  const std::uint32_t blocks = static_cast<std::uint32_t>(pages_.size()) / pages_per_block_;
  // Blocks up to and including the CIS block are never mapped.
  const std::uint32_t first_mappable = cis_block_ ? *cis_block_ + 1 : 0;
  for (std::uint32_t block = first_mappable; block < blocks; ++block) {
    const std::uint32_t first_page = block * pages_per_block_;
    bool all_erased = true;
    for (std::uint32_t i = 0; i < pages_per_block_; ++i) {
      all_erased = all_erased && IsErased(pages_[first_page + i]);
    }
    if (all_erased) continue;

    // A page left erased inside a written block reads address 0xFFFF and is reported as broken, so
    // a sound image programs every page of each block it uses.
    std::optional<std::uint16_t> block_address;
    for (std::uint32_t i = 0; i < pages_per_block_; ++i) {
      const PageRecord& page = pages_[first_page + i];
      const auto spare = SpareOf(page);
      const std::string where = "block " + std::to_string(block) + " page " + std::to_string(i);
      if (!StatusValid(spare[5], 7)) problems_.push_back(where + ": block marked bad");
      if (!StatusValid(spare[4], 5)) problems_.push_back(where + ": data marked bad");
      if (spare[6] != spare[11] || spare[7] != spare[12]) {
        problems_.push_back(where + ": address copies differ");
      }
      const auto address = DecodeAddressField(spare[6], spare[7]);
      if (!address) {
        problems_.push_back(where + ": address field broken");
        continue;
      }
      if (block_address && *block_address != *address) {
        problems_.push_back(where + ": address differs from the block's first page");
      }
      // The first decodable address becomes the block's address; later pages are only compared
      // against it.
      block_address = block_address.value_or(*address);
      if (!EccMatches(page)) problems_.push_back(where + ": ECC does not match the data");
    }
    // A block in which no page has a decodable address stays unmapped.
    if (!block_address) continue;
    // Blocks are scanned in ascending order, so when two claim one logical block the lower
    // physical block keeps it and the other is only reported.
    if (!map_.emplace(*block_address, block).second) {
      problems_.push_back("logical block " + std::to_string(*block_address) +
                          " claimed by two physical blocks");
    }
  }
}

std::optional<Sector> SmCardReader::ReadLogicalSector(std::uint32_t sector) const {
  // The logical block is sector / pages_per_block and the page within it is the remainder: with 16
  // pages per block, sector 37 is page 5 of logical block 2.
  const auto found = map_.find(static_cast<std::uint16_t>(sector / pages_per_block_));
  if (found == map_.end()) return std::nullopt;
  const PageRecord& page = pages_[found->second * pages_per_block_ + sector % pages_per_block_];
  Sector data;
  std::copy(DataOf(page).begin(), DataOf(page).end(), data.begin());
  return data;
}

}  // namespace tq::smtemplates::testing
