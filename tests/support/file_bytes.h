#pragma once
// Whole files as bytes, read in one go (card images are megabytes; byte-wise stream iteration is slow),
// and as the streams the card layers take saves from and give them to.

#include <cstdint>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace tq::testing {

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamsize size = in.tellg();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file's bytes as the stream a card import reads. It converts to std::istream& and lives to the end
// of the full expression, so a test passes `FileStream(path)` straight to an import. A missing file
// reads as an empty stream, which every import refuses as too short.
class FileStream {
 public:
  explicit FileStream(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    in_.str(std::string(bytes.begin(), bytes.end()));
  }
  operator std::istream&() { return in_; }  // NOLINT: implicit by design

 private:
  std::istringstream in_;
};

// The bytes an export wrote into a stream.
inline std::vector<std::uint8_t> StreamBytes(const std::ostringstream& out) {
  const std::string bytes = out.str();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tq::testing
