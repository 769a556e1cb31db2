#include "cli/context.h"

#include <cstdlib>
#include <filesystem>

#include "core/cardfile/card_file.h"
#include "core/common/xdg_folders.h"
#include "core/saves/scratch_files.h"

namespace tq::cli {
namespace fs = std::filesystem;

const char* MediumName(link::DetectedCard card) {
  switch (card) {
    case link::DetectedCard::PS2: return "ps2";
    case link::DetectedCard::PS1: return "ps1";
    case link::DetectedCard::SmartMedia: return "sm";
  }
  return "?";
}

namespace {

struct MediumSlot {
  link::AdapterSlot slot;
  const char* card;
  const char* slot_name;
};

// Where the medium --medium names sits in the adapter ("ps2", "ps1" or "sm").
MediumSlot MediumSlotOf(const std::string& medium) {
  if (medium == "sm") return {link::AdapterSlot::SmartMedia, "SmartMedia card", "SmartMedia slot"};
  if (medium == "ps1") return {link::AdapterSlot::CardPort, "PS1 memory card", "card port"};
  return {link::AdapterSlot::CardPort, "PS2 memory card", "card port"};
}

}  // namespace

Context::Context(GlobalOptions options) : options_(std::move(options)), terminal_(options_.yes) {
  if (!options_.trace) {
    if (const char* trace = std::getenv("TQ_TRACE"); trace && *trace) options_.trace = trace;
  }
  if (!options_.card && !options_.adapter) {
    if (const char* card = std::getenv("TQ_CARD"); card && *card) options_.card = card;
  }
}

Context::~Context() {
  // The sessions may still write their copies while they end; the scratch files go after them.
  second_session_.reset();
  session_.reset();
  if (work_folder_) saves::RemoveScratchFiles(*work_folder_);
  if (second_folder_) saves::RemoveScratchFiles(*second_folder_);
}

Result<std::string, CliError> Context::WorkFolder() {
  if (work_folder_) return *work_folder_;
  fs::path folder;
  fs::path settings;
  if (options_.workdir) {
    folder = *options_.workdir;
  } else if (const std::string cache = XdgFolderOfThisProcess(XdgKind::Cache); !cache.empty()) {
    folder = fs::path(cache) / "tessa-quillon";
    const std::string config = XdgFolderOfThisProcess(XdgKind::Config);
    if (!config.empty()) settings = fs::path(config) / "tessa-quillon";
  } else {
    return CliFail("no working folder: set HOME, XDG_CACHE_HOME or --workdir");
  }
  std::error_code error;
  fs::create_directories(folder / "tmp", error);
  if (error) return CliFail("cannot create the working folder '" + folder.string() + "': " + error.message());
  if (!settings.empty()) {
    fs::create_directories(settings, error);
    if (error) return CliFail("cannot create the settings folder '" + settings.string() + "': " + error.message());
    settings_folder_ = settings.string() + "/";
  }
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  // Copies a run that ended abruptly left behind.
  saves::RemoveScratchFiles(text);
  work_folder_ = text;
  return text;
}

Result<adapter::AdapterLink*, CliError> Context::Link() {
  if (link_) return link_.get();
  auto choice = adapter::ChooseAdapter(options_.adapter);
  if (!choice) return CliFail(choice.message());
  link_ = std::make_unique<adapter::AdapterLink>(*choice);
  if (options_.trace && !link_->recorder().OpenTrace(*options_.trace)) {
    return CliFail("cannot write the trace file '" + *options_.trace + "'");
  }
  link_->transport().Connect();
  if (!link_->transport().IsPresent()) {
    if (choice->kind == adapter::AdapterChoice::Kind::Virtual) {
      return CliFail("no virtual adapter: the folder '" + choice->folder + "' does not exist");
    }
    // An adapter that is there but cannot be opened says why (most often the missing udev rule).
    if (const std::string reason = link_->unusableAdapterReason(); !reason.empty()) {
      return CliFail("no card adapter could be used: " + reason);
    }
    return CliFail("no card adapter found (USB 4670:9394); check the cable and the udev rule, or use "
                    "--adapter virtual:DIR");
  }
  return link_.get();
}

Result<std::unique_ptr<saves::SaverSession>, CliError> Context::StartSession(link::Transport& transport,
                                                                              link::Clock& clock,
                                                                              const std::string& folder) {
  auto session = std::make_unique<saves::SaverSession>(dialogs_);
  session->SetIconModelCopies(false);  // tq draws no icons
  if (settings_folder_) session->component().CardAccess().SetSettingsFolder(*settings_folder_);
  const auto cache = session->Initialise(transport, clock, folder);
  if (const auto& config = session->component().ConfigLoad(); !config) return CliFail(config.message());
  if (!session->LostUndo().empty()) terminal_.Note("tq: " + session->LostUndo());
  if (!cache) {
    // Reading still works; every change to a PS2 card will fail with this reason.
    terminal_.Note("tq: " + cache.message());
  }
  return session;
}

Result<std::unique_ptr<saves::SaverSession>, CliError> Context::StartCardFileSession(const std::string& path,
                                                                                     const std::string& folder) {
  // Claimed alone even by a command that only reads: its mount finishes a rewrite a killed run left
  // in the card, as on a card in the adapter, and two runs must not both do that at once.
  auto opened = cardfile::OpenCardFile(path, true);
  if (!opened) return CliFail(opened.message());
  if (!no_adapter_) no_adapter_ = std::make_unique<link::NoAdapter>();
  auto session = StartSession(*no_adapter_, file_clock_, folder);
  if (!session) return session.failure();
  (*session)->component().CardAccess().UseCardFile(std::move(*opened));
  return session;
}

Result<saves::SaverSession*, CliError> Context::Session() {
  if (session_) return session_.get();
  auto folder = WorkFolder();
  if (!folder) return folder.failure();
  Result<std::unique_ptr<saves::SaverSession>, CliError> session = CliFail("");
  if (options_.card) {
    session = StartCardFileSession(*options_.card, *folder);
  } else {
    auto adapter = Link();
    if (!adapter) return adapter.failure();
    session = StartSession((*adapter)->transport(), (*adapter)->clock(), *folder);
  }
  if (!session) return session.failure();
  session_ = std::move(*session);
  return session_.get();
}

Result<saves::SaverSession*, CliError> Context::SecondSession(const std::optional<std::string>& card_file) {
  auto folder = WorkFolder();
  if (!folder) return folder.failure();
  // A folder of its own: the two sessions' block caches must not share a file.
  const std::string second_folder = *folder + "second-card/";
  std::error_code error;
  fs::create_directories(second_folder + "tmp", error);
  if (error) return CliFail("cannot create the folder '" + second_folder + "': " + error.message());
  second_folder_ = second_folder;
  Result<std::unique_ptr<saves::SaverSession>, CliError> session = CliFail("");
  if (card_file) {
    session = StartCardFileSession(*card_file, second_folder);
  } else {
    auto adapter = Link();
    if (!adapter) return adapter.failure();
    session = StartSession((*adapter)->transport(), (*adapter)->clock(), second_folder);
  }
  if (!session) return session.failure();
  second_session_ = std::move(*session);
  return second_session_.get();
}

Result<link::TCardAccess*, CliError> Context::CardAccess() {
  auto session = Session();
  if (!session) return session.failure();
  return &(*session)->component().CardAccess();
}

Result<link::DetectedCard, CliError> Context::ChooseMedium() {
  auto session = Session();
  if (!session) return session.failure();
  auto found = (*session)->Scan();
  if (!found) return CliFail(found.message());
  link::TCardAccess& access = (*session)->component().CardAccess();
  for (link::DetectedCard card : *found) {
    if (!options_.medium || *options_.medium == MediumName(card)) {
      access.SelectCard(card);
      if (card_use_ == CardUse::Writes) {
        if (std::string read_only = access.ReadOnlyCard(); !read_only.empty()) return CliFail(std::move(read_only));
      }
      return card;
    }
  }
  if (const link::CardFileMedium* file = access.CardFile()) {
    return CliFail("the card file '" + file->Path() + "' holds a " + file->Description() + ", not the " +
                   *options_.medium + " card --medium asks for");
  }
  // Something the adapter cannot serve answers "no card"; say what it is rather than "insert one".
  // The medium asked for lives in one slot: what the other one holds is no answer to the user.
  if (options_.medium) {
    const MediumSlot asked = MediumSlotOf(*options_.medium);
    if (std::string why = access.UnusableCard(asked.slot); !why.empty()) return CliFail(why);
    return CliFail(std::string("no ") + asked.card + " in the " + asked.slot_name);
  }
  std::string unusable;
  for (link::AdapterSlot slot : {link::AdapterSlot::CardPort, link::AdapterSlot::SmartMedia}) {
    if (std::string why = access.UnusableCard(slot); !why.empty()) unusable += (unusable.empty() ? "" : "; ") + why;
  }
  if (!unusable.empty()) return CliFail(unusable);
  return CliFail("no card in the adapter");
}

Result<link::DetectedCard, CliError> Context::OpenMedium(Titles titles) {
  auto medium = ChooseMedium();
  if (!medium) return medium;
  session_->SetListTitles(titles == Titles::Read);
  // A card that cannot be catalogued has been described by the session's own texts, which may be
  // only "Cannot Connect to PS." for a card whose file system is damaged: the reason is added.
  if (!session_->OpenMedium(*medium)) {
    const std::string& problem = session_->LastProblem();
    if (problem.empty() || dialogs_.Showed(problem)) return CliFail("the card could not be catalogued");
    return CliFail("the card could not be catalogued: " + TerminalText(problem));
  }
  for (const std::string& warning : session_->MountWarnings()) terminal_.Error("warning: " + warning);
  return medium;
}

int Context::Failed(const std::string& message) {
  terminal_.Error(message);
  return kExitFailed;
}

void Context::ReportStats() {
  if (!options_.stats || !link_) return;
  const link::LinkStats& s = link_->recorder().stats();
  const link::ModelledTime time = link::ModelledUsbTime(s);
  auto n = [](std::int64_t value) { return std::to_string(value); };
  terminal_.Note("link: " + n(s.packets) + " packets, " + n(s.reads) + " reads (" + n(s.read_bytes) + " bytes), " +
                 n(s.writes) + " writes (" + n(s.written_bytes) + " bytes), " + n(s.pauses) + " pauses of " +
                 n(s.paused_ms) + " ms in all" +
                 (link_->isVirtual() ? " (counted, not waited: what they would cost on the USB adapter)" : "") +
                 (s.failed_transfers ? ", " + n(s.failed_transfers) + " failed transfers" : ""));
  terminal_.Note("card: " + n(s.page_reads) + " pages read, " + n(s.page_writes) + " pages written, " +
                 n(s.erases) + " blocks erased");
  terminal_.Note("modelled time on a full-speed USB link: " + n(time.total_ms()) + " ms (transfers " +
                 n(time.transfers_ms) + " ms, pauses " + n(time.pauses_ms) + " ms, erases " + n(time.flash_ms) +
                 " ms)");
}

}  // namespace tq::cli
