/*
 * Each LeftoverRecord is a symbolic link in the temporary folder that points at a file this run
 * makes, and removing the record is tied to the object's life. A sweep at startup matches records
 * to runs that have ended through the run number in their own-file names. It deletes the named
 * file only when that file's name carries the same run, and deletes the record in any case.
 */
#include "core/formats/leftover_records.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/formats/own_file_names.h"

namespace tq::formats {
namespace fs = std::filesystem;
namespace {

constexpr const char* kRecordStem = "tq-record";
constexpr int kNameAttempts = 16;

// Record names are own file names made from kRecordStem, so they begin "tq-record.tq".
bool IsRecordName(const std::string& name) { return name.starts_with(std::string(kRecordStem) + ".tq"); }

bool IsPlainFile(const std::string& path) {
  struct stat status {};
  // lstat does not follow links, so a link named by a record is never taken for a plain file or
  // removed.
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

LeftoverRecord LeftoverRecord::Of(const std::string& path) {
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  if (error) return {};
  // The record names the file wherever the next run starts from.
  const std::string target = fs::absolute(path, error).string();
  if (error) return {};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string record = (folder / OwnFileName(kRecordStem)).string();
    // EEXIST means the random name is taken, and another name is tried, up to 16 in all. Any other
    // error gives up and returns an empty record.
    if (::symlink(target.c_str(), record.c_str()) == 0) return LeftoverRecord(record);
    if (errno != EEXIST) break;
  }
  return {};
}

LeftoverRecord::~LeftoverRecord() { Remove(); }

// The moved-from record is left empty, so its destructor unlinks nothing.
LeftoverRecord::LeftoverRecord(LeftoverRecord&& other) noexcept : record_(std::exchange(other.record_, {})) {}

LeftoverRecord& LeftoverRecord::operator=(LeftoverRecord&& other) noexcept {
  if (this != &other) {
    // The record held until now goes before the other's is taken.
    Remove();
    record_ = std::exchange(other.record_, {});
  }
  return *this;
}

void LeftoverRecord::Remove() {
  if (!record_.empty()) ::unlink(record_.c_str());
  record_.clear();
}

std::vector<std::string> RemoveLeftoversOfEndedRuns(const std::string& records_folder) {
  std::vector<std::string> removed;
  std::error_code error;
  fs::directory_iterator entries(records_folder, error);
  if (error) return removed;
  // Collected first: a folder changed while it is read may list an entry twice or not at all.
  std::vector<fs::path> ended;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!IsRecordName(name)) continue;
    const auto run = RunOfOwnFile(name);
    // Entries whose run cannot be read, whose run is still going, or that are not links are left
    // untouched.
    if (run && RunHasEnded(*run) && entry.is_symlink(error)) ended.push_back(entry.path());
  }
  for (const fs::path& record : ended) {
    const fs::path target = fs::read_symlink(record, error);
    if (!error) {
      const std::string path = target.string();
      // When the target's name has no run, RunOfOwnFile gives an empty optional, which differs
      // from the record's run, so the target stays.
      if (RunOfOwnFile(target.filename().string()) == RunOfOwnFile(record.filename().string()) &&
          IsPlainFile(path) && ::unlink(path.c_str()) == 0) {
        removed.push_back(path);
      }
    }
    ::unlink(record.c_str());
  }
  return removed;
}

std::vector<std::string> RemoveLeftoversOfEndedRuns() {
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  // With no temporary folder there are no records to sweep.
  if (error) return {};
  return RemoveLeftoversOfEndedRuns(folder.string());
}

}  // namespace tq::formats
