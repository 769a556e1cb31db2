#pragma once
// A card that is a file on the computer (an emulator's card, an SD-card device's image, another
// tool's PS1 image) served to the layers above in place of the adapter's card port: its pages or
// frames are reached with file calls, with no command packets in between. The card-access object
// holds at most one; the file's own kind and layout are the business of the object behind this face.

#include <string>

#include "core/link/card_geometry.h"
#include "core/link/link_error.h"
#include "core/link/page_device.h"

namespace tq::link {

class CardFileMedium {
 public:
  virtual ~CardFileMedium() = default;

  // True for a PS2 card (pages and blocks), false for a PS1 card (frames).
  virtual bool HoldsPs2Card() const = 0;
  // The PS2 card's shape; unused for a PS1 card.
  virtual CardGeometry Geometry() const = 0;
  // The device below the journal: pages of a PS2 card, frames of a PS1 card. Only the one that
  // matches HoldsPs2Card is called.
  virtual PageDevice& Pages() = 0;
  virtual FrameStore& Frames() = 0;
  // Makes every change so far part of the file on the disk, in the order the card's rewrite
  // protocol needs; called when a command has made its last change.
  virtual LinkStatus Flush() = 0;

  // The file as the user named it, and what it was found to be ("8 MB PS2 card, 528-byte pages").
  virtual const std::string& Path() const = 0;
  virtual std::string Description() const = 0;
  // Why the file takes no change (read-only, or held open by another program), for the user; empty
  // when it may be written.
  virtual std::string ReadOnlyReason() const = 0;
};

}  // namespace tq::link
