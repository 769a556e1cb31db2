#pragma once
// The single PS1 save file (".ps1"): the 128-byte directory frame of the save's first block, then the
// save's blocks in chain order, 8192 bytes each. Readers count the blocks from the file's length and
// ignore bytes past the last whole block.

#include <cstdint>
#include <string>

#include "core/common/bytes.h"
#include "core/ps1/card_service_error.h"
#include "core/ps1/ps1_layout.h"

namespace tq::ps1 {

inline constexpr int kSaverFileFrameBytes = kFrameBytes;
inline constexpr std::uint64_t kSaverFileMinBytes = kSaverFileFrameBytes + kBlockBytes;  // 8320

struct Ps1SaverFileInfo {
  std::uint64_t FileSize = 0;
  std::string Name;        // the frame's file name (at most 21 characters, as on the card)
  std::uint32_t Size = 0;  // the frame's save size in bytes
  int Blocks = 0;          // whole blocks after the frame
  Ps1Frame DirFrame{};
};

// Whole blocks in a file of `file_size` bytes: 0 below 8320 bytes.
constexpr int BlocksInSaverFile(std::uint64_t file_size) {
  if (file_size < kSaverFileMinBytes) return 0;
  const std::uint64_t blocks = (file_size - kSaverFileFrameBytes) / kBlockBytes;
  return blocks > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(blocks);
}

// Bytes the writer produces for a save of `size` bytes: the frame and whole blocks.
constexpr std::uint64_t SaverFileBytesFor(std::uint32_t size) {
  return kSaverFileFrameBytes + static_cast<std::uint64_t>(kBlockBytes) * ((size + kBlockBytes - 1ull) / kBlockBytes);
}

// A PS1 save file starts with a first block's frame: byte 0 is 51h and byte 1 is 0.
bool IsPs1SaverFrame(const Ps1Frame& frame);

// Reads the frame of the bytes of a ".ps1" file and checks that it is a PS1 save holding at least one
// block, with a size above 0 and a name a card can hold; `source` names the file in messages.
CardServiceResult<Ps1SaverFileInfo> ReadPs1SaverBytes(Bytes file, const std::string& source);

}  // namespace tq::ps1
