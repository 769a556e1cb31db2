#pragma once
// A card file opened as a medium (link/card_file_medium.h): its kind found from size and content,
// claimed against our other programs, and served as pages or frames.
//
// How a change reaches the file, and why a process killed at any moment loses nothing:
// - a PS2 card is rewritten in place, page by page, by the file system's own rewrite protocol,
//   exactly as on a card (its erase blocks and backup block); the file is flushed to the disk before
//   each erase and at the end of each command, which orders the writes as the protocol needs;
// - a PS1 card (128 KB) is changed in memory and written whole at the end of each command, under a
//   temporary name, flushed and moved into place: a header that covers the whole card (the
//   signature of a .vmp) is never out of step with it, and a kill leaves the old card or the new.

#include <memory>
#include <string>

#include "core/cardfile/card_file_error.h"
#include "core/cardfile/card_file_kind.h"
#include "core/link/card_file_medium.h"

namespace tq::cardfile {

// Opens the card file at `path`. `for_writing`: the program may change the card, so it claims the
// file alone and a file another program holds open for writing is refused; otherwise the claim is
// shared with other readers.
CardFileResult<std::unique_ptr<link::CardFileMedium>> OpenCardFile(const std::string& path, bool for_writing);

// The kind of the card file at `path`, without claiming it.
CardFileResult<CardFileKind> InspectCardFile(const std::string& path);

}  // namespace tq::cardfile
