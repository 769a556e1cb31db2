/*
 * Passes PS1 frame reads and writes to the store and reports them to the write journal. A frame
 * read that succeeds is offered to the journal as seen. A write first lets the journal keep the
 * frame's previous contents, read from the store through a callback, and then reports the written
 * bytes once the store accepts them.
 */
#include <algorithm>

#include "core/link/page_device.h"

namespace tq::link {

LinkStatus Ps1FrameDevice::ReadFrame(FrameNo frame, PageRecord& out) {
  auto read = store_.ReadFrame(frame, out);
  if (read) journal_.Read(Ps1JournalCard(), frame.value, std::span<const std::uint8_t>(out.data(), kPs1FrameBytes));
  return read;
}

LinkStatus Ps1FrameDevice::WriteFrame(FrameNo frame, const PageRecord& buffer) {
  LinkStatus status = LinkStatus::Ok();
  const auto read_frame = [&](std::uint32_t number, std::span<std::uint8_t> out) {
    PageRecord old;
    status = store_.ReadFrame(FrameNo{static_cast<std::uint16_t>(number)}, old);
    if (!status) return false;
    std::copy_n(old.begin(), out.size(), out.begin());
    return true;
  };
  journal_.BeforeWrite(Ps1JournalCard(), frame.value, read_frame);
  // A store read that failed inside the journal's callback stops the write here, before the store
  // is touched.
  if (!status) return status;
  auto written = store_.WriteFrame(frame, buffer);
  if (written) journal_.Programmed(Ps1JournalCard(), frame.value, std::span<const std::uint8_t>(buffer.data(), kPs1FrameBytes));
  return written;
}

}  // namespace tq::link
