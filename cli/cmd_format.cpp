// tq format: lay a fresh PS2 file system on the PS2 card or SmartMedia card in the adapter, as the
// console formats a card.

#include <string>

#include "cli/commands.h"
#include "core/common/size_text.h"
#include "core/media/journal_scope.h"
#include "core/ps2fs/ps2_format.h"

namespace tq::cli {
namespace {

// Builds the card's name for the question and the closing message, e.g. "SmartMedia card (" plus
// the size text of its page count plus ")". Any card that is not SmartMedia is called a PS2 memory
// card, so a PS1 card has to be turned away before this is called.
std::string CardDescription(link::DetectedCard card, const link::TCardAccess& access) {
  return std::string(card == link::DetectedCard::SmartMedia ? "SmartMedia card" : "PS2 memory card") + " (" +
         PagesSizeText(static_cast<std::uint64_t>(access.PageCount())) + ")";
}

class FormatCommand final : public Command {
 public:
  const char* name() const override { return "format"; }
  const char* help() const override {
    return "lay a fresh PS2 file system on the PS2 card or SmartMedia card";
  }
  CardUse cardUse() const override { return CardUse::Writes; }
  void Define(CLI::App&) override {}

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    if (*medium == link::DetectedCard::PS1) {
      return context.Failed("the card port holds a PS1 card; only PS2 cards and SmartMedia cards take a PS2 "
                            "file system (--medium sm picks a SmartMedia card)");
    }
    // The card is opened first so that its page count and pages per block can be read for the
    // layout check and the description.
    link::TCardAccess& access = **context.CardAccess();
    if (auto opened = access.OpenCard(); !opened) {
      return context.Failed("the card could not be opened: " + opened.message());
    }

    // Refuse a card the format cannot serve before asking anything.
    if (auto layout = ps2fs::ComputeFormatLayout(access.PageCount(), access.PagesPerBlock()); !layout) {
      return context.Failed(layout.message());
    }
    const std::string description = CardDescription(*medium, access);
    context.terminal().Note("A format cannot be undone: tq image read FILE first keeps a copy of the card.");
    // Declining ends the run as a failure before any page is written.
    if (!context.terminal().Confirm("Format the " + description + "? Everything on it will be lost.")) {
      return context.Failed("the card was not formatted");
    }

    // Each step the format reports is shown as a "Formatting" bar of done out of total.
    Progress progress([&](std::int64_t done, std::int64_t total) { context.terminal().Progress("Formatting", done, total); });
    ps2fs::FormatOptions options{ps2fs::Ps2TimeNow(), &progress};
    // The journal covers the whole card for the length of the format, and the format is named in
    // its messages. It is finished before the progress bar ends and the card is closed, and its
    // result is ignored.
    media::JournalScope journal(access, link::JournalMode::WholeCard, "the format");
    auto formatted = ps2fs::FormatPs2Card(access, options);
    (void)journal.Finish();
    context.terminal().EndProgress();
    access.CloseCard();
    // Card operations leave the adapter idle for the next command; its answer changes nothing here.
    (void)access.IdentifyAdapter();
    // The format's result is checked only after the card is closed and the adapter is identified,
    // so a failed format still leaves the adapter idle.
    if (!formatted) {
      return context.Failed(formatted.message() + "; run 'tq format' again once the adapter answers");
    }
    context.terminal().Print("Formatted the " + description + ".");
    return kExitOk;
  }
};

}  // namespace

std::unique_ptr<Command> MakeFormatCommand() { return std::make_unique<FormatCommand>(); }

}  // namespace tq::cli
