#pragma once
// What the saver list reads of the card's catalog: the catalog nodes of a PS2 card in scan order
// and the first slots of the savers on a PS1 card. The main window's catalog model fills both from
// the file-manager component's events.

#include <array>
#include <cstdint>

#include "core/ps2fs/tfileip.h"

namespace tq::scene {

// The catalog holds at most this many nodes; a card that needs more fails its scan.
inline constexpr std::size_t kMaxCatalogNodes = 16384;

struct CatalogNode {
  // The node's position in the hidden tree in depth-first order, the top node being 0: real
  // savers and files have keys of 1 and more.
  std::uint32_t NodeKey = 0;
  ps2fs::TfileIP fileip;
  // An entry of the card's root (a saver directory or a file beside the savers), as opposed to a
  // file inside a saver directory. The saver list needs it to keep a root file out of the saver
  // listed before it.
  bool inRoot = false;
};

// The first directory slot (0 to 14) of each saver of the last PS1 scan, in directory order.
struct PS1SaverIndex {
  static constexpr int kMaxSavers = 15;
  std::uint8_t Count = 0;
  std::array<std::uint8_t, kMaxSavers> Slots{};
};

}  // namespace tq::scene
