#pragma once
// What every card-level fuzz target starts from: a virtual adapter on a folder of its own, a virtual
// clock, and the file-manager component on them with a PS1 card beside it. Made once per process; each input then rewrites the
// card image it needs.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/link/clock.h"
#include "core/ps1/ps1_card.h"
#include "core/ps2fs/ps2_format.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "vadapter/card_images.h"
#include "vadapter/virtual_adapter.h"

namespace tq::fuzzing {

inline void WriteAll(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

class FuzzBench {
 public:
  // In the temporary folder ($TMPDIR, else /tmp); removed with the bench, which libFuzzer's exit at
  // the end of a run destroys.
  FuzzBench() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "tq-fuzz-XXXXXX").string();
    if (error) pattern = "/tmp/tq-fuzz-XXXXXX";
    folder_ = ::mkdtemp(pattern.data());
    adapter_folder_ = folder_ + "/adapter";
    work_folder_ = folder_ + "/work";
    ::mkdir(adapter_folder_.c_str(), 0700);
    ::mkdir(work_folder_.c_str(), 0700);
    adapter_ = std::make_unique<vadapter::VirtualAdapter>(adapter_folder_);
  }
  ~FuzzBench() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  FuzzBench(const FuzzBench&) = delete;
  FuzzBench& operator=(const FuzzBench&) = delete;

  std::string file(const std::string& name) const { return folder_ + "/" + name; }
  std::string cardPortImage() const { return adapter_folder_ + "/" + vadapter::kCardPortImage; }

  // Connects and initialises the component once the card images are in place.
  ps2fs::TPS2MFMSYS& Start() {
    adapter_->Connect();
    if (!component_.Initialised()) (void)component_.Initialise(*adapter_, clock_, work_folder_);
    return component_;
  }

  // A formatted 8 MB PS2 card in the card port; its image bytes are returned for later restores.
  std::vector<std::uint8_t> FormattedPs2Card() {
    (void)vadapter::CreateErasedImage(cardPortImage(), 16384);
    ps2fs::TPS2MFMSYS& component = Start();
    component.CardAccess().SelectCard(link::DetectedCard::PS2);
    if (component.CardAccess().OpenCard().ok()) {
      (void)ps2fs::FormatPs2Card(component.CardAccess(), ps2fs::FormatOptions{});
    }
    return ReadAll(cardPortImage());
  }

  ps2fs::TPS2MFMSYS& component() { return component_; }
  ps1::TPs1Card& ps1Card() { return ps1_card_; }
  vadapter::VirtualAdapter& adapter() { return *adapter_; }
  link::Clock& clock() { return clock_; }
  const std::string& workFolder() const { return work_folder_; }

 private:
  std::string folder_;
  std::string adapter_folder_;
  std::string work_folder_;
  link::VirtualClock clock_{0};
  std::unique_ptr<vadapter::VirtualAdapter> adapter_;
  ps2fs::TPS2MFMSYS component_;
  ps1::TPs1Card ps1_card_{component_.CardAccess()};
};

}  // namespace tq::fuzzing
