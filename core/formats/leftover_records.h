#pragma once
// How a run of tq finds the files a killed run left, wherever they lie (beside a backup's target, in
// the temporary folder). Before tq makes a file under a name of its own (own_file_names.h), it records
// the file's path in a symbolic link in the system's temporary folder ($TMPDIR, else /tmp),
// "tq-record.tq<process number>-XXXXXX.part"; the record goes once the file is gone or has been
// renamed into place. At its start, a run removes the records of runs that have ended and the files
// they name.

#include <string>
#include <vector>

namespace tq::formats {

class LeftoverRecord {
 public:
  // Records `path`, which must have the form of an own file name; the record is empty (and the
  // file is only removed by the run that makes it) when the temporary folder takes no record.
  static LeftoverRecord Of(const std::string& path);
  LeftoverRecord() = default;
  ~LeftoverRecord();
  LeftoverRecord(LeftoverRecord&& other) noexcept;
  LeftoverRecord& operator=(LeftoverRecord&& other) noexcept;
  LeftoverRecord(const LeftoverRecord&) = delete;
  LeftoverRecord& operator=(const LeftoverRecord&) = delete;

 private:
  explicit LeftoverRecord(std::string record) : record_(std::move(record)) {}
  void Remove();

  std::string record_;  // the symbolic link's path; empty when nothing is recorded
};

// Removes what the records in `records_folder` of runs that have ended name, and those records. A
// named file goes only when its own name carries the same run's process number (so a file of the
// user's is never removed, even when a record points at it) and it is a plain file. The paths of
// the files removed, records aside.
std::vector<std::string> RemoveLeftoversOfEndedRuns(const std::string& records_folder);
// The same in the system's temporary folder, where the records are made; nothing when there is none.
std::vector<std::string> RemoveLeftoversOfEndedRuns();

}  // namespace tq::formats
