// tq mkcard: create a card image for the virtual adapter.

#include <filesystem>

#include "cli/commands.h"
#include "vadapter/card_images.h"

namespace tq::cli {
namespace {

// "8M" or "8" to 8; 0 when the text is no size.
int ParseMegabytes(const std::string& text) {
  std::string digits = text;
  if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'm')) digits.pop_back();
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

class MkcardCommand final : public Command {
 public:
  const char* name() const override { return "mkcard"; }
  const char* help() const override { return "create a virtual card image (ps2, ps1 or sm)"; }
  CardUse cardUse() const override { return CardUse::None; }

  void Define(CLI::App& sub) override {
    sub.add_option("kind", kind_, "ps2, ps1 or sm")->required()->check(CLI::IsMember({"ps2", "ps1", "sm"}));
    sub.add_option("file", file_, "the image file to create")->required();
    sub.add_option("--size", size_, "4M, 8M, 16M, 32M or 64M (ps2: 8M or 16M; default 8M)");
    sub.add_flag("--unformatted", unformatted_, "ps2: leave the card erased");
  }

  int Run(Context& context) override {
    const int megabytes = ParseMegabytes(size_);
    if (std::filesystem::exists(file_) && !context.terminal().Confirm("'" + file_ + "' exists. Overwrite it?")) {
      return context.Failed("not overwritten: " + file_);
    }
    if (kind_ == "ps1") return MakePs1CardImage(context, file_);
    if (kind_ == "sm") return MakeSmartMediaImage(context, file_, megabytes);
    return MakePs2CardImage(context, file_, megabytes, unformatted_);
  }

 private:
  std::string kind_;
  std::string file_;
  std::string size_ = "8M";
  bool unformatted_ = false;
};

}  // namespace

int MakePs1CardImage(Context& context, const std::string& file) {
  auto made = vadapter::CreateFormattedPs1Image(file);
  if (!made) return context.Failed(made.message());
  context.terminal().Print("Created a formatted PS1 card: " + file);
  return kExitOk;
}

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
