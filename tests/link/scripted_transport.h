#pragma once
// A transport that answers reads from a script of replies and remembers everything sent, for tests
// that need replies no card would give.

#include <algorithm>
#include <deque>
#include <vector>

#include "core/link/transport.h"

namespace tq::testing {

class ScriptedTransport final : public link::Transport {
 public:
  // The next read gets these bytes, padded with `fill` to 512.
  void QueueReply(std::vector<std::uint8_t> bytes, std::uint8_t fill = 0x00) {
    bytes.resize(512, fill);
    replies_.push_back(std::move(bytes));
  }

  void Connect() override {}
  bool IsPresent() const override { return true; }
  const link::AdapterInfo& Info() const override { return info_; }
  std::string DevicePath() const override { return "scripted"; }
  link::LinkStatus SendPacket(std::span<const std::uint8_t, 16> packet) override {
    packets.emplace_back(packet.begin(), packet.end());
    return {};
  }
  link::LinkStatus ReadReply(std::span<std::uint8_t> buffer) override {
    if (replies_.empty()) return Fail(link::LinkError::TransferFailed, "no scripted reply");
    std::copy_n(replies_.front().begin(), std::min(buffer.size(), replies_.front().size()), buffer.begin());
    replies_.pop_front();
    return {};
  }
  link::LinkStatus WriteData(std::span<const std::uint8_t> buffer) override {
    written.emplace_back(buffer.begin(), buffer.end());
    return {};
  }
  void ClosePipes() override { ++closes; }
  std::vector<link::DeviceChange> PollDeviceChanges() override { return {}; }

  std::vector<std::vector<std::uint8_t>> packets;
  std::vector<std::vector<std::uint8_t>> written;
  int closes = 0;

 private:
  std::deque<std::vector<std::uint8_t>> replies_;
  link::AdapterInfo info_;
};

}  // namespace tq::testing
