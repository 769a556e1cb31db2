/*
 * Loads the libusb shared object at run time and looks up every function TQ_LIBUSB_FUNCTIONS
 * lists, filling one LibusbLibrary that Libusb() builds once and shares. Loading stops at the
 * first failure with loaded false and problem set, so any pointer may be null unless loaded is
 * true.
 */
#include "usb/libusb_library.h"

#include <dlfcn.h>

namespace tq::link {
namespace {

constexpr const char* kLibusbSoname = "libusb-1.0.so.0";

LibusbLibrary Load() {
  LibusbLibrary library;
  // Never closed: the hot-plug callbacks and device handles of the transport live to the process's end.
  void* handle = dlopen(kLibusbSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    library.problem = std::string("the USB library ") + kLibusbSoname + " could not be loaded (" +
                      (reason ? reason : "unknown reason") + "); install the libusb-1.0-0 package";
    return library;
  }
// Each expansion looks up libusb_<name> and casts it to the pointer type the header declared, e.g.
// X(open) fills library.open from libusb_open.
#define TQ_LIBUSB_RESOLVE(name)                                                                          \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "libusb_" #name));             \
  if (library.name == nullptr) {                                                                        \
    library.problem = std::string("the USB library ") + kLibusbSoname + " has no libusb_" #name +        \
                      "; install a newer libusb-1.0-0 package";                                          \
    return library;                                                                                     \
  }
  TQ_LIBUSB_FUNCTIONS(TQ_LIBUSB_RESOLVE)
#undef TQ_LIBUSB_RESOLVE
  library.loaded = true;
  return library;
}

}  // namespace

const LibusbLibrary& Libusb() {
  // A function-local static is initialised once even when first callers race, so the library is
  // opened at most once per process.
  static const LibusbLibrary library = Load();
  return library;
}

}  // namespace tq::link
