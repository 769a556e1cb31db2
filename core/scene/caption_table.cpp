#include "core/scene/caption_table.h"

#include <algorithm>

namespace tq::scene {
namespace {

// Each line reversed, every character XOR 5Ah, so the texts do not stand in the program as plain
// strings. The plain text of each line is given above it. The lines are short enough to end before
// the medium name and free space that the information text writes at the panel's top right.
constexpr std::array<std::string_view, kCaptionCount> kScrambledCaptions = {
    // Welcome!
    std::string_view(
        "\x7B\x3F\x37\x35\x39\x36\x3F\x0D",
        8),
    // Press SCAN to start
    std::string_view(
        "\x2E\x28\x3B\x2E\x29\x7A\x35\x2E\x7A\x14\x1B\x19\x09\x7A\x29\x29\x3F\x28\x0A",
        19),
    // Arrows move
    std::string_view(
        "\x3F\x2C\x35\x37\x7A\x29\x2D\x35\x28\x28\x1B",
        11),
    // Enter picks a save
    std::string_view(
        "\x3F\x2C\x3B\x29\x7A\x3B\x7A\x29\x31\x39\x33\x2A\x7A\x28\x3F\x2E\x34\x1F",
        18),
    // Esc goes back
    std::string_view(
        "\x31\x39\x3B\x38\x7A\x29\x3F\x35\x3D\x7A\x39\x29\x1F",
        13),
    // Click icons too
    std::string_view(
        "\x35\x35\x2E\x7A\x29\x34\x35\x39\x33\x7A\x31\x39\x33\x36\x19",
        15),
    // Six saves a page
    std::string_view(
        "\x3F\x3D\x3B\x2A\x7A\x3B\x7A\x29\x3F\x2C\x3B\x29\x7A\x22\x33\x09",
        16),
    // BACKUP: card to PC
    std::string_view(
        "\x19\x0A\x7A\x35\x2E\x7A\x3E\x28\x3B\x39\x7A\x60\x0A\x0F\x11\x19\x1B\x18",
        18),
    // LOAD_SAVER: to card
    std::string_view(
        "\x3E\x28\x3B\x39\x7A\x35\x2E\x7A\x60\x08\x1F\x0C\x1B\x09\x05\x1E\x1B\x15\x16",
        19),
    // EDIT: hex editor
    std::string_view(
        "\x28\x35\x2E\x33\x3E\x3F\x7A\x22\x3F\x32\x7A\x60\x0E\x13\x1E\x1F",
        16),
    // Keep the card in
    std::string_view(
        "\x34\x33\x7A\x3E\x28\x3B\x39\x7A\x3F\x32\x2E\x7A\x2A\x3F\x3F\x11",
        16),
    // Enjoy your saves!
    std::string_view(
        "\x7B\x29\x3F\x2C\x3B\x29\x7A\x28\x2F\x35\x23\x7A\x23\x35\x30\x34\x1F",
        17),
};

}  // namespace

std::string UnscrambleCaption(std::string_view stored) {
  std::string text(stored.rbegin(), stored.rend());
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) ^ kCaptionScrambleKey);
  return text;
}

std::string ScrambleCaption(std::string_view text) {
  // Reversing and XOR-ing undo themselves.
  return UnscrambleCaption(text);
}

CaptionTable::CaptionTable() {
  std::transform(kScrambledCaptions.begin(), kScrambledCaptions.end(), lines_.begin(),
                 UnscrambleCaption);
}

const std::string& CaptionTable::Entry(int number) const {
  const int wrapped = ((number - 1) % kCaptionCount + kCaptionCount) % kCaptionCount;
  return lines_[static_cast<std::size_t>(wrapped)];
}

std::array<TextLine, 2> CaptionTable::LinesShown(int caption_index) const {
  constexpr Rgb kCaptionGrey{0xC0, 0xC0, 0xC0};
  return {TextLine{Entry(caption_index), kCaptionGrey, 4, 4, Charset::Ansi},
          TextLine{Entry(caption_index + 1), kCaptionGrey, 4, 24, Charset::Ansi}};
}

}  // namespace tq::scene
