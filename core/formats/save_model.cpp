/*
 * Builds and reads the directory frame of a PS1 save's first block: the name sits at byte 10, and
 * the last byte is an XOR check that SetFrameCheck recomputes after the frame is filled.
 */
#include "core/formats/save_model.h"

#include "core/common/bytes.h"
#include "core/formats/byte_io.h"

namespace tq::formats {

namespace {
constexpr std::size_t kFrameNameOffset = 0x0A;
constexpr std::size_t kFrameNameBytes = 21;
}  // namespace

std::string Ps1Save::Name() const {
  return FieldText(Bytes(dir_frame).subspan(kFrameNameOffset, kFrameNameBytes));
}

void SetFrameCheck(Ps1Frame& frame) {
  std::uint8_t check = 0;
  // Stopping at i + 1 < size leaves byte 127 out, so the old check byte never folds into the new
  // one.
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) check ^= frame[i];
  frame.back() = check;
}

Ps1Frame MakePs1DirectoryFrame(const std::string& name, std::size_t blocks) {
  Ps1Frame frame{};
  frame[0] = 0x51;
  // The size counts bytes of the whole chain: 3 blocks give 24576.
  StoreLe32(frame.data() + 4, static_cast<std::uint32_t>(blocks * kPs1BlockBytes));
  StoreLe16(frame.data() + 8, 0xFFFF);
  for (std::size_t i = 0; i < name.size() && i < kPs1NameMax; ++i) {
    frame[kFrameNameOffset + i] = static_cast<std::uint8_t>(name[i]);
  }
  SetFrameCheck(frame);
  return frame;
}

}  // namespace tq::formats
