#pragma once
// What a card file holds, told from its size and its first bytes: a PS2 card in 528-byte records
// (512 data bytes and 16 spare bytes with the page ECC, as PS2 emulators keep it) or in raw 512-byte
// pages (as SD-card memory-card devices keep it), or a PS1 card raw or inside another tool's header.
// A PS2 card's size is a whole number of erase blocks in either layout, and an 8 MB card in records
// is also a whole number of raw blocks: the superblock, where there is one, decides.

#include <cstdint>
#include <string>

#include "core/cardfile/card_file_error.h"
#include "core/common/bytes.h"
#include "core/link/card_geometry.h"

namespace tq::cardfile {

enum class CardFileLayout : std::uint8_t {
  Ps2Records,   // 528 bytes a page: data, then the ECC and four zero bytes
  Ps2RawPages,  // 512 data bytes a page, nothing else
  Ps1Raw,       // the 131072 bytes of the card alone
  Ps1Gme,       // a 3904-byte header first
  Ps1Vmp,       // a signed 128-byte header first
  Ps1Mem,       // the 64-byte "VgsM" header first
};

struct CardFileKind {
  CardFileLayout layout = CardFileLayout::Ps2Records;
  link::CardGeometry geometry;  // PS2 only
  bool formatted = true;        // false: erased (all FFh) or zero-filled, with no superblock
};

bool IsPs2Layout(CardFileLayout layout);
// Bytes a page takes in the file of a PS2 layout.
std::size_t PageBytesIn(CardFileLayout layout);

// The PS2 card sizes real cards and emulators use, in data bytes: 8, 16, 32 and 64 MB.
inline constexpr std::uint64_t kSmallestPs2CardBytes = 8ull << 20;
inline constexpr int kPs2CardSizes = 4;

// Bytes of the file that RecogniseCardFile needs to see: the first page, or a whole PS1 image.
inline constexpr std::size_t kRecognitionBytes = 134976;

// The kind of a card file of `size` bytes starting with `head` (at least the first 512 bytes, or the
// whole file when it is shorter than kRecognitionBytes); `name` only for the messages.
CardFileResult<CardFileKind> RecogniseCardFile(const std::string& name, std::uint64_t size, Bytes head);

// "8 MB PS2 card in 528-byte pages with ECC", "PS1 card in a .gme image", with ", not formatted".
std::string DescribeKind(const CardFileKind& kind);

}  // namespace tq::cardfile
