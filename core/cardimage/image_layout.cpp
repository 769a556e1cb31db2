/*
 * Maps image extensions to layouts and their page sizes, and tests pages for the erased state of
 * all FFh. FillBlockSpares rebuilds the spare bytes of a block read from a card, leaving an erased
 * block all FFh and giving every page of any other block the ECC of its data.
 */
#include "core/cardimage/image_layout.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/link/ps2_page_ecc.h"

namespace tq::cardimage {

std::optional<ImageLayout> LayoutForPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // Each char is cast to unsigned char before std::tolower, so bytes above 7Fh are not passed as
  // negative values.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".ps2") return ImageLayout::WithSpare;
  if (extension == ".bin") return ImageLayout::DataOnly;
  return std::nullopt;
}

const char* LayoutName(ImageLayout layout) {
  return layout == ImageLayout::WithSpare ? "528-byte records" : "512-byte pages";
}

std::size_t BytesPerPage(ImageLayout layout) {
  return layout == ImageLayout::WithSpare ? link::kPageRecordBytes : link::kPageDataBytes;
}

std::int64_t ImageBytes(ImageLayout layout, std::int64_t pages) {
  // For example, 16384 pages in 528-byte records make 8650752 bytes.
  return pages * static_cast<std::int64_t>(BytesPerPage(layout));
}

bool IsErasedData(std::span<const std::uint8_t> data) {
  return std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == 0xFF; });
}

// The whole record is tested, so a page whose data is FFh but whose spare is not does not count as
// erased.
bool IsErasedRecord(const link::PageRecord& record) { return IsErasedData(record); }

void FillBlockSpares(std::span<link::PageRecord> block) {
  // One page with any data not FFh makes the whole block count as programmed.
  const bool erased = std::all_of(block.begin(), block.end(), [](const link::PageRecord& record) {
    return IsErasedData(std::span<const std::uint8_t>(record.data(), link::kPageDataBytes));
  });
  for (link::PageRecord& record : block) {
    const auto spare_bytes = std::span<std::uint8_t>(record).subspan(link::kPageDataBytes);
    if (erased) {
      // In an erased block every spare byte is FFh, whatever was in the record before.
      std::fill(spare_bytes.begin(), spare_bytes.end(), 0xFF);
      continue;
    }
    // In a programmed block, a page whose data is all FFh still gets the ECC of that data, not an
    // FFh spare.
    const auto spare = link::Ps2PageSpare(std::span<const std::uint8_t, 512>(record.data(), 512));
    std::copy(spare.begin(), spare.end(), spare_bytes.begin());
  }
}

}  // namespace tq::cardimage
