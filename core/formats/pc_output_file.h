#pragma once
// A PC file written as a stream and put in place only when complete, so a failed, stopped or killed
// export never leaves half a file where a good one was, nor a temporary file beside it (see
// unnamed_files.h). For content made piece by piece (a card read block by block); content already
// whole in memory goes to WriteFileAtomically.

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "core/formats/descriptor_stream.h"
#include "core/formats/format_error.h"
#include "core/formats/unnamed_files.h"

namespace tq::formats {

class PcOutputFile {
 public:
  PcOutputFile() = default;
  PcOutputFile(const PcOutputFile&) = delete;
  PcOutputFile& operator=(const PcOutputFile&) = delete;

  FormatStatus Open(const std::string& path);
  // Seekable; a stream that takes nothing until Open succeeded.
  std::ostream& stream() { return stream_ ? static_cast<std::ostream&>(*stream_) : unopened_; }
  // Writes what the stream holds and puts the file in place under the path.
  FormatStatus Commit();

 private:
  std::string path_;
  std::optional<StagedFile> file_;
  // Declared after the file it writes to, so it goes first.
  std::unique_ptr<DescriptorStream> stream_;
  std::ostream unopened_{nullptr};
};

}  // namespace tq::formats
