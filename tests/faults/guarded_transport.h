#pragma once
// A transport in front of the virtual adapter that stops an operation which keeps talking to an
// adapter that is gone: past a budget of transfers it throws, so a retry loop ends the test with a
// report instead of hanging it.

#include <cstdint>
#include <stdexcept>

#include "core/link/transport.h"

namespace tq::faults {

struct TransferBudgetExceeded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class GuardedTransport final : public link::Transport {
 public:
  explicit GuardedTransport(link::Transport& inner) : inner_(inner) {}

  // Allows `transfers` more transfers; 0 lifts the limit.
  void SetBudget(std::int64_t transfers) {
    budget_ = transfers;
    used_ = 0;
  }

  void Connect() override { inner_.Connect(); }
  bool IsPresent() const override { return inner_.IsPresent(); }
  const link::AdapterInfo& Info() const override { return inner_.Info(); }
  std::string DevicePath() const override { return inner_.DevicePath(); }
  link::LinkStatus SendPacket(std::span<const std::uint8_t, 16> packet) override {
    Spend();
    return inner_.SendPacket(packet);
  }
  link::LinkStatus ReadReply(std::span<std::uint8_t> buffer) override {
    Spend();
    return inner_.ReadReply(buffer);
  }
  link::LinkStatus WriteData(std::span<const std::uint8_t> buffer) override {
    Spend();
    return inner_.WriteData(buffer);
  }
  void ClosePipes() override { inner_.ClosePipes(); }
  std::vector<link::DeviceChange> PollDeviceChanges() override { return inner_.PollDeviceChanges(); }
  std::string UnusableCard(link::AdapterSlot slot) const override { return inner_.UnusableCard(slot); }

 private:
  void Spend() {
    if (budget_ > 0 && ++used_ > budget_) {
      throw TransferBudgetExceeded("the operation made more than " + std::to_string(budget_) + " transfers");
    }
  }

  link::Transport& inner_;
  std::int64_t budget_ = 0;
  std::int64_t used_ = 0;
};

}  // namespace tq::faults
