#pragma once
// The frames of a PS1 card file, held in memory while a command works on them: the whole card is
// 128 KB, and its file is written whole, never frame by frame (card_file.h says why).

#include <cstdint>
#include <vector>

#include "core/link/page_device.h"

namespace tq::cardfile {

class Ps1FileFrames final : public link::FrameStore {
 public:
  explicit Ps1FileFrames(std::vector<std::uint8_t> card) : card_(std::move(card)) {}

  link::LinkStatus ReadFrame(link::FrameNo frame, link::PageRecord& out) override;
  link::LinkStatus WriteFrame(link::FrameNo frame, const link::PageRecord& buffer) override;

  const std::vector<std::uint8_t>& card() const { return card_; }
  bool changed() const { return changed_; }
  void MarkWritten() { changed_ = false; }

 private:
  std::vector<std::uint8_t> card_;  // 131072 bytes
  bool changed_ = false;
};

}  // namespace tq::cardfile
