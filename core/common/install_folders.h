#pragma once
// Where the programs find the data installed with them (pictures, SmartMedia templates, demo media):
// beside their own executable, so an installation works under any prefix and a build works from its
// own folder, with no path of the machine that built them compiled in.

#include <filesystem>
#include <vector>

namespace tq {

// The folders that may hold the shared data, most specific first: "<prefix>/share/tessa-quillon" for
// an executable in "<prefix>/bin", then "<build>/workdir" for one in a build folder's "cli" or "app".
// `executable` is the program's own path (see OwnExecutable); empty gives no folder.
std::vector<std::filesystem::path> SharedDataFolders(const std::filesystem::path& executable);

// The running program's path, read from /proc/self/exe; empty when the system does not say.
std::filesystem::path OwnExecutable();

}  // namespace tq
