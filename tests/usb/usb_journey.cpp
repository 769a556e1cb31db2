/*
 * Runs a scripted saver session over any transport and collects what it left behind. RunSteps
 * wraps the transport and a virtual clock in recorders that share one trace file. It then starts a
 * SaverSession with scripted dialogs, hands the caller a Stage, and finalises. The card folder,
 * the PC folder and the trace are read only after that scope closes, when the recorder and session
 * are gone.
 */
#include "tests/usb/usb_journey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/link/clock.h"
#include "core/link/link_recorder.h"
#include "tests/support/card_bench.h"
#include "tests/usb/usb_bench.h"

namespace tq::usbtest {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The next search starts past the inserted text, so a `to` that contains `from` cannot loop
  // forever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

RunOutcome RunSteps(link::Transport& transport, const std::string& cards, const std::string& pc,
                    const std::string& work, const Steps& steps) {
  fs::create_directories(pc);
  fs::create_directories(work);
  // The trace sits beside the work folder, not inside it.
  const std::string trace = work + "-trace.txt";
  RunOutcome outcome;
  {
    link::LinkRecorder recorder;
    EXPECT_TRUE(recorder.OpenTrace(trace));
    link::RecordingTransport recording(transport, recorder);
    link::VirtualClock clock{::tq::testing::CardBench::kStartMs};
    link::RecordingClock recording_clock(clock, recorder);
    ::tq::testing::ScriptedDialogs dialogs;
    saves::SaverSession session(dialogs);
    const auto initialised = session.Initialise(recording, recording_clock, work + "/");
    EXPECT_TRUE(initialised.ok()) << initialised.message();
    Stage stage{session, dialogs, pc + "/"};
    steps(stage);
    // Every scripted answer must have been consumed, or the steps asked fewer questions than
    // scripted.
    EXPECT_TRUE(dialogs.ScriptUsedUp()) << dialogs.Transcript();
    // The PC folder path is shown as "PC/", so transcripts from runs in different folders compare
    // equal.
    outcome.dialogs = ReplaceAll(dialogs.Transcript(), pc + "/", "PC/");
    outcome.problem = session.LastProblem();
    session.Finalise();
  }
  outcome.cards = FilesBelow(cards);
  outcome.pc_files = FilesBelow(pc);
  outcome.trace = Lines(trace);
  return outcome;
}

void CopyFolder(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  // overwrite_existing lets a copy land on a folder that already holds files of the same names.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace tq::usbtest
