/*
 * Copies a PS2 card into an image file, block by block, through a PageDevice. Each block's pages
 * are read into a reused buffer, and FillBlockSpares sets their spare bytes. The first page_bytes
 * bytes of each record are then streamed into a PcOutputFile. The file is committed only after the
 * last block. A cancel or read failure returns before Commit, so no image is left behind.
 */
#include "core/cardimage/card_dump.h"

#include <vector>

#include "core/formats/pc_output_file.h"

namespace tq::cardimage {

ImageStatus DumpCard(link::PageDevice& pages, const std::string& path, ImageLayout layout, Progress& progress) {
  const link::CardGeometry geometry = pages.geometry();
  // A geometry the adapter cannot address is refused before any file is opened.
  if (auto reach = CheckReach(geometry); !reach) return reach;
  formats::PcOutputFile file;
  if (auto opened = file.Open(path); !opened) return Fail(ImageError::FileFailed, opened.message());

  const std::int32_t blocks = geometry.Blocks();
  // One block's worth of records is reused for every block.
  std::vector<link::PageRecord> block(static_cast<std::size_t>(geometry.pages_per_block));
  const std::size_t page_bytes = BytesPerPage(layout);
  progress.Report(0, blocks);
  for (std::int32_t b = 0; b < blocks; ++b) {
    if (progress.Cancelled()) {
      return Fail(ImageError::Cancelled, "the dump was stopped after " + std::to_string(b) + " of " +
                                             std::to_string(blocks) + " blocks; no image was written");
    }
    const link::PageNo first = geometry.FirstPageOf(link::BlockNo{static_cast<std::uint32_t>(b)});
    for (std::size_t i = 0; i < block.size(); ++i) {
      const link::PageNo page{first.value + static_cast<std::uint32_t>(i)};
      if (auto read = pages.ReadPage(page, block[i]); !read) {
        return Fail(ImageError::TransferFailed, "page " + std::to_string(page.value) + " could not be read (" +
                                                    read.message() + "); no image was written");
      }
    }
    // Spares are set for the whole block at once, because whether a block counts as erased depends
    // on every one of its pages.
    FillBlockSpares(block);
    for (const link::PageRecord& record : block) {
      // Only page_bytes bytes of each record are written: all 528 for ".ps2", and the first 512
      // for ".bin", which drops the spare.
      file.stream().write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(page_bytes));
    }
    progress.Report(b + 1, blocks);
  }
  if (auto committed = file.Commit(); !committed) return Fail(ImageError::FileFailed, committed.message());
  return {};
}

}  // namespace tq::cardimage
