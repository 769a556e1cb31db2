#pragma once
// A PC file written as a stream under a temporary name and moved into place only when complete, so a
// failed or stopped export never leaves half a file where a good one was. For content made piece by
// piece (a card read block by block); content already whole in memory goes to WriteFileAtomically.

#include <fstream>
#include <string>

#include "core/formats/format_error.h"

namespace tq::formats {

class PcOutputFile {
 public:
  PcOutputFile() = default;
  ~PcOutputFile();  // removes the temporary file unless committed
  PcOutputFile(const PcOutputFile&) = delete;
  PcOutputFile& operator=(const PcOutputFile&) = delete;

  FormatStatus Open(const std::string& path);
  std::ostream& stream() { return out_; }
  // Flushes, closes and renames the temporary file to the final path.
  FormatStatus Commit();

 private:
  void Discard();

  std::string path_;
  std::string temporary_;
  std::ofstream out_;
  bool committed_ = false;
};

}  // namespace tq::formats
