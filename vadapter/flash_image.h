#pragma once
// A card image file treated as NAND flash: 528-byte page records, an erased page reads FFh, a page
// program can only clear bits, an erase sets a whole block back to FFh. Every change is written to
// the file before the call returns, so it outlives the process that made it.
//
// A writable image on a local file system, without holes, is mapped: a page program is then a store
// into the file's cached pages. Small writes into a file held in large cached folios cost the kernel
// a walk over every block of the folio (about 8 us per 528-byte pwrite on ext4, 0.6 us through the
// mapping), and a card write is hundreds of them. Any other image is reached with file calls: reads a
// whole erase block at a time, the last blocks used kept in memory. Either way the image is the
// adapter's card, which nothing else writes while the adapter serves it (each card query opens the
// image afresh).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/common/result.h"

namespace tq::vadapter {

enum class ImageError : std::uint8_t { CannotOpen, WrongSize, IoFailed, ReadOnly };

// How an image is reached: mapped where that is safe, or always with file calls.
enum class ImageAccess : std::uint8_t { MappedWhereSafe, FileCalls };

// What a change to a card image the user may not write says.
std::string ReadOnlyImageText(const std::string& path);

class FlashImage {
 public:
  static constexpr std::size_t kRecordBytes = 528;
  static constexpr std::size_t kDataBytes = 512;

  FlashImage() = default;
  ~FlashImage();
  FlashImage(FlashImage&& other) noexcept;
  FlashImage& operator=(FlashImage&& other) noexcept;
  FlashImage(const FlashImage&) = delete;
  FlashImage& operator=(const FlashImage&) = delete;

  // A file the user may read but not write opens read-only: the card lists and backs up, and every
  // change is refused with ImageError::ReadOnly.
  static Result<FlashImage, ImageError> Open(const std::string& path, int pages_per_block,
                                             ImageAccess access = ImageAccess::MappedWhereSafe);

  int pages() const { return pages_; }
  int pages_per_block() const { return pages_per_block_; }
  const std::string& path() const { return path_; }
  bool read_only() const { return read_only_; }
  bool mapped() const { return mapped_ != nullptr; }

  // Page numbers beyond the card wrap around it, as the unused high address bits of a chip do.
  Status<ImageError> Read(int page, std::span<std::uint8_t, kRecordBytes> record) const;
  // ANDs the data into the page and the spare into its spare area.
  Status<ImageError> Program(int page, std::span<const std::uint8_t, kDataBytes> data,
                             std::span<const std::uint8_t, 16> spare);
  // Erases the block holding `page`.
  Status<ImageError> EraseBlockOf(int page);

 private:
  Status<ImageError> RefuseChange() const;
  void Close();
  std::size_t ImageBytes() const { return kRecordBytes * static_cast<std::size_t>(pages_); }
  // The mapped records from `page` (already wrapped) on, `bytes` of which the caller is about to use.
  std::uint8_t* MappedRecords(int page, std::size_t bytes) const;
  // The block of page records holding `page` (already wrapped), from memory or from the file; null
  // when the file cannot be read.
  std::uint8_t* BlockOf(int page) const;
  struct KeptBlock;
  // The kept block for the block starting at first_page, or the least recently used one emptied for it.
  KeptBlock& KeptSlotFor(int first_page) const;
  void ForgetBlockOf(int page) const;
  std::size_t BlockBytes() const { return kRecordBytes * static_cast<std::size_t>(pages_per_block_); }

  static constexpr std::size_t kBlocksKept = 32;
  // Pages used through the mapping count towards the process's resident memory, and a whole-card
  // dump would end up holding the whole image; past this many bytes used, the mapping lets them go.
  static constexpr std::size_t kMappedBytesHeld = 2u << 20;
  struct KeptBlock {
    int first_page = -1;
    std::uint64_t last_use = 0;
    std::vector<std::uint8_t> records;
  };

  mutable std::vector<KeptBlock> kept_;
  mutable std::uint64_t uses_ = 0;
  int fd_ = -1;
  std::uint8_t* mapped_ = nullptr;
  mutable std::size_t mapped_bytes_used_ = 0;
  int pages_ = 0;
  int pages_per_block_ = 16;
  bool read_only_ = false;
  std::string path_;
};

}  // namespace tq::vadapter
