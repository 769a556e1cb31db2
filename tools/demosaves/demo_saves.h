#pragma once
// Demo saves made from nothing but our own drawings: PS2 saves whose icons cover the kinds the icon
// reader knows (an animated model, plain and run-length textures, an untextured model, the built-in
// icon), and PS1 saves of one and of several blocks. The run command and the desktop program's tests
// load them onto virtual cards with tq.

#include <cstdint>
#include <string>
#include <vector>

namespace tq::tools {

struct DemoSave {
  std::string file_name;  // "....psu" or "....ps1"
  std::vector<std::uint8_t> bytes;
};

// At least eight PS2 saves (two pages of the saver list), in the order they go onto the card.
std::vector<DemoSave> MakePs2DemoSaves();
std::vector<DemoSave> MakePs1DemoSaves();

}  // namespace tq::tools
