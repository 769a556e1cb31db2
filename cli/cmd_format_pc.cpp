// tq format-pc: give a SmartMedia card back to PC use, through the "format card" button's flow. The
// card is erased and its first 1152 pages are programmed from a template of a physically formatted
// card; a PC then gives it a logical format. A working folder without the templates gets copies of
// those the installation or the build made. The type dialog takes --template, or keeps the type
// preselected by the card's size.

#include "cli/commands.h"
#include "cli/sm_templates.h"
#include "core/saves/pc_format_dialog.h"

namespace tq::cli {
namespace {

std::vector<std::string> TemplateNames() {
  std::vector<std::string> names;
  for (const saves::SmartMediaType& type : saves::kSmartMediaTypes) names.emplace_back(type.template_name);
  return names;
}

class FormatPcCommand final : public Command {
 public:
  const char* name() const override { return "format-pc"; }
  const char* help() const override { return "return a SmartMedia card to PC format"; }
  CardUse cardUse() const override { return CardUse::Writes; }

  void Define(CLI::App& sub) override {
    sub.add_option("--template", template_name_,
                   "the SmartMedia type by its template (default by card size)")
        ->check(CLI::IsMember(TemplateNames()));
  }

  int Run(Context& context) override {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    for (const std::string& line : SupplyTemplates(*context.WorkFolder())) context.terminal().Note(line);
    if (!template_name_.empty()) context.dialogs().AnswerTypeDialogWith(template_name_);
    context.dialogs().SetGaugeCaption("FORMATTING...");
    saves::TPCformatDlg type_dialog;
    const saves::FlowOutcome outcome = (*context.Session())->FormatToPc(type_dialog);
    context.terminal().EndProgress();
    if (!outcome.done() && *medium != link::DetectedCard::SmartMedia) {
      context.terminal().Note("(--medium sm picks the SmartMedia card)");
    }
    return ExitFor(outcome, context.terminal());
  }

 private:
  std::string template_name_;
};

}  // namespace

std::unique_ptr<Command> MakeFormatPcCommand() { return std::make_unique<FormatPcCommand>(); }

}  // namespace tq::cli
