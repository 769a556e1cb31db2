#pragma once
// The whole-card PS1 image buttons of the main window: "Read Ps1 " copies all 1024 frames of the PS1
// card into a ".mem" or ".pss" file, "write PS1 card" copies such a file back over everything on the
// card. The file's extension follows the filter chosen in the file dialog and picks the transfer.
// Front ends run them through the session's ReadPs1Image and WritePs1Image.

#include <string>

#include "core/ps1/ps1_image_names.h"
#include "core/saves/flow_outcome.h"
#include "core/saves/saver_session.h"

namespace tq::saves {

// Card to file.
FlowOutcome ReadPs1CardToImage(SaverSession& session);
// File to card; the savers on screen are rebuilt from a fresh scan afterwards.
FlowOutcome WritePs1CardFromImage(SaverSession& session);

// The path the transfer uses: the chosen name with the extension of the selected filter (1 ".MEM",
// 2 ".PSS"). A name that already ends in the filter's extension, in any case, keeps the user's own
// spelling: on a file system that tells cases apart, "card.pss" must not become another file.
std::string ForcedImagePath(const FileChoice& choice);

// The dialogs' filter lists.
FileDialogRequest Ps1ImageSaveDialog();
FileDialogRequest Ps1ImageOpenDialog();

}  // namespace tq::saves
