/*
 * Reads a whole regular file into memory. Writes bytes back by writing a sibling named path plus
 * ".~save" and renaming it over the target, and removes the sibling on any failure.
 */
#include "core/hexedit/hex_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tq::hexedit {

HexResult<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return Fail(HexError::FileUnreadable, "Cannot open \"" + path + "\": it is not a file.");
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Fail(HexError::FileUnreadable, "Cannot open \"" + path + "\" for reading.");
  // Because the file was opened at its end, tellg gives its length, so one allocation and one read
  // take it all; a short read is reported rather than returned cut down.
  const std::streamsize size = in.tellg();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (in.gcount() != size) {
    return Fail(HexError::FileUnreadable, "Cannot read all of \"" + path + "\".");
  }
  return bytes;
}

std::string TemporaryNameFor(const std::string& path) { return path + ".~save"; }

HexStatus ReplaceFileContents(const std::string& path, Bytes bytes) {
  const std::string temporary = TemporaryNameFor(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      return Fail(HexError::FileUnwritable,
                  "Cannot create \"" + temporary + "\" to save \"" + path + "\"; the file was not changed.");
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::remove(temporary.c_str());
      return Fail(HexError::FileUnwritable,
                  "Cannot write \"" + temporary + "\" (disk full?); \"" + path + "\" was not changed.");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  // On failure the old file is left untouched and the temporary is removed, so no stray copy stays
  // behind.
  if (error) {
    std::remove(temporary.c_str());
    return Fail(HexError::FileUnwritable,
                "Cannot replace \"" + path + "\": " + error.message() + "; the file was not changed.");
  }
  return HexStatus::Ok();
}

}  // namespace tq::hexedit
