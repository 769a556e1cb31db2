#pragma once
// Our claim on a card file while a program works on it: an advisory lock on the file itself,
// exclusive for a program that may change the card and shared for one that only reads it, so that
// two of our programs never write one card file at once and none reads it half written. A file
// replaced by a rename (a PS1 image written whole) is a new file: the claim is renewed on it.

#include <string>
#include <sys/types.h>

#include "core/cardfile/card_file_error.h"

namespace tq::cardfile {

class FileClaim {
 public:
  // Opens `path` for reading and writing (for reading only when `for_writing` is false or the file is
  // read-only) and locks it; InUse with the reason when another of our programs holds it.
  static CardFileResult<FileClaim> Take(const std::string& path, bool for_writing);

  FileClaim() = default;
  ~FileClaim();
  FileClaim(FileClaim&& other) noexcept;
  FileClaim& operator=(FileClaim&& other) noexcept;
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  int fd() const { return fd_; }
  bool writable() const { return writable_; }
  const std::string& path() const { return path_; }
  // After the file at the path was replaced: claims the new one as the old was claimed.
  CardFileStatus Renew();

 private:
  void Release();
  int fd_ = -1;
  bool writable_ = false;
  bool exclusive_ = false;
  std::string path_;
};

// Which other programs hold the file open for writing ("pcsx2 (process 4242)"), for the user; empty
// when none does. Only the user's own processes can be seen.
std::string OtherWritersOf(int fd);

}  // namespace tq::cardfile
