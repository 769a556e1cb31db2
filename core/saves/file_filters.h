#pragma once
// The type lists of the file dialogs: the one filter of every format an open dialog reads, and the
// format filter a chosen file belongs to.

#include <string>

#include "core/saves/user_dialogs.h"

namespace tq::saves {

// A filter with every "*.ext" pattern of `request`'s filters and of `more` (patterns separated by
// blanks), each once in the order met, extensions compared in any letter case.
FileFilter AllReadableFilter(std::string description, const FileDialogRequest& request, const std::string& more = {});

// The 1-based index of the request's filter whose "*.ext" pattern names the extension of `path`,
// in any letter case; 1 when none does.
int FilterIndexFor(const std::string& path, const FileDialogRequest& request);

}  // namespace tq::saves
