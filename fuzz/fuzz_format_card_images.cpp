// A PS1 card image of any content (raw, ".gme", ".vmp", ".mem"): read or refused with a reason; a card
// read writes back the same in its format, and its saves are listed without leaving the card.
#include <cstdlib>

#include "core/formats/card_images.h"
#include "fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tq::formats;
  const tq::Bytes input(data, size);
  const auto card = ReadCardImage(input);
  if (!card) {
    if (card.message().empty()) std::abort();
    return 0;
  }
  const auto format = RecogniseCardImage(input);
  const auto again = ReadCardImage(WriteCardImage(*card, *format));
  if (!again || *again != *card) std::abort();
  (void)SavesOnCard(*card);
  return 0;
}
