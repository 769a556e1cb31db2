// tq mkcard ps2: an erased PS2 card image; formatting it arrives with the formatter.

#include "cli/commands.h"
#include "vadapter/card_images.h"

namespace tq::cli {

int MakePs2CardImage(Context& context, const std::string& file, int megabytes, bool unformatted) {
  const int pages = vadapter::Ps2CardPagesFor(megabytes);
  if (pages == 0) return context.Failed("a PS2 card image holds 8 or 16 MB");
  if (!unformatted) return context.Failed("formatting a PS2 card is not available in this build yet; use --unformatted");
  auto made = vadapter::CreateErasedImage(file, pages);
  if (!made) return context.Failed(made.message());
  context.terminal().Print("Created an erased " + std::to_string(megabytes) + " MB PS2 card: " + file);
  return kExitOk;
}

}  // namespace tq::cli
