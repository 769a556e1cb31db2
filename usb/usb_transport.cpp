/*
 * Drives the adapter over libusb. Connect starts a context, enumerates devices with the adapter's
 * ids and keeps the socket path of the last one that opens; OpenPipes then reopens that device,
 * claims interface 0 and picks its bulk endpoints. SendPacket, WriteData and ReadReply go through
 * Bulk, which maps each libusb result to a LinkStatus. Every close goes through ClosePipesBecause,
 * which records problem_, the text Unreachable reports while no handle is open. PollDeviceChanges
 * turns queued hot-plug events, or a device-list comparison, into arrival and removal records.
 */
#include "usb/usb_transport.h"

#include "core/common/utf8.h"
#include <algorithm>
#include <climits>
#include <sys/time.h>
#include <utility>

#include "core/common/bytes.h"
#include "usb/libusb_library.h"

namespace tq::link {

namespace {

constexpr std::uint16_t kUsEnglish = 0x0409;
// Applies to each string descriptor request in ReadStrings, apart from the transport's transfer
// timeout.
constexpr unsigned int kStringDescriptorTimeoutMs = 1000;
// A string descriptor's bLength is one byte, so no descriptor is longer.
constexpr std::size_t kMaxDescriptorBytes = 255;
// USB 3 hubs nest at most seven deep.
constexpr std::size_t kMaxPortDepth = 7;

// A high unit in D800–DBFF followed by a low unit in DC00–DFFF forms one code point.
bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// strerror is a null pointer when the library did not load, so the bare number is shown, e.g. -3
// gives "libusb error -3".
std::string ErrorText(int libusb_result) {
  if (!Libusb().loaded) return "libusb error " + std::to_string(libusb_result);
  return Libusb().strerror(libusb_result);
}

// libusb's device list, freed with the references it holds however the lookup ends.
class DeviceList {
 public:
  // get_device_list returns the device count or a negative libusb error; both ok() and error()
  // read this one field.
  explicit DeviceList(libusb_context* context)
      : count_(Libusb().get_device_list(context, &devices_)) {}
  ~DeviceList() {
    // Passing 1 also drops the list's reference on each device, so pointers from devices() must
    // not outlive the list.
    if (devices_ != nullptr) Libusb().free_device_list(devices_, 1);
  }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  bool ok() const { return count_ >= 0; }
  int error() const { return static_cast<int>(count_); }
  std::span<libusb_device* const> devices() const {
    if (count_ <= 0) return {};
    return {devices_, static_cast<std::size_t>(count_)};
  }

 private:
  libusb_device** devices_ = nullptr;
  ssize_t count_;
};

// Fills `descriptor` for the caller, which Enumerate reuses for the string indexes; a device whose
// descriptor cannot be read is not the adapter.
bool IsAdapter(libusb_device* device, libusb_device_descriptor& descriptor) {
  return Libusb().get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS &&
         descriptor.idVendor == kAdapterVendorId && descriptor.idProduct == kAdapterProductId;
}

// A negative result from get_port_numbers counts as no ports, which makes the path fall back to
// bus and address.
std::string PathOf(libusb_device* device) {
  std::array<std::uint8_t, kMaxPortDepth> ports{};
  const int depth = Libusb().get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
  return FormatUsbDevicePath(Libusb().get_bus_number(device),
                             std::span(ports.data(), depth > 0 ? static_cast<std::size_t>(depth) : 0),
                             Libusb().get_device_address(device));
}

std::string OpenFailureText(int libusb_result) {
  std::string text = ErrorText(libusb_result);
  if (libusb_result == LIBUSB_ERROR_ACCESS) {
    text += "; install the adapter's udev rule (70-tessa-quillon-adapter.rules) and plug the adapter "
            "in again";
  }
  return text;
}

// Matches the interface by bInterfaceNumber, not position, and reads only alternate setting 0; a
// missing interface or one without endpoints yields empty optionals, which OpenPipes reports as
// not an adapter.
PipeEndpoints EndpointsOfInterface(const libusb_config_descriptor& config, std::uint8_t number) {
  for (std::uint8_t i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& candidate = config.interface[i];
    if (candidate.num_altsetting < 1) continue;
    const libusb_interface_descriptor& setting = candidate.altsetting[0];
    if (setting.bInterfaceNumber != number) continue;
    if (setting.bNumEndpoints == 0 || setting.endpoint == nullptr) return {};
    return ChoosePipeEndpoints(std::span(setting.endpoint, setting.bNumEndpoints));
  }
  return {};
}

}  // namespace

// Keeps the first bulk endpoint of each direction in descriptor order; other transfer types are
// skipped and a later bulk endpoint never replaces a filled slot. Bulk endpoints 0x81, 0x02, 0x83
// give IN 0x81 and OUT 0x02.
PipeEndpoints ChoosePipeEndpoints(std::span<const libusb_endpoint_descriptor> endpoints) {
  PipeEndpoints chosen;
  for (const libusb_endpoint_descriptor& endpoint : endpoints) {
    if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
    const bool inward = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
    auto& slot = inward ? chosen.reply_in : chosen.command_out;
    if (!slot) slot = endpoint.bEndpointAddress;
  }
  return chosen;
}

// Success counts only when at least `expected` bytes moved: 12 of 16 gives ShortTransfer "moved
// only 12 of 16 bytes while …", with a negative count shown as 0. An unplug maps to NotPresent;
// every other failure is TransferFailed.
LinkStatus BulkTransferStatus(int libusb_result, int transferred, std::size_t expected,
                              std::string_view doing) {
  const std::string while_doing = " while " + std::string(doing);
  switch (libusb_result) {
    case LIBUSB_SUCCESS:
      if (transferred >= 0 && static_cast<std::size_t>(transferred) >= expected) return {};
      return Fail(LinkError::ShortTransfer, "the card adapter moved only " +
                                                std::to_string(std::max(transferred, 0)) + " of " +
                                                std::to_string(expected) + " bytes" + while_doing);
    case LIBUSB_ERROR_TIMEOUT:
      return Fail(LinkError::TransferFailed, "the card adapter did not answer (timeout)" + while_doing);
    case LIBUSB_ERROR_NO_DEVICE:
      return Fail(LinkError::NotPresent, "the card adapter was unplugged" + while_doing);
    case LIBUSB_ERROR_PIPE:
      return Fail(LinkError::TransferFailed,
                  "the card adapter refused the transfer (endpoint stalled)" + while_doing);
    case LIBUSB_ERROR_OVERFLOW:
      return Fail(LinkError::TransferFailed,
                  "the card adapter sent more bytes than were asked for" + while_doing);
    case LIBUSB_ERROR_IO:
      return Fail(LinkError::TransferFailed, "the USB transfer failed (input/output error)" + while_doing);
    default:
      return Fail(LinkError::TransferFailed,
                  "the USB transfer failed (" + ErrorText(libusb_result) + ")" + while_doing);
  }
}

// Bus 1 behind ports 2 then 3 gives "usb:1-2.3"; with no ports, bus 3 address 5 gives "usb:3:5".
std::string FormatUsbDevicePath(std::uint8_t bus, std::span<const std::uint8_t> ports,
                                std::uint8_t address) {
  std::string path = "usb:" + std::to_string(bus);
  if (ports.empty()) return path + ":" + std::to_string(address);
  path += '-';
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) path += '.';
    path += std::to_string(ports[i]);
  }
  return path;
}

// bLength is capped at the bytes present and a trailing odd byte is dropped. A pair D83D DE00
// gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a lone surrogate becomes U+FFFD.
std::string DecodeUsbStringDescriptor(std::span<const std::uint8_t> raw) {
  if (raw.size() < 2 || raw[1] != LIBUSB_DT_STRING) return {};
  const std::size_t length = std::min<std::size_t>(raw[0], raw.size());
  std::string text;
  for (std::size_t at = 2; at + 2 <= length; at += 2) {
    const std::uint32_t unit = LoadLe16(&raw[at]);
    if (unit == 0) break;  // some devices pad their strings with NULs
    if (IsHighSurrogate(unit) && at + 4 <= length && IsLowSurrogate(LoadLe16(&raw[at + 2]))) {
      const std::uint32_t low = LoadLe16(&raw[at + 2]);
      AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      at += 2;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(text, 0xFFFD);
    } else {
      AppendUtf8(text, unit);
    }
  }
  return text;
}

// Language ids follow the two header bytes; fewer than four bytes, a bLength under four or a zero
// id fall back to kUsEnglish, which also covers a failed fetch passed in as an empty span.
std::uint16_t FirstUsbLanguageId(std::span<const std::uint8_t> raw) {
  if (raw.size() < 4 || raw[0] < 4 || raw[1] != LIBUSB_DT_STRING) return kUsEnglish;
  const std::uint16_t language = LoadLe16(&raw[2]);
  return language != 0 ? language : kUsEnglish;
}

std::string DescribeUsbArrival(const AdapterInfo& info) {
  return DescribeArrival(info, info.Product.empty() ? kUsbAdapterDescription : info.Product);
}

// For 33000 bytes: 33000 / 512 = 64 chunk reads fill bytes 0–32767 and the last 232 stay
// untouched. Each chunk is copied out only after its read succeeds; 32767 bytes would go in one
// read.
LinkStatus ReadReplyInChunks(std::span<std::uint8_t> buffer,
                             std::span<std::uint8_t, kReadChunkBytes> chunk, const BulkRead& read) {
  if (buffer.empty()) return {};
  if (buffer.size() < kLargeReadBytes) return read(buffer);
  const std::size_t chunks = buffer.size() / kReadChunkBytes;
  for (std::size_t number = 0; number < chunks; ++number) {
    if (auto status = read(chunk); !status) return status;
    std::copy(chunk.begin(), chunk.end(), buffer.begin() + number * kReadChunkBytes);
  }
  return {};
}

// Pipes close while the context still exists, and the callback is removed before exit so it can no
// longer reach this object.
UsbTransport::~UsbTransport() {
  ClosePipes();
  if (context_ == nullptr) return;
  if (hotplug_) Libusb().hotplug_deregister_callback(context_, *hotplug_);
  Libusb().exit(context_);
}

// Returns at once when a context exists; after a failure context_ stays null, so each later
// Connect tries again.
bool UsbTransport::EnsureContext() {
  if (context_ != nullptr) return true;
  if (!Libusb().loaded) {
    context_problem_ = "USB is not available here: " + Libusb().problem;
    return false;
  }
  if (const int result = Libusb().init(&context_); result != LIBUSB_SUCCESS) {
    context_ = nullptr;
    context_problem_ = "USB is not available here: libusb could not start (" + ErrorText(result) + ")";
    return false;
  }
  context_problem_.clear();
  // Registered without the enumerate flag, so only later plugs and unplugs are reported; adapters
  // already attached are found by Connect's enumeration. Only the adapter's ids trigger it, with
  // `this` as user data.
  if (Libusb().has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0) {
    libusb_hotplug_callback_handle handle{};
    const int result = Libusb().hotplug_register_callback(
        context_,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                          LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        static_cast<libusb_hotplug_flag>(0), kAdapterVendorId, kAdapterProductId,
        LIBUSB_HOTPLUG_MATCH_ANY, &UsbTransport::OnHotplug, this, &handle);
    // Without the callback the device list is compared on every poll instead.
    if (result == LIBUSB_SUCCESS) hotplug_ = handle;
  }
  return true;
}

// Resets pipes, path, info and queued hot-plug events before enumerating. present_ is true only
// when an adapter opened; one found but refusing to open leaves adapter_seen_ true, present_ false
// and problem_ giving the refusal.
void UsbTransport::Connect() {
  ClosePipes();
  present_ = false;
  device_path_.clear();
  info_ = MakeAdapterInfo(kAdapterHardwareId);
  pending_events_.clear();
  if (!EnsureContext()) {
    problem_ = context_problem_;
    return;
  }
  Enumeration found = Enumerate(kAdapterHardwareId);
  info_ = std::move(found.info);
  adapter_seen_ = found.adapters_found > 0;
  present_ = !device_path_.empty();
  if (present_) {
    OpenPipes();
  } else if (!found.open_problem.empty()) {
    problem_ = found.open_problem;
  } else {
    problem_ = "no adapter with USB id 4670:9394 is attached";
  }
}

// Each matching device is opened just long enough to read its strings, then closed; OpenPipes
// reopens it from device_path_. open_problem keeps the latest open failure even when another
// adapter opened.
UsbTransport::Enumeration UsbTransport::Enumerate(std::string_view hardware_id) {
  Enumeration found;
  found.info = MakeAdapterInfo(hardware_id);
  const DeviceList list(context_);
  if (!list.ok()) {
    found.open_problem = "the USB device list could not be read (" + ErrorText(list.error()) + ")";
    return found;
  }
  for (libusb_device* device : list.devices()) {
    libusb_device_descriptor descriptor{};
    if (!IsAdapter(device, descriptor)) continue;
    ++found.adapters_found;
    std::string path = PathOf(device);
    libusb_device_handle* handle = nullptr;
    if (const int result = Libusb().open(device, &handle); result != LIBUSB_SUCCESS) {
      found.open_problem = "the adapter at " + path + " could not be opened: " + OpenFailureText(result);
      continue;
    }
    if (descriptor.idVendor == found.info.VID && descriptor.idProduct == found.info.PID) {
      // The record describes the device the path names, not a mix of several adapters.
      found.info = MakeAdapterInfo(hardware_id);
      found.info.DevicePath = path;
      ReadStrings(handle, descriptor, found.info);
    }
    // The last adapter that opens is the one the pipes follow.
    device_path_ = std::move(path);
    Libusb().close(handle);
  }
  return found;
}

// Every fetch reuses `raw`, so a returned span is valid only until the next fetch; text() decodes
// each result before fetching again. A failed request gives an empty span, hence an empty string.
void UsbTransport::ReadStrings(libusb_device_handle* handle,
                               const libusb_device_descriptor& descriptor, AdapterInfo& info) {
  std::array<std::uint8_t, kMaxDescriptorBytes> raw{};
  // wValue puts the descriptor type in the high byte and the string index in the low byte, e.g.
  // index 2 gives 0x0302; wIndex carries the language.
  const auto fetch = [&](std::uint8_t index, std::uint16_t language) -> std::span<const std::uint8_t> {
    // libusb's own get_string_descriptor is an inline wrapper of this request, not a library symbol.
    const int got = Libusb().control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                              static_cast<std::uint16_t>((LIBUSB_DT_STRING << 8) | index),
                                              language, raw.data(), static_cast<std::uint16_t>(raw.size()),
                                              kStringDescriptorTimeoutMs);
    if (got <= 0) return {};
    return std::span(raw.data(), static_cast<std::size_t>(got));
  };
  const std::uint16_t language = FirstUsbLanguageId(fetch(0, 0));
  const auto text = [&](std::uint8_t index) -> std::string {
    if (index == 0) return {};  // the device has no such string
    return DecodeUsbStringDescriptor(fetch(index, language));
  };
  info.Manufacturer = text(descriptor.iManufacturer);
  info.Product = text(descriptor.iProduct);
  info.SerialNumber = text(descriptor.iSerialNumber);
}

// Used only when polling without hot-plug; an adapter counts as attached whether or not it can be
// opened.
bool UsbTransport::AdapterAttached() {
  const DeviceList list(context_);
  if (!list.ok()) return adapter_seen_;  // no news is not an unplug
  return std::any_of(list.devices().begin(), list.devices().end(), [](libusb_device* device) {
    libusb_device_descriptor descriptor{};
    return IsAdapter(device, descriptor);
  });
}

// Finds the device again by socket path, since Enumerate closed its handle and released its list.
// Each failing step records problem_ through ClosePipesBecause, which also closes the handle
// opened here; problem_ is cleared only after the claim succeeds.
void UsbTransport::OpenPipes() {
  ClosePipes();
  const DeviceList list(context_);
  libusb_device* device = nullptr;
  for (libusb_device* candidate : list.devices()) {
    libusb_device_descriptor descriptor{};
    if (IsAdapter(candidate, descriptor) && PathOf(candidate) == device_path_) device = candidate;
  }
  if (device == nullptr) {
    problem_ = "the adapter at " + device_path_ + " is no longer attached";
    return;
  }
  // Set back to null so the transfer methods see the pipes as closed.
  if (const int result = Libusb().open(device, &handle_); result != LIBUSB_SUCCESS) {
    handle_ = nullptr;
    problem_ = "the adapter at " + device_path_ + " could not be opened: " + OpenFailureText(result);
    return;
  }
  // A kernel driver bound to the interface would refuse the claim; it is given back on release.
  // Platforms without kernel drivers answer "not supported", which changes nothing.
  Libusb().set_auto_detach_kernel_driver(handle_, 1);

  libusb_config_descriptor* config = nullptr;
  if (const int result = Libusb().get_active_config_descriptor(device, &config);
      result != LIBUSB_SUCCESS) {
    ClosePipesBecause("the adapter's configuration could not be read (" + ErrorText(result) + ")");
    return;
  }
  const PipeEndpoints endpoints = EndpointsOfInterface(*config, kAdapterInterface);
  Libusb().free_config_descriptor(config);
  if (!endpoints.reply_in || !endpoints.command_out) {
    ClosePipesBecause(std::string("the device at ") + device_path_ + " has no bulk " +
                      (endpoints.reply_in ? "OUT" : "IN") +
                      " endpoint on interface 0; it is not a card adapter");
    return;
  }
  if (const int result = Libusb().claim_interface(handle_, kAdapterInterface);
      result != LIBUSB_SUCCESS) {
    std::string reason = "the adapter's interface could not be claimed (" + ErrorText(result) + ")";
    if (result == LIBUSB_ERROR_BUSY) reason += "; another program is using the adapter";
    ClosePipesBecause(std::move(reason));
    return;
  }
  interface_claimed_ = true;
  reply_endpoint_ = *endpoints.reply_in;
  command_endpoint_ = *endpoints.command_out;
  problem_.clear();
}

void UsbTransport::ClosePipes() { ClosePipesBecause("its pipes are closed"); }

// Works with nothing open, then only resetting fields and recording `reason`. Even ClosePipes
// leaves problem_ non-empty; only a successful OpenPipes clears it.
void UsbTransport::ClosePipesBecause(std::string reason) {
  if (handle_ != nullptr) {
    // Fails harmlessly when the adapter is already gone.
    if (interface_claimed_) Libusb().release_interface(handle_, kAdapterInterface);
    Libusb().close(handle_);
  }
  handle_ = nullptr;
  interface_claimed_ = false;
  reply_endpoint_ = 0;
  command_endpoint_ = 0;
  problem_ = std::move(reason);
}

// E.g. "the card adapter cannot be reached (the adapter was unplugged)".
LinkStatus UsbTransport::Unreachable() const {
  return Fail(LinkError::NotPresent, "the card adapter cannot be reached (" + problem_ + ")");
}

// libusb takes the length as int, so larger buffers are refused before the call rather than
// truncated; the timeout applies to each transfer.
LinkStatus UsbTransport::Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data,
                              std::string_view doing) {
  if (data.size() > static_cast<std::size_t>(INT_MAX)) {
    return Fail(LinkError::TransferFailed,
                std::to_string(data.size()) + " bytes are too many for one USB transfer");
  }
  int transferred = 0;
  const int result = Libusb().bulk_transfer(handle_, endpoint, data.data(), static_cast<int>(data.size()),
                                          &transferred,
                                          static_cast<unsigned>(transfer_timeout_.count()));
  // A halted endpoint refuses every later transfer until it is cleared.
  if (result == LIBUSB_ERROR_PIPE) Libusb().clear_halt(handle_, endpoint);
  // A cleared stall is still reported as this transfer's failure.
  return BulkTransferStatus(result, transferred, data.size(), doing);
}

// The packet is always 16 bytes, sent as one bulk transfer; fewer bytes moved is a ShortTransfer.
LinkStatus UsbTransport::SendPacket(std::span<const std::uint8_t, 16> packet) {
  if (handle_ == nullptr) return Unreachable();
  // libusb takes a mutable buffer for both directions but never writes into an OUT buffer.
  return Bulk(command_endpoint_, std::span(const_cast<std::uint8_t*>(packet.data()), packet.size()),
              "sending a command packet");
}

LinkStatus UsbTransport::ReadReply(std::span<std::uint8_t> buffer) {
  if (handle_ == nullptr) return Unreachable();
  return ReadReplyInChunks(buffer, chunk_, [this](std::span<std::uint8_t> into) {
    return Bulk(reply_endpoint_, into, "reading a reply");
  });
}

LinkStatus UsbTransport::WriteData(std::span<const std::uint8_t> buffer) {
  if (handle_ == nullptr) return Unreachable();
  if (buffer.empty()) return {};
  return Bulk(command_endpoint_, std::span(const_cast<std::uint8_t*>(buffer.data()), buffer.size()),
              "writing data");
}

// A zero timeout runs only callbacks already due, never blocking, and OnHotplug may queue events
// inside it. Queued events are handled in order, so an unplug then plug in one poll gives a
// removal then an arrival; list polling reports only a change since the last look.
std::vector<DeviceChange> UsbTransport::PollDeviceChanges() {
  std::vector<DeviceChange> changes;
  if (context_ == nullptr) return changes;
  timeval no_wait{0, 0};
  Libusb().handle_events_timeout_completed(context_, &no_wait, nullptr);
  if (hotplug_) {
    for (const bool arrived : std::exchange(pending_events_, {})) {
      if (arrived) {
        HandleArrival(changes);
      } else {
        HandleRemoval(changes);
      }
    }
    return changes;
  }
  const bool attached = AdapterAttached();
  if (attached && !adapter_seen_) HandleArrival(changes);
  if (!attached && adapter_seen_) HandleRemoval(changes);
  adapter_seen_ = attached;
  return changes;
}

// present_ becomes true whether or not an adapter opened; when none did, problem_ gets the open
// failure or a generic text instead of pipes being opened.
void UsbTransport::HandleArrival(std::vector<DeviceChange>& changes) {
  Enumeration found = Enumerate(kAdapterHardwareId);
  info_ = std::move(found.info);
  present_ = true;
  if (!device_path_.empty()) {
    OpenPipes();
  } else {
    ClosePipesBecause(found.open_problem.empty() ? "the plugged-in adapter could not be found"
                                                 : found.open_problem);
  }
  changes.push_back({true, DescribeUsbArrival(info_), device_path_});
}

// device_path_ is kept so the removal record names the socket that was in use.
void UsbTransport::HandleRemoval(std::vector<DeviceChange>& changes) {
  present_ = false;
  ClosePipesBecause("the adapter was unplugged");
  changes.push_back({false, std::string(kUnplugDescription), device_path_});
}

// Runs inside handle_events_timeout_completed, so it only queues; any event other than arrival
// counts as a departure.
int LIBUSB_CALL UsbTransport::OnHotplug(libusb_context* /*context*/, libusb_device* /*device*/,
                                        libusb_hotplug_event event, void* self) {
  static_cast<UsbTransport*>(self)->pending_events_.push_back(event ==
                                                              LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
  return 0;  // stay registered
}

}  // namespace tq::link
