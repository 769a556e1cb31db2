#include "core/ps2fs/block_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "core/common/positioned_io.h"

namespace tq::ps2fs {
using link::kPageRecordBytes;

namespace {

bool IsUsableBlockSize(int pages_per_block) {
  // Whole clusters must fit in a block, and the page-in-block arithmetic masks with pages - 1.
  return pages_per_block >= 2 && pages_per_block <= TBlockCache::kMaxPagesPerBlock &&
         (pages_per_block & (pages_per_block - 1)) == 0;
}

}  // namespace

TBlockCache::~TBlockCache() { Close(); }

TBlockCache::TBlockCache(link::TCardAccess& access)
    : access_(access), block_(static_cast<std::size_t>(kMaxPagesPerBlock) * kPageRecordBytes + 1, 0) {}

FsStatus TBlockCache::Open(const std::string& work_folder) {
  Close();
  path_ = work_folder + kFileName;
  Reset();
  // Only a command that writes the card makes the file; every other learns here already that the
  // folder cannot hold it.
  const bool exists = ::access(path_.c_str(), F_OK) == 0;
  usable_ = exists ? ::access(path_.c_str(), R_OK | W_OK) == 0
                   : ::access(work_folder.empty() ? "." : work_folder.c_str(), W_OK | X_OK) == 0;
  if (!usable_) {
    return Fail(FsError::FileIo, "The cache file '" + path_ +
                                     "' cannot be created or opened; check that the working folder is writable.");
  }
  return {};
}

FsStatus TBlockCache::OpenFile() {
  if (fd_ >= 0) return {};
  if (!usable_) return FileFailure("opened");
  // Its content between runs has no meaning: a missing file starts empty and grows by the slots.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return FileFailure("opened");
  // Another of our programs working in the same folder (the desktop program and tq share it, and
  // each may be changing a card file of its own) holds the named file: its slots are that program's.
  // This one keeps its slots in a file of its own with no name, gone when it is closed.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path_.substr(0, slash + 1);
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) return FileFailure("opened");
  }
  return {};
}

void TBlockCache::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  usable_ = false;
  block_holds_last_slot_ = false;
}

void TBlockCache::Reset() {
  const int card_pages_per_block = access_.PagesPerBlock();
  block_bytes_ = access_.Opened() && IsUsableBlockSize(card_pages_per_block) ? access_.BlockBytes()
                                                                              : link::kDefaultBlockBytes;
  // A card larger than 8 MB needs more slots than the minimum: a save of most of a 16 MB card must
  // restore as it was backed up.
  std::size_t slots = kMinSlots;
  if (access_.Opened()) {
    const int pages = std::min<int>(access_.PageCount(), link::kAddressablePages);
    slots = std::max(slots, static_cast<std::size_t>(pages / PagesPerBlock()));
  }
  slot_capacity_ = slots;
  slot_count_ = 0;
  last_slot_ = 0;
  block_holds_last_slot_ = false;
  page_state_.clear();
  page_changed_.clear();
  slot_order_.clear();
  slot_table_.clear();
}

int TBlockCache::BlockOf(int page) const {
  // The cache keys blocks as the card sees them: by the page number the commands carry.
  return static_cast<int>(page % link::kAddressablePages) & ~(PagesPerBlock() - 1);
}

int TBlockCache::PageInBlock(int page) const { return page & (PagesPerBlock() - 1); }

std::optional<std::size_t> TBlockCache::FindSlot(int block) const {
  for (std::size_t s = 0; s < slot_count_; ++s) {
    if (slot_table_[s] == block) return s;
  }
  return std::nullopt;
}

FsStatus TBlockCache::FileFailure(const char* what) {
  // What the buffer holds may now differ from the file.
  block_holds_last_slot_ = false;
  return Fail(FsError::FileIo, std::string("The cache file '") + path_ + "' could not be " + what +
                                   "; check the free space and permissions of the working folder.");
}

FsStatus TBlockCache::SlotAvailable() const {
  if (slot_count_ < slot_capacity_) return {};
  return Fail(FsError::CacheFull, "The operation touches more than " + std::to_string(slot_capacity_) +
                                      " erase blocks, more than the block cache holds; nothing was written.");
}

FsStatus TBlockCache::AddSlot(int block, std::uint8_t state) {
  if (auto available = SlotAvailable(); !available) return available;
  if (auto opened = OpenFile(); !opened) return opened;
  const std::size_t slot = slot_count_;
  page_state_.resize((slot + 1) * kMaxPagesPerBlock, 0);
  page_changed_.resize((slot + 1) * kMaxPagesPerBlock, 0);
  slot_order_.resize(slot + 1, write_order::kOther);
  slot_table_.resize(slot + 1, 0);
  for (int i = 0; i < PagesPerBlock(); ++i) {
    SetPageState(slot, i, state);
    page_changed_[slot * kMaxPagesPerBlock + static_cast<std::size_t>(i)] = 0;
  }
  slot_order_[slot] = kNoWriteYet;
  slot_table_[slot] = static_cast<std::uint16_t>(block);
  if (!PwriteAll(fd_, block_.data(), static_cast<std::size_t>(block_bytes_), SlotOffset(slot))) {
    return FileFailure("written");
  }
  last_slot_ = slot;
  block_holds_last_slot_ = true;
  ++slot_count_;
  return {};
}

FsStatus TBlockCache::ReadSlot(std::size_t slot) {
  if (fd_ < 0) return FileFailure("opened");
  if (block_holds_last_slot_ && last_slot_ == slot) return {};
  if (!PreadAll(fd_, block_.data(), static_cast<std::size_t>(block_bytes_), SlotOffset(slot))) {
    return FileFailure("read");
  }
  last_slot_ = slot;
  block_holds_last_slot_ = true;
  return {};
}

FsStatus TBlockCache::WriteRecord(std::size_t slot, int page_in_block, const link::PageRecord& record) {
  if (fd_ < 0) return FileFailure("opened");
  const off_t offset = SlotOffset(slot) + static_cast<off_t>(page_in_block) * static_cast<off_t>(kPageRecordBytes);
  if (!PwriteAll(fd_, record.data(), record.size(), offset)) return FileFailure("written");
  if (block_holds_last_slot_ && last_slot_ == slot) std::copy(record.begin(), record.end(), PageIn(page_in_block));
  return {};
}

FsStatus TBlockCache::FetchPage(int page, link::PageRecord& record) {
  auto fetched = access_.Pages().ReadPage(link::PageNo{static_cast<std::uint32_t>(page)}, record);
  if (!fetched) {
    return Fail(FsError::LinkFailed, "Reading page " + std::to_string(page) + " of the card failed (" +
                                         fetched.message() + "); check the adapter and the card, then scan again.");
  }
  return {};
}

FsStatus TBlockCache::CachedReadCluster(int page, std::span<std::uint8_t, layout::kClusterBytes> out) {
  const int block = BlockOf(page);
  const int first = PageInBlock(page);
  link::PageRecord record{};
  if (auto slot = FindSlot(block)) {
    if (auto read = ReadSlot(*slot); !read) return read;
    for (int k = 0; k < layout::kPagesPerCluster; ++k) {
      if (PageState(*slot, first + k) == kPageCurrent) continue;
      if (auto fetched = FetchPage(block + first + k, record); !fetched) return fetched;
      if (auto written = WriteRecord(*slot, first + k, record); !written) return written;
      std::copy(record.begin(), record.end(), PageIn(first + k));
      SetPageState(*slot, first + k, kPageCurrent);
    }
  } else {
    if (auto available = SlotAvailable(); !available) return available;
    // The cluster's pages alone: the rest of the block is fetched by the commit, and only if the
    // block changes.
    block_holds_last_slot_ = false;
    std::fill(block_.begin(), block_.end(), 0x2E);
    for (int k = 0; k < layout::kPagesPerCluster; ++k) {
      if (auto fetched = FetchPage(block + first + k, record); !fetched) return fetched;
      std::copy(record.begin(), record.end(), PageIn(first + k));
    }
    if (auto added = AddSlot(block, kPageMissing); !added) return added;
    for (int k = 0; k < layout::kPagesPerCluster; ++k) SetPageState(slot_count_ - 1, first + k, kPageCurrent);
  }
  for (int k = 0; k < layout::kPagesPerCluster; ++k) {
    std::copy_n(PageIn(first + k), layout::kPageDataBytes, out.begin() + k * layout::kPageDataBytes);
  }
  return {};
}

FsStatus TBlockCache::CachedWriteCluster(int page, std::span<const std::uint8_t, layout::kClusterBytes> data,
                                         WriteOrder order) {
  const int block = BlockOf(page);
  const int first = PageInBlock(page);
  auto slot = FindSlot(block);
  if (!slot) {
    // A placeholder: the commit fetches the pages still missing before it erases the block.
    block_holds_last_slot_ = false;
    std::fill(block_.begin(), block_.end(), 0x2E);
    if (auto added = AddSlot(block, kPageMissing); !added) return added;
    slot = slot_count_ - 1;
  } else if (auto read = ReadSlot(*slot); !read) {
    return read;
  }
  bool changed = false;
  for (int k = 0; k < layout::kPagesPerCluster; ++k) {
    const std::size_t at = *slot * kMaxPagesPerBlock + static_cast<std::size_t>(first + k);
    const auto page_data = data.subspan(static_cast<std::size_t>(k) * layout::kPageDataBytes, layout::kPageDataBytes);
    // A page read from the card and written back with the same bytes stays as the card holds it.
    const bool same = PageState(*slot, first + k) == kPageCurrent && page_changed_[at] == 0 &&
                      std::equal(page_data.begin(), page_data.end(), PageIn(first + k));
    if (same) continue;
    link::PageRecord record;
    record.fill(0xFF);  // the spare bytes never reach the card
    std::copy(page_data.begin(), page_data.end(), record.begin());
    if (auto written = WriteRecord(*slot, first + k, record); !written) return written;
    SetPageState(*slot, first + k, kPageCurrent);
    page_changed_[at] = 1;
    changed = true;
  }
  if (changed) {
    slot_order_[*slot] = slot_order_[*slot] == kNoWriteYet ? order : MergeWriteOrder(slot_order_[*slot], order);
  }
  return {};
}

bool TBlockCache::SlotChanged(std::size_t slot) const {
  const auto first = page_changed_.begin() + static_cast<std::ptrdiff_t>(slot * kMaxPagesPerBlock);
  return std::any_of(first, first + PagesPerBlock(), [](std::uint8_t changed) { return changed != 0; });
}

std::vector<std::size_t> TBlockCache::CommitOrder() const {
  std::vector<std::size_t> order;
  for (std::size_t s = 0; s < slot_count_; ++s) {
    if (SlotChanged(s)) order.push_back(s);
  }
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return slot_order_[a] < slot_order_[b]; });
  return order;
}

FsStatus TBlockCache::CompletePages() {
  link::PageRecord record{};
  for (std::size_t s = 0; s < slot_count_; ++s) {
    if (!SlotChanged(s)) continue;
    for (int i = 0; i < PagesPerBlock(); ++i) {
      if (PageState(s, i) == kPageCurrent) continue;
      if (auto fetched = FetchPage(slot_table_[s] + i, record); !fetched) return fetched;
      if (auto written = WriteRecord(s, i, record); !written) return written;
      SetPageState(s, i, kPageCurrent);
    }
  }
  return {};
}

FsStatus TBlockCache::WriteSlot(std::size_t slot) {
  if (auto read = ReadSlot(slot); !read) return read;
  const auto block = link::BlockNo{static_cast<std::uint32_t>(slot_table_[slot] / access_.PagesPerBlock())};
  const std::span<const std::uint8_t> image(block_.data(), static_cast<std::size_t>(block_bytes_));
  auto written = backup_ ? RewriteThroughBackup(access_, *backup_, block, image) : access_.WriteBlock(block, image);
  if (!written) {
    return Fail(FsError::LinkFailed, "Writing the erase block at page " + std::to_string(slot_table_[slot]) +
                                         " failed (" + written.message() +
                                         "); the card may be left half written. Check the adapter, scan the card "
                                         "and repeat the operation.");
  }
  return {};
}

FsStatus TBlockCache::CommitCache() {
  if (slot_count_ == 0) return {};
  if (auto completed = CompletePages(); !completed) return completed;
  for (const std::size_t s : CommitOrder()) {
    if (auto written = WriteSlot(s); !written) return written;
  }
  Reset();
  return {};
}

}  // namespace tq::ps2fs
