#pragma once
// Whole-card PS1 images on the PC: ".mem" (a 64-byte "VgsM" header, then the 1024 frames) and ".pss"
// (the bare 1024 frames). Frame n always lies at header size + 128 × n.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/events.h"
#include "core/common/progress.h"
#include "core/link/card_access.h"
#include "core/ps1/card_service_error.h"
#include "core/ps1/ps1_layout.h"

namespace tq::ps1 {

enum class Ps1ImageKind : std::uint8_t { Mem, Pss };

inline constexpr int kMemHeaderBytes = 64;
inline constexpr std::uint64_t kPssImageBytes = kCardBytes;                     // 131072
inline constexpr std::uint64_t kMemImageBytes = kMemHeaderBytes + kPssImageBytes;  // 131136

// The ".mem" header. Its readers check only the signature; the other words are written as the format
// has them.
struct MemImageHeader {
  std::array<std::uint8_t, 4> signature;  // 0x00: "VgsM"
  Le32 word_04;                           // 0x04: 1
  Le32 word_08;                           // 0x08: 1
  Le32 word_0c;                           // 0x0C: 1
  Le32 word_10;                           // 0x10: 0200h (byte 17 = 02h)
  std::array<std::uint8_t, 44> reserved;  // 0x14: 0
};
static_assert(sizeof(MemImageHeader) == kMemHeaderBytes);

inline constexpr std::array<std::uint8_t, 4> kMemSignature{'V', 'g', 's', 'M'};

MemImageHeader MakeMemImageHeader();
int ImageHeaderBytes(Ps1ImageKind kind);
std::uint64_t ImageBytes(Ps1ImageKind kind);

// The whole card in memory: all 1024 frames in order, and back. Progress 0 to 1024, one step per
// frame (a null progress counts nothing); a stop request stops either (a stopped write leaves the card
// partly written).
CardServiceResult<std::vector<std::uint8_t>> ReadWholeCard(link::TCardAccess& access, Progress* progress);
CardServiceStatus WriteWholeCard(link::TCardAccess& access, Bytes card, Progress* progress);

// The card's 1024 frames to `out`, after the ".mem" header for that kind. Progress and stops as
// ReadWholeCard; nothing reaches `out` unless the whole card was read.
CardServiceStatus WriteCardImage(link::TCardAccess& access, std::ostream& out, Ps1ImageKind kind,
                                 Progress* progress);
// Whether a file of `file_size` bytes that starts with `head` (its first 4 bytes or all it holds) is a
// whole image of `kind`: a ".mem" needs its signature, and either kind exactly its size, since a longer
// file is some other kind (a DexDrive image with its header, a PS2 card image) whose frames would land
// shifted on the card. `source` names the file in messages.
CardServiceStatus CheckImageFile(std::uint64_t file_size, Bytes head, Ps1ImageKind kind, const std::string& source);
// The bytes of a whole image file to the card, checked as above before the first frame is written.
CardServiceStatus WriteImageToCard(link::TCardAccess& access, Bytes image, Ps1ImageKind kind,
                                   const std::string& source, Progress* progress);

// `bytes` to `out`, or a message that says the file could not be written.
CardServiceStatus WriteBytes(std::ostream& out, Bytes bytes);

}  // namespace tq::ps1
