/*
 * Opens a staged file for a path and hands out a stream that writes to its descriptor. Commit
 * flushes, checks the stream's state and only then puts the file in place. Open may be called
 * again, since it drops any earlier stream and file first.
 */
#include "core/formats/pc_output_file.h"

namespace tq::formats {

FormatStatus PcOutputFile::Open(const std::string& path) {
  // The stream goes before the file whose descriptor it writes to.
  stream_.reset();
  file_.reset();
  path_ = path;
  auto staged = StagedFile::For(path);
  if (!staged) return staged.failure();
  file_.emplace(std::move(*staged));
  stream_ = std::make_unique<DescriptorStream>(file_->descriptor());
  return {};
}

FormatStatus PcOutputFile::Commit() {
  if (!file_) return Fail(FormatError::FileIo, "'" + path_ + "' was never opened for writing.");
  stream_->flush();
  // A write that failed at any point, this flush included, leaves the stream in a failed state.
  const bool written = static_cast<bool>(*stream_);
  stream_.reset();
  if (!written) {
    file_.reset();
    return Fail(FormatError::FileIo, "Writing '" + path_ + "' failed; check the free space of its disk.");
  }
  auto placed = file_->PutInPlace();
  file_.reset();
  return placed;
}

}  // namespace tq::formats
