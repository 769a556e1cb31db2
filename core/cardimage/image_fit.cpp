/*
 * Decides whether an image may go onto a card, in three steps. The length must be a whole number
 * of pages, and that number must equal the card's page count. If page 0, once its ECC has
 * corrected it, carries the PS2 superblock magic, the geometry it describes must also be the
 * card's. An image whose page 0 lacks the magic passes on its size alone.
 */
#include "core/cardimage/image_fit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/cardimage/used_page_check.h"
#include "core/ps2fs/ps2_format_layout.h"

namespace tq::cardimage {
namespace {

// A console-formatted card's first page; nothing when page 0 holds something else (an erased or
// PC-formatted card), which the geometry check then leaves alone.
std::optional<ps2fs::Ps2Superblock> SuperblockOf(std::span<const std::uint8_t> page0) {
  ps2fs::Ps2Superblock superblock;
  static_assert(sizeof(superblock) <= link::kPageDataBytes);
  // The superblock is copied from the start of page 0; the static_assert keeps that copy within
  // the 512 data bytes.
  std::memcpy(&superblock, page0.data(), sizeof(superblock));
  // Without the magic, page 0 holds no superblock, and the geometry check is skipped.
  if (!std::equal(ps2fs::kSuperblockMagic.begin(), ps2fs::kSuperblockMagic.end(), superblock.magic.begin())) {
    return std::nullopt;
  }
  return superblock;
}

}  // namespace

ImageStatus CheckImageFits(std::span<const std::uint8_t> image, ImageLayout layout, const link::CardGeometry& card) {
  const std::size_t page_bytes = BytesPerPage(layout);
  // A ".ps2" image of 8650753 bytes fails here, being one byte past 16384 whole records.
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
  // Page 0 as the card will get it: a bit its ECC corrects must not read as another geometry.
  std::vector<std::uint8_t> page0(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(page_bytes));
  // A copy is corrected so the image itself is left unchanged. Only 528-byte records carry an ECC
  // to correct with.
  if (layout == ImageLayout::WithSpare) CorrectRecord(page0);
  if (const auto superblock = SuperblockOf(std::span<const std::uint8_t>(page0).first(link::kPageDataBytes))) {
    // Pages described are clusters × pages per cluster: for example 8192 clusters of 2 pages
    // describe 16384 pages.
    const std::int64_t described_pages =
        std::int64_t{superblock->clusters_per_card.get()} * superblock->pages_per_cluster.get();
    const std::int64_t described_block = superblock->pages_per_block.get();
    // Both the total page count and the block size must match the card's.
    if (described_pages != card.pages || described_block != card.pages_per_block) {
      return Fail(ImageError::Misfit, "the image's superblock describes a card of " +
                                          DescribePages(described_pages, described_block) + " and the card is " +
                                          DescribeCard(card));
    }
  }
  return {};
}

}  // namespace tq::cardimage
