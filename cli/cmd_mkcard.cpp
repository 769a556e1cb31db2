// tq mkcard: create a card file, for the virtual adapter or to use with --card.

#include <filesystem>

#include "cli/commands.h"
#include "core/cardfile/new_card_file.h"
#include "vadapter/card_images.h"

namespace tq::cli {
namespace {

// "8M" or "8" to 8; 0 when the text is no size.
int ParseMegabytes(const std::string& text) {
  // Drops one trailing M or m, then accepts only one to three digits, so std::stoi never sees more
  // than 999. For example "16M" gives 16, while "8MB", "-8", "M" and "" all give 0.
  std::string digits = text;
  if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'm')) digits.pop_back();
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

// Define binds each CLI11 option to a field below, and Run reads those fields once parsing has
// filled them. CardUse::None means the command needs no card.
class MkcardCommand final : public Command {
 public:
  const char* name() const override { return "mkcard"; }
  const char* help() const override { return "create a card file (ps2, ps1 or sm), for --card or the virtual adapter"; }
  CardUse cardUse() const override { return CardUse::None; }

  void Define(CLI::App& sub) override {
    sub.add_option("kind", kind_, "ps2, ps1 or sm")->required()->check(CLI::IsMember({"ps2", "ps1", "sm"}));
    sub.add_option("file", file_,
                   "the card file to create; its extension picks the layout: ps2 .mcd/.bin raw 512-byte pages, "
                   "else 528-byte pages with ECC; ps1 .gme/.vmp/.mem images, else the raw card")
        ->required();
    sub.add_option("--size", size_, "ps2: 8M, 16M or 32M; sm: 4M, 8M, 16M, 32M or 64M (default 8M)");
    sub.add_flag("--unformatted", unformatted_, "ps2: leave the card erased");
    sub.add_option("--layout", layout_, "ps2: ecc (528-byte pages) or raw (512-byte pages), instead of the extension's")
        ->check(CLI::IsMember({"ecc", "raw"}));
  }

  int Run(Context& context) override {
    // This is parsed for every kind, although only ps2 and sm use it. A 0 from a bad size reaches
    // those makers, and they refuse it when their page count comes back 0.
    const int megabytes = ParseMegabytes(size_);
    // The overwrite question comes before the kind is looked at, so it is asked even when the
    // maker later fails on the size.
    if (std::filesystem::exists(file_) && !context.terminal().Confirm("'" + file_ + "' exists. Overwrite it?")) {
      return context.Failed("not overwritten: " + file_);
    }
    if (kind_ == "ps1") return MakePs1CardImage(context, file_);
    if (kind_ == "sm") return MakeSmartMediaImage(context, file_, megabytes);
    // The file name picks the layout first, and an explicit --layout then overrides it. For
    // example "card.mcd --layout ecc" gives Ps2Records.
    cardfile::CardFileLayout layout = cardfile::Ps2LayoutForName(file_);
    if (!layout_.empty()) layout = layout_ == "raw" ? cardfile::CardFileLayout::Ps2RawPages : cardfile::CardFileLayout::Ps2Records;
    return MakePs2CardImage(context, file_, megabytes, layout, unformatted_);
  }

 private:
  std::string kind_;
  std::string file_;
  // This is used when --size is absent, so a plain "mkcard ps2 f" makes an 8 MB card.
  std::string size_ = "8M";
  bool unformatted_ = false;
  std::string layout_;
};

}  // namespace

// Takes the layout from the file name and writes the formatted card contents that vadapter
// supplies. No size enters, since a PS1 card has one size.
int MakePs1CardImage(Context& context, const std::string& file) {
  const cardfile::CardFileLayout layout = cardfile::Ps1LayoutForName(file);
  auto made = cardfile::CreatePs1CardFile(file, layout, vadapter::FormattedPs1Card());
  if (!made) return context.Failed(made.message());
  context.terminal().Print("Created a formatted " + cardfile::DescribeKind({layout, {}, true}) + ": " + file);
  return kExitOk;
}

// The megabytes arrive as ParseMegabytes left them, and SmartMediaPagesFor returning 0 is the only
// check on them.
int MakeSmartMediaImage(Context& context, const std::string& file, int megabytes) {
  const int pages = vadapter::SmartMediaPagesFor(megabytes);
  if (pages == 0) return context.Failed("a SmartMedia card holds 4, 8, 16, 32 or 64 MB");
  auto made = vadapter::CreateErasedImage(file, pages);
  if (!made) return context.Failed(made.message());
  context.terminal().Print("Created an erased " + std::to_string(megabytes) + " MB SmartMedia card: " + file);
  return kExitOk;
}

std::unique_ptr<Command> MakeMkcardCommand() { return std::make_unique<MkcardCommand>(); }

}  // namespace tq::cli
