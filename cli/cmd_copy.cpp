// tq copy --from ps2|sm|FILE --to ps2|sm|FILE [SAVER...]: savers between two PS2 media (the card in
// the card port, the SmartMedia card, card files), through memory, then a summary like the batch
// commands'.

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
    return "copy every saver (or the SAVERs named) between two PS2 media (the card port, the SmartMedia card, card "
           "files), through memory";
  }
  CardUse cardUse() const override { return CardUse::Writes; }
  void Define(CLI::App& sub) override {
    sub.add_option("--from", from_, "the medium the savers come from: ps2, sm or a PS2 card file")->required();
    sub.add_option("--to", to_, "the medium they go to: ps2, sm or a PS2 card file")->required();
    sub.add_option("saver", names_, "saver names as ls shows them; none: every saver");
  }

  int Run(Context& context) override {
    if (context.UsesCardFile()) {
      context.terminal().Error("tq copy names its card files in --from and --to, not with --card");
      return kExitUsage;
    }
    const bool from_file = !IsMediumName(from_);
    const bool to_file = !IsMediumName(to_);
    if (from_ == "ps1" || to_ == "ps1") {
      context.terminal().Error(
          "a PS1 card is copied whole through an image: tq image read card.mcr, put the other card in, "
          "tq image write card.mcr");
      return kExitUsage;
    }
    if (from_ == to_) {
      context.terminal().Error("--from and --to name the same medium");
      return kExitUsage;
    }
    saves::CardCopyRequest request;
    request.names = names_;
    if (from_file || to_file) return CopyWithCardFiles(context, request, from_file, to_file);

    request.from = *MediumNamed(from_);
    request.to = *MediumNamed(to_);
    auto session = context.Session();
    if (!session) return context.Failed(session.message());
    auto found = (*session)->Scan();
    if (!found) return context.Failed(found.message());
    for (link::DetectedCard medium : {request.from, request.to}) {
      if (std::find(found->begin(), found->end(), medium) == found->end()) return context.Failed(NotInAdapter(medium));
    }
    return Report(context, saves::CopySavers(**session, request));
  }

 private:
  static bool IsMediumName(const std::string& name) { return name == "ps2" || name == "sm" || name == "ps1"; }
  static std::string NotInAdapter(link::DetectedCard medium) {
    return std::string("there is no ") +
           (medium == link::DetectedCard::SmartMedia ? "SmartMedia card" : "PS2 card in the card port") + " in the adapter";
  }

  // The medium a session offers for one end of the copy: the PS2 card of a card file, or the adapter's
  // medium named; a failure says why it cannot be that end.
  static Result<link::DetectedCard, CliError> EndOn(saves::SaverSession& session, const std::string& name, bool file) {
    auto found = session.Scan();
    if (!found) return CliFail(found.message());
    if (file) {
      if (found->empty() || found->front() != link::DetectedCard::PS2) {
        return CliFail("the card file '" + name + "' holds a PS1 card: tq copy copies PS2 savers");
      }
      return link::DetectedCard::PS2;
    }
    const link::DetectedCard medium = *MediumNamed(name);
    if (std::find(found->begin(), found->end(), medium) == found->end()) return CliFail(NotInAdapter(medium));
    return medium;
  }

  // A card file at one end or both: the target is the command's session, so the copy's undo is the
  // target's (tq --card FILE undo, or tq undo); the source has a session of its own.
  int CopyWithCardFiles(Context& context, saves::CardCopyRequest& request, bool from_file, bool to_file) {
    if (to_file) context.UseCardFile(to_);
    auto target = context.Session();
    if (!target) return context.Failed(target.message());
    auto source = context.SecondSession(from_file ? std::optional<std::string>(from_) : std::nullopt);
    if (!source) return context.Failed(source.message());
    auto from = EndOn(**source, from_, from_file);
    if (!from) return context.Failed(from.message());
    auto to = EndOn(**target, to_, to_file);
    if (!to) return context.Failed(to.message());
    request.from = *from;
    request.to = *to;
    if (from_file) request.from_text = "the card file '" + from_ + "'";
    if (to_file) request.to_text = "the card file '" + to_ + "'";
    return Report(context, saves::CopySavers(**source, **target, request));
  }

  static int Report(Context& context, const saves::CardCopyResult& copied) {
    if (!copied.problem.empty()) return context.Failed(copied.problem);
    if (!copied.undo_problem.empty()) context.terminal().Error(copied.undo_problem);
    context.terminal().Note("the savers to copy need " + std::to_string(copied.bytes_needed) + " bytes, " +
                            std::to_string(copied.bytes_free) + " free on the target");
    return BatchSummary("copied", copied.report).Report(context.terminal());
  }

  std::string from_;
  std::string to_;
  std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<Command> MakeCopyCommand() { return std::make_unique<CopyCommand>(); }

}  // namespace tq::cli
