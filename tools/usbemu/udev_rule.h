#pragma once
// Checks the adapter's udev rule against a device as udev sees it (its subsystem and sysfs
// attributes): which rule line matches, and the mode and group it gives the device node.

#include <map>
#include <string>
#include <string_view>

namespace tq::usbemu {

struct UdevDevice {
  std::string subsystem;
  std::map<std::string, std::string> attributes;  // sysfs attribute name -> value without its newline
};

// The sysfs attributes a USB device rule matches on, read from `sysfs_folder`.
UdevDevice ReadUsbDevice(const std::string& sysfs_folder);

struct UdevVerdict {
  bool matches = false;
  std::string mode;   // MODE= of the matching rule, empty when it sets none
  std::string group;  // GROUP= of the matching rule
  // TAG+="uaccess" on the matching rule: logind gives the user at the seat access to the node.
  bool seat_user_access = false;
  // Why no rule matches ("ATTR{idVendor} is 1234, the rule wants 4670"), or "" when one does.
  std::string reason;
  // True when the mode lets the group read and write the node, as libusb needs.
  bool GroupMayReadAndWrite() const;
  // True when the mode lets every user write to the node, which no rule of ours may do.
  bool WorldMayWrite() const;
};

// Judges every rule line of `rules` (a .rules file's text) against `device`; the first line that
// matches decides. Only the == match keys a USB device rule uses are understood (SUBSYSTEM, ATTR{...}).
UdevVerdict JudgeUdevRules(std::string_view rules, const UdevDevice& device);

}  // namespace tq::usbemu
