/*
 * Test fixtures for the format tests: locating the shared sample folder, reading a file whole, and
 * building the small PS2 and PS1 saves the format tests write and read back. Both saves are
 * deterministic, so every test that builds one gets the same bytes.
 */
#include "tests/formats/formats_test_support.h"

#include <fstream>
#include <iterator>

namespace tq::formats::testing {
namespace fs = std::filesystem;

// Tries each path relative to the source tree in turn and returns the first one that holds a
// "formats" subfolder.
std::optional<fs::path> RealFilesFolder() {
  for (const char* up : {"/../shared/fixtures", "/../../shared/fixtures"}) {
    const fs::path folder = fs::path(std::string(TQ_SOURCE_DIR) + up);
    if (fs::exists(folder / "formats")) return folder;
  }
  return std::nullopt;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {
TimeOfDay Stamp(std::uint8_t second, std::uint8_t hour, std::uint8_t day, std::uint16_t year) {
  // Only the second, hour, day and year vary; the other three fields are fixed at 0, 30 and 4, and
  // the year is split into its low byte and then its high byte.
  return TimeOfDay{0, second, 30, hour, day, 4, static_cast<std::uint8_t>(year), static_cast<std::uint8_t>(year >> 8)};
}

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> data(size);
  // Truncated to a byte: for seed 9 at i = 300 it gives 9 + 2100 + 1 = 2110, which is 62 after
  // wrapping.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return data;
}
}  // namespace

Ps2Save SmallPs2Save() {
  Ps2Save save;
  save.name = "BESLES-12345SAVE";
  save.mode = 0x8427;
  save.created = Stamp(7, 23, 21, 2018);
  save.modified = Stamp(9, 1, 22, 2018);
  std::vector<std::uint8_t> icon_sys(964, 0);
  icon_sys[0] = 'P'; icon_sys[1] = 'S'; icon_sys[2] = '2'; icon_sys[3] = 'D';
  // All three icon fields name the same file, so formats that point at each icon find list.ico for
  // every one.
  for (const std::size_t field : {0x104u, 0x144u, 0x184u}) {
    const std::string icon = "list.ico";
    std::copy(icon.begin(), icon.end(), icon_sys.begin() + static_cast<std::ptrdiff_t>(field));
  }
  save.files.push_back(Ps2File{"icon.sys", 0x8497, Stamp(1, 2, 3, 2017), Stamp(2, 3, 4, 2017), icon_sys});
  save.files.push_back(Ps2File{"list.ico", 0x8417, Stamp(3, 4, 5, 2016), Stamp(4, 5, 6, 2016), Pattern(1025, 3)});
  // Text-like runs and repeats give the compressors matches; an odd length tests the padding.
  std::vector<std::uint8_t> data = Pattern(3001, 9);
  // Overwrites the first 900 of the 3001 patterned bytes with "SAVE DATA " repeated.
  for (std::size_t i = 0; i < 900; ++i) data[i] = static_cast<std::uint8_t>("SAVE DATA "[i % 10]);
  save.files.push_back(Ps2File{"BESLES-12345SAVE", 0x849F, Stamp(5, 6, 7, 2019), Stamp(6, 7, 8, 2019), data});
  return save;
}

Ps1Save SmallPs1Save(const std::string& name, std::size_t blocks) {
  Ps1Save save;
  // Seeding the pattern with the name's length gives saves with names of different lengths
  // different data.
  save.blocks = Pattern(blocks * kPs1BlockBytes, static_cast<std::uint8_t>(name.size()));
  // "SC", one icon frame, the block count, then "ＲＥＺ 1" in Shift-JIS.
  const std::vector<std::uint8_t> title{'S', 'C', 0x11, static_cast<std::uint8_t>(blocks),
                                        0x82, 0x71, 0x82, 0x64, 0x82, 0x79, 0x81, 0x40, 0x82, 0x50, 0, 0};
  std::copy(title.begin(), title.end(), save.blocks.begin());
  save.dir_frame = MakePs1DirectoryFrame(name, blocks);
  return save;
}

}  // namespace tq::formats::testing
