#pragma once
// What can go wrong in the hex editor's document: reading or writing a PC file, or text the user typed
// that does not say what it should (a hex byte string, an offset).

#include "core/common/result.h"

namespace tq::hexedit {

enum class HexError {
  FileUnreadable,
  FileUnwritable,
  BadHexText,
  BadOffset,
  EmptyPattern,
};

template <class T>
using HexResult = Result<T, HexError>;
using HexStatus = Status<HexError>;

}  // namespace tq::hexedit
