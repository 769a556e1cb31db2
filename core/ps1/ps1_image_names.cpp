/*
 * Turns a file-dialog choice into an image path whose extension ImageKindOf then reads back, so
 * the chosen filter decides the transfer.
 */
#include "core/ps1/ps1_image_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tq::ps1 {
namespace fs = std::filesystem;

std::string ForceImageName(const std::string& chosen_path, Ps1ImageFilter filter) {
  fs::path path(chosen_path);
  path.replace_extension(filter == Ps1ImageFilter::Mem ? ".MEM" : ".PSS");
  return path.string();
}

Ps1ImageKind ImageKindOf(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // A substring test: "x.mem" and "x.memx" are .mem, and a path with no extension at all gives
  // .pss.
  return extension.find("MEM") != std::string::npos ? Ps1ImageKind::Mem : Ps1ImageKind::Pss;
}

}  // namespace tq::ps1
