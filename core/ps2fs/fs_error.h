#pragma once
// Errors of the PS2 card file system. Every operation that can fail returns one of these with a
// message that tells the user what went wrong and what to do about it.

#include <cstdint>
#include <string>

#include "core/common/result.h"

namespace tq::ps2fs {

enum class FsError : std::uint8_t {
  NotMounted,    // an operation ran before a card was mounted
  NoCard,        // no PS2 card (or SmartMedia card) answered
  NotFormatted,  // page 0 does not hold a PS2 memory card superblock
  Corrupt,       // a table or chain on the card is inconsistent (out-of-range cluster, cycle, ...)
  CardFull,      // no free cluster left
  CacheFull,     // the block cache has no free slot for another erase block
  LinkFailed,    // a transfer to or from the adapter failed
  FileIo,        // a PC file (save file, export file or the cache file) could not be opened, read or written
  FileTooShort,  // a save file ends before the data its headers announce
  BadSaveFile,   // a save file holds a header this card cannot take
  WrongEntry,    // the operation does not apply to this kind of entry
  Aborted,       // the user stopped the operation
};

using FsStatus = Status<FsError>;
template <class T>
using FsResult = Result<T, FsError>;

// A short name for the code, for logs and the command line ("corrupt", "card-full", ...).
const char* FsErrorName(FsError code);

}  // namespace tq::ps2fs
