/*
 * Picks the layout of a new card file from its extension and writes that file whole. A PS2 card is
 * written as erased pages, all FFh, sized by the layout's page bytes. A PS1 card is the given card
 * bytes wrapped by formats::WriteCardImage in the chosen image format. Both go through
 * formats::WriteFileAtomically, and a failed write becomes a FileIo error carrying that call's
 * message.
 */
#include "core/cardfile/new_card_file.h"

#include <vector>

#include "core/formats/card_images.h"
#include "core/formats/pc_file.h"

namespace tq::cardfile {

CardFileLayout Ps2LayoutForName(const std::string& path) {
  const std::string extension = formats::LowerExtension(path);
  // Any other extension, an empty one included, gives the 528-byte record layout.
  return extension == ".mcd" || extension == ".bin" ? CardFileLayout::Ps2RawPages : CardFileLayout::Ps2Records;
}

CardFileLayout Ps1LayoutForName(const std::string& path) {
  const std::string extension = formats::LowerExtension(path);
  if (extension == ".gme") return CardFileLayout::Ps1Gme;
  if (extension == ".vmp") return CardFileLayout::Ps1Vmp;
  if (extension == ".mem" || extension == ".vgs") return CardFileLayout::Ps1Mem;
  // Any extension not named above, none included, gives the raw layout with no header.
  return CardFileLayout::Ps1Raw;
}

std::int32_t Ps2CardFilePages(int megabytes) {
  // Only 8, 16 and 32 give pages, at 2048 pages per MB: 8 MB gives 16384 pages. Any other size
  // gives 0.
  return megabytes == 8 || megabytes == 16 || megabytes == 32 ? megabytes * 2048 : 0;
}

CardFileStatus CreateErasedPs2CardFile(const std::string& path, CardFileLayout layout, std::int32_t pages) {
  // The file is pages times the layout's page bytes, all FFh. For example, 16384 raw pages of 512
  // bytes make 8388608 bytes.
  const std::vector<std::uint8_t> erased(PageBytesIn(layout) * static_cast<std::size_t>(pages), 0xFF);
  if (auto written = formats::WriteFileAtomically(path, erased); !written) {
    return Fail(CardFileError::FileIo, written.message());
  }
  return {};
}

CardFileStatus CreatePs1CardFile(const std::string& path, CardFileLayout layout, const std::vector<std::uint8_t>& card) {
  // Ps1Raw, and any layout not matched below, keeps the raw format.
  formats::CardImageFormat format = formats::CardImageFormat::Raw;
  if (layout == CardFileLayout::Ps1Gme) format = formats::CardImageFormat::Gme;
  if (layout == CardFileLayout::Ps1Vmp) format = formats::CardImageFormat::Vmp;
  if (layout == CardFileLayout::Ps1Mem) format = formats::CardImageFormat::Mem;
  if (auto written = formats::WriteFileAtomically(path, formats::WriteCardImage(card, format));
      !written) {
    return Fail(CardFileError::FileIo, written.message());
  }
  return {};
}

}  // namespace tq::cardfile
