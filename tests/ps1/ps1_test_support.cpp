/*
 * Helpers shared by the PS1 tests. They turn the bench's text trace into sent packets and frame
 * numbers, read and write whole files, and produce a deterministic byte pattern. A builder edits a
 * formatted card image in memory, and a maker writes save files with a 128-byte header frame
 * followed by whole 8192-byte blocks. The builder starts from FormattedPs1Card and puts slot n's
 * directory entry at frame n+1 and its data block at byte (n+1)*8192, the same offsets the tests
 * read back from the port.
 */
#include "tests/support/file_bytes.h"
#include "tests/ps1/ps1_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/common/bytes.h"
#include "core/ps1/ps1_frames.h"
#include "vadapter/card_images.h"

namespace tq::ps1::testing {

std::vector<SentPacket> SentPackets(const std::vector<std::string>& trace) {
  std::vector<SentPacket> packets;
  for (const std::string& line : trace) {
    // Lines not starting with "send " or too short to hold 8 hex digits after it are skipped; each
    // byte is two hex digits, read with stoi in base 16.
    if (line.rfind("send ", 0) != 0 || line.size() < 5 + 8) continue;
    auto byte = [&](int i) { return static_cast<std::uint8_t>(std::stoi(line.substr(5 + 2 * i, 2), nullptr, 16)); };
    packets.push_back({byte(0), byte(1), byte(2), byte(3)});
  }
  return packets;
}

std::vector<SentPacket> SentOf(const std::vector<SentPacket>& packets, link::command::Code command) {
  std::vector<SentPacket> found;
  std::copy_if(packets.begin(), packets.end(), std::back_inserter(found),
               [&](const SentPacket& p) { return p.Is(command); });
  return found;
}

std::vector<int> FramesOf(const std::vector<SentPacket>& packets, link::command::Code command) {
  std::vector<int> frames;
  // a is the high byte: a = 0x02 and b = 0xBC give frame 700.
  for (const SentPacket& p : SentOf(packets, command)) frames.push_back(p.a << 8 | p.b);
  return frames;
}

std::vector<int> PagesOf(const std::vector<SentPacket>& packets, link::command::Code command) {
  std::vector<int> pages;
  // The reverse order: b is the high byte, so a = 0x34 and b = 0x12 give 0x1234.
  for (const SentPacket& p : SentOf(packets, command)) pages.push_back(p.a | p.b << 8);
  return pages;
}

bool HasDataWrites(const std::vector<std::string>& trace) {
  // rfind at position 0 tests for a line starting with "write".
  return std::any_of(trace.begin(), trace.end(), [](const std::string& line) { return line.rfind("write", 0) == 0; });
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  return ::tq::testing::ReadFileBytes(path);
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed ASSERT returns only from this helper, and the caller keeps running.
  ASSERT_TRUE(out.good()) << path;
}

std::uint8_t PatternByte(int seed, int offset) {
  // The offset / 128 * 13 term shifts each frame, so equal offsets differ between frames; seed 1,
  // offset 128 gives 31 + 896 + 13 = 940, stored as 172.
  return static_cast<std::uint8_t>(seed * 31 + offset * 7 + offset / 128 * 13);
}

Ps1CardBuilder::Ps1CardBuilder() : card_(vadapter::FormattedPs1Card()) {}

Ps1CardBuilder& Ps1CardBuilder::Directory(int slot, std::uint8_t state, std::uint32_t size, std::uint16_t next,
                                          const std::string& name) {
  // Entry n is frame n + 1, so frame 0 is never touched here.
  std::uint8_t* frame = card_.data() + static_cast<std::size_t>(slot + 1) * 128;
  std::fill_n(frame, 128, 0);
  frame[0] = state;
  StoreLe32(frame + 4, size);
  StoreLe16(frame + 8, next);
  // Names go at offset 10, cut at 21 bytes; the zero fill leaves shorter names zero-terminated.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 21), frame + 10);
  // The checksum goes last, after every field is in place.
  FrameChecksum(MutableBytes(frame, 128));
  return *this;
}

Ps1CardBuilder& Ps1CardBuilder::SingleBlockSaves(const std::vector<int>& slots) {
  for (int slot : slots) {
    // Each save is a first and only block: state 0x51, size 8192, no next slot, named SAVE
    // followed by the slot number.
    Directory(slot, 0x51, 8192, 0xFFFF, "SAVE" + std::to_string(slot));
    Block(slot, 100 + slot);
  }
  return *this;
}

Ps1CardBuilder& Ps1CardBuilder::Block(int slot, int seed, const std::string& title) {
  std::uint8_t* block = card_.data() + static_cast<std::size_t>(slot + 1) * 8192;
  for (int i = 0; i < 8192; ++i) block[i] = PatternByte(seed, i);
  // The block opens with 'S' 'C', bytes 2 and 3 keep the pattern, and the title fills offset 4
  // onward, zero-padded to 92 bytes.
  block[0] = 'S';
  block[1] = 'C';
  std::fill_n(block + 4, 92, 0);
  std::copy_n(title.begin(), std::min<std::size_t>(title.size(), 92), block + 4);
  return *this;
}

std::vector<std::uint8_t> Ps1CardBuilder::Frame(int frame) const {
  const auto from = card_.begin() + frame * 128;
  return {from, from + 128};
}

std::vector<std::uint8_t> Ps1CardBuilder::DataBlock(int slot) const {
  const auto from = card_.begin() + (slot + 1) * 8192;
  return {from, from + 8192};
}

std::vector<std::uint8_t> MakeSaverFile(const std::string& name, std::uint32_t size, int blocks, int seed) {
  // The size field is set apart from the block count, so tests can build files whose size
  // disagrees with their blocks.
  std::vector<std::uint8_t> file(128 + static_cast<std::size_t>(blocks) * 8192, 0);
  file[0] = 0x51;
  StoreLe32(file.data() + 4, size);
  StoreLe16(file.data() + 8, 0xFFFF);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 21), file.begin() + 10);
  FrameChecksum(MutableBytes(file.data(), 128));
  // Block data uses offsets counted from the first block byte, so the same seed gives the same
  // data a card block built with Block would have before its header.
  for (std::size_t i = 128; i < file.size(); ++i) file[i] = PatternByte(seed, static_cast<int>(i - 128));
  return file;
}

}  // namespace tq::ps1::testing
