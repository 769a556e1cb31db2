/*
 * Checks a PS2 memory card image against the card format without using the program's own readers.
 * Run checks the size and then every page's spare against the ECC of its data. Once any page is
 * found written, it checks the superblock, then the indirect FAT and the FAT clusters it names,
 * then the directory tree from the root. Checker keeps what each step reads (cluster counts, the
 * allocatable area, the FAT cluster list, the clusters already claimed) for the steps after it, so
 * the tables and the tree are checked only while no problem has been recorded.
 * CheckPs2ImageAsInserted first settles, on its own copy, a block rewrite left in the second
 * backup block, then runs the same check.
 */
#include "tests/support/ps2_image_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace tq::testing {
namespace {

// Each page is stored as 512 data bytes followed by its 16 spare bytes.
constexpr std::size_t kRecord = 528;
constexpr std::size_t kData = 512;

// Little-endian reads; the top byte is widened before the shift so bit 31 never lands in a signed
// int.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Table form of the chunk code: bits 0-2 and 4-6 are the column parities of the byte, bit 7 its
// parity (the line parities use only that bit).
std::array<std::uint8_t, 256> EccTable() {
  std::array<std::uint8_t, 256> table{};
  // Folds all bits onto bit 0: for 0x07, v becomes 0x07, then 0x06, then 0x05, so the parity is 1.
  auto parity = [](unsigned v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1u;
  };
  for (unsigned b = 0; b < 256; ++b) {
    // Each mask picks one half of a column split, 0x55 the even bits and 0xAA the odd ones;
    // table[0x01] comes out as 0x87.
    table[b] = static_cast<std::uint8_t>(parity(b & 0x55) | parity(b & 0x33) << 1 | parity(b & 0x0F) << 2 |
                                         parity(b & 0xAA) << 4 | parity(b & 0xCC) << 5 | parity(b & 0xF0) << 6 |
                                         parity(b) << 7);
  }
  return table;
}

std::array<std::uint8_t, 3> ChunkEcc(const std::uint8_t* chunk) {
  static const std::array<std::uint8_t, 256> table = EccTable();
  // A chunk of 128 zero bytes changes none of these and yields 0x77, 0x7F, 0x7F.
  std::uint8_t column = 0x77, line0 = 0x7F, line1 = 0x7F;
  for (unsigned i = 0; i < 128; ++i) {
    const std::uint8_t entry = table[chunk[i]];
    column ^= entry & 0x77;
    // Only odd-parity bytes move the line parities, by the complement of their index and by the
    // index itself. A chunk whose only nonzero byte is 0x01 at index 5 gives 0x70, 0x05, 0x7A.
    if (entry & 0x80) {
      line0 ^= static_cast<std::uint8_t>(~i & 0x7F);
      line1 ^= static_cast<std::uint8_t>(i);
    }
  }
  return {static_cast<std::uint8_t>(column & 0x77), static_cast<std::uint8_t>(line0 & 0x7F),
          static_cast<std::uint8_t>(line1 & 0x7F)};
}

bool AllFf(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0xFF) return false;
  return true;
}

class Checker {
 public:
  Checker(const std::vector<std::uint8_t>& image, ImageSpare spare) : image_(image), spare_(spare) {}

  Ps2ImageReport Run() {
    if (image_.size() % kRecord != 0) return Problem("the size is not a whole number of 528-byte records");
    pages_ = image_.size() / kRecord;
    // 16384 pages of 512 bytes are 8 MiB of data; the other counts are 16, 32 and 64 MiB.
    if (pages_ != 16384 && pages_ != 32768 && pages_ != 65536 && pages_ != 131072) {
      return Problem("the image holds " + std::to_string(pages_) + " pages, no card size");
    }
    bool all_erased = true;
    // CheckPage is called first so that every page is checked, even after a written page has
    // cleared all_erased.
    for (std::size_t page = 0; page < pages_; ++page) all_erased = CheckPage(page) && all_erased;
    // An all-erased image returns unformatted, still carrying any spare problems its pages showed.
    if (all_erased) return report_;
    report_.formatted = true;
    CheckSuperblock();
    // An ECC fault also stops these two steps.
    if (report_.problems.empty()) CheckTables();
    if (report_.problems.empty()) CheckTree();
    return report_;
  }

 private:
  Ps2ImageReport Problem(const std::string& text) {
    report_.problems.push_back(text);
    return report_;
  }
  const std::uint8_t* Data(std::size_t page) const { return image_.data() + page * kRecord; }
  // A cluster is two pages, and offset runs over its 1024 bytes: cluster 10 at offset 700 is page
  // 21, byte 188.
  const std::uint8_t* ClusterData(std::uint32_t absolute, std::size_t offset) const {
    const std::size_t page = absolute * 2 + offset / kData;
    return Data(page) + offset % kData;
  }
  // Each FAT cluster holds 256 four-byte entries: relative cluster 600 is in fat_clusters_[2] at
  // byte 352. Chain's bound by alloc_end_, together with CheckTables' bound on the allocatable
  // area, keeps the index inside fat_clusters_.
  std::uint32_t Fat(std::uint32_t relative) const {
    const std::uint32_t fat_cluster = fat_clusters_[relative / 256];
    return U32(ClusterData(fat_cluster, (relative % 256) * 4));
  }

  // True when the page is erased.
  bool CheckPage(std::size_t page) {
    const std::uint8_t* record = Data(page);
    const std::uint8_t* spare = record + kData;
    // Here any written spare byte is a problem, and the data alone decides whether the page counts
    // as erased.
    if (spare_ == ImageSpare::Untouched) {
      if (!AllFf(spare, 16)) Problem("page " + std::to_string(page) + " has a written spare on a SmartMedia card");
      return AllFf(record, kData);
    }
    // An erased spare marks the page erased, so any data under it is a problem.
    if (AllFf(spare, 16)) {
      if (!AllFf(record, kData)) Problem("page " + std::to_string(page) + " holds data under an erased spare");
      return true;
    }
    // There are four 128-byte chunks, each matched against 3 spare bytes at offsets 0, 3, 6 and 9.
    for (int chunk = 0; chunk < 4; ++chunk) {
      const auto ecc = ChunkEcc(record + chunk * 128);
      if (std::memcmp(ecc.data(), spare + chunk * 3, 3) != 0) {
        Problem("page " + std::to_string(page) + " chunk " + std::to_string(chunk) + " does not match its ECC");
      }
    }
    if (U32(spare + 12) != 0) Problem("page " + std::to_string(page) + " does not end its spare with four zeros");
    return false;
  }

  void CheckSuperblock() {
    const std::uint8_t* sb = Data(0);
    if (std::memcmp(sb, "Sony PS2 Memory Card Format ", 28) != 0) {
      Problem("page 0 holds no superblock");
      return;
    }
    // Eight bytes, so the text's terminating zero is compared too.
    if (std::memcmp(sb + 0x1C, "1.2.0.0", 8) != 0) Problem("the superblock's version is not 1.2.0.0");
    if (U16(sb + 0x28) != 512) Problem("the superblock's page size is not 512");
    if (U16(sb + 0x2A) != 2) Problem("the superblock's pages per cluster is not 2");
    pages_per_block_ = U16(sb + 0x2C);
    // A bad value stops here, because the page count is divided by it below.
    if (pages_per_block_ != 16 && pages_per_block_ != 32) {
      Problem("the superblock's pages per block is " + std::to_string(pages_per_block_));
      return;
    }
    clusters_ = U32(sb + 0x30);
    if (clusters_ * 2 != pages_) Problem("the superblock's clusters per card do not match the image's size");
    alloc_offset_ = U32(sb + 0x34);
    alloc_end_ = U32(sb + 0x38);
    if (U32(sb + 0x3C) != 0) Problem("the root directory is not relative cluster 0");
    const std::uint32_t blocks = static_cast<std::uint32_t>(pages_ / pages_per_block_);
    // On 16384 pages with 16 pages per block there are 1024 blocks, so these words must be 1023
    // and 1022.
    if (U32(sb + 0x40) != blocks - 1 || U32(sb + 0x44) != blocks - 2) {
      Problem("the backup blocks are not the last two blocks");
      return;
    }
    // Data and spare of the second backup block must all be FFh, which is pages 16352 to 16367 in
    // that example. Only the first unerased page is reported.
    for (std::size_t page = (blocks - 2) * pages_per_block_; page < (blocks - 1) * pages_per_block_; ++page) {
      if (!AllFf(Data(page), kRecord)) {
        Problem("the second backup block is not erased (page " + std::to_string(page) + ")");
        break;
      }
    }
    ifc_ = U32(sb + 0x50);
  }

  void CheckTables() {
    // One FAT cluster per 256 clusters, rounded up: 8192 clusters take 32, and 65536 take 256,
    // which fill the indirect cluster's 1024 bytes exactly.
    const std::uint32_t fat_count = (clusters_ + 255) / 256;
    // Both pages of the indirect cluster must lie inside the image before its entries are read.
    if (ifc_ * 2 + 1 >= pages_) {
      Problem("the indirect FAT cluster lies beyond the card");
      return;
    }
    for (std::uint32_t i = 0; i < fat_count; ++i) {
      const std::uint32_t cluster = U32(ClusterData(ifc_, i * 4));
      // Cluster 0 is the superblock, and FAT clusters must come before the allocatable area.
      if (cluster == 0 || cluster >= alloc_offset_) {
        Problem("indirect FAT entry " + std::to_string(i) + " names cluster " + std::to_string(cluster));
        return;
      }
      fat_clusters_.push_back(cluster);
    }
    if (fat_clusters_.back() + 1 != alloc_offset_) Problem("the allocatable area does not follow the last FAT cluster");
    // alloc_end_ is taken as the length of the allocatable area in clusters, counted from
    // alloc_offset_.
    if (alloc_offset_ + alloc_end_ > clusters_) Problem("the allocatable area reaches beyond the card");
  }

  // Follows a chain from `first`, claiming each cluster; returns its clusters.
  std::vector<std::uint32_t> Chain(std::uint32_t first, const std::string& owner) {
    std::vector<std::uint32_t> chain;
    std::uint32_t cluster = first;
    for (;;) {
      // Clusters here are relative to alloc_offset_. On any problem the clusters claimed so far
      // are returned, and callers check report_.problems instead.
      if (cluster >= alloc_end_) {
        Problem(owner + " reaches cluster " + std::to_string(cluster) + " outside the allocatable area");
        return chain;
      }
      // owned_ is shared by every chain in the tree, so a loop or a cross-link stops at the
      // repeated cluster instead of running forever.
      if (!owned_.insert(cluster).second) {
        Problem(owner + " owns cluster " + std::to_string(cluster) + " that another chain owns");
        return chain;
      }
      chain.push_back(cluster);
      const std::uint32_t entry = Fat(cluster);
      // Bit 31 marks an entry in use; an in-use entry other than 0xFFFFFFFF names the next cluster
      // in its low 31 bits.
      if (!(entry & 0x80000000u)) {
        Problem(owner + " runs into free cluster " + std::to_string(cluster));
        return chain;
      }
      if (entry == 0xFFFFFFFFu) return chain;
      cluster = entry & 0x7FFFFFFFu;
    }
  }

  const std::uint8_t* Entry(const std::vector<std::uint32_t>& chain, std::uint32_t index) const {
    // Entries are 512 bytes, two per cluster: entry 5 is the second half of chain[2].
    return ClusterData(alloc_offset_ + chain[index / 2], (index % 2) * 512);
  }

  void CheckDirectory(std::uint32_t first, std::uint32_t length, const std::string& name, int depth) {
    const std::vector<std::uint32_t> chain = Chain(first, "directory \"" + name + "\"");
    if (!report_.problems.empty()) return;
    if (depth == 0) report_.root_clusters = chain.size();
    // length counts entries, so 5 entries allow exactly 3 clusters. Length 0 still allows the one
    // cluster that holds "." and "..".
    if (chain.size() * 2 < length) {
      Problem("directory \"" + name + "\" announces more entries than its clusters hold");
      return;
    }
    if (chain.size() > std::max<std::size_t>(1, (length + 1) / 2)) {
      Problem("directory \"" + name + "\": its chain continues after the end of its entries");
      return;
    }
    // The checks above guarantee that entries 0 and 1 exist. Names start at byte 0x40.
    const char* dot = reinterpret_cast<const char*>(Entry(chain, 0) + 0x40);
    const char* dotdot = reinterpret_cast<const char*>(Entry(chain, 1) + 0x40);
    if (std::strcmp(dot, ".") != 0 || std::strcmp(dotdot, "..") != 0) {
      Problem("directory \"" + name + "\" does not begin with \".\" and \"..\"");
      return;
    }
    // The walk stops at the first problem, including one found in a subdirectory.
    for (std::uint32_t i = 2; i < length && report_.problems.empty(); ++i) {
      const std::uint8_t* entry = Entry(chain, i);
      const std::uint16_t mode = U16(entry);
      // Entries without bit 15 set are not live and are skipped.
      if (!(mode & 0x8000)) continue;
      const std::string child(reinterpret_cast<const char*>(entry + 0x40), strnlen(reinterpret_cast<const char*>(entry + 0x40), 32));
      // For a directory this is an entry count; for a file it is a byte count.
      const std::uint32_t child_length = U32(entry + 4);
      const std::uint32_t child_first = U32(entry + 0x10);
      if (mode & 0x0020) {
        ++report_.directories;
        // Directories more than eight levels down are counted but never walked, and their clusters
        // are not claimed.
        if (depth < 8) CheckDirectory(child_first, child_length, child, depth + 1);
      } else {
        ++report_.files;
        const std::vector<std::uint32_t> clusters = Chain(child_first, "file \"" + child + "\"");
        // 2049 bytes need 3 clusters; a longer chain is accepted.
        if (report_.problems.empty() && clusters.size() * 1024 < child_length) {
          Problem("file \"" + child + "\" is longer than its chain");
        }
      }
    }
  }

  void CheckTree() {
    const std::uint8_t* root = ClusterData(alloc_offset_, 0);
    if ((U16(root) & 0x8020) != 0x8020) {
      Problem("the root's \".\" entry is not a live directory");
      return;
    }
    // The root's own "." entry gives its entry count; its chain starts at relative cluster 0.
    CheckDirectory(0, U32(root + 4), "/", 0);
  }

  // Held by reference, so the Checker must not outlive the image.
  const std::vector<std::uint8_t>& image_;
  ImageSpare spare_;
  Ps2ImageReport report_;
  std::size_t pages_ = 0;
  std::size_t pages_per_block_ = 0;
  std::uint32_t clusters_ = 0;
  std::uint32_t alloc_offset_ = 0;
  std::uint32_t alloc_end_ = 0;
  std::uint32_t ifc_ = 0;
  std::vector<std::uint32_t> fat_clusters_;
  std::set<std::uint32_t> owned_;
};

}  // namespace

Ps2ImageReport CheckPs2Image(const std::vector<std::uint8_t>& image, ImageSpare spare) {
  return Checker(image, spare).Run();
}

// The image is taken by value so that the rewrite is applied to this copy.
InsertedImageReport CheckPs2ImageAsInserted(std::vector<std::uint8_t> image, ImageSpare spare) {
  InsertedImageReport inserted;
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                      static_cast<std::uint32_t>(image[at + 3]) << 24);
  };
  const std::size_t pages = image.size() / kRecord;
  if (image.size() % kRecord == 0 && pages > 0 && std::memcmp(image.data(), "Sony PS2 Memory Card Format ", 28) == 0) {
    const std::size_t pages_per_block = static_cast<std::size_t>(image[0x2C] | image[0x2D] << 8);
    const std::size_t first_backup = u32(0x40);
    const std::size_t second_backup = u32(0x44);
    const std::size_t blocks = pages_per_block ? pages / pages_per_block : 0;
    // Bounding the backup block numbers by the block count keeps every offset below inside the
    // image.
    if (pages_per_block > 1 && first_backup < blocks && second_backup < blocks) {
      // With 16 pages per block and block 1022, the marker is at byte 8633856.
      const std::size_t marker_at = second_backup * pages_per_block * kRecord;
      const std::uint32_t marker = u32(marker_at);
      const std::uint32_t target = marker & 0x7FFFFFFFu;
      // An erased word reads 0xFFFFFFFF and means no rewrite; without a valid marker nothing
      // changes and rewrite stays None.
      if ((marker & 0x80000000u) != 0 && marker != 0xFFFFFFFFu && target < blocks) {
        // The first word of the block's second page is compared with the marker.
        const bool both = u32(marker_at + kRecord) == marker;
        if (both) {
          std::memmove(image.data() + target * pages_per_block * kRecord,
                       image.data() + first_backup * pages_per_block * kRecord, pages_per_block * kRecord);
        }
        // The second backup block is erased whether the rewrite was finished or dropped.
        std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(marker_at), pages_per_block * kRecord, 0xFF);
        inserted.rewrite = both ? InsertedImageReport::Rewrite::Finished : InsertedImageReport::Rewrite::Dropped;
      }
    }
  }
  inserted.report = CheckPs2Image(image, spare);
  return inserted;
}

}  // namespace tq::testing
