#pragma once

#include <cstdint>

#include "core/common/result.h"

namespace tq::cardfile {

enum class CardFileError : std::uint8_t {
  CannotOpen,   // the file is not there or cannot be read
  UnknownKind,  // its size and content are no card this program knows
  Unsupported,  // a card of a known kind that the file system cannot serve
  InUse,        // another of our programs or another program is using it
  FileIo,       // reading or writing it failed
};

template <class T>
using CardFileResult = Result<T, CardFileError>;
using CardFileStatus = Status<CardFileError>;

}  // namespace tq::cardfile
