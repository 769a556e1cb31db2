/*
 * Runs tq under the program TQ_PEAK_RSS names, through a shell pipe, and reads back the one number
 * it prints as the peak. Also writes the large ".psu" files the peak-memory tests restore:
 * 512-byte headers from PutHeader for the save's directory, its "." and "..", and its file DATA,
 * then the patterned data.
 */
#include "tests/cli/peak_memory_support.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <fstream>

#include "tests/cli/tq_runner.h"

namespace tq::testing {
namespace {

// Each header is zero but for the mode at bytes 0–1 and the length at 4–7, both low byte first,
// the same stamp at 8 and 24, and the name at 64.
void PutHeader(std::ofstream& out, std::uint16_t mode, std::uint32_t length, const std::string& name) {
  char entry[512] = {};
  entry[0] = static_cast<char>(mode);
  entry[1] = static_cast<char>(mode >> 8);
  for (int i = 0; i < 4; ++i) entry[4 + i] = static_cast<char>(length >> (8 * i));
  // Stamped as a console stamps what it writes (2025-03-04 05:06:07), so that formats which carry
  // stamps can be told from those that make them up.
  const char stamp[8] = {0, 7, 6, 5, 4, 3, static_cast<char>(0xE9), 0x07};
  std::copy(std::begin(stamp), std::end(stamp), entry + 8);
  std::copy(std::begin(stamp), std::end(stamp), entry + 24);
  name.copy(entry + 64, name.size());
  out.write(entry, sizeof entry);
}

}  // namespace

long PeakKbOf(const std::vector<std::string>& arguments) {
  std::string command = ShellQuote(TQ_PEAK_RSS) + " " + ShellQuote(TQ_EXECUTABLE);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  long peak = -1;
  // When no number can be read, peak stays -1, which the tests' check for a peak above zero
  // rejects.
  if (std::fscanf(pipe, "%ld", &peak) != 1) peak = -1;
  ::pclose(pipe);
  return peak;
}

void WriteHugePsu(const std::string& path, std::uint32_t length, std::uint8_t seed) {
  std::ofstream out(path, std::ios::binary);
  PutHeader(out, 0x8427, 3, "BASLUS-20001HUGE");
  PutHeader(out, 0x8427, 0, ".");
  PutHeader(out, 0x8427, 0, "..");
  PutHeader(out, 0x8497, length, "DATA");
  std::vector<char> chunk(64 * 1024);
  for (std::uint32_t at = 0; at < length; at += static_cast<std::uint32_t>(chunk.size())) {
    // Each byte depends only on its position in the file plus seed, so two seeds give data that
    // differs in every byte.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((at + i) * 31 + (at + i) / 1021 + seed);
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
}

}  // namespace tq::testing
