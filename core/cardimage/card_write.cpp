/*
 * Writes a whole-card image to a card through TCardAccess. ImageWriter cuts each block of the
 * image into 528-byte page records. It only erases a block whose data is all FFh and writes any
 * other block with access.WriteBlock, then reads it back when verify is set. WriteImageToCard
 * checks reach and size and erases block 0. It then writes blocks 1 to n-1 and block 0 last, and
 * on a failure Unfinished builds the message.
 */
#include "core/cardimage/card_write.h"

#include <algorithm>
#include <vector>

namespace tq::cardimage {
namespace {

// One block of the image as page records (spare FFh where the image has none; it never travels).
std::vector<std::uint8_t> BlockRecords(std::span<const std::uint8_t> image, ImageLayout layout,
                                       const link::CardGeometry& geometry, std::int32_t block) {
  // Page bytes are 528 in a ".ps2" image and 512 in a ".bin" one.
  const std::size_t page_bytes = BytesPerPage(layout);
  const auto pages = static_cast<std::size_t>(geometry.pages_per_block);
  // The FFh fill stays as the spare of every record when the image has 512-byte pages.
  std::vector<std::uint8_t> records(pages * link::kPageRecordBytes, 0xFF);
  // A block starts at block × pages × page_bytes: block 3 with 16 pages of 528 bytes starts at
  // byte 25344.
  const std::size_t first = static_cast<std::size_t>(block) * pages * page_bytes;
  for (std::size_t i = 0; i < pages; ++i) {
    // In the 528-byte layout the image's own spare is copied too, but only the data is sent or
    // compared.
    const auto page = image.subspan(first + i * page_bytes, page_bytes);
    std::copy(page.begin(), page.end(), records.begin() + static_cast<std::ptrdiff_t>(i * link::kPageRecordBytes));
  }
  return records;
}

// A block whose pages all hold FFh data is only erased: programming them would give them an ECC the
// original card did not have. Only the data counts: the spare bytes are the image's, not the card's,
// and tools that keep no ECC leave anything there.
bool BlockIsErased(const std::vector<std::uint8_t>& records) {
  // Each record is checked only in its first kPageDataBytes bytes, stepping one record at a time.
  for (std::size_t at = 0; at < records.size(); at += link::kPageRecordBytes) {
    if (!IsErasedData(std::span<const std::uint8_t>(records).subspan(at, link::kPageDataBytes))) return false;
  }
  return true;
}

class ImageWriter {
 public:
  ImageWriter(link::TCardAccess& access, std::span<const std::uint8_t> image, ImageLayout layout,
              const ImageWriteOptions& options)
      : access_(access), image_(image), layout_(layout), options_(options), geometry_(access.Geometry()) {}

  ImageStatus WriteBlock(std::int32_t block) {
    const std::vector<std::uint8_t> records = BlockRecords(image_, layout_, geometry_, block);
    const link::BlockNo number{static_cast<std::uint32_t>(block)};
    const link::LinkStatus written =
        BlockIsErased(records) ? access_.Pages().EraseBlock(number) : access_.WriteBlock(number, records);
    if (!written) return Fail(ImageError::TransferFailed, written.message());
    // Verify runs after an erase as well, comparing the FFh read back.
    return options_.verify ? Verify(block, records) : ImageStatus{};
  }

  ImageStatus EraseFirstBlock() {
    if (auto erased = access_.Pages().EraseBlock(link::BlockNo{0}); !erased) {
      return Fail(ImageError::TransferFailed, erased.message());
    }
    return {};
  }

 private:
  ImageStatus Verify(std::int32_t block, const std::vector<std::uint8_t>& records) {
    const link::PageNo first = geometry_.FirstPageOf(link::BlockNo{static_cast<std::uint32_t>(block)});
    link::PageRecord read;
    for (std::int32_t i = 0; i < geometry_.pages_per_block; ++i) {
      const link::PageNo page{first.value + static_cast<std::uint32_t>(i)};
      if (auto ok = access_.Pages().ReadPage(page, read); !ok) return Fail(ImageError::TransferFailed, ok.message());
      const auto expected = records.begin() + static_cast<std::ptrdiff_t>(i) * link::kPageRecordBytes;
      // Only data bytes are compared, because the card computes its own spare from the data.
      if (!std::equal(read.begin(), read.begin() + link::kPageDataBytes, expected)) {
        return Fail(ImageError::VerifyFailed, "page " + std::to_string(page.value) + " reads back different from the image");
      }
    }
    return {};
  }

  link::TCardAccess& access_;
  std::span<const std::uint8_t> image_;
  ImageLayout layout_;
  // options_ is held by reference, so the options must outlive the writer; here they belong to
  // WriteImageToCard's caller.
  const ImageWriteOptions& options_;
  // The geometry is taken once from the access when the writer is built.
  link::CardGeometry geometry_;
};

// What a stop at `block` leaves, counted in the order the blocks are written (1 .. n-1, then 0).
std::string Unfinished(std::int32_t block, std::int32_t blocks, const ImageStatus& why) {
  const std::string again = " Write the image again to complete it.";
  // Block 0 is written last, so a failure here means every other block already holds the image.
  if (block == 0) {
    return "the card may be incomplete: " + why.message() + " while block 0 was written: blocks 1 to " +
           std::to_string(blocks - 1) + " hold the image, block 0 (the superblock) may not." + again;
  }
  // For example, with 8 blocks a stop at block 3 reports that blocks 1 to 2 hold the image and
  // blocks 3 to 7 do not. A stop at block 1 leaves out the "blocks 1 to" part.
  return "the card is half written: " + why.message() + " while block " + std::to_string(block) + " of " +
         std::to_string(blocks) + " was written: " +
         (block > 1 ? "blocks 1 to " + std::to_string(block - 1) + " hold the image, " : std::string()) + "blocks " +
         std::to_string(block) + " to " + std::to_string(blocks - 1) +
         " do not yet, and block 0 is erased, so the card reads as unformatted." + again;
}

}  // namespace

ImageStatus WriteImageToCard(link::TCardAccess& access, std::span<const std::uint8_t> image, ImageLayout layout,
                             const ImageWriteOptions& options, Progress& progress) {
  const link::CardGeometry geometry = access.Geometry();
  if (auto reach = CheckReach(geometry); !reach) return reach;
  // The size must match exactly: 16384 pages make 8650752 bytes as ".ps2" and 8388608 bytes as
  // ".bin".
  if (static_cast<std::int64_t>(image.size()) != ImageBytes(layout, geometry.pages)) {
    return Fail(ImageError::Misfit, "the image is not of the card's size");
  }
  ImageWriter writer(access, image, layout, options);
  const std::int32_t blocks = geometry.Blocks();
  progress.Report(0, blocks);
  // If block 0 cannot be erased, the loop never starts and no other block is touched.
  if (auto erased = writer.EraseFirstBlock(); !erased) {
    return Fail(erased.code(), erased.message() + "; nothing was written");
  }
  for (std::int32_t step = 1; step <= blocks; ++step) {
    // With 1024 blocks, steps 1 to 1023 write blocks 1 to 1023, and step 1024 gives 1024 % 1024 =
    // 0.
    const std::int32_t block = step % blocks;  // block 0 comes last
    if (auto written = writer.WriteBlock(block); !written) {
      return Fail(written.code(), Unfinished(block, blocks, written));
    }
    // Progress counts steps, not block numbers, so it climbs steadily to blocks/blocks with block
    // 0.
    progress.Report(step, blocks);
  }
  return {};
}

}  // namespace tq::cardimage
