#pragma once
// What the peak-memory tests share: tq's peak resident size measured from outside, the limit it is
// held to, and the save that fills a 16 MB card.

#include <cstdint>
#include <string>
#include <vector>

namespace tq::testing {

inline constexpr long kPeakLimitKb = 16 * 1024;
// AddressSanitizer's shadow memory and quarantine multiply what a process holds (110 MB for a listing):
// the limit speaks of the program as released, and a sanitizer build only checks that the commands
// work.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kReleasedProgram = false;
#else
inline constexpr bool kReleasedProgram = true;
#endif

// The peak resident size of tq run with `arguments`, of that process alone, in KB; -1 when it did not
// end with exit code 0.
long PeakKbOf(const std::vector<std::string>& arguments);

// Writes to `path` a ".psu" of the save "BASLUS-20001HUGE" holding one file "DATA" of `length`
// patterned bytes: at 15 MB it fills a 16 MB card but for its last kilobytes. Files of two `seed`s
// differ in every byte of their data.
void WriteHugePsu(const std::string& path, std::uint32_t length, std::uint8_t seed = 0);

}  // namespace tq::testing
