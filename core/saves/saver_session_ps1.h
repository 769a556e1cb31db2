#pragma once
// What the PS1 flows read of the session: the chosen saver's slot, the saves listed by the last PS1
// scan, and the room a ".ps1" file needs on the card.

#include <optional>
#include <string>

#include "core/ps1/card_service_error.h"
#include "core/ps1/ps1_saver_file.h"
#include "core/saves/saver_session.h"

namespace tq::saves {

// A slot value that names no saver: the list's entry points outside the PS1 saver index.
inline constexpr int kNoPs1Slot = 15;

// The slot of the saver the buttons act on (entry ChosenIndex + 1 of the saver list, through the PS1
// saver index). Nothing when ChosenIndex is not below Count: the buttons then do nothing. kNoPs1Slot
// when the entry leads to no saver.
std::optional<int> ChosenPs1Slot(const SaverSession& session);

// The last saver of the last PS1 scan whose file name equals `name`.
std::optional<int> ListedPs1SaverNamed(SaverSession& session, const std::string& name);

// Whether the save of `file` fits on the card once the saver at `replaced` (if any) is gone: free
// slots for every block, and a size its blocks can hold. Checked before the old saver is deleted, so
// a save that cannot be created never costs the user the one it was to replace. The failure's message
// says what is missing; NotEnoughSpace when slots are short.
ps1::CardServiceStatus CheckPs1SaverFits(SaverSession& session, const ps1::Ps1SaverFileInfo& file,
                                         std::optional<int> replaced);

// Catalogues the PS1 card again and, when that worked, rebuilds the saver list and flies it in.
bool RescanAndRefreshSavers(SaverSession& session);

}  // namespace tq::saves
