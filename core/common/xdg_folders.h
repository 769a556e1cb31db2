#pragma once
// The user's XDG base folders, as the XDG base directory rules define them: the variable when it names
// an absolute path (a relative one is ignored), else its default below the home folder.

#include <string>

namespace tq {

enum class XdgKind { Config, Cache, Data };

// The folder of `kind` from the variable's value (`variable`, empty when unset) and the home folder;
// empty when neither gives an absolute path.
std::string XdgFolder(XdgKind kind, const std::string& variable, const std::string& home);

// The same, read from this process's environment ($XDG_CONFIG_HOME etc. and $HOME).
std::string XdgFolderOfThisProcess(XdgKind kind);

}  // namespace tq
