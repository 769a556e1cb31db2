#pragma once
// An emulated USB card adapter, for running the real libusb transport without hardware. umockdev gives
// the process (and the programs it starts) a fake /sys and /dev; this object puts the adapter's device
// there and answers the usbdevfs requests libusb makes on its node. Command packets and data phases on
// the bulk OUT pipe and reads of the bulk IN pipe go to a virtual adapter on the card images of a
// folder, so the USB path sees exactly what the virtual adapter serves. Unplugging behaves as the
// kernel does; chosen bulk transfers can be made to stall, hang or come back short.
//
// umockdev's preload library must be in place (umockdev-wrapper, or LD_PRELOAD) and the emulator made
// before libusb starts. The emulator must outlive every open handle on its device.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/common/result.h"
#include "tools/usbemu/usb_descriptors.h"

namespace tq::usbemu {

enum class EmulationError { CannotStart };

enum class UrbFault {
  Stall,   // the endpoint stalls: the transfer ends with a pipe error and nothing reaches the adapter
  Silent,  // the adapter never answers: the transfer hangs until the host gives up on it
  Short,   // half of the bytes move: an OUT transfer reaches nothing, an IN transfer takes the reply
};

// True when umockdev's preload library is loaded into this process.
bool UmockdevPreloaded();

class EmulatedAdapter {
 public:
  // Starts the fake /sys and /dev with no adapter plugged in yet; fails with the reason when umockdev
  // is not preloaded or the folder of card images does not exist.
  static Result<std::unique_ptr<EmulatedAdapter>, EmulationError> Create(const std::string& folder,
                                                                         AdapterStrings strings = {});
  ~EmulatedAdapter();
  EmulatedAdapter(const EmulatedAdapter&) = delete;
  EmulatedAdapter& operator=(const EmulatedAdapter&) = delete;

  // Plugs the adapter in: a device node with a new address, its attributes, then an "add" event.
  // Empty when the adapter then shows in this process's /sys; else why it does not.
  std::string Plug();
  // Pulls it out as the kernel does: transfers in flight end with "no device", later requests fail at
  // once; then the device leaves /sys with a "remove" event.
  void Unplug();
  bool plugged() const;

  // Counting from the next bulk transfer as 1, transfer `number` finds the adapter pulled out: it and
  // every later request fail with "no device" (call Unplug afterwards for the "remove" event).
  void UnplugAtTransfer(std::int64_t number);
  // Counting from the next bulk transfer as 1, transfers `first` to `first + count - 1` get `fault`.
  void FailTransfers(UrbFault fault, std::int64_t first, std::int64_t count = 1);
  // While on, descriptor requests on endpoint 0 go unanswered: each hangs until the host gives up on
  // it, as with an adapter slow to answer its enumeration.
  void LeaveDescriptorRequestsUnanswered(bool on);
  // Waits until a bulk IN transfer is waiting for an answer the adapter does not give; false when
  // `timeout` passes first.
  bool WaitForUnansweredRead(std::chrono::milliseconds timeout);
  // Bulk transfers submitted since the emulator started.
  std::int64_t bulkTransfers() const;

  // The device's folder in the fake /sys (a real folder on disk: its attribute files can be read).
  std::string sysfsFolder() const;
  const AdapterStrings& strings() const;

  class Impl;

 private:
  explicit EmulatedAdapter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tq::usbemu
