#include "core/formats/pc_output_file.h"

#include <filesystem>

namespace tq::formats {

PcOutputFile::~PcOutputFile() { Discard(); }

void PcOutputFile::Discard() {
  if (committed_ || temporary_.empty()) return;
  if (out_.is_open()) out_.close();
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
  temporary_.clear();
}

FormatStatus PcOutputFile::Open(const std::string& path) {
  path_ = path;
  temporary_ = path + ".part";
  committed_ = false;
  out_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!out_.is_open()) {
    temporary_.clear();
    return Fail(FormatError::FileIo, "The file '" + path + "' cannot be created; check the folder and its permissions.");
  }
  return {};
}

FormatStatus PcOutputFile::Commit() {
  out_.flush();
  const bool written = static_cast<bool>(out_);
  out_.close();
  if (!written || out_.fail()) {
    Discard();
    return Fail(FormatError::FileIo, "Writing '" + path_ + "' failed; check the free space of its disk.");
  }
  std::error_code error;
  std::filesystem::rename(temporary_, path_, error);
  if (error) {
    Discard();
    return Fail(FormatError::FileIo, "'" + path_ + "' cannot be replaced (" + error.message() + ").");
  }
  committed_ = true;
  return {};
}

}  // namespace tq::formats
