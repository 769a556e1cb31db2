#pragma once
// Files tq writes for itself, made so that a run that is killed (no handler runs, nothing is cleaned
// up) leaves nothing behind wherever the file system allows it. Both are "unnamed" files (O_TMPFILE):
// the system frees one when its last descriptor closes, however the process ends. A scratch file
// never gets a name; a staged file gets its name once it is complete, in one step (linkat), so no
// reader ever finds half of it and a file it replaces stays whole until then.
//
// Where the file system has no unnamed files (FAT, some network file systems) the file is made
// under a name of tq's own (own_file_names.h), recorded first (leftover_records.h), so that the next
// run removes it if this one is killed; a scratch file loses that name again at once.

#include <string>

#include "core/formats/format_error.h"
#include "core/formats/leftover_records.h"

namespace tq::formats {

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept;
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_ = -1;
};

// An empty file for reading and writing that no one else can open, gone with its descriptor.
class ScratchFile {
 public:
  // In `folder`, so its bytes go to that disk; `purpose` says in a message what it was for ("for the
  // converted save").
  static FormatResult<ScratchFile> In(const std::string& folder, const std::string& purpose);
  int descriptor() const { return descriptor_.get(); }

 private:
  explicit ScratchFile(Descriptor descriptor) : descriptor_(std::move(descriptor)) {}
  Descriptor descriptor_;
};

// A new file that becomes `path` only when PutInPlace is called; until then any file at `path` is
// left as it was. Discarded when it goes without being put in place.
class StagedFile {
 public:
  static FormatResult<StagedFile> For(const std::string& path);
  ~StagedFile();
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  int descriptor() const { return descriptor_.get(); }
  const std::string& path() const { return path_; }
  // Gives the written file its name, replacing what was there. Once only.
  FormatStatus PutInPlace();

 private:
  StagedFile(std::string path, Descriptor descriptor, std::string named, LeftoverRecord record)
      : path_(std::move(path)), descriptor_(std::move(descriptor)), named_(std::move(named)), record_(std::move(record)) {}

  std::string path_;
  Descriptor descriptor_;
  std::string named_;  // the own name it is written under when the file system has no unnamed files
  LeftoverRecord record_;
};

}  // namespace tq::formats
