#pragma once
// Reads a SmartMedia page image the way a host driver does, independently of how the templates are
// built: it finds the CIS block, maps logical blocks through the address fields in the spare areas
// and checks each page's ECC before handing out a logical sector.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/smtemplates/sm_page.h"

namespace tq::smtemplates::testing {

// Decodes a logical block address field as host drivers do: 0001 0AAA AAAA AAAP with even parity.
std::optional<std::uint16_t> DecodeAddressField(std::uint8_t high, std::uint8_t low);

class SmCardReader {
 public:
  SmCardReader(std::span<const PageRecord> pages, std::uint32_t pages_per_block,
               std::uint32_t cis_search_blocks);

  // Problems found while scanning: a block with a broken address, two blocks with one address, a
  // page whose ECC does not match its data. Empty for a sound image.
  const std::vector<std::string>& problems() const { return problems_; }

  std::optional<std::uint32_t> cis_block() const { return cis_block_; }
  const std::map<std::uint16_t, std::uint32_t>& logical_to_physical() const { return map_; }

  // The data of a logical sector, or empty when its logical block is not in the image.
  std::optional<Sector> ReadLogicalSector(std::uint32_t sector) const;

 private:
  void FindCis();
  void MapBlocks();

  std::span<const PageRecord> pages_;
  std::uint32_t pages_per_block_;
  std::uint32_t cis_search_blocks_;
  std::optional<std::uint32_t> cis_block_;
  std::map<std::uint16_t, std::uint32_t> map_;
  std::vector<std::string> problems_;
};

}  // namespace tq::smtemplates::testing
