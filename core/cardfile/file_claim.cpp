/*
 * Claims a card file for this process with a non-blocking flock held on its open descriptor:
 * exclusive when the file may be changed, shared otherwise. After locking, it checks that the
 * locked file is still the one at the path. OtherWritersOf separately looks through /proc for
 * other processes that have the same file open for writing and names them.
 */
#include "core/cardfile/file_claim.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace tq::cardfile {

namespace {

constexpr int kClaimAttempts = 5;

std::string InUseText(const std::string& path) {
  return "the card file '" + path + "' is in use by another Tessa Quillon program (tq or the desktop program); "
         "try again when it has finished";
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

FileClaim::~FileClaim() { Release(); }

void FileClaim::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor lets the lock go
  fd_ = -1;
}

FileClaim::FileClaim(FileClaim&& other) noexcept { *this = std::move(other); }

// The moved-from claim is left with no descriptor, so only one of the two ever closes it.
FileClaim& FileClaim::operator=(FileClaim&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    writable_ = other.writable_;
    exclusive_ = other.exclusive_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

// exclusive_ is fixed here; all the opening and locking is done by Renew.
CardFileResult<FileClaim> FileClaim::Take(const std::string& path, bool for_writing) {
  FileClaim claim;
  claim.path_ = path;
  claim.exclusive_ = for_writing;
  if (auto renewed = claim.Renew(); !renewed) return renewed.failure();
  return claim;
}

CardFileStatus FileClaim::Renew() {
  // The lock belongs to the file the descriptor opened: a program that opened the path just before
  // another replaced it would lock a file no longer there. Each attempt checks that the locked file
  // is still the one at the path.
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    Release();
    bool writable = exclusive_;
    // A claim for writing first tries read-write. If that is refused only for permissions or a
    // read-only file system, it falls back to read-only, keeping the exclusive lock but with
    // writable_ false. Any other error, such as a missing file, fails at once.
    int fd = writable ? ::open(path_.c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (fd < 0) {
      if (writable && errno != EACCES && errno != EROFS && errno != EPERM) {
        return Fail(CardFileError::CannotOpen, "cannot open the card file '" + path_ + "': " + std::strerror(errno));
      }
      writable = false;
      fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return Fail(CardFileError::CannotOpen, "cannot open the card file '" + path_ + "': " + std::strerror(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return Fail(CardFileError::CannotOpen, "'" + path_ + "' is not a regular file");
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which is reported as
    // InUse instead of waiting.
    if (::flock(fd, (exclusive_ ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return Fail(CardFileError::InUse, InUseText(path_));
      return Fail(CardFileError::CannotOpen, "cannot lock the card file '" + path_ + "': " + std::strerror(error));
    }
    struct stat now {};
    // If the file keeps being replaced between open and stat, five attempts in a row end as InUse.
    if (::stat(path_.c_str(), &now) == 0 && SameFile(opened, now)) {
      fd_ = fd;
      writable_ = writable;
      return {};
    }
    ::close(fd);
  }
  return Fail(CardFileError::InUse, InUseText(path_));
}

std::string OtherWritersOf(int fd) {
  struct stat ours {};
  // Returns an empty text when its own file cannot be fstat'ed or /proc cannot be read.
  if (::fstat(fd, &ours) != 0) return {};
  const std::string self = std::to_string(::getpid());
  std::string writers;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return {};
  while (const dirent* process = ::readdir(processes)) {
    const std::string pid = process->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    const std::string fd_folder = "/proc/" + pid + "/fd";
    DIR* descriptors = ::opendir(fd_folder.c_str());
    if (descriptors == nullptr) continue;  // another user's, or gone
    bool writes = false;
    while (const dirent* descriptor = ::readdir(descriptors)) {
      if (descriptor->d_name[0] == '.') continue;
      struct stat theirs {};
      // stat follows the /proc fd link to the file it names, so its device and inode can be
      // compared with ours.
      if (::stat((fd_folder + "/" + descriptor->d_name).c_str(), &theirs) != 0 || !SameFile(ours, theirs)) continue;
      std::ifstream info("/proc/" + pid + "/fdinfo/" + descriptor->d_name);
      std::string key;
      std::string value;
      while (info >> key >> value) {
        if (key != "flags:") continue;
        // The flags in fdinfo are octal; any access mode other than O_RDONLY (write-only or
        // read-write) counts as writing.
        const long flags = std::strtol(value.c_str(), nullptr, 8);
        if ((flags & O_ACCMODE) != O_RDONLY) writes = true;
        break;
      }
      if (writes) break;
    }
    ::closedir(descriptors);
    if (!writes) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    // The result is comma-joined, for example "name (process 4242), a program (process 4300)"; a
    // process whose comm cannot be read is shown as "a program".
    writers += (writers.empty() ? "" : ", ") + (name.empty() ? std::string("a program") : name) + " (process " + pid + ")";
  }
  ::closedir(processes);
  return writers;
}

}  // namespace tq::cardfile
