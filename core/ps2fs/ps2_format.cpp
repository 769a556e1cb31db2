#include "core/ps2fs/ps2_format.h"

#include <span>
#include <string>

#include "core/link/page_record.h"

namespace tq::ps2fs {
namespace {

FormatStatus AdapterStopped(std::uint32_t block, const link::LinkStatus& status) {
  return Fail(FormatError::TransferFailed, "the card adapter stopped answering while formatting block " +
                                               std::to_string(block) + ": " + status.message());
}

}  // namespace

FormatStatus FormatPs2Card(link::TCardAccess& access, const FormatOptions& options) {
  if (!access.Initialised() || !access.Opened()) {
    return Fail(FormatError::CardNotOpen,
                "no PS2 card or SmartMedia card is open in the adapter; scan for the card and try again");
  }
  auto layout = ComputeFormatLayout(access.PageCount(), access.PagesPerBlock());
  if (!layout) return layout.failure();
  const std::vector<std::uint8_t> system_blocks = BuildSystemBlocks(*layout, options.format_time);

  const std::uint32_t pages_per_block = layout->pages_per_block;
  const std::size_t block_bytes = static_cast<std::size_t>(pages_per_block) * link::kPageRecordBytes;
  const int total = static_cast<int>(layout->block_count);
  int done = 0;
  auto advance = [&] {
    ++done;
    if (options.progress) options.progress->Report(done, total);
  };

  // A plain erase, with no erase delay: the block is not programmed afterwards.
  auto erase = [&](std::uint32_t block) { return access.Pages().EraseBlock(link::BlockNo{block}); };
  // Erase and program a block whose pages come from the in-memory image. Pages that stay FFh are
  // programmed too: a console-made card carries their ECC, and a page whose spare reads erased is
  // one the console never checks.
  auto write = [&](std::uint32_t block) {
    const auto image = std::span<const std::uint8_t>(system_blocks).subspan(block * block_bytes, block_bytes);
    return access.WriteBlock(link::BlockNo{block}, image);
  };

  // Losing the old superblock first means an interrupted format leaves a card that reads as
  // unformatted, not one whose superblock points at half-written tables.
  if (auto erased = erase(0); !erased) return AdapterStopped(0, erased);
  for (std::uint32_t block = layout->system_blocks; block < layout->block_count; ++block) {
    if (auto erased = erase(block); !erased) return AdapterStopped(block, erased);
    advance();
  }
  for (std::uint32_t block = 1; block < layout->system_blocks; ++block) {
    if (auto written = write(block); !written) return AdapterStopped(block, written);
    advance();
  }
  if (auto written = write(0); !written) return AdapterStopped(0, written);
  advance();
  return FormatStatus::Ok();
}

}  // namespace tq::ps2fs
