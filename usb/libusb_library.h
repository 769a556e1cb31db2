#pragma once
// libusb's functions, taken from the shared library the first time the USB link needs them rather
// than bound when a program starts. Loading libusb pulls in libudev and more; a tq command on the
// virtual adapter, or `tq --help`, never talks to USB, and that loading was most of what it cost to
// start beyond the process itself.

#include <libusb.h>

#include <string>

namespace tq::link {

#define TQ_LIBUSB_FUNCTIONS(X)                \
  X(init)                                     \
  X(exit)                                     \
  X(strerror)                                 \
  X(has_capability)                           \
  X(hotplug_register_callback)                \
  X(hotplug_deregister_callback)              \
  X(handle_events_timeout_completed)          \
  X(get_device_list)                          \
  X(free_device_list)                         \
  X(get_device_descriptor)                    \
  X(get_port_numbers)                         \
  X(get_bus_number)                           \
  X(get_device_address)                       \
  X(open)                                     \
  X(close)                                    \
  X(control_transfer)                         \
  X(set_auto_detach_kernel_driver)            \
  X(get_active_config_descriptor)             \
  X(free_config_descriptor)                   \
  X(claim_interface)                          \
  X(release_interface)                        \
  X(bulk_transfer)                            \
  X(clear_halt)

struct LibusbLibrary {
#define TQ_LIBUSB_POINTER(name) decltype(&::libusb_##name) name = nullptr;
  TQ_LIBUSB_FUNCTIONS(TQ_LIBUSB_POINTER)
#undef TQ_LIBUSB_POINTER

  bool loaded = false;
  std::string problem;  // why it is not loaded: the library or one of its functions is missing
};

// The process's one libusb, loaded on the first call (later calls return the same); when it could not
// be loaded, `loaded` is false and `problem` says what to install.
const LibusbLibrary& Libusb();

}  // namespace tq::link
