#pragma once
// Saves as they travel between the card and the PC files of all formats: a PS2 save is a directory
// entry with its files (names, modes, time stamps and data); a PS1 save is the directory frame of its
// first block and its blocks; a PS1 card image is the card's 1024 frames.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tq::formats {

// A PS2 time of day as the card stores it (reserved, second, minute, hour, day, month, year LE16).
// The bytes travel verbatim: console-made stamps are Japan time, and no format converts them.
using TimeOfDay = std::array<std::uint8_t, 8>;

inline constexpr std::uint16_t kModeExists = 0x8000;
inline constexpr std::uint16_t kModeDirectory = 0x0020;
inline constexpr std::uint16_t kModeFile = 0x0010;
// What the console gives a save directory and a closed save file; formats that carry no modes get these.
inline constexpr std::uint16_t kDefaultDirectoryMode = 0x8427;
inline constexpr std::uint16_t kDefaultFileMode = 0x8497;
// Longest name a PS2 directory entry holds (32 bytes with the closing zero).
inline constexpr std::size_t kPs2NameMax = 31;

struct Ps2File {
  std::string name;
  std::uint16_t mode = kDefaultFileMode;
  TimeOfDay created{};
  TimeOfDay modified{};
  std::vector<std::uint8_t> data;
  bool operator==(const Ps2File&) const = default;
};

struct Ps2Save {
  std::string name;  // the save directory's name
  std::uint16_t mode = kDefaultDirectoryMode;
  TimeOfDay created{};
  TimeOfDay modified{};
  std::vector<Ps2File> files;  // in the order the card lists them
  bool operator==(const Ps2Save&) const = default;
};

inline constexpr std::size_t kPs1FrameBytes = 128;
inline constexpr std::size_t kPs1BlockBytes = 8192;
inline constexpr std::size_t kPs1DataBlocks = 15;
inline constexpr std::size_t kPs1CardBytes = 131072;
inline constexpr std::size_t kPs1NameMax = 20;

using Ps1Frame = std::array<std::uint8_t, kPs1FrameBytes>;

struct Ps1Save {
  // The directory frame of the first block as a ".ps1" file carries it: state 51h, size, next link
  // FFFFh, name, check byte. Formats without a frame get one made from the name and the block count.
  Ps1Frame dir_frame{};
  std::vector<std::uint8_t> blocks;  // whole blocks, 8192 bytes each, in chain order

  std::string Name() const;
  std::size_t BlockCount() const { return blocks.size() / kPs1BlockBytes; }
  bool operator==(const Ps1Save&) const = default;
};

// A save directory's mode and a file's mode: the entry exists and is of that kind.
inline bool IsDirectoryMode(std::uint16_t mode) {
  return (mode & (kModeExists | kModeDirectory | kModeFile)) == (kModeExists | kModeDirectory);
}
inline bool IsFileMode(std::uint16_t mode) {
  return (mode & (kModeExists | kModeDirectory | kModeFile)) == (kModeExists | kModeFile);
}

// A directory frame for a save of `blocks` blocks named `name`: state 51h, size, link FFFFh, check byte.
Ps1Frame MakePs1DirectoryFrame(const std::string& name, std::size_t blocks);
// Byte 127 := XOR of bytes 0 to 126.
void SetFrameCheck(Ps1Frame& frame);

using Ps1CardBytes = std::vector<std::uint8_t>;  // exactly kPs1CardBytes

}  // namespace tq::formats
