#pragma once
// The SmartMedia type choice of the PC format, without its window: four radio buttons, each naming the
// template for one card size, a chosen template name and the OK / CANCEL result. It is made once and
// keeps its selection between uses.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::saves {

struct SmartMediaType {
  std::string_view caption;
  std::string_view template_name;
  std::int32_t card_bytes;  // CardBytes of the card the template is for
};

inline constexpr std::array<SmartMediaType, 4> kSmartMediaTypes{{
    {"4MB-3.3 , 4MB-5V, ID 4MB", "pcf4M.bin", 4325376},
    {"8MB-3.3 , 8MB-5V, ID 8MB", "pcf8M.bin", 8650752},
    {"16M-3.3, 16MB-5V, ID 16MB", "pcf16M.bin", 17301504},
    {"32M-3.3, 32MB-5V, ID 32MB", "pcf32M.bin", 34603008},
}};

// The template made for a card of `card_bytes`, if any.
std::optional<std::string_view> TemplateForCardBytes(std::int32_t card_bytes);

class TPCformatDlg {
 public:
  static constexpr std::string_view kCaption = "SMART MEDIA(TM) TYPE SELECT";
  static constexpr std::string_view kOkCaption = "OK";
  static constexpr std::string_view kCancelCaption = "CANCEL";
  enum class ModalResult : std::uint8_t { Ok, Cancel };

  // Checks the button of the card's size and takes its template; other sizes change nothing.
  void PreselectType(std::int32_t card_bytes);
  // The user clicked radio button `index` (0 to 3).
  void ClickRadio(int index);
  void PressOk() { result_ = ModalResult::Ok; }
  void PressCancel() { result_ = ModalResult::Cancel; }
  // Before the dialog is shown the result is cancel, so closing it any other way cancels.
  void BeginModal() { result_ = ModalResult::Cancel; }

  bool IsChecked(int index) const { return index >= 0 && index < 4 && checked_[static_cast<std::size_t>(index)]; }
  int CheckedIndex() const;
  const std::string& TemplateName() const { return template_name_; }
  ModalResult Result() const { return result_; }

 private:
  void Check(int index);

  // The 8 MB button is checked in the design, yet no template is chosen until a preselection or click.
  std::array<bool, 4> checked_{false, true, false, false};
  std::string template_name_;
  ModalResult result_ = ModalResult::Cancel;
};

}  // namespace tq::saves
