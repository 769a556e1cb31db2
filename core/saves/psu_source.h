#pragma once
// A save in the card's ".psu" layout on its way to a PS2 card. A ".psu" file goes to the card as it
// lies on the PC, read while the card takes it, so a save as large as the card never sits in memory;
// a save converted from another tool's format is laid out in an unnamed scratch file the source owns
// (gone with it, or with the process however it ends), so the card reads it from there as well.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/unnamed_files.h"

namespace tq::saves {

class PsuSource {
 public:
  PsuSource(PsuSource&&) = default;
  PsuSource& operator=(PsuSource&&) = default;
  // A save is never copied by accident.
  PsuSource(const PsuSource&) = delete;
  PsuSource& operator=(const PsuSource&) = delete;

  // The PC file at `path`, `size` bytes long when it was looked at.
  static PsuSource OfFile(std::string path, std::uint64_t size);
  // A scratch file the source owns: it is gone when the source (the last one it was moved to) goes,
  // whatever path the flow took.
  static PsuSource OwningScratchFile(formats::ScratchFile file, std::uint64_t size);
  // Bytes the caller keeps alive as long as the source is used.
  static PsuSource Viewing(Bytes bytes);

  std::uint64_t size() const { return size_; }
  // The PC file's path; empty for bytes in memory and a scratch file.
  const std::string& path() const { return path_; }
  // A stream from the save's first byte; every call starts there again. Null when the file cannot
  // be opened (any more).
  std::unique_ptr<std::istream> Open() const;
  // The message for a file Open could not open.
  std::string CannotReadMessage() const;

 private:
  PsuSource() = default;
  Bytes View() const { return viewed_; }

  std::string path_;
  std::unique_ptr<formats::ScratchFile> scratch_;
  Bytes viewed_;
  std::uint64_t size_ = 0;
};

}  // namespace tq::saves
