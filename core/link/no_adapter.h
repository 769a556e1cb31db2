#pragma once
// The transport of a program that works on a card file alone: no adapter is there, and nothing is
// ever sent. The card-access object needs a link to be set up; with a card file in use it never
// sends over it.

#include "core/link/transport.h"

namespace tq::link {

class NoAdapter final : public Transport {
 public:
  void Connect() override {}
  bool IsPresent() const override { return false; }
  const AdapterInfo& Info() const override { return info_; }
  std::string DevicePath() const override { return {}; }
  LinkStatus SendPacket(std::span<const std::uint8_t, 16>) override { return Absent(); }
  LinkStatus ReadReply(std::span<std::uint8_t>) override { return Absent(); }
  LinkStatus WriteData(std::span<const std::uint8_t>) override { return Absent(); }
  void ClosePipes() override {}
  std::vector<DeviceChange> PollDeviceChanges() override { return {}; }

 private:
  static LinkStatus Absent() { return Fail(LinkError::NotPresent, "no card adapter is in use: the card is a file"); }
  AdapterInfo info_;
};

}  // namespace tq::link
