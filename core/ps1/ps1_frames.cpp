/*
 * Reads and writes single frames through the card access's frame device, once the link is set up
 * and the frame number lies in 0 to 1023. It also computes the XOR check byte that a frame keeps
 * in its last byte.
 */
#include "core/ps1/ps1_frames.h"

#include <cassert>
#include <string>

namespace tq::ps1 {
namespace {

CardServiceStatus CheckFrameAccess(const link::TCardAccess& access, int frame) {
  if (!access.Initialised()) return Fail(CardServiceError::LinkFailed, "The card adapter link is not set up.");
  // The range is checked before the cast to uint16_t, so a negative or too large number cannot
  // wrap into a valid frame.
  if (frame < 0 || frame >= kFramesPerCard) {
    return Fail(CardServiceError::OutsideCard,
                "Frame " + std::to_string(frame) + " lies outside the PS1 card's frames 0 to 1023.");
  }
  return {};
}

}  // namespace

CardServiceStatus ReadFrame(link::TCardAccess& access, int frame, link::PageRecord& buffer) {
  if (auto ok = CheckFrameAccess(access, frame); !ok) return ok;
  auto read = access.Frames().ReadFrame(link::FrameNo{static_cast<std::uint16_t>(frame)}, buffer);
  if (!read) return LinkFailure(read, "reading PS1 frame " + std::to_string(frame));
  return {};
}

CardServiceStatus WriteFrame(link::TCardAccess& access, int frame, const link::PageRecord& buffer) {
  if (auto ok = CheckFrameAccess(access, frame); !ok) return ok;
  auto written = access.Frames().WriteFrame(link::FrameNo{static_cast<std::uint16_t>(frame)}, buffer);
  if (!written) return LinkFailure(written, "writing PS1 frame " + std::to_string(frame));
  return {};
}

std::uint8_t ComputeFrameCheck(Bytes frame) {
  assert(frame.size() >= kFrameBytes);
  std::uint8_t check = 0;
  // The check byte itself is left out of the XOR. For example, bytes 01h and 03h with the rest
  // zero give a check of 02h, whatever byte 127 holds.
  for (std::size_t i = 0; i < kCheckByteOffset; ++i) check ^= frame[i];
  return check;
}

void FrameChecksum(MutableBytes frame) {
  assert(frame.size() >= kFrameBytes);
  frame[kCheckByteOffset] = ComputeFrameCheck(frame);
}

}  // namespace tq::ps1
