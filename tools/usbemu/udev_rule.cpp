/*
 * Reads a .rules file's text line by line into key, operator and value triples, and tests each
 * line's == matches against a device's subsystem and sysfs attributes. ReadUsbDevice builds that
 * device from attribute files. JudgeUdevRules stops at the first line whose matches all pass and
 * reports its MODE, GROUP and uaccess tag. The two UdevVerdict checks then read MODE as octal
 * permission bits.
 */
#include "tools/usbemu/udev_rule.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace tq::usbemu {
namespace {

// One `KEY op "value"` piece of a rule line; the value is stored without its quotes.
struct Assignment {
  std::string key;       // SUBSYSTEM, ATTR{idVendor}, MODE, GROUP, TAG
  std::string op;        // ==, !=, =, +=
  std::string value;
};

// "KEY{attr}=="value", KEY="value"" into its assignments; nothing for comments and blank lines.
std::vector<Assignment> ParseRuleLine(std::string_view line) {
  std::vector<Assignment> assignments;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == ',' || line[at] == '\t')) ++at;
    if (at >= line.size() || line[at] == '#') break;
    // The key ends at the first '=', '!' or '+', and the operator runs from there to the opening
    // quote. For example, `MODE="0660"` gives key MODE, op "=" and value 0660. Parsing stops at
    // the first piece that has no quoted value after its operator.
    const std::size_t op_at = line.find_first_of("=!+", at);
    const std::size_t quote = line.find('"', at);
    if (op_at == std::string_view::npos || quote == std::string_view::npos || quote < op_at) break;
    const std::size_t close = line.find('"', quote + 1);
    if (close == std::string_view::npos) break;
    assignments.push_back({std::string(line.substr(at, op_at - at)), std::string(line.substr(op_at, quote - op_at)),
                           std::string(line.substr(quote + 1, close - quote - 1))});
    at = close + 1;
  }
  return assignments;
}

// Takes "ATTR{idVendor}" to "idVendor". It returns empty for any other key, so Mismatch then
// reports that it does not know the key.
std::string AttributeName(const std::string& key) {
  if (key.rfind("ATTR{", 0) != 0 || key.back() != '}') return {};
  return key.substr(5, key.size() - 6);
}

// Why the device fails the match, or "" when it passes.
std::string Mismatch(const Assignment& match, const UdevDevice& device) {
  // The comparison is plain string equality, with no glob patterns.
  std::string actual;
  if (match.key == "SUBSYSTEM") {
    actual = device.subsystem;
  } else if (const std::string name = AttributeName(match.key); !name.empty()) {
    const auto found = device.attributes.find(name);
    if (found == device.attributes.end()) return match.key + " is missing, the rule wants " + match.value;
    actual = found->second;
  } else {
    return "the check does not know the match key " + match.key;
  }
  if (actual == match.value) return {};
  return match.key + " is " + actual + ", the rule wants " + match.value;
}

}  // namespace

// The subsystem is always "usb". A file that is missing or empty leaves its attribute out, so a
// rule on it reports the attribute as missing. getline drops the trailing newline.
UdevDevice ReadUsbDevice(const std::string& sysfs_folder) {
  UdevDevice device;
  device.subsystem = "usb";
  for (const char* name : {"idVendor", "idProduct", "manufacturer", "product", "serial"}) {
    std::ifstream file(sysfs_folder + "/" + name);
    std::string value;
    if (file && std::getline(file, value)) device.attributes[name] = value;
  }
  return device;
}

namespace {

// The mode's permission bits, or nothing when it is not an octal number.
std::optional<unsigned long> ModeBits(const std::string& mode) {
  if (mode.empty()) return std::nullopt;
  char* end = nullptr;
  // The mode is read in base 8, so "0660" gives 432. Text such as "066x" is rejected because `end`
  // does not reach the terminator.
  const unsigned long bits = std::strtoul(mode.c_str(), &end, 8);
  if (end == mode.c_str() || *end != '\0') return std::nullopt;
  return bits;
}

}  // namespace

bool UdevVerdict::GroupMayReadAndWrite() const {
  if (group.empty()) return false;
  const auto bits = ModeBits(mode);
  // Mask 060 holds the group's read and write bits. "0660" passes, while "0640" fails because
  // group write is missing.
  return bits && (*bits & 060) == 060;
}

bool UdevVerdict::WorldMayWrite() const {
  const auto bits = ModeBits(mode);
  // Mask 002 is the write bit for other users, so "0666" gives true. A mode that does not parse
  // gives false here and in GroupMayReadAndWrite.
  return bits && (*bits & 002) != 0;
}

UdevVerdict JudgeUdevRules(std::string_view rules, const UdevDevice& device) {
  UdevVerdict verdict;
  verdict.reason = "the rules hold no rule line";
  std::istringstream lines{std::string(rules)};
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<Assignment> assignments = ParseRuleLine(line);
    if (assignments.empty()) continue;
    std::string mismatch;
    UdevVerdict candidate;
    for (const Assignment& assignment : assignments) {
      // Only == pieces are compared, and only the first one that fails is kept. Assignments are
      // still collected from a failing line, but that candidate is dropped.
      if (assignment.op == "==" && mismatch.empty()) mismatch = Mismatch(assignment, device);
      if (assignment.op == "=" && assignment.key == "MODE") candidate.mode = assignment.value;
      if (assignment.op == "=" && assignment.key == "GROUP") candidate.group = assignment.value;
      if (assignment.op == "+=" && assignment.key == "TAG" && assignment.value == "uaccess") {
        candidate.seat_user_access = true;
      }
    }
    if (mismatch.empty()) {
      candidate.matches = true;
      return candidate;
    }
    // The reason keeps the mismatch of the last rule line that failed.
    verdict.reason = mismatch;
  }
  return verdict;
}

}  // namespace tq::usbemu
