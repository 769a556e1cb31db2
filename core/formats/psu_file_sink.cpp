#include "core/formats/psu_file_sink.h"

#include "core/formats/psu.h"
#include "core/formats/save_files.h"

namespace tq::formats {
PsuFileSink::PsuFileSink(std::FILE* file, std::string shown_path) : file_(file), shown_path_(std::move(shown_path)) {}

FormatStatus PsuFileSink::Write(Bytes bytes) {
  if (written_ == 0 && files_ == 0) {
    // The directory's three entries, filled by Finish.
    const std::vector<std::uint8_t> place(3 * psu::kEntryBytes, 0);
    if (std::fwrite(place.data(), 1, place.size(), file_) != place.size()) {
      return Fail(FormatError::FileIo, "The converted save cannot be written to " + shown_path_ + ".");
    }
    written_ = place.size();
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return Fail(FormatError::FileIo, "The converted save cannot be written to " + shown_path_ + ".");
  }
  written_ += bytes.size();
  return {};
}

FormatStatus PsuFileSink::PadCluster() {
  // Each file's data fills whole clusters; the entries before it do not count.
  const std::vector<std::uint8_t> zeros((psu::kClusterBytes - file_bytes_ % psu::kClusterBytes) % psu::kClusterBytes, 0);
  file_bytes_ = 0;
  return Write(zeros);
}

FormatStatus PsuFileSink::BeginFile(const Ps2File& given, std::uint32_t length) {
  if (auto padded = PadCluster(); !padded) return padded;
  ++files_;
  Ps2File file = given;
  if (undated_stamp_) StampUndated(file, *undated_stamp_);
  return Write(psu::EncodeEntry(file.mode, length, file.created, file.modified, file.name));
}

FormatStatus PsuFileSink::FileData(Bytes piece) {
  file_bytes_ += piece.size();
  return Write(piece);
}

FormatResult<std::uint64_t> PsuFileSink::Finish(const Ps2Save& given) {
  if (auto padded = PadCluster(); !padded) return padded.failure();
  Ps2Save save = given;
  if (undated_stamp_) StampUndated(save, *undated_stamp_);
  std::vector<std::uint8_t> head =
      psu::EncodeEntry(save.mode, static_cast<std::uint32_t>(save.files.size() + 2), save.created, save.modified, save.name);
  for (const char* dots : {".", ".."}) {
    const auto entry = psu::EncodeEntry(kDefaultDirectoryMode, 0, save.created, save.modified, dots);
    head.insert(head.end(), entry.begin(), entry.end());
  }
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(head.data(), 1, head.size(), file_) != head.size() ||
      std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
    return Fail(FormatError::FileIo, "The converted save cannot be written to " + shown_path_ + ".");
  }
  return written_;
}

}  // namespace tq::formats
