/*
 * Keeps the radio selection as four flags with one set by Check, and pairs each index with the
 * template name at the same index of kSmartMediaTypes. TemplateForCardBytes and PreselectType both
 * find the row by exact card size.
 */
#include "core/saves/pc_format_dialog.h"

namespace tq::saves {

std::optional<std::string_view> TemplateForCardBytes(std::int32_t card_bytes) {
  for (const SmartMediaType& type : kSmartMediaTypes) {
    if (type.card_bytes == card_bytes) return type.template_name;
  }
  return std::nullopt;
}

// Check does not test the index; callers must pass 0 to 3.
void TPCformatDlg::Check(int index) {
  checked_.fill(false);
  checked_[static_cast<std::size_t>(index)] = true;
}

void TPCformatDlg::PreselectType(std::int32_t card_bytes) {
  for (std::size_t i = 0; i < kSmartMediaTypes.size(); ++i) {
    if (kSmartMediaTypes[i].card_bytes == card_bytes) {
      Check(static_cast<int>(i));
      template_name_ = std::string(kSmartMediaTypes[i].template_name);
      return;
    }
  }
}

void TPCformatDlg::ClickRadio(int index) {
  // An index outside 0 to 3 is ignored, so the check and the template stay as they were.
  if (index < 0 || index >= static_cast<int>(kSmartMediaTypes.size())) return;
  Check(index);
  // CheckedIndex reads back the index just checked, so clicking 2 sets the template to
  // "pcf16M.bin".
  const int first = CheckedIndex();
  template_name_ = std::string(kSmartMediaTypes[static_cast<std::size_t>(first)].template_name);
}

int TPCformatDlg::CheckedIndex() const {
  for (std::size_t i = 0; i < checked_.size(); ++i) {
    if (checked_[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace tq::saves
