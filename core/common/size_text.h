#pragma once
// A size as messages give it: "8 MB" for whole megabytes, else "264 KB" (a card image of an odd page
// count, a PS1 card). Every layer that names a card's or a file's size uses this one.

#include <cstdint>
#include <string>

namespace tq {

inline std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kMegabyte = 1024 * 1024;
  if (bytes % kMegabyte == 0) return std::to_string(bytes / kMegabyte) + " MB";
  return std::to_string(bytes / 1024) + " KB";
}

// The size of `pages` pages of 512 data bytes.
inline std::string PagesSizeText(std::uint64_t pages) { return SizeText(pages * 512); }

}  // namespace tq
