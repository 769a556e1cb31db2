#include "core/scene/info_text.h"

#include <string_view>

#include "core/scene/save_time_stamp.h"

namespace tq::scene {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kCyan{0, 255, 255};

constexpr int kNameMargin = 20;
// A title or code ends this far short of the panel's right edge, as it starts from its left edge,
// and one character short of a line beside it.
constexpr int kCardTextLeft = 4;
constexpr int kCardTextGap = kTextCharacterWidth;
constexpr int kNumberMargin = 10;
constexpr std::string_view kNoData = "NO DATA";
constexpr std::string_view kNoTimeStamp = "----/--/-- --:--:--";

// A line that ends `margin` pixels short of the right edge.
TextLine RightAligned(std::string text, Rgb colour, int margin, int y, int panel_width) {
  const int x = panel_width - kTextCharacterWidth * static_cast<int>(text.size()) - margin;
  return TextLine{std::move(text), colour, x, y, Charset::Ansi};
}

TextLine NoData(const InfoTextInputs& in) {
  // Centred for its 88 pixels by 14.
  return TextLine{std::string(kNoData), kWhite, in.panel_width / 2 - 44, in.panel_height / 2 - 7,
                  Charset::Ansi};
}

std::string NameOf(std::optional<MediumKind> kind) {
  return kind ? std::string(MediumName(*kind)) : std::string();
}

// A title or code from the card, at the left edge, fitted into `room` pixels.
TextLine CardText(std::string text, int y, int room) {
  return TextLine{std::move(text), kYellow, kCardTextLeft, y, Charset::ShiftJis, room};
}

void AddPageLines(const InfoTextInputs& in, std::vector<TextLine>& lines) {
  const int w = in.panel_width;
  const int h = in.panel_height;
  const int whole_line = w - 2 * kCardTextLeft;
  lines.push_back(RightAligned(NameOf(in.selected_medium_kind), kGreen, kNameMargin, 8, w));
  const std::int64_t free =
      FreeKilobytes(in.ps1_card_chosen, in.card_page_record_bytes, in.savers.total_size);
  lines.push_back(
      RightAligned(std::to_string(free) + "K bytes Free", kWhite, kNumberMargin, 28, w));
  lines.push_back(
      RightAligned(std::to_string(in.savers.count) + " savers", kWhite, kNumberMargin, 48, w));
  const SaverDetails saver = in.saver.value_or(SaverDetails{});
  TextLine page = RightAligned(PageLineText(in.savers.page_start, in.savers.count), kCyan,
                               kNumberMargin, h - 24, w);
  lines.push_back(CardText(saver.title, h - 44, whole_line));
  // The code shares its line with the page number.
  lines.push_back(CardText("CODE: " + saver.code, h - 24, page.x - kCardTextGap - kCardTextLeft));
  lines.push_back(std::move(page));
}

void AddSaveLines(const InfoTextInputs& in, std::vector<TextLine>& lines) {
  const int h = in.panel_height;
  lines.push_back(
      RightAligned(NameOf(in.selected_medium_kind), kGreen, kNameMargin, 8, in.panel_width));
  const SaverDetails& saver = *in.saver;
  const int whole_line = in.panel_width - 2 * kCardTextLeft;
  lines.push_back(CardText(saver.title, h - 84, whole_line));
  lines.push_back(CardText("CODE: " + saver.code, h - 64, whole_line));
  const std::string stamp = !in.ps1_card_chosen && saver.modified ? FormatTimeStamp(*saver.modified)
                                                                  : std::string(kNoTimeStamp);
  lines.push_back(TextLine{"Update Time " + stamp, kWhite, 4, h - 44, Charset::Ansi});
  lines.push_back(TextLine{"Size " + std::to_string(SizeKilobytes(saver.size)) + "K bytes", kWhite,
                           4, h - 24, Charset::Ansi});
}

}  // namespace

std::int64_t FreeKilobytes(bool ps1_card, std::uint64_t card_page_record_bytes,
                           std::uint32_t total_size) {
  // Integer division in C++ truncates toward zero, as the free space is meant to.
  if (ps1_card) return (kPs1SaveBytes - std::int64_t{total_size}) / 1024;
  const auto data_bytes =
      static_cast<std::int64_t>(card_page_record_bytes / kPageRecordBytes * kPageDataBytes);
  return (data_bytes - std::int64_t{total_size}) / 1024 - kPs2ReservedKilobytes;
}

std::int64_t SizeKilobytes(std::uint32_t size) {
  return static_cast<std::int64_t>(static_cast<double>(size) / 1024.0 + 0.4);
}

std::string PageLineText(std::int32_t page_start, std::int32_t count) {
  const std::int64_t page = std::int64_t{page_start} / kSaversPerPage + 1;
  const std::int64_t pages = (std::int64_t{count} + kSaversPerPage - 1) / kSaversPerPage;
  return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

std::int32_t DescribedEntryNumber(const SceneState& state, const SaverListSummary& savers) {
  if (state.stage == Stage::SaveOpened) return savers.chosen_index + 1;
  return savers.page_start + state.page_selection + 1;
}

std::vector<TextLine> DescribeInfoText(const InfoTextInputs& in) {
  std::vector<TextLine> lines;
  switch (in.stage) {
    case Stage::MediaFlyIn:
    case Stage::PageFlyIn:
    case Stage::SaveFlyIn:
      break;
    case Stage::ChooseMedium:
      if (in.media_count > 0) {
        lines.push_back(
            RightAligned(NameOf(in.selected_medium_kind), kYellow, kNameMargin, 8, in.panel_width));
      } else {
        lines.push_back(NoData(in));
      }
      break;
    case Stage::ChooseSave:
      if (in.savers.count > 0) {
        AddPageLines(in, lines);
      } else {
        lines.push_back(NoData(in));
      }
      break;
    case Stage::SaveOpened:
      // A list rebuilt under an opened save may no longer hold it; say so rather than describe
      // nothing as if it were a save.
      if (in.saver) {
        AddSaveLines(in, lines);
      } else {
        lines.push_back(NoData(in));
      }
      break;
  }
  return lines;
}

}  // namespace tq::scene
