// tq copy --from ps2|sm|FILE --to ps2|sm|FILE [SAVER...]: savers between two PS2 media (the card in
// the card port, the SmartMedia card, card files), through memory, then a summary like the batch
// commands'.

#include "cli/batch.h"
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "cli/commands.h"
#include "core/cardfile/card_file.h"
#include "core/saves/card_copy.h"
#include "core/saves/safe_file_names.h"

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
    sub.add_option("--from", from_, "the medium the savers come from: ps2, sm, ps1 or a card file")->required();
    sub.add_option("--to", to_, "the medium they go to: ps2, sm, ps1 or a card file")->required();
    sub.add_option("saver", names_, "saver names as ls shows them; none: every saver");
  }

  int Run(Context& context) override {
    if (context.UsesCardFile()) {
      context.terminal().Error("tq copy names its card files in --from and --to, not with --card");
      return kExitUsage;
    }
    const bool from_file = !IsMediumName(from_);
    const bool to_file = !IsMediumName(to_);
    if (!from_file && !to_file && (from_ == "ps1") != (to_ == "ps1")) {
      context.terminal().Error("PS1 saves are copied between PS1 cards only (the PS1 card in the card port and PS1 "
                               "card files), PS2 saves between PS2 media");
      return kExitUsage;
    }
    if (from_ == to_) {
      context.terminal().Error("--from and --to name the same medium");
      return kExitUsage;
    }
    saves::CardCopyRequest request;
    request.names = names_;
    if (from_file || to_file || from_ == "ps1" || to_ == "ps1") return CopyWithCardFiles(context, request, from_file, to_file);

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
    if (from_ == "ps1" || to_ == "ps1" || (from_file && HoldsPs1Card(from_)) || (to_file && HoldsPs1Card(to_))) {
      return CopyPs1(context, from_file, to_file);
    }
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

  static bool HoldsPs1Card(const std::string& path) {
    auto kind = cardfile::InspectCardFile(path);
    return kind && !cardfile::IsPs2Layout(kind->layout);
  }

  // PS1 saves between the PS1 card in the card port and PS1 card files, or two files: each save the
  // source's BACKUP flow writes into a folder of the run's own, then the batch restore onto the
  // target, with its same-name question and its count of free blocks.
  int CopyPs1(Context& context, bool from_file, bool to_file) {
    // Both ends are known to be PS1 cards before a save is read.
    for (const auto& [end, file, role] : {std::tuple{&from_, from_file, "come from"}, std::tuple{&to_, to_file, "go to"}}) {
      if (!file) continue;
      auto kind = cardfile::InspectCardFile(*end);
      if (!kind) return context.Failed(kind.message());
      if (cardfile::IsPs2Layout(kind->layout)) {
        return context.Failed(std::string("PS1 saves ") + role + " a PS1 card: the card file '" + *end +
                              "' holds a PS2 card");
      }
    }
    if (to_file) {
      context.UseCardFile(to_);
    } else if (to_ != "ps1") {
      return context.Failed("PS1 saves go to a PS1 card: --to ps1 or a PS1 card file, not " + to_);
    }
    context.UseMedium("ps1");
    if (!from_file && from_ != "ps1") {
      return context.Failed("PS1 saves come from a PS1 card: --from ps1 or a PS1 card file, not " + from_);
    }
    auto folder = context.WorkFolder();
    if (!folder) return context.Failed(folder.message());
    auto source = context.SecondSession(from_file ? std::optional<std::string>(from_) : std::nullopt);
    if (!source) return context.Failed(source.message());
    auto found = (*source)->Scan();
    if (!found) return context.Failed(found.message());
    if (std::find(found->begin(), found->end(), link::DetectedCard::PS1) == found->end()) {
      return context.Failed(from_file ? "the card file '" + from_ + "' holds a PS2 card, not a PS1 card"
                                      : std::string("there is no PS1 card in the card port"));
    }
    if (!(*source)->OpenMedium(link::DetectedCard::PS1)) {
      return context.Failed("the PS1 card to copy from could not be catalogued: " + (*source)->LastProblem());
    }
    const std::string held = *folder + "tmp/copy-" + std::to_string(::getpid()) + "/";
    std::error_code error;
    std::filesystem::create_directories(held, error);
    if (error) return context.Failed("cannot create the folder '" + held + "': " + error.message());
    struct RemovedAtEnd {
      std::string folder;
      ~RemovedAtEnd() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
    } removed{held};

    BatchSummary summary("copied");
    bool unread = false;
    std::vector<std::string> files;
    saves::SaverSession& from = **source;
    const int count = from.saverList().Count;
    std::vector<std::string> missing = names_;
    for (int i = 1; i <= count; ++i) {
      const std::string name = SaverNameOf(from, *from.saverList().Entry(i));
      if (!names_.empty() && std::find(names_.begin(), names_.end(), name) == names_.end()) continue;
      missing.erase(std::remove(missing.begin(), missing.end(), name), missing.end());
      if (auto chosen = ChooseSaver(from, std::to_string(i)); !chosen) {
        summary.Failed(name, chosen.message());
        unread = true;
        continue;
      }
      // Named after the save, as the restore's lines name the files they took.
      const std::string file = held + saves::DistinctSafeFileNames({name}).front() + ".ps1";
      context.dialogs().AnswerFileDialogsWith(file);
      if (const saves::FlowOutcome read = from.Backup(); !read.done()) {
        summary.Failed(name, "it could not be read: " + read.reason);
        unread = true;
        continue;
      }
      files.push_back(file);
    }
    for (const std::string& name : missing) {
      summary.LeftOut(name, "there is no saver of that name on the source");
      unread = true;
    }
    if (files.empty()) return summary.Report(context.terminal());
    // The restore's own summary counts what reached the target; what never left the source follows.
    const int restored = RestoreSeveral(context, files);
    if (!unread) return restored;
    const int rest = summary.Report(context.terminal());
    return restored != kExitOk ? restored : rest;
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
