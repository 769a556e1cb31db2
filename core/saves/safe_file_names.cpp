/*
 * Turns save names from a card into PC file names. Each character is checked on its own, then the
 * name is cut, trimmed and guarded against device names, and the batch form adds numbering that
 * ignores case.
 */
#include "core/saves/safe_file_names.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace tq::saves {
namespace {

constexpr std::size_t kMaxNameBytes = 200;
constexpr std::string_view kRefused = "/\\:*?\"<>|";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Windows keeps these names for devices, with or without an extension.
bool IsDeviceName(const std::string& name) {
  const std::string stem = Lower(name.substr(0, name.find('.')));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  // Only a single digit from 1 to 9 counts: "COM1" and "lpt9.txt" match, while "COM0" and "COM10"
  // do not.
  return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    safe += (byte < 0x20 || byte == 0x7F || kRefused.find(c) != std::string_view::npos) ? '_' : c;
  }
  // The cut comes before the trimming, so a name cut to 200 bytes may also lose trailing dots and
  // spaces; "a:b. " becomes "a_b".
  if (safe.size() > kMaxNameBytes) safe.resize(kMaxNameBytes);
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  if (safe.empty()) return "_";
  if (IsDeviceName(safe)) safe.insert(0, "_");
  return safe;
}

std::vector<std::string> DistinctSafeFileNames(const std::vector<std::string>& names) {
  std::vector<std::string> result;
  std::set<std::string> taken;
  for (const std::string& name : names) {
    const std::string safe = SafeFileName(name);
    std::string candidate = safe;
    // Names are compared lowercased: "Save" followed by "SAVE" gives "Save" and "SAVE (2)", with
    // the number going at the very end.
    for (int n = 2; taken.count(Lower(candidate)) != 0; ++n) candidate = safe + " (" + std::to_string(n) + ")";
    taken.insert(Lower(candidate));
    result.push_back(candidate);
  }
  return result;
}

}  // namespace tq::saves
