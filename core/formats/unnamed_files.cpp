#include "core/formats/unnamed_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/formats/own_file_names.h"

namespace tq::formats {
namespace fs = std::filesystem;
namespace {

constexpr int kNameAttempts = 16;
constexpr mode_t kScratchMode = 0600;  // a save in a shared temporary folder is the user's business
constexpr mode_t kFileMode = 0666;     // as any new file: the umask decides

// A test hook, built only with the tests: the crash tests take the way of file systems without
// unnamed files on a disk that has them.
bool UnnamedFilesRefused() {
#ifdef TQ_TEST_HOOKS
  const char* refused = std::getenv("TQ_NO_UNNAMED_FILES");
  return refused != nullptr && *refused != '\0';
#else
  return false;
#endif
}

std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// The path under which the process reaches an open descriptor's file, unnamed or not.
std::string DescriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

// An unnamed file in `folder`, or nothing where the file system or the system has none. Giving one
// a name later goes through /proc (naming it by its descriptor alone takes a privilege), so without
// /proc a file that must get a name is not made unnamed.
Descriptor OpenUnnamed(const std::string& folder, bool gets_a_name, mode_t mode) {
  if (UnnamedFilesRefused()) return {};
  if (gets_a_name && ::access("/proc/self/fd", F_OK) != 0) return {};
  const int flags = O_TMPFILE | O_RDWR | O_CLOEXEC | (gets_a_name ? 0 : O_EXCL);
  return Descriptor(::open(folder.c_str(), flags, mode));
}

struct OwnNamedFile {
  std::string path;
  Descriptor descriptor;
  LeftoverRecord record;
};

// A new file in `folder` under a name of this run's about `stem`, recorded before it is made; the
// failure's errno when it cannot be made.
Result<OwnNamedFile, int> CreateOwnNamedFile(const std::string& folder, const std::string& stem, mode_t mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = (fs::path(folder) / OwnFileName(stem)).string();
    LeftoverRecord record = LeftoverRecord::Of(path);
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return OwnNamedFile{std::move(path), Descriptor(descriptor), std::move(record)};
    if (errno != EEXIST) return Failure<int>{errno, {}};
  }
  return Failure<int>{EEXIST, {}};
}

// Links the open file to a new name of this run's beside `path`, recorded before it is made.
Result<std::pair<std::string, LeftoverRecord>, int> LinkOwnName(int descriptor, const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string stem = fs::path(path).filename().string();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string named = (fs::path(folder) / OwnFileName(stem)).string();
    LeftoverRecord record = LeftoverRecord::Of(named);
    if (::linkat(AT_FDCWD, DescriptorPath(descriptor).c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return std::make_pair(std::move(named), std::move(record));
    }
    if (errno != EEXIST) return Failure<int>{errno, {}};
  }
  return Failure<int>{EEXIST, {}};
}

}  // namespace

Descriptor::~Descriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Descriptor::Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FormatResult<ScratchFile> ScratchFile::In(const std::string& folder, const std::string& purpose) {
  if (Descriptor unnamed = OpenUnnamed(folder, false, kScratchMode); unnamed.get() >= 0) {
    return ScratchFile(std::move(unnamed));
  }
  auto named = CreateOwnNamedFile(folder, "tq-scratch", kScratchMode);
  if (!named) {
    return Fail(FormatError::FileIo, "Cannot create a temporary file in \"" + folder + "\" " + purpose + ": " +
                                         std::strerror(named.code()) + ".");
  }
  // Open, the file needs its name no more; its record goes with it.
  ::unlink(named->path.c_str());
  return ScratchFile(std::move(named->descriptor));
}

FormatResult<StagedFile> StagedFile::For(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (Descriptor unnamed = OpenUnnamed(folder, true, kFileMode); unnamed.get() >= 0) {
    return StagedFile(path, std::move(unnamed), {}, {});
  }
  auto named = CreateOwnNamedFile(folder, fs::path(path).filename().string(), kFileMode);
  if (!named) {
    return Fail(FormatError::FileIo, "The file '" + path + "' cannot be created (" + std::strerror(named.code()) +
                                         "); check the folder and its permissions.");
  }
  return StagedFile(path, std::move(named->descriptor), std::move(named->path), std::move(named->record));
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::move(other.descriptor_)),
      named_(std::exchange(other.named_, {})),
      record_(std::move(other.record_)) {}

StagedFile::~StagedFile() {
  // An unnamed file goes with its descriptor; a named one must be removed before its record.
  if (!named_.empty()) ::unlink(named_.c_str());
}

FormatStatus StagedFile::PutInPlace() {
  const auto cannot = [this](int error) {
    return Fail(FormatError::FileIo, "'" + path_ + "' cannot be replaced (" + std::strerror(error) + ").");
  };
  if (!named_.empty()) {
    if (::rename(named_.c_str(), path_.c_str()) != 0) return cannot(errno);
    named_.clear();
    record_ = {};
    return {};
  }
  if (descriptor_.get() < 0) return cannot(EBADF);
  const std::string unnamed = DescriptorPath(descriptor_.get());
  if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
  if (errno != EEXIST) return cannot(errno);
  // A file is there: the new one takes a name of its own beside it, then replaces it in one rename.
  auto linked = LinkOwnName(descriptor_.get(), path_);
  if (!linked) return cannot(linked.code());
  const std::string& named = linked->first;
  if (::rename(named.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(named.c_str());
    return cannot(error);
  }
  return {};
}

}  // namespace tq::formats
