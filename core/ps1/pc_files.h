#pragma once
// PC files of the card services. Files the user keeps are written under a temporary name beside their
// place and renamed into it only when complete, so a failed or cancelled write never leaves half a file
// where a good one was.

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/ps1/card_service_error.h"

namespace tq::ps1 {

class TAtomicFileWriter {
 public:
  static CardServiceResult<TAtomicFileWriter> Create(const std::string& path);
  TAtomicFileWriter(TAtomicFileWriter&& other) noexcept;
  TAtomicFileWriter& operator=(TAtomicFileWriter&&) = delete;
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;
  // Removes the temporary file unless Commit put it in place.
  ~TAtomicFileWriter();

  CardServiceStatus Append(Bytes bytes);
  // Closes the temporary file and renames it to the path, replacing what was there.
  CardServiceStatus Commit();

  const std::string& path() const { return path_; }

 private:
  TAtomicFileWriter(std::string path, std::string temp_path, std::FILE* file);
  void Discard();

  std::string path_;
  std::string temp_path_;
  std::FILE* file_ = nullptr;
};

// The size of a regular file.
CardServiceResult<std::uint64_t> PcFileSize(const std::string& path);
// The file's first `count` bytes; fails when it holds fewer.
CardServiceResult<std::vector<std::uint8_t>> ReadPcFile(const std::string& path, std::uint64_t count);

}  // namespace tq::ps1
