#pragma once
// A run of the program's card operations (the session's buttons, with scripted answers) over one
// transport, and everything it leaves behind, so that a run over the emulated USB adapter can be
// compared with the same run over the virtual adapter directly.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/link/transport.h"
#include "core/saves/saver_session.h"
#include "tests/support/scripted_dialogs.h"

namespace tq::usbtest {

using ByteVector = std::vector<std::uint8_t>;

// Where a run's steps act: the session on the link, its dialogs, and the PC folder of its files.
struct Stage {
  saves::SaverSession& session;
  ::tq::testing::ScriptedDialogs& dialogs;
  std::string pc;  // ends in '/'
};
using Steps = std::function<void(Stage&)>;

struct RunOutcome {
  std::map<std::string, ByteVector> cards;     // the adapter folder's card images afterwards
  std::map<std::string, ByteVector> pc_files;  // the PC folder's files afterwards
  std::vector<std::string> trace;              // the link trace: packets, data phases, pauses
  std::string dialogs;                         // what the user was shown, with the PC folder as "PC/"
  std::string problem;                         // the session's last problem
};

// Runs `steps` on a fresh session over `transport` (connected), on a virtual clock. `pc` and `work`
// are folders of the run's own; `cards` is the folder the adapter serves.
RunOutcome RunSteps(link::Transport& transport, const std::string& cards, const std::string& pc,
                    const std::string& work, const Steps& steps);

// Copies every file of `from` into `to` (created).
void CopyFolder(const std::string& from, const std::string& to);

}  // namespace tq::usbtest
