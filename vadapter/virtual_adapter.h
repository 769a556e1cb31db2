#pragma once
// The virtual adapter: speaks the adapter's command set over card image files in a folder, so every
// layer above the link runs exactly as on hardware.
//   DIR/card-port.img   the card in the card port: 131072 bytes = a PS1 card (raw frames), 1 to 255
//                       times 135168 bytes = a PS2 card of 528-byte page records, 16 to a block
//   DIR/smartmedia.img  the card in the SmartMedia slot: 528-byte page records; the page count
//                       chooses the device code
// A missing file is an empty slot; a missing folder is an unplugged adapter.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/link/transport.h"
#include "vadapter/flash_image.h"

namespace tq::vadapter {

inline constexpr const char* kCardPortImage = "card-port.img";
inline constexpr const char* kSmartMediaImage = "smartmedia.img";
inline constexpr std::size_t kPs1ImageBytes = 131072;
inline constexpr std::size_t kPs2ImageUnitBytes = 135168;  // 256 page records
// The card query gives a PS2 card's page count in one byte, in units of 256 pages.
inline constexpr std::size_t kMaxPs2ImageUnits = 255;

// Test hooks: make the adapter fail like hardware does.
struct FaultPlan {
  // The transfer with this number (1 = the first after the plan is set) fails once.
  std::int64_t fail_transfer = 0;
  // After this many transfers the adapter is pulled out: every later transfer fails until replug.
  std::int64_t unplug_after = 0;
  // With this transfer the process receives SIGINT, as from a user's Ctrl-C at that moment.
  std::int64_t interrupt_at = 0;
  // With this transfer the process is killed (SIGKILL: no handler runs, nothing is cleaned up), as by a
  // crash or a power cut of the PC at that moment.
  std::int64_t kill_at = 0;
};

class VirtualAdapter final : public link::Transport {
 public:
  explicit VirtualAdapter(std::string folder);

  void Connect() override;
  bool IsPresent() const override { return present_; }
  const link::AdapterInfo& Info() const override { return info_; }
  std::string DevicePath() const override { return device_path_; }
  link::LinkStatus SendPacket(std::span<const std::uint8_t, 16> packet) override;
  link::LinkStatus ReadReply(std::span<std::uint8_t> buffer) override;
  link::LinkStatus WriteData(std::span<const std::uint8_t> buffer) override;
  void ClosePipes() override { pipes_open_ = false; }
  std::vector<link::DeviceChange> PollDeviceChanges() override;
  std::string UnusableCard(link::AdapterSlot slot) const override;
  std::string ReadOnlyCard(link::AdapterSlot slot) const override;

  void SetFaultPlan(FaultPlan plan);
  // Holds the reply after each block erase for this long, for real, as a card's flash takes its
  // time to erase a block (none by default: the image file is erased at once).
  void SetEraseBusyTime(std::chrono::milliseconds busy) { erase_busy_ = busy; }
  // Holds every transfer this long, for real, as an adapter that answers late does (a USB transfer
  // may take up to its time-out): for tests of a front end while the link is slow.
  void SetTransferTime(std::chrono::milliseconds held) { transfer_time_ = held; }
  void Replug();
  std::int64_t transfers() const { return transfers_; }
  // What the adapter waits for next: the data phase of a write command, or a read of its reply.
  bool expectsData() const { return pending_write_ != PendingWrite::None; }
  bool hasReply() const { return reply_.has_value(); }
  const std::string& folder() const { return folder_; }

 private:
  enum class PendingWrite : std::uint8_t { None, Ps2Page, SmPage, Ps1Frame };
  enum class PortCard : std::uint8_t { None, Ps1, Ps2 };

  link::LinkStatus BeginTransfer();
  void LoadCardPort();
  void LoadSmartMedia();
  void Reply(std::uint8_t fill);
  void ReplyPage(std::optional<FlashImage>& image, int page);
  // Fails only when the card image itself could not be changed.
  link::LinkStatus Execute(const std::array<std::uint8_t, 16>& packet);
  link::LinkStatus ApplyWrite(std::span<const std::uint8_t> data);

  std::string folder_;
  std::string device_path_;
  link::AdapterInfo info_;
  bool present_ = false;
  bool pipes_open_ = false;

  PortCard port_card_ = PortCard::None;
  std::optional<FlashImage> ps2_card_;
  std::optional<FlashImage> smart_media_;
  std::string ps1_path_;
  // Why an image file that is there serves no card (its size, its permissions), for the user.
  std::string port_problem_;
  std::string smart_media_problem_;

  std::optional<std::array<std::uint8_t, 512>> reply_;
  PendingWrite pending_write_ = PendingWrite::None;
  int pending_target_ = 0;

  FaultPlan faults_;
  std::chrono::milliseconds erase_busy_{0};
  std::chrono::milliseconds transfer_time_{0};
  std::int64_t transfers_ = 0;
  std::int64_t plan_base_ = 0;
  bool pulled_ = false;
};

}  // namespace tq::vadapter
