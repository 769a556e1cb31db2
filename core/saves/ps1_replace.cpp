#include "core/saves/ps1_replace.h"

#include "core/formats/pc_file.h"
#include "core/saves/ps2_flow_steps.h"

namespace tq::saves {

ps1::CardServiceResult<KeptPs1Saver> KeepPs1Saver(SaverSession& session, int slot) {
  auto bytes = session.ps1Card().ReadPS1Saver(slot);
  if (!bytes) return bytes.failure();
  return KeptPs1Saver{session.ps1Card().slot(slot).FileName, std::move(*bytes)};
}

std::string PutBackPs1Saver(SaverSession& session, const KeptPs1Saver& kept) {
  const Progress::RunToEnd put_back_whole(session.dialogs().progress());
  // The failed import may have written some of its frames; the slot table must show the card as it is.
  std::string problem;
  if (!session.RescanCard()) {
    problem = "the card could not be read again";
  } else if (session.ps1Card().FindPS1SaverByName(kept.name)) {
    // The delete did not get as far as its first frame.
    return " The saver \"" + kept.name + "\" was left on the card as it was.";
  } else if (auto restored = session.ps1Card().ImportPS1Saver(kept.bytes, kept.name); !restored) {
    problem = restored.message();
  } else {
    session.RescanCard();
    return " The saver \"" + kept.name + "\" was put back as it was.";
  }
  const std::string path = KeptCopyPath(session, kept.name, ".ps1");
  if (auto written = formats::WriteFileAtomically(path, kept.bytes); !written) {
    return " The saver \"" + kept.name + "\" could not be put back on the card (" + problem +
           ") nor kept on the PC (" + written.message() + ").";
  }
  return " The saver \"" + kept.name + "\" could not be put back on the card (" + problem +
         "); its copy is kept in " + path + ".";
}

}  // namespace tq::saves
