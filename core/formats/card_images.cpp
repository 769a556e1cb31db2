/*
 * Tells PS1 card image formats apart by their leading bytes or by exact size, removes or builds
 * each format's header around the raw card, and splits a raw card into its saves. ReadCardImage
 * depends on RecogniseCardImage and HeaderBytes agreeing on where the card begins. WriteCardImage
 * builds the header in a ByteWriter, appends the card, and signs a .vmp only once the file is
 * whole.
 */
#include "core/formats/card_images.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/formats/byte_io.h"
#include "core/formats/psv_signature.h"

namespace tq::formats {
namespace {

constexpr std::size_t kGmeHeaderBytes = 0xF40;
constexpr std::size_t kVmpHeaderBytes = 0x80;
constexpr std::size_t kMemHeaderBytes = 64;
constexpr char kGmeMagic[] = "123-456-STD";
constexpr std::uint8_t kVmpMagic[4] = {0x00, 'P', 'M', 'V'};
constexpr std::size_t kVmpSeedOffset = 0x0C;
constexpr std::size_t kVmpSignatureOffset = 0x20;

// Returns false when the content is too short to hold the magic at that offset, so the compare
// never reads past the end.
bool StartsWith(Bytes content, std::size_t offset, const void* magic, std::size_t size) {
  return content.size() >= offset + size && std::memcmp(content.data() + offset, magic, size) == 0;
}

bool IsRawCard(Bytes content, std::size_t offset) {
  return content.size() == offset + kPs1CardBytes && StartsWith(content, offset, "MC", 2);
}

std::size_t HeaderBytes(CardImageFormat format) {
  switch (format) {
    case CardImageFormat::Raw: return 0;
    case CardImageFormat::Gme: return kGmeHeaderBytes;
    case CardImageFormat::Vmp: return kVmpHeaderBytes;
    case CardImageFormat::Mem: return kMemHeaderBytes;
  }
  return 0;
}

const char* FormatName(CardImageFormat format) {
  switch (format) {
    case CardImageFormat::Raw: return "raw card image";
    case CardImageFormat::Gme: return ".gme";
    case CardImageFormat::Vmp: return ".vmp";
    case CardImageFormat::Mem: return ".mem";
  }
  return "card image";
}

}  // namespace

std::optional<CardImageFormat> RecogniseCardImage(Bytes content) {
  // sizeof kGmeMagic counts the terminating zero, so 12 bytes are compared, that zero included.
  if (StartsWith(content, 0, kGmeMagic, sizeof kGmeMagic)) return CardImageFormat::Gme;
  if (StartsWith(content, 0, kVmpMagic, sizeof kVmpMagic)) return CardImageFormat::Vmp;
  if (StartsWith(content, 0, "VgsM", 4)) return CardImageFormat::Mem;
  if (IsRawCard(content, 0)) return CardImageFormat::Raw;
  // DexDrive images with a zeroed header still hold the card at its place.
  if (IsRawCard(content, kGmeHeaderBytes)) return CardImageFormat::Gme;
  return std::nullopt;
}

FormatResult<Ps1CardBytes> ReadCardImage(Bytes content) {
  const auto format = RecogniseCardImage(content);
  if (!format) {
    return Fail(FormatError::Unrecognised, "The file is no PS1 card image this program knows (raw, .gme, .vmp, .mem).");
  }
  const std::size_t header = HeaderBytes(*format);
  // Recognition by magic checks no length, so a 12-byte .gme reaches this check and fails: it
  // needs 3904 + 131072 = 135008 bytes.
  if (content.size() < header + kPs1CardBytes) {
    return Fail(FormatError::TooShort, std::string("The ") + FormatName(*format) + " file holds " +
                                           std::to_string(content.size()) + " bytes, fewer than its header and a " +
                                           "whole card (" + std::to_string(header + kPs1CardBytes) +
                                           "); it is cut short.");
  }
  const Bytes card = content.subspan(header, kPs1CardBytes);
  // A header's magic says nothing about what follows it, so the card itself must still start with
  // "MC".
  if (card[0] != 'M' || card[1] != 'C') {
    return Fail(FormatError::Corrupt, std::string("The card inside the ") + FormatName(*format) +
                                          " file does not start with \"MC\"; the file is damaged.");
  }
  return Ps1CardBytes(card.begin(), card.end());
}

std::vector<std::uint8_t> WriteCardImage(const Ps1CardBytes& card, CardImageFormat format) {
  ByteWriter out;
  switch (format) {
    case CardImageFormat::Raw:
      break;
    case CardImageFormat::Gme: {
      out.Append(Bytes(reinterpret_cast<const std::uint8_t*>(kGmeMagic), sizeof kGmeMagic));
      out.PadTo(0x12);
      out.U8(1);
      out.U8(0);
      out.U8(1);
      // Copies of each directory frame's state byte and next-block byte, as DexDrive keeps them.
      for (std::size_t frame = 0; frame < 16; ++frame) out.U8(card[frame * kPs1FrameBytes]);
      for (std::size_t frame = 0; frame < 16; ++frame) out.U8(card[frame * kPs1FrameBytes + 8]);
      out.PadTo(kGmeHeaderBytes);  // and 15 empty slot comments
      break;
    }
    case CardImageFormat::Vmp:
      out.Append(Bytes(kVmpMagic, 4));
      // Writes the header size 0x80 at offset 4; the bytes at 0x0C and 0x20 stay zero here and are
      // given to Sign by offset later.
      out.U32(kVmpHeaderBytes);
      out.PadTo(kVmpHeaderBytes);
      break;
    case CardImageFormat::Mem:
      out.Append(Bytes(reinterpret_cast<const std::uint8_t*>("VgsM"), 4));
      out.U32(1);
      out.U32(1);
      out.U32(1);
      out.U32(0x200);
      out.PadTo(kMemHeaderBytes);
      break;
  }
  out.Append(card);
  auto file = out.Take();
  // Signed only after the card is appended, so Sign and SeedFor are given the whole file.
  if (format == CardImageFormat::Vmp) {
    Sign(SignatureKind::Ps1, file, kVmpSeedOffset, kVmpSignatureOffset, SeedFor(file));
  }
  return file;
}

std::optional<CardImageFormat> CardImageFormatForName(const std::string& file_name) {
  // extension() keeps the dot and takes only the last one: "save.MCR" gives ".mcr" once lowered. A
  // name with no dot gives an empty string and so no format.
  std::string extension = std::filesystem::path(file_name).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".gme") return CardImageFormat::Gme;
  if (extension == ".vmp") return CardImageFormat::Vmp;
  if (extension == ".mem" || extension == ".vgs") return CardImageFormat::Mem;
  for (const char* raw : {".mcr", ".mcd", ".mc", ".bin", ".ddf", ".ps", ".psm", ".srm", ".vm1", ".vmc", ".pss"}) {
    if (extension == raw) return CardImageFormat::Raw;
  }
  return std::nullopt;
}

FormatResult<std::vector<Ps1Save>> SavesOnCard(const Ps1CardBytes& card) {
  if (card.size() != kPs1CardBytes) {
    return Fail(FormatError::TooShort, "A PS1 card holds 131072 bytes, not " + std::to_string(card.size()) + ".");
  }
  // The directory frame of slot s is frame s + 1 of block 0, because frame 0 belongs to no slot.
  auto frame_at = [&](std::size_t slot) { return card.data() + (slot + 1) * kPs1FrameBytes; };
  std::vector<Ps1Save> saves;
  for (std::size_t slot = 0; slot < kPs1DataBlocks; ++slot) {
    // Only a slot whose frame begins with 0x51 starts a save; the other blocks of a chain are not
    // listed as saves of their own.
    if (frame_at(slot)[0] != 0x51) continue;
    Ps1Save save;
    std::copy_n(frame_at(slot), kPs1FrameBytes, save.dir_frame.begin());
    const std::uint32_t size = LoadLe32(save.dir_frame.data() + 4);
    // Rounds the byte size up to whole blocks, with at least 1: a size of kPs1BlockBytes + 1 gives
    // 2.
    const std::size_t blocks = std::max<std::size_t>(1, (size + kPs1BlockBytes - 1) / kPs1BlockBytes);
    std::size_t current = slot;
    // Marks each block as it is taken, so a link back to an earlier block fails and does not loop
    // forever. A link past the last slot fails the same way if it is followed before the count is
    // reached.
    std::array<bool, kPs1DataBlocks> visited{};
    for (std::size_t k = 0; k < blocks; ++k) {
      if (current >= kPs1DataBlocks || visited[current]) {
        return Fail(FormatError::Corrupt, "The chain of the save \"" + ShownName(save.Name()) +
                                              "\" leaves the card or loops; the card is damaged.");
      }
      visited[current] = true;
      // Data block n sits at block n + 1 of the card, after the directory block.
      const auto block = card.begin() + static_cast<std::ptrdiff_t>((current + 1) * kPs1BlockBytes);
      save.blocks.insert(save.blocks.end(), block, block + static_cast<std::ptrdiff_t>(kPs1BlockBytes));
      // The link is the 16-bit value at offset 8 of the current block's frame; after the last
      // block it is read but never followed.
      current = LoadLe16(frame_at(current) + 8);
    }
    // The frame as a single-save file carries it: first block, end of chain.
    StoreLe16(save.dir_frame.data() + 8, 0xFFFF);
    // Recomputed because the link field in the frame has just changed.
    SetFrameCheck(save.dir_frame);
    saves.push_back(std::move(save));
  }
  return saves;
}

}  // namespace tq::formats
