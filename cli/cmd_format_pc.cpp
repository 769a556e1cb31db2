// tq format-pc: give a SmartMedia card back to PC use. The card is erased and its first 1152 pages are
// programmed from a template of a physically formatted card; a PC then gives it a logical format.

#include <filesystem>

#include "cli/commands.h"
#include "core/ps1/card_check.h"
#include "core/ps1/card_service_texts.h"
#include "core/ps1/pc_format_dialog.h"
#include "core/ps1/raw_card.h"

namespace tq::cli {
namespace {

namespace text = ps1::text;

class FormatPcCommand final : public Command {
 public:
  const char* name() const override { return "format-pc"; }
  const char* help() const override { return "return a SmartMedia card to PC format"; }
  CardUse cardUse() const override { return CardUse::Writes; }

  void Define(CLI::App& sub) override {
    sub.add_option("--template", template_name_,
                   "template file in the working folder (default by card size: pcf4M.bin, pcf8M.bin, pcf16M.bin, "
                   "pcf32M.bin)");
  }

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    if (*medium != link::DetectedCard::SmartMedia) {
      return context.Failed(std::string(text::kOnlyForSmartMedia) + " (--medium sm picks the SmartMedia card)");
    }
    link::TCardAccess& access = **context.CardAccess();
    if (!ps1::CheckCard(access, {})) return context.Failed("the SmartMedia card could not be opened: " + access.LastOpenProblem());

    ps1::TPCformatDlg choice;
    choice.PreselectType(access.CardBytes);
    const std::string chosen = template_name_.empty() ? choice.TemplateName() : template_name_;
    if (chosen.empty()) {
      const long long megabytes = static_cast<long long>(access.PageCount()) * 512 / (1024 * 1024);
      return context.Failed("no template is made for a " + std::to_string(megabytes) +
                            " MB SmartMedia card; name one with --template");
    }
    const std::string template_path = access.WorkFolder + chosen;
    if (!std::filesystem::is_regular_file(template_path)) return context.Failed(text::MissingFile(template_path));

    if (!context.terminal().Confirm(std::string(text::kFormatEraseWarning)) ||
        !context.terminal().Confirm(std::string(text::kFormatUnformattedWarning))) {
      return context.Failed("the card was not formatted");
    }
    ps1::TRawCardService service(access);
    service.events().Onbarprocess = ProgressOnTerminal(context.terminal(), "FORMATTING...");
    const auto result = service.FormatToPC(chosen);
    context.terminal().EndProgress();
    if (!result) return context.Failed(std::string(text::kFormatNotComplete) + " " + result.message());
    context.terminal().Print(std::string(text::kFormatDone));
    return kExitOk;
  }

 private:
  std::string template_name_;
};

}  // namespace

std::unique_ptr<Command> MakeFormatPcCommand() { return std::make_unique<FormatPcCommand>(); }

}  // namespace tq::cli
