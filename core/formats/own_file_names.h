#pragma once
// The names tq gives the files it keeps under a name of its own while it works (only where the file
// system cannot keep them unnamed, or for the moment a finished file takes to replace another):
// "<stem>.tq<process number>-<six letters or digits>.part". The process number tells which run a
// file belongs to: a file whose run has ended (killed, or the PC lost power) is a leftover a later
// run may remove, while a file of a run still going is never touched.

#include <sys/types.h>

#include <optional>
#include <string>

namespace tq::formats {

// A new name of this process's for a file about `stem` ("backup.max"): a file name, without folder.
std::string OwnFileName(const std::string& stem);

// The process number in `file_name` (without folder) when it has the form OwnFileName gives.
std::optional<pid_t> RunOfOwnFile(const std::string& file_name);

// Whether the run with that process number has ended. This process's own runs on; so does a process
// of another user, which the system only refuses to signal.
bool RunHasEnded(pid_t process);

}  // namespace tq::formats
