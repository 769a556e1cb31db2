#pragma once
// An independent check of a ".ps2" card image, written from the public descriptions of the PS2
// memory card (page ECC, superblock, indirect FAT, FAT, directory entries) and sharing no code with
// the program, so a fault the program's own readers and writers agree on still shows. It checks:
//   - the size: whole 528-byte records, 16384 pages times 1, 2, 4 or 8;
//   - every page: erased (data and spare FFh), or its spare holds the four 3-byte ECCs of its data
//     (computed with the 256-entry table form of the code) followed by four zero bytes (on a
//     SmartMedia card: the spare left erased);
//   - the superblock: magic and version, page size 512, 2 pages per cluster, the clusters per card
//     and the backup blocks matching the image's size, root directory cluster 0;
//   - the second backup block erased, as the console requires of a card it mounts;
//   - the indirect FAT naming the FAT clusters, with the allocatable area right after the last;
//   - the root directory's "." and ".." entries, and every directory and file reachable from the root
//     owning a chain of in-use FAT entries that ends, inside the allocatable area, with no cluster
//     owned twice, and no directory's chain going on for whole clusters past its length.
// An unformatted image (all pages erased) passes the page checks and is reported as unformatted.

#include <cstdint>
#include <string>
#include <vector>

namespace tq::testing {

struct Ps2ImageReport {
  bool formatted = false;
  int directories = 0;  // below the root
  int files = 0;
  std::size_t root_clusters = 0;  // the root directory's chain
  std::vector<std::string> problems;  // empty: the image passes
};

// What a page's 16 spare bytes hold: on a PS2 card the ECC of its data (then four zero bytes); on a
// SmartMedia card holding a PS2 card image, as the erase left them (only data bytes are written).
enum class ImageSpare { Ps2Ecc, Untouched };

Ps2ImageReport CheckPs2Image(const std::vector<std::uint8_t>& image, ImageSpare spare = ImageSpare::Ps2Ecc);

// The image as a console finds it once it has taken the card in: a block rewrite that the second
// backup block says was under way is finished (its marker, the target block with bit 31 set, in the
// first word of pages 0 and 1: the first backup block is copied over the target) or dropped (the
// marker on page 0 only), and the second backup block is erased. Then checked as above.
struct InsertedImageReport {
  Ps2ImageReport report;
  enum class Rewrite { None, Finished, Dropped } rewrite = Rewrite::None;
};
InsertedImageReport CheckPs2ImageAsInserted(std::vector<std::uint8_t> image, ImageSpare spare = ImageSpare::Ps2Ecc);

}  // namespace tq::testing
