#pragma once
// The main window's skinned buttons, one member each: the window's code names a button as a member,
// so a misspelt one does not compile instead of being a null pointer at run time. Each button also
// carries its object name, which the tests find it by.

namespace tq::app {

class SkinButton;

struct MainButtons {
  // The saver-list panel.
  SkinButton* format_pc = nullptr;
  SkinButton* erase = nullptr;
  SkinButton* load_saver = nullptr;
  SkinButton* prev = nullptr;
  SkinButton* next = nullptr;
  // The panel of the opened save.
  SkinButton* edit = nullptr;
  SkinButton* backup = nullptr;
  SkinButton* remove = nullptr;  // DELETE
  // The card's own panel: a PS1 card's pair, or a PS2 or SmartMedia card's pair in the same places.
  SkinButton* write_ps1 = nullptr;
  SkinButton* read_ps1 = nullptr;
  SkinButton* write_card_image = nullptr;
  SkinButton* read_card_image = nullptr;
  SkinButton* check_card = nullptr;
  // The scan panel along the bottom.
  SkinButton* scan = nullptr;
  SkinButton* enter = nullptr;
  SkinButton* backward = nullptr;
  SkinButton* config = nullptr;
  SkinButton* close = nullptr;
};

}  // namespace tq::app
