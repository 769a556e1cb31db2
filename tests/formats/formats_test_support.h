#pragma once
// Helpers of the format tests: the real files made by other tools (when the shared folder is at
// hand) and small saves built in the test.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/formats/save_model.h"

namespace tq::formats::testing {

// The folder of real sample files, or nothing when this clone has none beside it.
std::optional<std::filesystem::path> RealFilesFolder();
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path);

// A PS2 save of three files (icon.sys naming "list.ico", the icon, a data file) with distinct
// modes and time stamps and data of awkward lengths.
Ps2Save SmallPs2Save();
// A PS1 save of `blocks` blocks with a title block ("SC", Shift-JIS title) and patterned data.
Ps1Save SmallPs1Save(const std::string& name, std::size_t blocks);

}  // namespace tq::formats::testing
