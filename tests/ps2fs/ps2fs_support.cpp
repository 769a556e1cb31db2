/*
 * Test helpers that work on a card image file and on the bench's transfer trace. CardImageView
 * reads the image once and uses the superblock's indirect FAT to find FAT pages and data clusters,
 * and the Patch and SetFat helpers edit the file in place. BuildSaverFile and ParseSaverFile write
 * and read a save file laid out as 512-byte headers, each file's data padded to whole 1024-byte
 * clusters. FormattedCardTest formats an erased card through direct access before initialising
 * fm_, then empties the trace so each test sees only its own transfers.
 */
#include "tests/support/file_bytes.h"
#include "tests/ps2fs/ps2fs_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/common/bytes.h"
#include "core/ps2fs/ps2_format.h"

namespace tq::ps2fs::fstest {

namespace {

// Each page takes this many bytes in the image file; only the first 512 are read as page data.
constexpr std::size_t kRecord = 528;

// Packet lines are "send " and 32 hex digits: code, sub-code, argument A (page low), argument B.
bool PacketOf(const std::string& line, const char* code_and_sub, int& page) {
  // Needs at least 13 characters: the prefix, four code digits and two two-digit page bytes. For
  // example "send a569" then "e0" then "3f" gives 0xe0 | 0x3f << 8 = 16352.
  if (line.rfind("send ", 0) != 0 || line.size() < 5 + 8) return false;
  if (line.compare(5, 4, code_and_sub) != 0) return false;
  const int lo = std::stoi(line.substr(9, 2), nullptr, 16);
  const int hi = std::stoi(line.substr(11, 2), nullptr, 16);
  page = lo | (hi << 8);
  return true;
}

// Pages come back in trace order, and a page sent twice appears twice.
std::vector<int> PacketPages(const std::vector<std::string>& trace, const char* code_and_sub) {
  std::vector<int> pages;
  int page = 0;
  for (const auto& line : trace) {
    if (PacketOf(line, code_and_sub, page)) pages.push_back(page);
  }
  return pages;
}

}  // namespace

ByteVector ReadFileBytes(const std::string& path) {
  return ::tq::testing::ReadFileBytes(path);
}

// Truncates any existing file; the assertion fails the test when the write did not complete.
void WriteFileBytes(const std::string& path, const ByteVector& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Byte i is seed*31 + i*7 + (i >> 8), modulo 256. With seed 1, byte 0 is 31 and byte 256 is 32
// rather than 31, so runs of 256 bytes never repeat exactly.
ByteVector Pattern(std::size_t count, std::uint8_t seed) {
  ByteVector bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 8));
  return bytes;
}

// An image shorter than 16 pages leaves the FAT list empty and the allocation offset at its
// default. The byte at 0x50 is taken as the indirect FAT cluster, so 8 gives page 16. The data
// area begins after the last FAT cluster: 40 gives 41.
CardImageView::CardImageView(const std::string& path) : bytes_(ReadFileBytes(path)) {
  if (bytes_.size() < 16 * kRecord) return;
  const int ifc_page = PageData(0)[0x50] * 2;
  const int fat_clusters = PageData(0)[0x31];
  for (int i = 0; i < fat_clusters; ++i) fat_clusters_.push_back(LoadLe32(PageData(ifc_page) + 4 * i));
  if (!fat_clusters_.empty()) alloc_offset_ = fat_clusters_.back() + 1;
}

const std::uint8_t* CardImageView::PageData(int page) const {
  return bytes_.data() + static_cast<std::size_t>(page) * kRecord;
}

// A FAT cluster holds 256 entries and a page holds 128. Entry 400 is in the second FAT cluster, at
// remainder 144, so it is on that cluster's second page: cluster 10 gives page 21. at() throws
// past the listed clusters.
int CardImageView::FatPageOf(std::uint32_t relative) const {
  return static_cast<int>(fat_clusters_.at(relative / 256) * 2 + (relative % 256) / 128);
}

std::uint32_t CardImageView::Fat(std::uint32_t relative) const {
  return LoadLe32(PageData(FatPageOf(relative)) + 4 * (relative % 128));
}

// Relative cluster r lives in pages (r + offset) * 2 and the next one, so the root cluster 0 reads
// pages 82 and 83 when the offset is 41.
ByteVector CardImageView::Cluster(std::uint32_t relative) const {
  const int page = static_cast<int>((relative + alloc_offset_) * 2);
  ByteVector cluster(1024);
  std::copy(PageData(page), PageData(page) + 512, cluster.begin());
  std::copy(PageData(page + 1), PageData(page + 1) + 512, cluster.begin() + 512);
  return cluster;
}

// Offset must be 0 or 512 for the 512-byte entry to fit inside the 1024-byte cluster.
ByteVector CardImageView::Entry(std::uint32_t relative, int offset) const {
  const ByteVector cluster = Cluster(relative);
  return ByteVector(cluster.begin() + offset, cluster.begin() + offset + 512);
}

std::uint32_t CardImageView::EntryLength(std::uint32_t relative, int offset) const {
  return LoadLe32(Entry(relative, offset).data() + 4);
}

// Opening for both input and output keeps the rest of the file, and it does not create a missing
// image. In that case good() is false and the assertion fails.
void PatchPage(const std::string& image, int page, int offset, const ByteVector& bytes) {
  std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(page) * static_cast<std::streamoff>(kRecord) + offset);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << image;
}

void PatchLe32(const std::string& image, int page, int offset, std::uint32_t value) {
  ByteVector bytes(4);
  StoreLe32(bytes.data(), value);
  PatchPage(image, page, offset, bytes);
}

// Builds a fresh view on each call, so the page comes from the superblock as it is now in the
// file.
void SetFatEntry(const std::string& image, std::uint32_t relative, std::uint32_t value) {
  const CardImageView view(image);
  PatchLe32(image, view.FatPageOf(relative), static_cast<int>(4 * (relative % 128)), value);
}

int PageOfRelative(const CardImageView& view, std::uint32_t c) { return static_cast<int>((c + view.AllocOffset()) * 2); }

// Layout written: mode at 0, length at 4, creation stamp at 8, a word at 16, modification stamp at
// 24, and the name from byte 64.
ByteVector BuildEntryBytes(std::uint16_t mode, std::uint32_t length, const std::string& name) {
  ByteVector entry(512, 0);
  StoreLe16(entry.data(), mode);
  StoreLe32(entry.data() + 4, length);
  // Created 2025-03-04 05:06:07, modified 2025-08-09 10:11:12: distinct, so swapped fields show.
  const std::uint8_t created[8] = {0, 7, 6, 5, 4, 3, 0xE9, 0x07};
  const std::uint8_t modified[8] = {0, 12, 11, 10, 9, 8, 0xE9, 0x07};
  std::copy(std::begin(created), std::end(created), entry.begin() + 8);
  std::copy(std::begin(modified), std::end(modified), entry.begin() + 24);
  StoreLe32(entry.data() + 16, 0xDEADBEEF);  // meaningless in a file; replaced on import
  std::copy(name.begin(), name.end(), entry.begin() + 64);
  return entry;
}

// The directory's length counts its entries including "." and "..", so two files give 4. Each
// file's data is padded to a multiple of 1024: 1500 bytes get 548 bytes of padding and empty data
// gets none. The seed rises per file, so each file's padding differs.
ByteVector BuildSaverFile(const SaverContents& contents) {
  ByteVector file = BuildEntryBytes(0x8427, static_cast<std::uint32_t>(contents.files.size() + 2), contents.name);
  const ByteVector dot = BuildEntryBytes(0x8427, 0, ".");
  const ByteVector dotdot = BuildEntryBytes(0x8427, 0, "..");
  file.insert(file.end(), dot.begin(), dot.end());
  file.insert(file.end(), dotdot.begin(), dotdot.end());
  std::uint8_t seed = 1;
  for (const auto& [name, data] : contents.files) {
    const ByteVector header = BuildEntryBytes(0x8497, static_cast<std::uint32_t>(data.size()), name);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), data.begin(), data.end());
    const std::size_t padded = (data.size() + 1023) / 1024 * 1024;
    const ByteVector padding = Pattern(padded - data.size(), static_cast<std::uint8_t>(0x80 + seed++));
    file.insert(file.end(), padding.begin(), padding.end());
  }
  return file;
}

// The result starts with the directory header itself, then one entry per announced header. A
// truncated file is reported through ADD_FAILURE, and the entries read so far are returned.
std::vector<SaverFileEntry> ParseSaverFile(const ByteVector& file) {
  std::vector<SaverFileEntry> entries;
  std::size_t at = 0;
  auto header = [&]() -> bool {
    if (at + 512 > file.size()) {
      ADD_FAILURE() << "save file ends inside a header at " << at;
      return false;
    }
    entries.push_back({ByteVector(file.begin() + static_cast<std::ptrdiff_t>(at),
                                  file.begin() + static_cast<std::ptrdiff_t>(at + 512)),
                       {}});
    at += 512;
    return true;
  };
  if (!header()) return entries;
  const std::uint32_t count = LoadLe32(entries[0].header.data() + 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!header()) return entries;
    if (i < 2) continue;  // "." and ".." carry no data
    const std::uint32_t length = LoadLe32(entries.back().header.data() + 4);
    // Data is copied at its stated length, but the read position moves past the whole padded
    // cluster run.
    const std::size_t padded = (static_cast<std::size_t>(length) + 1023) / 1024 * 1024;
    if (at + padded > file.size()) {
      ADD_FAILURE() << "save file ends inside the data of entry " << i;
      return entries;
    }
    entries.back().data.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                               file.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += padded;
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last entry the header announces";
  return entries;
}

std::vector<int> PagesRead(const std::vector<std::string>& trace) { return PacketPages(trace, "a569"); }
std::vector<int> BlocksErased(const std::vector<std::string>& trace) { return PacketPages(trace, "8c67"); }
std::vector<int> PagesWritten(const std::vector<std::string>& trace) { return PacketPages(trace, "c8a2"); }
// Leaves out erases addressed to kBackupCopyPage or kBackupMarkerPage, so only erases of other
// blocks remain.
std::vector<int> BlocksRewritten(const std::vector<std::string>& trace) {
  std::vector<int> blocks = BlocksErased(trace);
  std::erase_if(blocks, [](int page) { return page == kBackupCopyPage || page == kBackupMarkerPage; });
  return blocks;
}

// The format opens and closes the card itself, so fm_ starts with a closed card. TakeTrace drops
// the transfers of setup.
void FormattedCardTest::SetUp() {
  bench_.InsertErasedPs2Card();
  bench_.Start();
  FormatCard();
  ASSERT_TRUE(fm_.Initialise(transport_, clock_, bench_.workFolder().string()).ok());
  bench_.TakeTrace();
}

void FormattedCardTest::FormatCard() {
  auto& access = bench_.access();
  ASSERT_TRUE(access.OpenCard()) << access.LastOpenProblem();
  FormatOptions options;
  options.format_time.year = 2026;
  auto formatted = FormatPs2Card(access, options);
  ASSERT_TRUE(formatted.ok()) << formatted.message();
  access.CloseCard();
}

void FormattedCardTest::Scan() {
  auto scanned = fm_.ScanPS2Card();
  ASSERT_TRUE(scanned.ok()) << scanned.message();
}

// Scans before importing into the root. Failure is only an expectation, so the built bytes still
// return for comparison.
ByteVector FormattedCardTest::ImportSaver(const SaverContents& contents) {
  const ByteVector file = BuildSaverFile(contents);
  Scan();
  TfileIP root = TfileIP::Root();
  std::istringstream in(std::string(file.begin(), file.end()));
  auto imported = fm_.ImportSaver(in, root);
  EXPECT_TRUE(imported.ok()) << imported.message();
  return file;
}

// Swaps in its own callback for the scan and keeps the first present match. The old callback is
// restored even when Scan's assertion fails, since that assertion only returns from Scan.
TfileIP FormattedCardTest::FindRootEntry(const std::string& name) {
  TfileIP found;
  bool seen = false;
  auto saved = fm_.OnAddrootNode;
  fm_.OnAddrootNode = [&](TfileIP& fileip) {
    if (!seen && fileip.name == name && !fileip.absent) {
      found = fileip;
      seen = true;
    }
  };
  Scan();
  fm_.OnAddrootNode = saved;
  EXPECT_TRUE(seen) << "no root entry " << name;
  return found;
}

// Child callbacks match only while the most recently reported root node carries the directory's
// name.
TfileIP FormattedCardTest::FindChildEntry(const std::string& directory, const std::string& name) {
  TfileIP found;
  bool seen = false;
  std::string current;
  auto saved_root = fm_.OnAddrootNode;
  auto saved_child = fm_.OnAddChildNode;
  fm_.OnAddrootNode = [&](TfileIP& fileip) { current = fileip.name; };
  fm_.OnAddChildNode = [&](TfileIP& fileip) {
    if (!seen && current == directory && fileip.name == name && !fileip.absent) {
      found = fileip;
      seen = true;
    }
  };
  Scan();
  fm_.OnAddrootNode = saved_root;
  fm_.OnAddChildNode = saved_child;
  EXPECT_TRUE(seen) << "no entry " << name << " in " << directory;
  return found;
}

}  // namespace tq::ps2fs::fstest
