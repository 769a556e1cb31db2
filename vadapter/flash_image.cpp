#include "vadapter/flash_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/common/positioned_io.h"

namespace tq::vadapter {

FlashImage::~FlashImage() {
  if (fd_ >= 0) ::close(fd_);
}

FlashImage::FlashImage(FlashImage&& other) noexcept { *this = std::move(other); }

FlashImage& FlashImage::operator=(FlashImage&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    kept_ = std::move(other.kept_);
    uses_ = other.uses_;
    pages_ = other.pages_;
    pages_per_block_ = other.pages_per_block_;
    read_only_ = other.read_only_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

Result<FlashImage, ImageError> FlashImage::Open(const std::string& path, int pages_per_block) {
  bool read_only = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    read_only = fd >= 0;
  }
  if (fd < 0) return Fail(ImageError::CannotOpen, "cannot open card image '" + path + "': " + std::strerror(errno));
  struct stat st {};
  ::fstat(fd, &st);
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t block_bytes = kRecordBytes * static_cast<std::size_t>(pages_per_block);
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
  return image;
}

FlashImage::KeptBlock& FlashImage::KeptSlotFor(int first_page) const {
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
  slot->records.resize(BlockBytes());
  slot->first_page = -1;  // until its records are filled in
  slot->last_use = uses_;
  return *slot;
}

std::uint8_t* FlashImage::BlockOf(int page) const {
  const int first = page / pages_per_block_ * pages_per_block_;
  KeptBlock& kept = KeptSlotFor(first);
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
  for (KeptBlock& kept : kept_) {
    if (kept.first_page == first) kept.first_page = -1;
  }
}

Status<ImageError> FlashImage::Read(int page, std::span<std::uint8_t, kRecordBytes> record) const {
  page %= pages_;
  const std::uint8_t* block = BlockOf(page);
  if (block == nullptr) return Fail(ImageError::IoFailed, "cannot read card image '" + path_ + "'");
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
  std::uint8_t* block = BlockOf(page);
  if (block == nullptr) return Fail(ImageError::IoFailed, "cannot read card image '" + path_ + "'");
  std::array<std::uint8_t, kRecordBytes> record{};
  std::uint8_t* stored = block + static_cast<std::size_t>(page % pages_per_block_) * kRecordBytes;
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
