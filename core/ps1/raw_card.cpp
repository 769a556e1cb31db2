#include "core/ps1/raw_card.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/ps1/card_service_texts.h"
#include "core/ps1/pc_files.h"
#include "core/ps1/progress.h"

namespace tq::ps1 {
namespace {

bool IsSmartMedia(const link::TCardAccess& access) {
  return access.CardKind == static_cast<std::uint8_t>(link::CardKindCode::SmartMediaSlot);
}

std::uint8_t PageLow(std::int64_t page) { return static_cast<std::uint8_t>(page & 0xFF); }
std::uint8_t PageHigh(std::int64_t page) { return static_cast<std::uint8_t>((page >> 8) & 0xFF); }

std::string Megabytes(std::int64_t pages) { return std::to_string(pages * 512 / (1024 * 1024)) + " MB"; }

}  // namespace

TRawCardService::TRawCardService(link::TCardAccess& access, TCardServiceEvents events)
    : access_(access), events_(std::move(events)) {}

CardServiceStatus TRawCardService::OpenForRawWork() {
  if (!access_.Com || !access_.Com->LinkReady()) {
    Fire(events_.OnLinkSysbusy);
    return Fail(CardServiceError::LinkBusy, "The card adapter is busy; nothing was sent.");
  }
  if (!access_.OpenCard()) {
    const std::string& why = access_.LastOpenProblem();
    return Fail(CardServiceError::NoCard, std::string(text::kCannotConnect) + (why.empty() ? "" : " (" + why + ")"));
  }
  return {};
}

void TRawCardService::IdentifyAgain() {
  // Returns the adapter to its idle state; what it answers does not matter here.
  if (access_.Com) (void)access_.Com->IdentifyAdapter();
}

CardServiceStatus TRawCardService::EraseAllBlocks() {
  if (!access_.Opened || !access_.Com) {
    return Fail(CardServiceError::NoCard, "No PS2 card or SmartMedia card is open to erase.");
  }
  const std::int64_t pages_per_block = access_.PagesPerBlock();
  const std::int64_t pages = access_.PageCount();
  if (pages_per_block <= 0 || pages <= 0) {
    return Fail(CardServiceError::NoCard, "The card reported no blocks to erase.");
  }
  const std::int64_t blocks = pages / pages_per_block;
  const std::int64_t reachable_blocks = std::min(pages, kAddressablePages) / pages_per_block;
  const bool smart_media = IsSmartMedia(access_);

  ProgressReport report(events_.Onbarprocess);
  report.Begin(static_cast<int>(reachable_blocks));
  std::int64_t page = 0;
  for (std::int64_t block = 0; block < reachable_blocks; ++block, page += pages_per_block) {
    if (report.cancelled()) {
      return Fail(CardServiceError::Cancelled, "The erase was stopped after " + std::to_string(block) + " of " +
                                                   std::to_string(reachable_blocks) + " blocks.");
    }
    auto erased = smart_media ? access_.Com->SMBlockErase(PageLow(page), PageHigh(page))
                              : access_.Com->PS2BlockErase(PageLow(page), PageHigh(page));
    if (!erased) return LinkFailure(erased, "erasing the block at page " + std::to_string(page));
    report.Advance();
  }
  if (reachable_blocks < blocks) {
    return Fail(CardServiceError::OutOfReach,
                "Only the first " + Megabytes(kAddressablePages) + " of this " + Megabytes(pages) +
                    " card were erased: its pages from " + std::to_string(kAddressablePages) +
                    " on lie beyond the adapter's page numbers and were left as they were.");
  }
  return {};
}

CardServiceStatus TRawCardService::EraseCard() {
  if (auto opened = OpenForRawWork(); !opened) return opened;
  auto result = EraseAllBlocks();
  IdentifyAgain();
  return result;
}

CardServiceStatus TRawCardService::FormatToPC(const std::string& template_name) {
  if (!IsSmartMedia(access_)) return Fail(CardServiceError::NotSmartMedia, std::string(text::kOnlyForSmartMedia));
  const std::string template_path = access_.WorkFolder + template_name;
  std::error_code error;
  if (template_name.empty() || !std::filesystem::is_regular_file(template_path, error)) {
    return Fail(CardServiceError::MissingTemplate, text::MissingFile(template_path));
  }
  auto size = PcFileSize(template_path);
  if (!size) return size.failure();
  if (*size < kTemplateMinBytes) {
    return Fail(CardServiceError::TemplateTooShort,
                "The template \"" + template_path + "\" holds " + std::to_string(*size) + " bytes; the format needs " +
                    std::to_string(kTemplatePages) + " page records of 528 bytes (" +
                    std::to_string(kTemplateMinBytes) + " bytes). The card was not changed.");
  }
  auto records = ReadPcFile(template_path, kTemplateMinBytes);
  if (!records) return records.failure();

  if (auto opened = OpenForRawWork(); !opened) return opened;
  if (access_.PageCount() > kAddressablePages) {
    IdentifyAgain();
    return Fail(CardServiceError::OutOfReach,
                "This " + Megabytes(access_.PageCount()) + " SmartMedia card is larger than the adapter can address (" +
                    Megabytes(kAddressablePages) + "); it cannot be formatted whole. The card was not changed.");
  }
  if (auto erased = EraseAllBlocks(); !erased) {
    IdentifyAgain();
    return erased;
  }

  const int pages_per_block = access_.PagesPerBlock();
  const int blocks = kTemplatePages / pages_per_block;
  ProgressReport report(events_.Onbarprocess);
  report.Begin(blocks * pages_per_block);
  link::PageRecord record{};
  int page = 0;
  for (int block = 0; block < blocks; ++block) {
    if (auto erased = access_.Com->SMBlockErase(PageLow(page), PageHigh(page)); !erased) {
      IdentifyAgain();
      return LinkFailure(erased, "erasing the block at page " + std::to_string(page));
    }
    for (int i = 0; i < pages_per_block; ++i, ++page) {
      const auto from = records->begin() + static_cast<std::ptrdiff_t>(page) * link::kPageRecordBytes;
      std::copy_n(from, link::kPageRecordBytes, record.begin());
      if (auto written = access_.WritePage(page, record); !written) {
        IdentifyAgain();
        return LinkFailure(written, "programming page " + std::to_string(page));
      }
      report.Advance();
    }
  }
  IdentifyAgain();
  return {};
}

}  // namespace tq::ps1
