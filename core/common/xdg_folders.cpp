/*
 * Resolves an XDG base folder from the variable's value and a home folder; only
 * XdgFolderOfThisProcess reads the environment.
 */
#include "core/common/xdg_folders.h"

#include <cstdlib>

namespace tq {
namespace {

const char* VariableName(XdgKind kind) {
  switch (kind) {
    case XdgKind::Config: return "XDG_CONFIG_HOME";
    case XdgKind::Cache: return "XDG_CACHE_HOME";
    case XdgKind::Data: return "XDG_DATA_HOME";
  }
  // Reached only for a value outside the enum.
  return "";
}

const char* BelowHome(XdgKind kind) {
  switch (kind) {
    case XdgKind::Config: return "/.config";
    case XdgKind::Cache: return "/.cache";
    case XdgKind::Data: return "/.local/share";
  }
  return "";
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string XdgFolder(XdgKind kind, const std::string& variable, const std::string& home) {
  // An absolute value is returned as it stands, with no trailing slashes trimmed.
  if (!variable.empty() && variable.front() == '/') return variable;
  // An empty or relative HOME gives no folder, which callers must handle.
  if (home.empty() || home.front() != '/') return {};
  std::string folder = home;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + BelowHome(kind);
}

std::string XdgFolderOfThisProcess(XdgKind kind) {
  return XdgFolder(kind, Environment(VariableName(kind)), Environment("HOME"));
}

}  // namespace tq
