#pragma once
// The link to a real adapter over USB (libusb). The adapter's replies come from the first bulk IN
// endpoint of interface 0 ("\PIPE00"), command packets and outgoing data go to the first bulk OUT
// endpoint ("\PIPE01"). Plugs and unplugs come from libusb hot-plug callbacks where the platform has
// them, otherwise from comparing the device list on every poll.

#include <libusb.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/transport.h"

namespace tq::link {

// Long enough for a SmartMedia block erase to finish before the adapter answers, short enough that a
// hung adapter does not freeze the program for long.
inline constexpr std::chrono::milliseconds kUsbTransferTimeout{5000};
inline constexpr std::uint8_t kAdapterInterface = 0;
// Reads of at least this many bytes go through the chunk buffer, 512 bytes at a time.
inline constexpr std::size_t kLargeReadBytes = 32768;
inline constexpr std::size_t kReadChunkBytes = 512;
// Shown as the arriving device's description when it names no product.
inline constexpr std::string_view kUsbAdapterDescription = "USB card adapter";

// The two bulk endpoints of the adapter's interface, as far as its descriptor offers them.
struct PipeEndpoints {
  std::optional<std::uint8_t> reply_in;     // first bulk IN endpoint address
  std::optional<std::uint8_t> command_out;  // first bulk OUT endpoint address
};
PipeEndpoints ChoosePipeEndpoints(std::span<const libusb_endpoint_descriptor> endpoints);

// How one libusb bulk transfer went, as the link reports it. `doing` finishes the message
// ("reading a reply").
LinkStatus BulkTransferStatus(int libusb_result, int transferred, std::size_t expected,
                              std::string_view doing);

// "usb:BUS-PORT.PORT..." naming the physical socket, so the path survives re-enumeration;
// "usb:BUS:ADDRESS" when the platform cannot tell the ports.
std::string FormatUsbDevicePath(std::uint8_t bus, std::span<const std::uint8_t> ports,
                                std::uint8_t address);

// The text of a raw USB string descriptor (UTF-16LE) as UTF-8. Empty when it is not a string
// descriptor; decodes only the bytes present when bLength promises more; stops at a NUL.
std::string DecodeUsbStringDescriptor(std::span<const std::uint8_t> raw);
// The first language of string descriptor 0; US English when the device lists none.
std::uint16_t FirstUsbLanguageId(std::span<const std::uint8_t> raw);

// The plug text of an arriving adapter: its product string stands where the device description goes.
std::string DescribeUsbArrival(const AdapterInfo& info);

// One bulk read into `into`; returns how it went.
using BulkRead = std::function<LinkStatus(std::span<std::uint8_t> into)>;
// Reads a reply the way the adapter's driver expects: below kLargeReadBytes one read of the whole
// length; otherwise whole 512-byte chunks through `chunk`, each copied to 512 × its number in
// `buffer`. A trailing partial chunk is not read and leaves its bytes as they were. Stops at the first
// failed read. An empty buffer reads nothing.
LinkStatus ReadReplyInChunks(std::span<std::uint8_t> buffer,
                             std::span<std::uint8_t, kReadChunkBytes> chunk, const BulkRead& read);

class UsbTransport final : public Transport {
 public:
  // `transfer_timeout`: how long one transfer may wait for the adapter before it fails.
  explicit UsbTransport(std::chrono::milliseconds transfer_timeout = kUsbTransferTimeout)
      : transfer_timeout_(transfer_timeout) {}
  ~UsbTransport() override;
  // The hot-plug callback holds the object's address.
  UsbTransport(const UsbTransport&) = delete;
  UsbTransport& operator=(const UsbTransport&) = delete;

  void Connect() override;
  bool IsPresent() const override { return present_; }
  const AdapterInfo& Info() const override { return info_; }
  std::string DevicePath() const override { return device_path_; }

  LinkStatus SendPacket(std::span<const std::uint8_t, 16> packet) override;
  LinkStatus ReadReply(std::span<std::uint8_t> buffer) override;
  LinkStatus WriteData(std::span<const std::uint8_t> buffer) override;

  void ClosePipes() override;
  std::vector<DeviceChange> PollDeviceChanges() override;

  // Why the pipes are not open, in words a user can act on; empty while they are.
  const std::string& Problem() const { return problem_; }
  // True when the last look found an adapter, whether or not it could be opened.
  bool AdapterSeen() const { return adapter_seen_; }
  // True when plugs and unplugs come from hot-plug callbacks rather than device-list polling.
  bool WatchesByHotplug() const { return hotplug_.has_value(); }

 private:
  struct Enumeration {
    AdapterInfo info;
    int adapters_found = 0;      // devices with the adapter's ids, openable or not
    std::string open_problem;    // why the last one that failed to open did
  };

  bool EnsureContext();
  Enumeration Enumerate(std::string_view hardware_id);
  void ReadStrings(libusb_device_handle* handle, const libusb_device_descriptor& descriptor,
                   AdapterInfo& info);
  bool AdapterAttached();
  void OpenPipes();
  void ClosePipesBecause(std::string reason);
  LinkStatus Unreachable() const;
  LinkStatus Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data, std::string_view doing);

  void HandleArrival(std::vector<DeviceChange>& changes);
  void HandleRemoval(std::vector<DeviceChange>& changes);
  static int LIBUSB_CALL OnHotplug(libusb_context* context, libusb_device* device,
                                   libusb_hotplug_event event, void* self);

  std::chrono::milliseconds transfer_timeout_;
  libusb_context* context_ = nullptr;
  std::string context_problem_;  // why libusb could not start, kept so every Connect can say it
  std::optional<libusb_hotplug_callback_handle> hotplug_;
  // Events the hot-plug callback saw (true = arrived); handled after the callback returns, because
  // opening and reading descriptors is not allowed inside it.
  std::vector<bool> pending_events_;
  bool adapter_seen_ = false;  // device-list polling: whether the last look found an adapter

  libusb_device_handle* handle_ = nullptr;
  bool interface_claimed_ = false;
  std::uint8_t reply_endpoint_ = 0;
  std::uint8_t command_endpoint_ = 0;
  std::array<std::uint8_t, kReadChunkBytes> chunk_{};

  AdapterInfo info_;
  std::string device_path_;
  bool present_ = false;
  std::string problem_ = "the adapter has not been looked for yet";
};

}  // namespace tq::link
