#pragma once
// Whole-card image files of PS2 memory cards and SmartMedia cards, by extension:
//   ".ps2"  every page as a 528-byte record, 512 data bytes then the 16 spare bytes with the page's
//           ECC (the layout emulators load);
//   ".bin"  every page's 512 data bytes, no spare.
// Only data bytes travel over the adapter's link, so a dump computes the spare itself: the ECC a
// card stores with a programmed page, and all FFh for a block that is erased.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/link/page_record.h"

namespace tq::cardimage {

enum class ImageLayout : std::uint8_t { WithSpare, DataOnly };

// ".ps2" or ".bin" in any case; nothing for other names.
std::optional<ImageLayout> LayoutForPath(const std::string& path);
// "528-byte records" or "512-byte pages", for messages.
const char* LayoutName(ImageLayout layout);
std::size_t BytesPerPage(ImageLayout layout);
std::int64_t ImageBytes(ImageLayout layout, std::int64_t pages);

// Whether the data bytes are those of an erased page.
bool IsErasedData(std::span<const std::uint8_t> data);
// Whether a 528-byte record is an erased page: data and spare all FFh.
bool IsErasedRecord(const link::PageRecord& record);

// Sets the spare bytes of one block's records as the card holds them: a block whose pages all read
// FFh is taken as erased (spare FFh), since the card is only ever written a whole block at a time;
// in any other block every page was programmed and carries the ECC of its data.
void FillBlockSpares(std::span<link::PageRecord> block);

}  // namespace tq::cardimage
