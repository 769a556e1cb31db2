#pragma once
// A save read as a stream, laid out as a ".psu" file as it comes: each file's entry and its data
// padded to whole clusters. The directory's entries come first in the file but are known last (a
// ".cbs" tells its file count only at its end), so their place is kept and filled by Finish.

#include <cstdio>
#include <optional>
#include <string>

#include "core/formats/save_sink.h"

namespace tq::formats {

class PsuFileSink final : public Ps2SaveSink {
 public:
  // Writes to `file`, open for writing and reading, from its start; the caller closes it.
  PsuFileSink(std::FILE* file, std::string shown_path);
  FormatStatus BeginFile(const Ps2File& file, std::uint32_t length) override;
  FormatStatus FileData(Bytes piece) override;
  // Writes the directory's entries for `save` (files without data, as a streaming reader returns
  // them); the ".psu" is then whole. Its size on success.
  FormatResult<std::uint64_t> Finish(const Ps2Save& save);
  // Entries without time stamps get `stamp` (the source file's time, as the console would stamp it).
  void StampUndatedWith(const TimeOfDay& stamp) { undated_stamp_ = stamp; }

 private:
  FormatStatus Write(Bytes bytes);
  FormatStatus PadCluster();

  std::FILE* file_;
  std::string shown_path_;
  std::uint64_t written_ = 0;
  std::uint32_t files_ = 0;
  std::uint64_t file_bytes_ = 0;  // of the file being written
  std::optional<TimeOfDay> undated_stamp_;
};

}  // namespace tq::formats
