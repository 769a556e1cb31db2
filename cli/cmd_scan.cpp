// tq scan: which media sit in the adapter, with their size and erase-block size.

#include <cstdio>

#include "cli/commands.h"
#include "core/link/card_file_medium.h"

namespace tq::cli {
namespace {

// PS1 gets a fixed 128 KB line, whether or not the open worked. For the other media the size is
// PageCount×512/1024: for example 16384 pages give 8192 KB. CloseCard is reached only on that
// successful path.
std::string DescribeMedium(link::TCardAccess& access, link::DetectedCard card) {
  char line[160];
  access.SelectCard(card);
  const bool opened = access.OpenCard().ok();
  if (card == link::DetectedCard::PS1) {
    std::snprintf(line, sizeof line, "ps1  PS1 memory card     %6d KB  1024 frames, 64 frames per block", 128);
    return line;
  }
  if (!opened) {
    std::snprintf(line, sizeof line, "%s  could not be opened: %s", MediumName(card), access.LastOpenProblem().c_str());
    return line;
  }
  const long long kilobytes = static_cast<long long>(access.PageCount()) * 512 / 1024;
  std::snprintf(line, sizeof line, "%-4s %-20s %6lld KB  %d pages, %d pages per block", MediumName(card),
                card == link::DetectedCard::PS2 ? "PS2 memory card" : "SmartMedia card", kilobytes,
                access.PageCount(), access.PagesPerBlock());
  access.CloseCard();
  return line;
}

class ScanCommand final : public Command {
 public:
  const char* name() const override { return "scan"; }
  const char* help() const override { return "detected media: kind, size, block size"; }
  CardUse cardUse() const override { return CardUse::Reads; }
  void Define(CLI::App&) override {}

  // Detection comes first. After that the card file, each detected medium and then a note for each
  // unusable slot are printed in that order.
  int Run(Context& context) override {
    auto access = context.CardAccess();
    if (!access) return context.Failed(access.message());
    auto found = (*access)->DetectCards();
    if (!found) return context.Failed(found.message());
    // An empty result still goes on, so a card file and the unusable-slot notes are still
    // reported.
    if (found->empty()) context.terminal().Print("No card in the adapter.");
    if (const link::CardFileMedium* file = (*access)->CardFile()) {
      context.terminal().Print("card file '" + file->Path() + "': " + file->Description());
    }
    for (link::DetectedCard card : *found) context.terminal().Print(DescribeMedium(**access, card));
    for (link::AdapterSlot slot : {link::AdapterSlot::CardPort, link::AdapterSlot::SmartMedia}) {
      if (std::string why = (*access)->UnusableCard(slot); !why.empty()) context.terminal().Note(why);
    }
    return kExitOk;
  }
};

}  // namespace

std::unique_ptr<Command> MakeScanCommand() { return std::make_unique<ScanCommand>(); }

}  // namespace tq::cli
