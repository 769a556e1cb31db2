#pragma once
// Card-to-card copy: the savers of one PS2 card to another through memory: the PS2 card in the card
// port to the SmartMedia card or back, or between a card file and either, or two card files. Every save is read from the source before the target is touched; a saver of the
// same name on the target is replaced only after a yes; and the saves that would not fit are known,
// and left out whole, before the first write.

#include <string>
#include <vector>

#include "core/link/card_access.h"
#include "core/saves/batch_report.h"

namespace tq::saves {

class SaverSession;

struct CardCopyRequest {
  link::DetectedCard from = link::DetectedCard::PS2;
  link::DetectedCard to = link::DetectedCard::SmartMedia;
  std::vector<std::string> names;  // saver names to copy; empty: every saver of the source
  // How the messages name each medium ("the card file 'a.ps2'"); empty: by its kind.
  std::string from_text;
  std::string to_text;
};

struct CardCopyResult {
  BatchReport report;
  // Set when the copy could not start (a medium missing or unreadable, or a stop asked for while the
  // savers were read); nothing was written then.
  std::string problem;
  std::int64_t bytes_needed = 0;  // what the planned saves take, as the free-space test counts it
  std::int64_t bytes_free = 0;    // what the target had free before the first write
  std::string undo_problem;       // why the copy cannot be undone, when it cannot
};

// Both media must have been found by the session's last scan. Leaves the target opened.
CardCopyResult CopySavers(SaverSession& session, const CardCopyRequest& request);
// The same from the medium `request.from` of `source` to the medium `request.to` of `target`: two
// sessions for two media that no one card-access object reaches (a card file and another medium).
// The copy is the target's write: its journal and undo are the target's.
CardCopyResult CopySavers(SaverSession& source, SaverSession& target, const CardCopyRequest& request);

}  // namespace tq::saves
