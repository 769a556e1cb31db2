/*
 * Each test owns an empty directory under the system temporary folder, named from two random
 * numbers so runs don't collide, and destroying the object removes it with everything in it.
 */
#pragma once
// A fresh folder per test, removed afterwards, with whole-file helpers for the editor's tests.

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_bytes.h"

namespace tq::testing {

class HexTempFolder {
 public:
  HexTempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("tq-hexedit-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~HexTempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time.
  HexTempFolder(const HexTempFolder&) = delete;
  HexTempFolder& operator=(const HexTempFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Returns the full path, ready for HexDocument::Open or LoadFile.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    WriteFileBytes(File(name), bytes);
    return File(name);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tq::testing
