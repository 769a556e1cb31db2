#include "cli/commands.h"

namespace tq::cli {

std::vector<std::unique_ptr<Command>> MakeCommands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeScanCommand());
  commands.push_back(MakeIdentifyCommand());
  commands.push_back(MakeMkcardCommand());
  commands.push_back(MakeFormatCommand());
  for (auto& pending : MakePendingCommands()) commands.push_back(std::move(pending));
  return commands;
}

}  // namespace tq::cli
