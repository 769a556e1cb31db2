#pragma once
// A PC file written under a temporary name and moved into place only when complete, so a failed or
// stopped export never leaves half a file where a good one was.

#include <fstream>
#include <string>

#include "core/ps2fs/fs_error.h"

namespace tq::ps2fs {

class PcOutputFile {
 public:
  PcOutputFile() = default;
  ~PcOutputFile();  // removes the temporary file unless committed
  PcOutputFile(const PcOutputFile&) = delete;
  PcOutputFile& operator=(const PcOutputFile&) = delete;

  FsStatus Open(const std::string& path);
  std::ostream& stream() { return out_; }
  // Flushes, closes and renames the temporary file to the final path.
  FsStatus Commit();

 private:
  void Discard();

  std::string path_;
  std::string temporary_;
  std::ofstream out_;
  bool committed_ = false;
};

}  // namespace tq::ps2fs
