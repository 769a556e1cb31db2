#pragma once
// The peak resident size of one tq run, measured by a small process of its own (peak_rss/), for the
// tests that hold tq to a memory limit.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/tq_runner.h"

namespace tq::testing {

// The memory limit speaks of the program as released: AddressSanitizer's shadow memory and quarantine
// multiply what a process holds (110 MB for a listing), so a sanitizer build only checks that the
// commands work.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kReleasedProgram = false;
#else
inline constexpr bool kReleasedProgram = true;
#endif

// The peak resident size of tq run with `arguments`, of that process alone, in KB; -1 when it did not
// end with exit code 0.
inline long PeakKbOf(const std::vector<std::string>& arguments) {
  std::string command = ShellQuote(TQ_PEAK_RSS) + " " + ShellQuote(TQ_EXECUTABLE);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  long peak = -1;
  if (std::fscanf(pipe, "%ld", &peak) != 1) peak = -1;
  ::pclose(pipe);
  return peak;
}

}  // namespace tq::testing
