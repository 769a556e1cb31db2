#pragma once
// A virtual adapter on a temporary folder, with a virtual clock, a recorder that keeps the link trace,
// and a card-access object initialised on them: the test bench every card-level test starts from.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/link/card_access.h"
#include "core/link/clock.h"
#include "core/link/link_recorder.h"
#include "core/link/tps2mcom.h"
#include "vadapter/virtual_adapter.h"

namespace tq::testing {

// A fresh folder under the system's temporary folder, removed again at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

class CardBench {
 public:
  // Wall clock of the virtual clock at the start: 2026-01-01 00:00:00.250 UTC.
  static constexpr std::int64_t kStartMs = 1767225600250;

  CardBench();

  // Card images in the adapter's folder (call before Start, or replace cards later).
  void InsertErasedPs2Card(int pages = 16384);
  void InsertPs1Card();
  void InsertErasedSmartMedia(int pages);
  std::string cardPortImage() const { return adapter_dir_.string() + "/card-port.img"; }
  std::string smartMediaImage() const { return adapter_dir_.string() + "/smartmedia.img"; }

  // Connects the adapter and initialises the card-access object on the working folder.
  void Start();

  // The trace lines written since the last call ("send ...", "read 512", "write 512", "sleep 10").
  std::vector<std::string> TakeTrace();

  link::TCardAccess& access() { return access_; }
  // A command component of its own on the bench's link, for the tests of the commands themselves and
  // of the virtual adapter's answers; everything else goes through the card-access object.
  link::TPS2Mcom& command();
  vadapter::VirtualAdapter& adapter() { return *adapter_; }
  link::VirtualClock& clock() { return clock_; }
  link::LinkRecorder& recorder() { return recorder_; }
  const std::filesystem::path& workFolder() const { return work_dir_; }
  TempDir& temp() { return temp_; }

 private:
  TempDir temp_;
  std::filesystem::path adapter_dir_;
  std::filesystem::path work_dir_;
  std::string trace_path_;
  std::size_t trace_lines_taken_ = 0;
  link::VirtualClock clock_{kStartMs};
  link::LinkRecorder recorder_;
  std::unique_ptr<vadapter::VirtualAdapter> adapter_;
  std::unique_ptr<link::RecordingTransport> transport_;
  std::unique_ptr<link::RecordingClock> recording_clock_;
  link::TCardAccess access_;
  std::unique_ptr<link::TPS2Mcom> command_;
};

}  // namespace tq::testing
