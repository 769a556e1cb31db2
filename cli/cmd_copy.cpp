// tq copy --from ps2|sm --to ps2|sm [SAVER...]: savers from the PS2 card in the card port to the
// SmartMedia card or back, through memory, then a summary like the batch commands'.

#include "cli/batch.h"
#include "cli/commands.h"
#include "core/saves/card_copy.h"

namespace tq::cli {
namespace {

std::optional<link::DetectedCard> MediumNamed(const std::string& name) {
  if (name == "ps2") return link::DetectedCard::PS2;
  if (name == "sm") return link::DetectedCard::SmartMedia;
  return std::nullopt;
}

class CopyCommand final : public Command {
 public:
  const char* name() const override { return "copy"; }
  const char* help() const override {
    return "copy every saver (or the SAVERs named) from the PS2 card to the SmartMedia card or back, through memory";
  }
  CardUse cardUse() const override { return CardUse::Writes; }
  void Define(CLI::App& sub) override {
    sub.add_option("--from", from_, "the medium the savers come from: ps2 or sm")
        ->required()
        ->check(CLI::IsMember({"ps2", "sm", "ps1"}));
    sub.add_option("--to", to_, "the medium they go to: sm or ps2")->required()->check(CLI::IsMember({"ps2", "sm", "ps1"}));
    sub.add_option("saver", names_, "saver names as ls shows them; none: every saver");
  }

  int Run(Context& context) override {
    if (context.UsesCardFile()) {
      return context.Failed("tq copy copies between the adapter's two media; with a card file, back the saves up "
                            "(tq --card FILE backup --all FOLDER) and restore them on the other card");
    }
    if (from_ == "ps1" || to_ == "ps1") {
      context.terminal().Error(
          "a PS1 card is copied whole through an image: tq image read card.mcr, put the other card in, "
          "tq image write card.mcr");
      return kExitUsage;
    }
    if (from_ == to_) {
      context.terminal().Error("--from and --to name the same medium; copy between ps2 and sm");
      return kExitUsage;
    }
    saves::CardCopyRequest request;
    request.from = *MediumNamed(from_);
    request.to = *MediumNamed(to_);
    request.names = names_;

    auto session = context.Session();
    if (!session) return context.Failed(session.message());
    auto found = (*session)->Scan();
    if (!found) return context.Failed(found.message());
    for (link::DetectedCard medium : {request.from, request.to}) {
      if (std::find(found->begin(), found->end(), medium) == found->end()) {
        return context.Failed(std::string("there is no ") +
                              (medium == link::DetectedCard::SmartMedia ? "SmartMedia card" : "PS2 card in the card port") +
                              " in the adapter");
      }
    }
    const saves::CardCopyResult copied = saves::CopySavers(**session, request);
    if (!copied.problem.empty()) return context.Failed(copied.problem);
    if (!copied.undo_problem.empty()) context.terminal().Error(copied.undo_problem);
    context.terminal().Note("the savers to copy need " + std::to_string(copied.bytes_needed) + " bytes, " +
                            std::to_string(copied.bytes_free) + " free on the target");
    return BatchSummary("copied", copied.report).Report(context.terminal());
  }

 private:
  std::string from_;
  std::string to_;
  std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<Command> MakeCopyCommand() { return std::make_unique<CopyCommand>(); }

}  // namespace tq::cli
