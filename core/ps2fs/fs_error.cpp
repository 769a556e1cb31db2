/*
 * Maps each FsError code to the short lowercase name used in logs and on the command line. The
 * switch has no default, so a value matching no enumerator falls through to "unknown".
 */
#include "core/ps2fs/fs_error.h"

namespace tq::ps2fs {

const char* FsErrorName(FsError code) {
  switch (code) {
    case FsError::NotMounted: return "not-mounted";
    case FsError::NoCard: return "no-card";
    case FsError::NotFormatted: return "not-formatted";
    case FsError::Corrupt: return "corrupt";
    case FsError::CardFull: return "card-full";
    case FsError::CacheFull: return "cache-full";
    case FsError::LinkFailed: return "link-failed";
    case FsError::FileIo: return "file-io";
    case FsError::FileTooShort: return "file-too-short";
    case FsError::BadSaveFile: return "bad-save-file";
    case FsError::WrongEntry: return "wrong-entry";
    case FsError::Aborted: return "aborted";
  }
  return "unknown";
}

}  // namespace tq::ps2fs
