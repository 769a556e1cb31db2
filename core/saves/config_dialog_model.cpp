/*
 * Models the CONFIG dialog's port rules. Prepare picks the checked button from a known LPT base,
 * and otherwise from a custom port captioned with its hex value. Editing the base text validates
 * it by a hex round trip and forces the custom choice. Accept yields the port the checked button
 * stands for.
 */
#include "core/saves/config_dialog_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tq::saves {
namespace {

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string PaddedHex(unsigned value, std::size_t digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*X", static_cast<int>(digits), value);
  return text;
}

}  // namespace

void ConfigDialogModel::Prepare(std::uint16_t port_base, std::int32_t erase_delay) {
  port_value_ = port_base;
  delay_value_ = erase_delay;
  user_define_caption_ = "Custom";
  // 888 (378h) checks LPT1 and 632 (278h) checks LPT2; any other base checks the third button
  // captioned with its hex value.
  if (port_value_ == kLpt1Base) {
    choice_ = PortChoice::Lpt1;
  } else if (port_value_ == kLpt2Base) {
    choice_ = PortChoice::Lpt2;
  } else {
    choice_ = PortChoice::UserDefine;
    user_define_caption_ = "I/O " + link::PortHex(port_value_);
  }
}

void ConfigDialogModel::SetBaseEditText(const std::string& text) {
  base_edit_text_ = UpperCase(text.substr(0, kBaseEditMaxLength));
  BaseEditChanged();
}

void ConfigDialogModel::BaseEditChanged() {
  const int value = link::ParseHexText(base_edit_text_);
  // A text that is not a clean hexadecimal number reads back differently; it reverts to "378".
  if (PaddedHex(static_cast<unsigned>(value), base_edit_text_.size()) != base_edit_text_) {
    base_edit_text_ = "378";
  }
  // The cast keeps the low 16 bits: "10378" gives 378h, which is 888.
  port_value_ = static_cast<std::uint16_t>(link::ParseHexText(base_edit_text_));
  user_define_caption_ = "I/O " + link::PortHex(port_value_);
  choice_ = PortChoice::UserDefine;
}

std::uint16_t ConfigDialogModel::Accept() {
  // LPT1 and LPT2 always give their fixed bases; the custom choice gives the last value from
  // Prepare or the edit.
  if (choice_ == PortChoice::Lpt1) port_value_ = kLpt1Base;
  if (choice_ == PortChoice::Lpt2) port_value_ = kLpt2Base;
  return port_value_;
}

}  // namespace tq::saves
