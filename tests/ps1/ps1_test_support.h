#pragma once
// Helpers of the PS1 and raw card tests: PS1 card images and save files built in memory, PC files read
// and written whole, and the packets of a link trace.

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/commands.h"

namespace tq::ps1::testing {

struct SentPacket {
  std::uint8_t code = 0;
  std::uint8_t sub = 0;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  bool Is(link::command::Code command) const { return code == command.code && sub == command.sub; }
};

// The packets of the "send" lines of a trace, in order.
std::vector<SentPacket> SentPackets(const std::vector<std::string>& trace);
std::vector<SentPacket> SentOf(const std::vector<SentPacket>& packets, link::command::Code command);
// Frame numbers of the PS1 frame commands among the packets.
std::vector<int> FramesOf(const std::vector<SentPacket>& packets, link::command::Code command);
// Page numbers of page or block commands among the packets.
std::vector<int> PagesOf(const std::vector<SentPacket>& packets, link::command::Code command);
bool HasDataWrites(const std::vector<std::string>& trace);

std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A byte that differs from frame to frame and within the frame, so misplaced frames show.
std::uint8_t PatternByte(int seed, int offset);

// A formatted PS1 card (all slots free) to which saves are added slot by slot.
class Ps1CardBuilder {
 public:
  Ps1CardBuilder();
  // Writes slot `slot`'s directory frame, with a correct check byte.
  Ps1CardBuilder& Directory(int slot, std::uint8_t state, std::uint32_t size, std::uint16_t next,
                            const std::string& name = {});
  // A one-block save "SAVEnn" in each of the slots.
  Ps1CardBuilder& SingleBlockSaves(const std::vector<int>& slots);
  // Fills the slot's data block with PatternByte(seed, ...) and puts "SC" and a title in front.
  Ps1CardBuilder& Block(int slot, int seed, const std::string& title = "TITLE");
  std::vector<std::uint8_t>& bytes() { return card_; }
  std::vector<std::uint8_t> Frame(int frame) const;
  std::vector<std::uint8_t> DataBlock(int slot) const;

 private:
  std::vector<std::uint8_t> card_;
};

// A ".ps1" file: first-block directory frame (51h, size, FFFFh, name) and `blocks` patterned blocks.
std::vector<std::uint8_t> MakeSaverFile(const std::string& name, std::uint32_t size, int blocks, int seed);

}  // namespace tq::ps1::testing
