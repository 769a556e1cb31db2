/*
 * Emulates the USB card adapter inside this process using umockdev. A fake sysfs device carrying
 * the adapter's descriptors is added to a testbed, and a usbdevfs ioctl handler on its device node
 * serves libusb. Control URBs answer GET_DESCRIPTOR requests. Bulk OUT URBs feed command packets
 * or data to the VirtualAdapter engine, and bulk IN URBs take its replies. Every URB is finished
 * into done_ and returned only on a reap. IN reads with no reply wait in waiting_reads_; faulted
 * or withheld URBs sit in held_. The ioctl callback and the public control methods share one mutex
 * over all this state.
 */
#include "tools/usbemu/emulated_adapter.h"

#include <linux/ioctl.h>
#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "core/link/page_record.h"
#include "vadapter/virtual_adapter.h"

namespace tq::usbemu {
namespace {

// Both the device description ("P: /devices/1-1") and the remove event use this path, so they must
// agree.
constexpr const char* kSysfsPath = "/sys/devices/1-1";
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                        USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
constexpr std::size_t kSetupBytes = 8;
constexpr std::uint8_t kGetDescriptorRequestType = 0x80;  // device to host, standard, device
constexpr std::uint8_t kGetDescriptor = 6;
// When the engine is not expecting data, only OUT transfers of exactly this size count as command
// packets.
constexpr std::size_t kPacketBytes = 16;

// Address 2 gives "/dev/bus/usb/001/002".
std::string DeviceNode(int address) {
  std::array<char, 32> node{};
  std::snprintf(node.data(), node.size(), "/dev/bus/usb/001/%03d", address);
  return node.data();
}

// The device as umockdev's text format describes it; attribute values end in a newline as in sysfs.
std::string DeviceDescription(int address, const AdapterStrings& strings) {
  // node.substr(5) drops the leading "/dev/", and the last three characters give the zero-padded
  // device number.
  const std::string node = DeviceNode(address);
  const std::string number = std::to_string(address);
  Bytes descriptors = DeviceDescriptor();
  const Bytes configuration = ConfigurationDescriptor();
  descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
  return std::string("P: /devices/1-1\n") +
         "N: " + node.substr(5) + "\n"
         "E: SUBSYSTEM=usb\n"
         "E: DEVTYPE=usb_device\n"
         "E: DRIVER=usb\n"
         "E: BUSNUM=001\n"
         "E: DEVNUM=" + node.substr(node.size() - 3) + "\n"
         "E: DEVNAME=" + node + "\n"
         "E: PRODUCT=4670/9394/100\n"
         "A: busnum=1\\n\n"
         "A: devnum=" + number + "\\n\n"
         "A: speed=12\\n\n"
         "A: bConfigurationValue=1\\n\n"
         "A: idVendor=4670\\n\n"
         "A: idProduct=9394\\n\n"
         "A: manufacturer=" + strings.manufacturer + "\\n\n"
         "A: product=" + strings.product + "\\n\n"
         "A: serial=" + strings.serial + "\\n\n"
         "H: descriptors=" + HexDigits(descriptors) + "\n";
}

// Valid only for data resolved with at least sizeof(usbdevfs_urb) bytes, as Submit does.
usbdevfs_urb& UrbOf(UMockdevIoctlData* data) { return *reinterpret_cast<usbdevfs_urb*>(data->data); }

// One URB of a client, held until the client reaps it. The references keep umockdev's copies alive.
struct Urb {
  // Copies of an Urb share the same references, so Release must run on only one copy of each
  // transfer.
  UMockdevIoctlClient* client = nullptr;
  UMockdevIoctlData* urb = nullptr;
  UMockdevIoctlData* buffer = nullptr;  // null for a URB without data

  std::span<std::uint8_t> bytes() const {
    if (buffer == nullptr) return {};
    return {buffer->data, static_cast<std::size_t>(buffer->data_len)};
  }
  void Release() {
    if (buffer != nullptr) g_object_unref(buffer);
    if (urb != nullptr) g_object_unref(urb);
    if (client != nullptr) g_object_unref(client);
    *this = {};
  }
};

// Transfer numbers count bulk transfers since plan_base_, starting at 1; first and last are
// inclusive.
struct FaultPlan {
  UrbFault fault = UrbFault::Stall;
  std::int64_t first = 0;  // 0: no fault planned
  std::int64_t last = 0;
  std::int64_t unplug_at = 0;  // 0: stays plugged in
};

}  // namespace

bool UmockdevPreloaded() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

class EmulatedAdapter::Impl {
 public:
  Impl(const std::string& folder, AdapterStrings strings) : engine_(folder), strings_(std::move(strings)) {}
  ~Impl();

  bool Start(std::string& problem);
  std::string Plug();
  void Unplug();
  bool plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
  }
  // Numbering restarts here, so 1 means the next bulk transfer. FailTransfers resets the same
  // base, so an earlier plan is renumbered from the later call.
  void UnplugAtTransfer(std::int64_t number) {
    std::lock_guard lock(mutex_);
    plan_base_ = bulk_transfers_;
    plan_.unplug_at = number;
  }
  void FailTransfers(UrbFault fault, std::int64_t first, std::int64_t count) {
    std::lock_guard lock(mutex_);
    plan_base_ = bulk_transfers_;
    plan_.fault = fault;
    plan_.first = first;
    // With first 3 and count 2, transfers 3 and 4 fail. A count of 0 makes last smaller than
    // first, so nothing matches.
    plan_.last = first + count - 1;
  }
  void LeaveDescriptorRequestsUnanswered(bool on) {
    std::lock_guard lock(mutex_);
    descriptors_unanswered_ = on;
  }
  bool WaitForUnansweredRead(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Returns true as soon as any read is waiting, or false when the timeout passes first.
    return unanswered_.wait_for(lock, timeout, [this] { return unanswered_reads_ > 0; });
  }
  std::int64_t bulkTransfers() const {
    std::lock_guard lock(mutex_);
    return bulk_transfers_;
  }
  std::string sysfsFolder() const { return root_ + kSysfsPath; }
  const AdapterStrings& strings() const { return strings_; }

 private:
  static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
  gboolean HandleIoctl(UMockdevIoctlClient* client);
  bool Gone(UMockdevIoctlClient* client) const;
  void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* argument);
  void Control(Urb urb);
  void Bulk(Urb urb);
  void Answer(Urb urb);
  void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* argument);
  void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* argument);
  void Finish(Urb urb, int status, std::size_t actual_length);
  void PullOut();
  std::optional<UrbFault> FaultFor(std::int64_t number) const;

  mutable std::mutex mutex_;
  std::condition_variable unanswered_;
  UMockdevTestbed* testbed_ = nullptr;
  UMockdevIoctlBase* handler_ = nullptr;
  std::string root_;
  vadapter::VirtualAdapter engine_;
  AdapterStrings strings_;

  bool in_sysfs_ = false;
  bool plugged_ = false;
  // It is incremented before each plug, so the first plug gets address 2.
  int address_ = 1;  // the hub has 1; every plug takes the next, as the kernel does
  std::string device_node_;

  std::vector<Urb> waiting_reads_;  // IN transfers the adapter has no reply for yet
  std::vector<Urb> held_;           // transfers a silent fault or an unanswered request keeps
  std::vector<Urb> done_;           // finished, not yet reaped
  // Counts IN URBs that sit in waiting_reads_ or are kept by a silent fault.
  int unanswered_reads_ = 0;

  FaultPlan plan_;
  bool descriptors_unanswered_ = false;
  std::int64_t bulk_transfers_ = 0;
  std::int64_t plan_base_ = 0;
};

// Unplug finishes the waiting and held URBs into done_. Every list is then released, including
// URBs no client ever reaped.
EmulatedAdapter::Impl::~Impl() {
  Unplug();
  for (auto* list : {&waiting_reads_, &held_, &done_}) {
    for (Urb& urb : *list) urb.Release();
  }
  if (handler_ != nullptr) g_object_unref(handler_);
  if (testbed_ != nullptr) g_object_unref(testbed_);
}

// The checks run cheapest first. Each one fills problem with a reason and stops before the testbed
// is created.
bool EmulatedAdapter::Impl::Start(std::string& problem) {
  if (!std::filesystem::is_directory(engine_.folder())) {
    problem = "the folder of card images '" + engine_.folder() + "' does not exist";
    return false;
  }
  if (!UmockdevPreloaded()) {
    problem = "umockdev is not preloaded: run under umockdev-wrapper (package umockdev)";
    return false;
  }
  testbed_ = umockdev_testbed_new();
  // Asked only now: the answer is kept, and asked before the testbed existed it would stay false.
  if (testbed_ == nullptr || !umockdev_in_mock_environment()) {
    problem = "umockdev could not set up its fake /sys and /dev";
    return false;
  }
  gchar* root = umockdev_testbed_get_root_dir(testbed_);
  root_ = root;
  g_free(root);
  handler_ = umockdev_ioctl_base_new();
  // The handler calls back into this Impl; the destructor drops the handler's reference.
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&Impl::OnIoctl), this);
  engine_.Connect();
  return true;
}

std::string EmulatedAdapter::Impl::Plug() {
  // A replug removes the previous device first, so the testbed holds at most one device at 1-1.
  if (in_sysfs_) Unplug();
  std::string description;
  {
    std::lock_guard lock(mutex_);
    // A fresh address on every plug makes handles opened on the old node fail Gone.
    ++address_;
    device_node_ = DeviceNode(address_);
    description = DeviceDescription(address_, strings_);
  }
  // The handler goes in first, so the node answers as soon as the "add" event is out.
  GError* error = nullptr;
  // An attach failure is only logged; the device is still added, but its node gets no ioctl
  // handler.
  if (!umockdev_testbed_attach_ioctl(testbed_, device_node_.c_str(), handler_, &error)) {
    std::fprintf(stderr, "emulated adapter: %s\n", error != nullptr ? error->message : "attach failed");
    g_clear_error(&error);
  }
  {
    std::lock_guard lock(mutex_);
    // plugged_ is set before the device appears, so a client that opens the node on the add event
    // already finds it live.
    plugged_ = true;
    engine_.Connect();
  }
  if (!umockdev_testbed_add_from_string(testbed_, description.c_str(), &error)) {
    std::string why = std::string("umockdev could not add the adapter to its fake /sys: ") +
                      (error != nullptr ? error->message : "no reason given");
    g_clear_error(&error);
    return why;
  }
  in_sysfs_ = true;
  // The "add" event and libusb's view of the device both go through umockdev's preloaded library,
  // which shows the testbed in place of /sys only while this process's UMOCKDEV_DIR names it: a
  // process where that fails sees no adapter at all, and says only "no card adapter found".
  std::error_code ignored;
  // Checks the path as this process sees it, which shows whether umockdev's redirection is
  // actually active here.
  if (!std::filesystem::exists(std::string(kSysfsPath) + "/idVendor", ignored)) {
    const char* preload = std::getenv("LD_PRELOAD");
    const char* dir = std::getenv("UMOCKDEV_DIR");
    return "the emulated adapter does not show in this process's /sys (" + std::string(kSysfsPath) +
           "): umockdev's fake /sys is not in effect (LD_PRELOAD=" + (preload ? preload : "") +
           ", UMOCKDEV_DIR=" + (dir ? dir : "") + ", testbed " + root_ + ")";
  }
  return {};
}

void EmulatedAdapter::Impl::Unplug() {
  {
    std::lock_guard lock(mutex_);
    // This runs even when no device is in sysfs, so pending URBs are always ended.
    PullOut();
  }
  if (!in_sysfs_) return;
  // umockdev's removal sends no event of its own.
  umockdev_testbed_uevent(testbed_, kSysfsPath, "remove");
  umockdev_testbed_remove_device(testbed_, kSysfsPath);
  in_sysfs_ = false;
}

// The caller holds mutex_. Waiting and held URBs are finished with -ESHUTDOWN so their clients can
// still reap them; URBs already in done_ are left as they are.
void EmulatedAdapter::Impl::PullOut() {
  plugged_ = false;
  for (auto* list : {&waiting_reads_, &held_}) {
    for (Urb& urb : *list) Finish(urb, -ESHUTDOWN, 0);
    list->clear();
  }
  unanswered_reads_ = 0;
}

gboolean EmulatedAdapter::Impl::OnIoctl(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client,
                                        gpointer self) {
  return static_cast<Impl*>(self)->HandleIoctl(client);
}

bool EmulatedAdapter::Impl::Gone(UMockdevIoctlClient* client) const {
  // A node of an earlier plug stays dead even after the adapter is back under a new address.
  return !plugged_ || device_node_ != umockdev_ioctl_client_get_devnode(client);
}

gboolean EmulatedAdapter::Impl::HandleIoctl(UMockdevIoctlClient* client) {
  const gulong request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
  std::lock_guard lock(mutex_);
  // Reap, submit and discard are served before the Gone check. This lets finished URBs be reaped
  // after an unplug; Submit makes its own check.
  switch (request) {
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
      Reap(client, argument);
      return TRUE;
    case USBDEVFS_SUBMITURB:
      Submit(client, argument);
      return TRUE;
    case USBDEVFS_DISCARDURB:
      Discard(client, argument);
      return TRUE;
    default:
      break;
  }
  if (Gone(client)) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return TRUE;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      // Resolves four bytes of the caller's memory; EFAULT when that memory cannot be mapped.
      UMockdevIoctlData* capabilities = umockdev_ioctl_data_resolve(argument, 0, sizeof(std::uint32_t), nullptr);
      if (capabilities == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
      }
      std::memcpy(capabilities->data, &kCapabilities, sizeof kCapabilities);
      umockdev_ioctl_client_complete(client, 0, 0);
      g_object_unref(capabilities);
      return TRUE;
    }
    // These are accepted with no effect on the emulated device.
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET:
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    default:
      // No kernel driver to ask about or to hand the interface back to.
      umockdev_ioctl_client_complete(client, -1, ENOTTY);
      return TRUE;
  }
}

void EmulatedAdapter::Impl::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* argument) {
  if (Gone(client)) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return;
  }
  Urb urb;
  // The URB struct is resolved first, then the buffer its buffer field points to. Each failure
  // releases only what was already resolved.
  urb.urb = umockdev_ioctl_data_resolve(argument, 0, sizeof(usbdevfs_urb), nullptr);
  if (urb.urb == nullptr) {
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return;
  }
  const usbdevfs_urb& request = UrbOf(urb.urb);
  if (request.buffer_length > 0) {
    urb.buffer = umockdev_ioctl_data_resolve(urb.urb, offsetof(usbdevfs_urb, buffer),
                                             static_cast<gsize>(request.buffer_length), nullptr);
    if (urb.buffer == nullptr) {
      urb.Release();
      umockdev_ioctl_client_complete(client, -1, EFAULT);
      return;
    }
  }
  // The client reference is taken only after resolution succeeded. From here Control or Bulk owns
  // the Urb.
  urb.client = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
  const unsigned char type = request.type;
  if (type == USBDEVFS_URB_TYPE_CONTROL) {
    Control(urb);
  } else if (type == USBDEVFS_URB_TYPE_BULK) {
    Bulk(urb);
    // The adapter may have been pulled out by this very transfer.
    if (Gone(client)) {
      umockdev_ioctl_client_complete(client, -1, ENODEV);
      return;
    }
  } else {
    urb.Release();
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return;
  }
  // Submission succeeds even when the transfer is still pending; its result comes back through a
  // later reap.
  umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedAdapter::Impl::Control(Urb urb) {
  const std::span<std::uint8_t> bytes = urb.bytes();
  if (bytes.size() < kSetupBytes) return Finish(urb, -EINVAL, 0);
  // The buffer starts with the 8-byte setup packet: wValue in bytes 2..3 and wLength in bytes
  // 6..7, both little-endian. The descriptor type is the high byte of wValue and the index is the
  // low byte.
  const std::uint16_t value = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
  const std::size_t asked = static_cast<std::size_t>(bytes[6] | bytes[7] << 8);
  std::optional<Bytes> descriptor;
  if (bytes[0] == kGetDescriptorRequestType && bytes[1] == kGetDescriptor) {
    switch (value >> 8) {
      case 1: descriptor = DeviceDescriptor(); break;
      case 2: descriptor = ConfigurationDescriptor(); break;
      case 3: descriptor = StringDescriptor(static_cast<std::uint8_t>(value & 0xFF), strings_); break;
      default: break;
    }
  }
  // A request the device does not know stalls endpoint 0.
  if (!descriptor) return Finish(urb, -EPIPE, 0);
  // Only requests the device would answer are withheld; unknown ones still stall. Withheld control
  // URBs do not count as unanswered reads.
  if (descriptors_unanswered_) {
    held_.push_back(urb);
    return;
  }
  // The copy stops at the shortest of the descriptor, wLength and the room after the setup bytes.
  // A host asking for 9 bytes of a longer configuration descriptor gets 9.
  const std::size_t length = std::min({descriptor->size(), asked, bytes.size() - kSetupBytes});
  std::copy_n(descriptor->begin(), length, bytes.begin() + kSetupBytes);
  Finish(urb, 0, length);
}

std::optional<UrbFault> EmulatedAdapter::Impl::FaultFor(std::int64_t number) const {
  // first of 0 disables faults, whatever last holds.
  if (plan_.first > 0 && number >= plan_.first && number <= plan_.last) return plan_.fault;
  return std::nullopt;
}

void EmulatedAdapter::Impl::Bulk(Urb urb) {
  // Every bulk transfer is counted, including ones then stalled, held or pulled out by.
  ++bulk_transfers_;
  const std::int64_t number = bulk_transfers_ - plan_base_;
  // The URB that triggers the unplug is released without being finished, so it can never be
  // reaped.
  if (plan_.unplug_at > 0 && number >= plan_.unplug_at) {
    PullOut();
    urb.Release();
    return;
  }
  const std::uint8_t endpoint = UrbOf(urb.urb).endpoint;
  const bool inward = (endpoint & USB_DIR_IN) != 0;
  const std::optional<UrbFault> fault = FaultFor(number);
  if (fault == UrbFault::Silent) {
    held_.push_back(urb);
    if (inward) {
      ++unanswered_reads_;
      unanswered_.notify_all();
    }
    return;
  }
  // A transfer on an endpoint other than the adapter's reply or command endpoint stalls as well.
  if (fault == UrbFault::Stall || endpoint != (inward ? kReplyEndpoint : kCommandEndpoint)) {
    return Finish(urb, -EPIPE, 0);
  }
  const std::span<std::uint8_t> bytes = urb.bytes();
  if (inward) {
    if (!engine_.hasReply()) {
      // The adapter has nothing to say yet: the host keeps asking until a reply comes or it gives up.
      waiting_reads_.push_back(urb);
      ++unanswered_reads_;
      unanswered_.notify_all();
      return;
    }
    // The whole reply is consumed but only half of it is delivered. A buffer too small for a reply
    // falls through to Answer, which ends it with -EOVERFLOW.
    if (fault == UrbFault::Short && bytes.size() >= link::kDataPhaseBytes) {
      std::array<std::uint8_t, link::kDataPhaseBytes> reply{};
      (void)engine_.ReadReply(reply);
      std::copy_n(reply.begin(), reply.size() / 2, bytes.begin());
      return Finish(urb, 0, reply.size() / 2);
    }
    return Answer(urb);
  }
  // An OUT transfer reports half its bytes as taken, and the engine sees none of them.
  if (fault == UrbFault::Short) return Finish(urb, 0, bytes.size() / 2);
  link::LinkStatus taken = link::LinkStatus::Ok();
  // While the engine expects data, the whole buffer is data of any length; otherwise only a
  // 16-byte packet is accepted.
  if (engine_.expectsData()) {
    taken = engine_.WriteData(bytes);
  } else if (bytes.size() == kPacketBytes) {
    taken = engine_.SendPacket(bytes.first<kPacketBytes>());
  } else {
    taken = Fail(link::LinkError::TransferFailed, "not a command packet");
  }
  // The adapter refuses what it cannot take by stalling the pipe.
  if (!taken) return Finish(urb, -EPIPE, 0);
  Finish(urb, 0, bytes.size());
  // Each accepted OUT transfer answers at most one waiting read, the oldest.
  if (engine_.hasReply() && !waiting_reads_.empty()) {
    Urb read = waiting_reads_.front();
    waiting_reads_.erase(waiting_reads_.begin());
    --unanswered_reads_;
    Answer(read);
  }
}

void EmulatedAdapter::Impl::Answer(Urb urb) {
  const std::span<std::uint8_t> bytes = urb.bytes();
  // The reply does not fit the read: the device babbles past its end.
  if (bytes.size() < link::kDataPhaseBytes) return Finish(urb, -EOVERFLOW, 0);
  // A reply always fills exactly kDataPhaseBytes of the buffer.
  if (!engine_.ReadReply(bytes.first(link::kDataPhaseBytes))) return Finish(urb, -EPIPE, 0);
  Finish(urb, 0, link::kDataPhaseBytes);
}

void EmulatedAdapter::Impl::Finish(Urb urb, int status, std::size_t actual_length) {
  // The status and length are written into umockdev's copy of the URB, which the client sees once
  // it reaps. The Urb's references now belong to done_.
  usbdevfs_urb& done = UrbOf(urb.urb);
  done.status = status;
  done.actual_length = static_cast<int>(actual_length);
  done_.push_back(urb);
}

void EmulatedAdapter::Impl::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* argument) {
  // A URB goes back only through the connection it came from.
  const auto found = std::find_if(done_.begin(), done_.end(), [client](const Urb& urb) { return urb.client == client; });
  if (found == done_.end()) {
    umockdev_ioctl_client_complete(client, -1, Gone(client) ? ENODEV : EAGAIN);
    return;
  }
  Urb urb = *found;
  done_.erase(found);
  UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(argument, 0, sizeof(void*), nullptr);
  if (pointer == nullptr) {
    urb.Release();
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return;
  }
  // The client receives its own URB's address, as a kernel reap returns it.
  umockdev_ioctl_data_set_ptr(pointer, 0, urb.urb);
  umockdev_ioctl_client_complete(client, 0, 0);
  g_object_unref(pointer);
  // Dropping the references here ends the lifetime that Submit started.
  urb.Release();
}

void EmulatedAdapter::Impl::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* argument) {
  gulong address = 0;
  // The argument holds the client's address of the URB to discard; at most the bytes it carries
  // are copied.
  std::memcpy(&address, argument->data, std::min<std::size_t>(sizeof address, static_cast<std::size_t>(argument->data_len)));
  // Only pending URBs can be discarded. A URB already in done_ is not found, and the discard fails
  // with EINVAL.
  for (auto* list : {&waiting_reads_, &held_}) {
    const auto found = std::find_if(list->begin(), list->end(), [&](const Urb& urb) {
      return urb.client == client && urb.urb->client_addr == address;
    });
    if (found == list->end()) continue;
    const Urb urb = *found;
    list->erase(found);
    if ((UrbOf(urb.urb).endpoint & USB_DIR_IN) != 0) --unanswered_reads_;
    // The discarded URB ends with -ENOENT and still has to be reaped.
    Finish(urb, -ENOENT, 0);
    umockdev_ioctl_client_complete(client, 0, 0);
    return;
  }
  umockdev_ioctl_client_complete(client, -1, EINVAL);
}

Result<std::unique_ptr<EmulatedAdapter>, EmulationError> EmulatedAdapter::Create(const std::string& folder,
                                                                                 AdapterStrings strings) {
  auto impl = std::make_unique<Impl>(folder, std::move(strings));
  std::string problem;
  // On failure the partly started Impl is destroyed here, which drops whatever it already created.
  if (!impl->Start(problem)) return Fail(EmulationError::CannotStart, "cannot emulate the USB adapter: " + problem);
  return std::unique_ptr<EmulatedAdapter>(new EmulatedAdapter(std::move(impl)));
}

EmulatedAdapter::EmulatedAdapter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EmulatedAdapter::~EmulatedAdapter() = default;

std::string EmulatedAdapter::Plug() { return impl_->Plug(); }
void EmulatedAdapter::Unplug() { impl_->Unplug(); }
bool EmulatedAdapter::plugged() const { return impl_->plugged(); }
void EmulatedAdapter::UnplugAtTransfer(std::int64_t number) { impl_->UnplugAtTransfer(number); }
void EmulatedAdapter::FailTransfers(UrbFault fault, std::int64_t first, std::int64_t count) {
  impl_->FailTransfers(fault, first, count);
}
void EmulatedAdapter::LeaveDescriptorRequestsUnanswered(bool on) { impl_->LeaveDescriptorRequestsUnanswered(on); }
bool EmulatedAdapter::WaitForUnansweredRead(std::chrono::milliseconds timeout) {
  return impl_->WaitForUnansweredRead(timeout);
}
std::int64_t EmulatedAdapter::bulkTransfers() const { return impl_->bulkTransfers(); }
std::string EmulatedAdapter::sysfsFolder() const { return impl_->sysfsFolder(); }
const AdapterStrings& EmulatedAdapter::strings() const { return impl_->strings(); }

}  // namespace tq::usbemu
