#pragma once
// Errors of the save-file and card-image formats. Every refusal says which format was tried and what
// in the file is wrong, so a user can tell a file of another kind from a damaged one.

#include "core/common/result.h"

namespace tq::formats {

enum class FormatError {
  Unrecognised,      // the content matches no format this program reads
  TooShort,          // the file ends before a structure its header announces
  Corrupt,           // a count, size or name no such file can hold
  ChecksumMismatch,  // a stored checksum disagrees with the content
  Unsupported,       // the format cannot hold this save (kind, names, sizes)
  FileIo,            // the PC file cannot be read or written
};

template <class T>
using FormatResult = Result<T, FormatError>;
using FormatStatus = Status<FormatError>;

}  // namespace tq::formats
