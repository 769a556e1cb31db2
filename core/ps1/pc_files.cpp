/*
 * Writes PC files through a hidden temporary beside the target, renamed over it only by Commit.
 * Create opens the temporary and Append adds to it. Commit flushes, closes and renames. The
 * destructor's Discard removes the temporary after any path that did not commit. The file also
 * reads a file's size and its first bytes.
 */
#include "core/ps1/pc_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace tq::ps1 {
namespace fs = std::filesystem;

namespace {

std::string TempPathFor(const std::string& path) {
  const fs::path target(path);
  // For "/cards/a.mem" this gives "/cards/.a.mem.tq-partial".
  return (target.parent_path() / ("." + target.filename().string() + ".tq-partial")).string();
}

// Reads errno at call time, so it must be called right after the failing call, before anything
// else can change errno.
std::string SystemReason() { return std::strerror(errno); }

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(std::string path, std::string temp_path, std::FILE* file)
    : path_(std::move(path)), temp_path_(std::move(temp_path)), file_(file) {}

TAtomicFileWriter::TAtomicFileWriter(TAtomicFileWriter&& other) noexcept
    : path_(std::move(other.path_)), temp_path_(std::move(other.temp_path_)), file_(other.file_) {
  // Emptying the moved-from object's file and temp path makes its destructor close and remove
  // nothing.
  other.file_ = nullptr;
  other.temp_path_.clear();
}

TAtomicFileWriter::~TAtomicFileWriter() { Discard(); }

CardServiceResult<TAtomicFileWriter> TAtomicFileWriter::Create(const std::string& path) {
  std::error_code error;
  // Any error from is_directory is ignored: a path that does not exist yet is simply not a folder.
  if (fs::is_directory(path, error)) {
    return Fail(CardServiceError::FileOpenFailed, "\"" + path + "\" is a folder, not a file.");
  }
  std::string temp_path = TempPathFor(path);
  // "wb" truncates a temporary left by an earlier run under the same name.
  std::FILE* file = std::fopen(temp_path.c_str(), "wb");
  if (!file) {
    return Fail(CardServiceError::FileOpenFailed, "Cannot create \"" + temp_path + "\": " + SystemReason() + ".");
  }
  return TAtomicFileWriter(path, std::move(temp_path), file);
}

CardServiceStatus TAtomicFileWriter::Append(Bytes bytes) {
  // file_ is null after a Commit, even a failed one, so Append cannot add to a finished file.
  if (!file_) return Fail(CardServiceError::FileWriteFailed, "\"" + path_ + "\" is already closed.");
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return Fail(CardServiceError::FileWriteFailed, "Cannot write \"" + temp_path_ + "\": " + SystemReason() + ".");
  }
  return {};
}

CardServiceStatus TAtomicFileWriter::Commit() {
  if (!file_) return Fail(CardServiceError::FileWriteFailed, "\"" + path_ + "\" is already closed.");
  // file_ is cleared before flushing, so a failed flush or close still leaves it closed.
  // temp_path_ is kept, so the destructor removes the temporary.
  std::FILE* file = std::exchange(file_, nullptr);
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (!flushed || !closed) {
    return Fail(CardServiceError::FileWriteFailed, "Cannot finish \"" + temp_path_ + "\": " + SystemReason() + ".");
  }
  std::error_code error;
  fs::rename(temp_path_, path_, error);
  if (error) {
    return Fail(CardServiceError::FileWriteFailed,
                "Cannot put \"" + path_ + "\" in place: " + error.message() + ".");
  }
  // Clearing temp_path_ marks the commit as done, so Discard removes nothing.
  temp_path_.clear();
  return {};
}

void TAtomicFileWriter::Discard() {
  if (file_) std::fclose(std::exchange(file_, nullptr));
  if (!temp_path_.empty()) {
    std::error_code ignored;
    fs::remove(temp_path_, ignored);
    temp_path_.clear();
  }
}

CardServiceResult<std::uint64_t> PcFileSize(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    return Fail(CardServiceError::FileOpenFailed, "\"" + path + "\" does not exist or is not a file.");
  }
  const auto size = fs::file_size(path, error);
  if (error) return Fail(CardServiceError::FileOpenFailed, "Cannot read \"" + path + "\": " + error.message() + ".");
  return static_cast<std::uint64_t>(size);
}

CardServiceResult<std::vector<std::uint8_t>> ReadPcFile(const std::string& path, std::uint64_t count) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(CardServiceError::FileOpenFailed, "Cannot open \"" + path + "\".");
  // The buffer is sized to `count` before reading. Bytes past `count` are never read, and a
  // shorter file gives FileTooShort with the count actually read.
  std::vector<std::uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  const auto got = static_cast<std::uint64_t>(in.gcount());
  if (got != count) {
    return Fail(CardServiceError::FileTooShort, "\"" + path + "\" holds " + std::to_string(got) +
                                                    " bytes where " + std::to_string(count) + " were expected.");
  }
  return bytes;
}

}  // namespace tq::ps1
