/*
 * Erases a card block by block, and returns a SmartMedia card to PC use by erasing it whole and
 * then programming its first pages from a template's page records. OpenForRawWork checks the link
 * and opens the card. EraseAllBlocks walks the addressable blocks with progress steps and stop
 * checks. Once the card is open, every exit of EraseCard and FormatToPC calls IdentifyAgain to
 * return the adapter to idle. FormatToPC checks and reads the whole template before it opens the
 * card, so a missing or short template leaves the card unchanged.
 */
#include "core/media/raw_card_service.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/common/progress.h"
#include "core/common/size_text.h"
#include "core/media/media_texts.h"

namespace tq::media {
namespace {

std::string Megabytes(std::int64_t pages) { return PagesSizeText(static_cast<std::uint64_t>(pages)); }

// A failure to get the size becomes FileOpenFailed, carrying the file system's own message.
MediaResult<std::uint64_t> TemplateSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return Fail(MediaError::FileOpenFailed, "Cannot read \"" + path + "\": " + error.message() + ".");
  return static_cast<std::uint64_t>(size);
}

// Reads exactly `count` bytes from the file's start; any bytes past them are never read. A short
// read fails, because gcount must match.
MediaResult<std::vector<std::uint8_t>> ReadTemplate(const std::string& path, std::uint64_t count) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  if (!in || static_cast<std::uint64_t>(in.gcount()) != count) {
    return Fail(MediaError::FileOpenFailed, "Cannot read \"" + path + "\".");
  }
  return bytes;
}

}  // namespace

TRawCardService::TRawCardService(link::TCardAccess& access, TRawCardEvents events)
    : access_(access), events_(std::move(events)) {}

void TRawCardService::SetProgress(Progress* progress) { progress_ = progress; }

// When the link is busy, OnLinkSysbusy fires and nothing reaches the adapter. An open failure
// keeps the adapter's message after the system text.
MediaStatus TRawCardService::OpenForRawWork() {
  if (!access_.LinkReady()) {
    Fire(events_.OnLinkSysbusy);
    return Fail(MediaError::LinkBusy, "The card adapter is busy; nothing was sent.");
  }
  if (auto opened = access_.OpenCard(); !opened) {
    return Fail(MediaError::NoCard, std::string(text::kCannotConnect) + " (" + opened.message() + ")");
  }
  return {};
}

void TRawCardService::IdentifyAgain() {
  // Returns the adapter to its idle state; what it answers does not matter here.
  (void)access_.IdentifyAdapter();
}

MediaStatus TRawCardService::EraseAllBlocks() {
  if (!access_.Opened() || !access_.Initialised()) {
    return Fail(MediaError::NoCard, "No PS2 card or SmartMedia card is open to erase.");
  }
  const std::int64_t pages_per_block = access_.PagesPerBlock();
  const std::int64_t pages = access_.PageCount();
  if (pages_per_block <= 0 || pages <= 0) {
    return Fail(MediaError::NoCard, "The card reported no blocks to erase.");
  }
  // Integer division: any pages past the last whole block are not counted. reachable_blocks is
  // below blocks only when the card extends past the adapter's page numbers; for example, 65536
  // reachable pages at 32 pages per block give 2048 reachable blocks.
  const std::int64_t blocks = pages / pages_per_block;
  const std::int64_t reachable_blocks = access_.Geometry().ReachablePages() / pages_per_block;
  link::PageDevice& device = access_.Pages();

  ProgressSteps steps(progress_);
  steps.Begin(static_cast<int>(reachable_blocks));
  // Only tracks each block's first page for the failure messages; the erase itself is addressed by
  // block number.
  std::int64_t page = 0;
  for (std::int64_t block = 0; block < reachable_blocks; ++block, page += pages_per_block) {
    // Checked before each erase, so the block count in the message is the number of blocks already
    // erased.
    if (steps.Stopped()) {
      return Fail(MediaError::Cancelled, "The erase was stopped after " + std::to_string(block) + " of " +
                                                   std::to_string(reachable_blocks) + " blocks.");
    }
    auto erased = device.EraseBlock(link::BlockNo{static_cast<std::uint32_t>(block)});
    if (!erased) return LinkFailure(erased, "erasing the block at page " + std::to_string(page));
    steps.Advance();
  }
  // Reported only after every reachable block has been erased, so the card has still been changed
  // up to that point.
  if (reachable_blocks < blocks) {
    return Fail(MediaError::OutOfReach,
                "Only the first " + Megabytes(kAddressablePages) + " of this " + Megabytes(pages) +
                    " card were erased: its pages from " + std::to_string(kAddressablePages) +
                    " on lie beyond the adapter's page numbers and were left as they were.");
  }
  return {};
}

MediaStatus TRawCardService::EraseCard() {
  if (auto opened = OpenForRawWork(); !opened) return opened;
  auto result = EraseAllBlocks();
  IdentifyAgain();
  return result;
}

MediaStatus TRawCardService::FormatToPC(const std::string& template_name) {
  if (!access_.SmartMediaSelected()) return Fail(MediaError::NotSmartMedia, std::string(text::kOnlyForSmartMedia));
  const std::string template_path = access_.WorkFolder() + template_name;
  std::error_code error;
  if (template_name.empty() || !std::filesystem::is_regular_file(template_path, error)) {
    return Fail(MediaError::MissingTemplate, text::MissingFile(template_path));
  }
  auto size = TemplateSize(template_path);
  if (!size) return size.failure();
  if (*size < kTemplateMinBytes) {
    return Fail(MediaError::TemplateTooShort,
                "The template \"" + template_path + "\" holds " + std::to_string(*size) + " bytes; the format needs " +
                    std::to_string(kTemplatePages) + " page records of 528 bytes (" +
                    std::to_string(kTemplateMinBytes) + " bytes). The card was not changed.");
  }
  auto records = ReadTemplate(template_path, kTemplateMinBytes);
  if (!records) return records.failure();

  if (auto opened = OpenForRawWork(); !opened) return opened;
  // Checked before the erase, so an oversized card is left untouched and the adapter is returned
  // to idle.
  if (access_.PageCount() > kAddressablePages) {
    IdentifyAgain();
    return Fail(MediaError::OutOfReach,
                "This " + Megabytes(access_.PageCount()) + " SmartMedia card is larger than the adapter can address (" +
                    Megabytes(kAddressablePages) + "); it cannot be formatted whole. The card was not changed.");
  }
  if (auto erased = EraseAllBlocks(); !erased) {
    IdentifyAgain();
    return erased;
  }

  const int pages_per_block = access_.PagesPerBlock();
  // For example, 32 pages per block gives 1152 / 32 = 36 blocks, and 36 × 32 = 1152 progress
  // steps.
  const int blocks = kTemplatePages / pages_per_block;
  ProgressSteps steps(progress_);
  steps.Begin(blocks * pages_per_block);
  link::PageDevice& device = access_.Pages();
  link::PageRecord record{};
  int page = 0;
  for (int block = 0; block < blocks; ++block) {
    // Each block is erased once more just before its pages are programmed, even though
    // EraseAllBlocks has just erased it.
    if (auto erased = device.EraseBlock(link::BlockNo{static_cast<std::uint32_t>(block)}); !erased) {
      IdentifyAgain();
      return LinkFailure(erased, "erasing the block at page " + std::to_string(page));
    }
    for (int i = 0; i < pages_per_block; ++i, ++page) {
      // Records lie back to back in the template, so page p starts at p × kPageRecordBytes; with
      // 528-byte records, page 2 starts at byte 1056.
      const auto from = records->begin() + static_cast<std::ptrdiff_t>(page) * link::kPageRecordBytes;
      std::copy_n(from, link::kPageRecordBytes, record.begin());
      if (auto written = device.ProgramPage(link::PageNo{static_cast<std::uint32_t>(page)}, record); !written) {
        IdentifyAgain();
        return LinkFailure(written, "programming page " + std::to_string(page));
      }
      steps.Advance();
    }
  }
  IdentifyAgain();
  return {};
}

}  // namespace tq::media
