#pragma once
// A PS1 saver that a replace takes off the card (LOAD_SAVER over a saver of the same name, EDIT's
// write-back). The card deletes it first to make room, so it is kept in memory (a PS1 save is at most
// 15 blocks) until the new saver is on the card, and put back when the new one could not be written:
// a failed or stopped replace never costs the saver it was to replace.

#include <string>
#include <vector>

#include "core/ps1/card_service_error.h"
#include "core/saves/saver_session.h"

namespace tq::saves {

struct KeptPs1Saver {
  std::string name;
  std::vector<std::uint8_t> bytes;  // the ".ps1" layout
};

// The saver that starts at `slot`, read before it is deleted; a failure leaves the card as it was.
ps1::CardServiceResult<KeptPs1Saver> KeepPs1Saver(SaverSession& session, int slot);

// After the new saver could not be written: the kept one goes back on the card, which a stop request
// does not cut short; when it cannot, its bytes go to a ".ps1" file in the dialogs' folder. Says which,
// as a sentence to add to the failure's reason.
std::string PutBackPs1Saver(SaverSession& session, const KeptPs1Saver& kept);

}  // namespace tq::saves
