/*
 * Serves a PS1 card held in memory as a FrameStore. Frame n is the kPs1FrameBytes bytes starting
 * at n times that size. A write sets changed_, which stays set until MarkWritten, so the holder
 * can tell whether the card must still be written back to its file.
 */
#include "core/cardfile/ps1_file_frames.h"

#include <algorithm>

namespace tq::cardfile {

namespace {
// 1024 frames cover the 131072-byte card, at 128 bytes each.
constexpr std::uint32_t kFrames = 1024;
}

link::LinkStatus Ps1FileFrames::ReadFrame(link::FrameNo frame, link::PageRecord& out) {
  if (frame.value >= kFrames) {
    return Fail(link::LinkError::ShortTransfer, "frame " + std::to_string(frame.value) + " lies beyond the PS1 card");
  }
  // A frame is shorter than a PageRecord, so the record is cleared first and its bytes past the
  // frame read as zero.
  out.fill(0);
  std::copy_n(card_.begin() + static_cast<std::ptrdiff_t>(frame.value * link::kPs1FrameBytes), link::kPs1FrameBytes,
              out.begin());
  return link::LinkStatus::Ok();
}

link::LinkStatus Ps1FileFrames::WriteFrame(link::FrameNo frame, const link::PageRecord& buffer) {
  if (frame.value >= kFrames) {
    return Fail(link::LinkError::ShortTransfer, "frame " + std::to_string(frame.value) + " lies beyond the PS1 card");
  }
  // Only the first kPs1FrameBytes bytes of the buffer are taken; the rest of the record is
  // ignored.
  std::copy_n(buffer.begin(), link::kPs1FrameBytes,
              card_.begin() + static_cast<std::ptrdiff_t>(frame.value * link::kPs1FrameBytes));
  changed_ = true;
  return link::LinkStatus::Ok();
}

}  // namespace tq::cardfile
