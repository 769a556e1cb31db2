#pragma once
// The CONFIG dialog's rules without a window: which port button is checked, the third button's caption
// and the base edit's text. The desktop program's dialog mirrors this model; tests drive it directly.

#include <cstdint>
#include <string>

#include "core/link/link_config.h"

namespace tq::saves {

class ConfigDialogModel {
 public:
  enum class PortChoice : std::uint8_t { Lpt1, Lpt2, UserDefine };

  static constexpr std::uint16_t kLpt1Base = 888;  // 378h
  static constexpr std::uint16_t kLpt2Base = 632;  // 278h
  static constexpr std::size_t kBaseEditMaxLength = 8;

  // Takes the command component's settings as the dialog opens; the base edit keeps its last text
  // between showings, so the model lives as long as the dialog.
  void Prepare(std::uint16_t port_base, std::int32_t erase_delay);

  void ClickChoice(PortChoice choice) { choice_ = choice; }
  // The user changed the base edit's text (the edit forces upper case and 8 characters at most).
  void SetBaseEditText(const std::string& text);

  // "OK": the port value the settings take. (The delay passes through unchanged.)
  std::uint16_t Accept();

  PortChoice choice() const { return choice_; }
  const std::string& userDefineCaption() const { return user_define_caption_; }
  const std::string& baseEditText() const { return base_edit_text_; }
  std::uint16_t portValue() const { return port_value_; }
  std::int32_t delayValue() const { return delay_value_; }

 private:
  void BaseEditChanged();

  PortChoice choice_ = PortChoice::Lpt1;
  std::string user_define_caption_ = "USER DEFINE";
  std::string base_edit_text_ = "378";
  std::uint16_t port_value_ = kLpt1Base;
  std::int32_t delay_value_ = 0;
};

}  // namespace tq::saves
