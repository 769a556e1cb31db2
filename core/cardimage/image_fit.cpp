#include "core/cardimage/image_fit.h"

#include <algorithm>
#include <cstring>

#include "core/link/ps2_page_ecc.h"
#include "core/ps2fs/ps2_format_layout.h"

namespace tq::cardimage {
namespace {

// A console-formatted card's first page; nothing when page 0 holds something else (an erased or
// PC-formatted card), which the geometry check then leaves alone.
std::optional<ps2fs::Ps2Superblock> SuperblockOf(std::span<const std::uint8_t> page0) {
  ps2fs::Ps2Superblock superblock;
  static_assert(sizeof(superblock) <= link::kPageDataBytes);
  std::memcpy(&superblock, page0.data(), sizeof(superblock));
  if (!std::equal(ps2fs::kSuperblockMagic.begin(), ps2fs::kSuperblockMagic.end(), superblock.magic.begin())) {
    return std::nullopt;
  }
  return superblock;
}

// The console treats a page whose last spare byte is FFh as erased and checks no ECC on it.
bool CarriesEcc(std::span<const std::uint8_t> record) { return record[link::kPageRecordBytes - 1] != 0xFF; }

bool EccMatches(std::span<const std::uint8_t> record) {
  const auto spare = link::Ps2PageSpare(record.first<link::kPageDataBytes>());
  return std::equal(spare.begin(), spare.begin() + 12, record.begin() + link::kPageDataBytes);
}

}  // namespace

ImageStatus CheckImageFits(std::span<const std::uint8_t> image, ImageLayout layout, const link::CardGeometry& card) {
  const std::size_t page_bytes = BytesPerPage(layout);
  if (image.size() % page_bytes != 0) {
    return Fail(ImageError::Misfit, "the image is " + std::to_string(image.size()) +
                                        " bytes long, not a whole number of " + LayoutName(layout) +
                                        "; the card is " + DescribeCard(card));
  }
  const auto pages = static_cast<std::int64_t>(image.size() / page_bytes);
  if (pages != card.pages) {
    return Fail(ImageError::Misfit, "the image holds " + std::to_string(pages) + " pages (" + Megabytes(pages) +
                                        ") and the card is " + DescribeCard(card));
  }
  if (const auto superblock = SuperblockOf(image.first(link::kPageDataBytes))) {
    const std::int64_t described_pages =
        std::int64_t{superblock->clusters_per_card.get()} * superblock->pages_per_cluster.get();
    const std::int64_t described_block = superblock->pages_per_block.get();
    if (described_pages != card.pages || described_block != card.pages_per_block) {
      return Fail(ImageError::Misfit, "the image's superblock describes a card of " +
                                          DescribePages(described_pages, described_block) + " and the card is " +
                                          DescribeCard(card));
    }
  }
  if (layout == ImageLayout::WithSpare) {
    for (std::int64_t page = 0; page < pages; ++page) {
      const auto record = image.subspan(static_cast<std::size_t>(page) * page_bytes, page_bytes);
      if (CarriesEcc(record) && !EccMatches(record)) {
        return Fail(ImageError::Damaged, "page " + std::to_string(page) +
                                             " of the image does not match the ECC stored with it: the image is damaged");
      }
    }
  }
  return {};
}

}  // namespace tq::cardimage
