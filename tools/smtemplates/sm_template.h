#pragma once
// A format template: the first pages of a SmartMedia card that has been physically formatted (CIS
// block, every other block erased) and then logically formatted (partition table, boot sector,
// FATs, root directory), page records in physical page order with their spare areas.

#include <cstdint>
#include <vector>

#include "tools/smtemplates/sm_geometry.h"
#include "tools/smtemplates/sm_page.h"
#include "tools/smtemplates/template_error.h"

namespace tq::smtemplates {

// The physical block that holds the card identification data on a card without factory-bad blocks.
inline constexpr std::uint32_t kCisPhysicalBlock = 0;

// Filler for the logical sectors between the partition table and the partition boot sector, which
// hold nothing; a formatter writing the whole first logical block writes them as zeros.
inline constexpr std::uint8_t kUnusedSectorFill = 0x00;

// The physical block a freshly formatted card stores a zone-0 logical block in: the blocks after
// the CIS block, in order.
inline std::uint32_t PhysicalBlockOf(std::uint32_t logical_block) {
  return kCisPhysicalBlock + 1 + logical_block;
}

// kTemplatePages page records for the card size; fails when the size cannot carry the standard
// layout or its formatted blocks do not fit in the template.
TemplateResult<std::vector<PageRecord>> BuildTemplate(const SmGeometry& geometry);

}  // namespace tq::smtemplates
