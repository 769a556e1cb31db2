#pragma once
// A name read off a card or out of a save file, as a message may quote it: the bytes a terminal would
// act on, and any byte outside printable ASCII, are shown as \xNN. The file systems, the PS1 card and
// the save-file readers all quote names this way.

#include <string>
#include <string_view>

namespace tq {

inline std::string ShownName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  return shown;
}

}  // namespace tq
