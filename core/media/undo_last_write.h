#pragma once
// Undo of the last write: puts back the previous contents of the units (blocks, or PS1 frames) the
// last command that changed a card rewrote, as the undo file of the working folder keeps them. Only
// when the card is the one that command wrote and every such unit still holds what it left (or,
// after an undo cut short, already holds what was there before): a card changed since is refused
// untouched.

#include <cstdint>
#include <functional>
#include <string>

#include "core/link/card_access.h"
#include "core/media/media_error.h"

namespace tq::media {

struct UndoReport {
  std::string command;  // what made the write that was undone
  std::uint32_t units = 0;
  bool ps1 = false;  // units are PS1 frames; else blocks
};

// Refused with NothingToUndo, NoCard (another card, or none) or CardChanged, the card untouched; a
// failed transfer says which units are back, and running it again completes the undo.
// `confirm` is asked, once the card has been found fit, before anything is written; a no is a
// refusal (Cancelled).
MediaResult<UndoReport> UndoLastWrite(link::TCardAccess& access,
                                      const std::function<bool(const std::string& question)>& confirm);

}  // namespace tq::media
