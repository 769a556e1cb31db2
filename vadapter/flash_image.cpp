/*
 * Keeps a card image file behaving as NAND flash of 528-byte page records, and serves page reads,
 * page programs and block erases on it. Open checks that the file is a whole number of erase
 * blocks and falls back to read-only when writing is refused. It maps the file only when the file
 * is writable, mapping was asked for and MappingIsSafe agrees. A mapped image is read and changed
 * through MappedRecords, which drops the mapping's resident pages once enough bytes have passed
 * through it. Any other image goes through BlockOf, which keeps up to kBlocksKept whole blocks in
 * memory, chosen by KeptSlotFor on a least-recently-used count; each change reaches the file
 * before the kept copy is updated.
 */
#include "vadapter/flash_image.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/common/positioned_io.h"

namespace tq::vadapter {

namespace {

// A store through a mapping that needs disk space the file system cannot give kills the process with
// SIGBUS, where a pwrite would fail with an error the user reads. On ext2/3/4 and tmpfs a file without
// holes already owns every block it maps, so stores into it never ask for space; copy-on-write and
// network file systems give no such promise.
bool MappingIsSafe(int fd, const struct stat& st) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  const bool owns_its_blocks = fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC;
  // st_blocks counts 512-byte units: a 135168-byte image with all its space allocated reports at
  // least 264 of them, and fewer means some range has no block behind it.
  const bool has_holes = static_cast<off_t>(st.st_blocks) * 512 < st.st_size;
  // A failed fstatfs, any other file-system type or a file that is not regular all lead to file
  // calls instead of a mapping.
  return owns_its_blocks && S_ISREG(st.st_mode) && !has_holes;
}

}  // namespace

FlashImage::~FlashImage() { Close(); }

void FlashImage::Close() {
  // The length given to munmap must match the one given to mmap; ImageBytes derives both from
  // pages_, which is set once at open.
  if (mapped_ != nullptr) ::munmap(mapped_, ImageBytes());
  if (fd_ >= 0) ::close(fd_);
  // Resetting both fields makes a second Close, such as the destructor's after a move, do nothing.
  mapped_ = nullptr;
  fd_ = -1;
}

FlashImage::FlashImage(FlashImage&& other) noexcept { *this = std::move(other); }

FlashImage& FlashImage::operator=(FlashImage&& other) noexcept {
  if (this != &other) {
    // Releases this image's own file and mapping before it takes over the other's.
    Close();
    fd_ = other.fd_;
    mapped_ = other.mapped_;
    mapped_bytes_used_ = other.mapped_bytes_used_;
    kept_ = std::move(other.kept_);
    uses_ = other.uses_;
    pages_ = other.pages_;
    pages_per_block_ = other.pages_per_block_;
    read_only_ = other.read_only_;
    path_ = std::move(other.path_);
    // The moved-from image keeps its sizes but owns no file and no mapping, so its destructor
    // releases nothing that now belongs to this one.
    other.fd_ = -1;
    other.mapped_ = nullptr;
  }
  return *this;
}

Result<FlashImage, ImageError> FlashImage::Open(const std::string& path, int pages_per_block, ImageAccess access) {
  bool read_only = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // Only permission errors and a read-only file system retry the open read-only; any other
  // failure, such as a missing file, is reported as CannotOpen.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    read_only = fd >= 0;
  }
  if (fd < 0) return Fail(ImageError::CannotOpen, "cannot open card image '" + path + "': " + std::strerror(errno));
  struct stat st {};
  ::fstat(fd, &st);
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t block_bytes = kRecordBytes * static_cast<std::size_t>(pages_per_block);
  // With 16 pages per block a block is 8448 bytes: a 135168-byte file passes as 16 blocks of 256
  // pages, while an empty file or one a single record short fails.
  if (size == 0 || size % block_bytes != 0) {
    ::close(fd);
    return Fail(ImageError::WrongSize, "card image '" + path + "' is not a whole number of erase blocks");
  }
  FlashImage image;
  image.fd_ = fd;
  image.pages_ = static_cast<int>(size / kRecordBytes);
  image.pages_per_block_ = pages_per_block;
  image.read_only_ = read_only;
  image.path_ = path;
  if (!read_only && access == ImageAccess::MappedWhereSafe && MappingIsSafe(fd, st)) {
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // A failed mmap leaves mapped_ null, and the image still works through file calls.
    if (mapped != MAP_FAILED) image.mapped_ = static_cast<std::uint8_t*>(mapped);
  }
  return image;
}

std::uint8_t* FlashImage::MappedRecords(int page, std::size_t bytes) const {
  mapped_bytes_used_ += bytes;
  // mapped_bytes_used_ adds up the bytes handed out; once it passes kMappedBytesHeld (2 MiB, about
  // 3971 page records), the whole mapping is dropped and the count restarts at this call's bytes,
  // whose pages are used right after.
  if (mapped_bytes_used_ > kMappedBytesHeld) {
    // Lets go of the mapping's pages only: in a shared file mapping their contents, changed ones
    // included, stay in the file's cache, and the next use maps them again.
    ::madvise(mapped_, ImageBytes(), MADV_DONTNEED);
    mapped_bytes_used_ = bytes;
  }
  return mapped_ + static_cast<std::size_t>(page) * kRecordBytes;
}

FlashImage::KeptBlock& FlashImage::KeptSlotFor(int first_page) const {
  // Each call counts one use. A block already kept is stamped and returned as it is; otherwise a
  // new slot is added while fewer than kBlocksKept exist, or else the slot with the smallest
  // last_use is taken.
  ++uses_;
  KeptBlock* oldest = nullptr;
  for (KeptBlock& kept : kept_) {
    if (kept.first_page == first_page) {
      kept.last_use = uses_;
      return kept;
    }
    if (oldest == nullptr || kept.last_use < oldest->last_use) oldest = &kept;
  }
  KeptBlock* slot = kept_.size() < kBlocksKept ? &kept_.emplace_back() : oldest;
  // An evicted slot already has this size; a newly added one gets its buffer here.
  slot->records.resize(BlockBytes());
  slot->first_page = -1;  // until its records are filled in
  slot->last_use = uses_;
  return *slot;
}

std::uint8_t* FlashImage::BlockOf(int page) const {
  // Rounds down to the block's first page: page 37 with 16 pages per block gives 32.
  const int first = page / pages_per_block_ * pages_per_block_;
  KeptBlock& kept = KeptSlotFor(first);
  // A slot just handed out has first_page -1, so the whole block is read from the file. first_page
  // is set only after that read succeeds, so a failed read leaves the slot empty.
  if (kept.first_page != first) {
    if (!PreadAll(fd_, kept.records.data(), BlockBytes(), static_cast<off_t>(first) * static_cast<off_t>(kRecordBytes))) {
      return nullptr;
    }
    kept.first_page = first;
  }
  return kept.records.data();
}

void FlashImage::ForgetBlockOf(int page) const {
  const int first = page / pages_per_block_ * pages_per_block_;
  // Runs after a failed write, so the next use of this block reads it back from the file instead
  // of trusting a copy that may differ from it.
  for (KeptBlock& kept : kept_) {
    if (kept.first_page == first) kept.first_page = -1;
  }
}

Status<ImageError> FlashImage::Read(int page, std::span<std::uint8_t, kRecordBytes> record) const {
  // With 256 pages, page 300 reads page 44.
  page %= pages_;
  if (mapped()) {
    std::copy_n(MappedRecords(page, kRecordBytes), kRecordBytes, record.begin());
    return {};
  }
  const std::uint8_t* block = BlockOf(page);
  if (block == nullptr) return Fail(ImageError::IoFailed, "cannot read card image '" + path_ + "'");
  // Page 37 with 16 pages per block is record 5 of the block that starts at page 32.
  const std::uint8_t* stored = block + static_cast<std::size_t>(page % pages_per_block_) * kRecordBytes;
  std::copy_n(stored, kRecordBytes, record.begin());
  return {};
}

std::string ReadOnlyImageText(const std::string& path) {
  return "the card image '" + path + "' is read-only: its saves can be listed and backed up, but changing the card "
         "needs write permission on the file";
}

Status<ImageError> FlashImage::RefuseChange() const { return Fail(ImageError::ReadOnly, ReadOnlyImageText(path_)); }

Status<ImageError> FlashImage::Program(int page, std::span<const std::uint8_t, kDataBytes> data,
                                       std::span<const std::uint8_t, 16> spare) {
  if (read_only_) return RefuseChange();
  page %= pages_;
  if (mapped()) {
    std::uint8_t* stored = MappedRecords(page, kRecordBytes);
    // ANDing keeps the rule of flash: a cleared bit stays 0 until an erase, so programming 0x0F
    // over a stored 0xF0 leaves 0x00.
    for (std::size_t i = 0; i < kDataBytes; ++i) stored[i] &= data[i];
    for (std::size_t i = 0; i < 16; ++i) stored[kDataBytes + i] &= spare[i];
    return {};
  }
  std::uint8_t* block = BlockOf(page);
  if (block == nullptr) return Fail(ImageError::IoFailed, "cannot read card image '" + path_ + "'");
  std::array<std::uint8_t, kRecordBytes> record{};
  std::uint8_t* stored = block + static_cast<std::size_t>(page % pages_per_block_) * kRecordBytes;
  // Works on a copy, so the kept block changes only once the file holds the new record.
  std::copy_n(stored, kRecordBytes, record.begin());
  for (std::size_t i = 0; i < kDataBytes; ++i) record[i] &= data[i];
  for (std::size_t i = 0; i < 16; ++i) record[kDataBytes + i] &= spare[i];
  if (!PwriteAll(fd_, record.data(), kRecordBytes, static_cast<off_t>(page) * static_cast<off_t>(kRecordBytes))) {
    ForgetBlockOf(page);  // the file may hold part of the record
    return Fail(ImageError::IoFailed, "cannot write card image '" + path_ + "'");
  }
  std::copy(record.begin(), record.end(), stored);
  return {};
}

Status<ImageError> FlashImage::EraseBlockOf(int page) {
  if (read_only_) return RefuseChange();
  page %= pages_;
  const int first = page / pages_per_block_ * pages_per_block_;
  if (mapped()) {
    // Fills the whole block in place; BlockBytes is passed so that MappedRecords counts all of it.
    std::fill_n(MappedRecords(first, BlockBytes()), BlockBytes(), 0xFF);
    return {};
  }
  // Takes the slot for this block whether or not it is already kept, since the erase replaces
  // every byte and needs nothing read from the file.
  KeptBlock& kept = KeptSlotFor(first);
  kept.first_page = -1;  // until the file holds the erased block
  std::fill(kept.records.begin(), kept.records.end(), 0xFF);
  if (!PwriteAll(fd_, kept.records.data(), kept.records.size(), static_cast<off_t>(first) * static_cast<off_t>(kRecordBytes))) {
    return Fail(ImageError::IoFailed, "cannot write card image '" + path_ + "'");
  }
  kept.first_page = first;
  return {};
}

}  // namespace tq::vadapter
