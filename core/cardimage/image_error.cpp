/*
 * Builds the size and geometry wording used in image messages. It also refuses a card whose
 * geometry is empty or larger than the adapter's page numbers can address.
 */
#include "core/cardimage/image_error.h"

#include "core/common/size_text.h"
#include "core/link/page_number.h"
#include "core/link/page_record.h"

namespace tq::cardimage {

std::string Megabytes(std::int64_t pages) {
  // Size counts data bytes only: 16384 pages × 512 gives 8388608 bytes. Spare bytes are not
  // counted.
  return SizeText(static_cast<std::uint64_t>(pages) * link::kPageDataBytes);
}

std::string DescribePages(std::int64_t pages, std::int64_t pages_per_block) {
  return std::to_string(pages) + " pages in blocks of " + std::to_string(pages_per_block);
}

std::string DescribeCard(const link::CardGeometry& geometry) {
  return "a card of " + Megabytes(geometry.pages) + " (" + DescribePages(geometry.pages, geometry.pages_per_block) + ")";
}

ImageStatus CheckReach(const link::CardGeometry& geometry) {
  // Zero or negative counts are refused before the size check, so the message never describes an
  // empty card.
  if (geometry.pages_per_block <= 0 || geometry.pages <= 0) {
    return Fail(ImageError::OutOfReach, "the card reported no usable geometry");
  }
  // A card just at kAddressablePages passes; one page more is refused.
  if (geometry.pages > link::kAddressablePages) {
    return Fail(ImageError::OutOfReach, "the card is " + DescribeCard(geometry) +
                                            ", and the adapter's page numbers reach only its first " +
                                            std::to_string(link::kAddressablePages) + " pages");
  }
  return {};
}

}  // namespace tq::cardimage
