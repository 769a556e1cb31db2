#pragma once
// Which button panels of the main window stand visible, and where the output panel lies. The scene
// decides; the window only shows and hides.

namespace tq::scene {

// The output panel the scene is drawn into, in main-window pixels.
inline constexpr int kOutputPanelLeft = 21;
inline constexpr int kOutputPanelTop = 56;
inline constexpr int kOutputPanelWidth = 348;
inline constexpr int kOutputPanelHeight = 281;

// The two side panels stand just right of the output panel while shown, out of sight at start.
inline constexpr int kSidePanelWidth = 100;
inline constexpr int kSidePanelLeftShown = kOutputPanelLeft + kOutputPanelWidth + 4;
inline constexpr int kSidePanelLeftAtStart = 510;

struct PanelState {
  // LOAD_SAVER, PREV, NEXT, "format card" and erase: the saver list's operations.
  bool saver_list_panel = false;
  // EDIT, BACKUP and DELETE: the opened save's operations.
  bool saver_panel = false;
  // "write PS1 card" and "Read Ps1 ": whole-card PS1 images.
  bool ps1_card_buttons = true;
  // "format card" and the erase button, which make no sense on a PS1 card.
  bool card_format_buttons = true;
  // The whole-card image buttons of a PS2 card or SmartMedia card, in the PS1 image buttons' places
  // once such a medium is opened.
  bool card_image_buttons = false;
  friend bool operator==(const PanelState&, const PanelState&) = default;
};

}  // namespace tq::scene
