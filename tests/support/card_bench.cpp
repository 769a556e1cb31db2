/*
 * Builds the card test bench: a uniquely named temporary folder holding an adapter folder and a
 * work folder, with a virtual adapter on the first. A transport and a clock log to one trace file
 * through the recorder. Card images are written before Start connects the transport and
 * initialises card access. TakeTrace then hands out the trace in slices, each holding only the
 * lines added since the last call.
 */
#include "tests/support/card_bench.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

#include "vadapter/card_images.h"

namespace tq::testing {
namespace fs = std::filesystem;
namespace {

// The bench links no test framework (the benchmarks stand on it too): a set-up that fails ends the
// test with an exception that says what could not be made.
template <typename Done>
void RequireDone(const Done& done, const std::string& what) {
  // Any result type with ok() and message() fits here; a failure becomes a runtime_error naming
  // what was being made.
  if (!done.ok()) throw std::runtime_error("card bench: could not make " + what + ": " + done.message());
}

}  // namespace

TempDir::TempDir() {
  // The static counter keeps benches in one process apart even if the random number repeats.
  static std::atomic<int> counter{0};
  std::random_device random;
  path_ = fs::temp_directory_path() /
          ("tq-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

CardBench::CardBench() {
  adapter_dir_ = temp_.path() / "adapter";
  work_dir_ = temp_.path() / "work";
  fs::create_directories(adapter_dir_);
  fs::create_directories(work_dir_);
  trace_path_ = temp_.file("trace.txt");
  // The trace is opened before the transport and clock that write to it are made.
  recorder_.OpenTrace(trace_path_);
  adapter_ = std::make_unique<vadapter::VirtualAdapter>(adapter_dir_.string());
  // Wraps the adapter so that transport calls pass through the recorder; it needs adapter_ and
  // recorder_ to exist first.
  transport_ = std::make_unique<link::RecordingTransport>(*adapter_, recorder_);
  recording_clock_ = std::make_unique<link::RecordingClock>(clock_, recorder_);
}

void CardBench::InsertErasedPs2Card(int pages) {
  RequireDone(vadapter::CreateErasedImage(cardPortImage(), pages), "an erased PS2 card");
}

void CardBench::InsertPs1Card() { RequireDone(vadapter::CreateFormattedPs1Image(cardPortImage()), "a PS1 card"); }

void CardBench::InsertErasedSmartMedia(int pages) {
  RequireDone(vadapter::CreateErasedImage(smartMediaImage(), pages), "an erased SmartMedia card");
}

void CardBench::Start() {
  transport_->Connect();
  RequireDone(access_.Init(work_dir_.string(), *transport_, *recording_clock_), "the card access");
}

link::TPS2Mcom& CardBench::command() {
  // Made on first use, on the same transport and recording clock that card access uses.
  if (!command_) command_ = std::make_unique<link::TPS2Mcom>(*transport_, *recording_clock_);
  return *command_;
}

std::vector<std::string> CardBench::TakeTrace() {
  std::ifstream in(trace_path_);
  std::vector<std::string> lines;
  std::string line;
  std::size_t index = 0;
  // Rereads the whole file on each call and skips the lines already taken.
  while (std::getline(in, line)) {
    if (index++ >= trace_lines_taken_) lines.push_back(line);
  }
  // index counts every line read, so the next call starts after the last line returned.
  trace_lines_taken_ = index;
  return lines;
}

}  // namespace tq::testing
