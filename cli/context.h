#pragma once
// Everything a tq command may need: the global options, the terminal with the user dialogs of the
// saver flows, the working folder and, opened on first use, the adapter link and the saver session
// (the file-manager component with its card-access object, the catalog and the saver list).

#include <memory>
#include <optional>
#include <string>

#include "cli/terminal.h"
#include "cli/terminal_dialogs.h"
#include "core/common/result.h"
#include "core/link/card_access.h"
#include "core/link/clock.h"
#include "core/link/no_adapter.h"
#include "core/saves/saver_session.h"
#include "adapter/adapter_selection.h"

namespace tq::cli {

struct GlobalOptions {
  std::optional<std::string> adapter;  // --adapter; else TQ_ADAPTER; else usb
  std::optional<std::string> trace;    // --trace; else TQ_TRACE
  std::optional<std::string> workdir;  // --workdir; else the user's cache folder
  std::optional<std::string> medium;   // --medium ps2|ps1|sm; else the first detected
  std::optional<std::string> card;     // --card FILE; else TQ_CARD: a card file instead of the adapter
  bool stats = false;
  bool yes = false;
};

// Exit codes: 0 done, 1 the operation failed, 2 the command line was wrong, 3 tq check found damage
// it did not (or was not allowed to) repair.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDamaged = 3;

enum class CliError { Failed };
inline Failure<CliError> CliFail(std::string message) { return Failure<CliError>{CliError::Failed, std::move(message)}; }

// What a command does with the card: nothing, reads it, or changes it.
enum class CardUse { None, Reads, Writes };

class Context {
 public:
  explicit Context(GlobalOptions options);
  ~Context();

  const GlobalOptions& options() const { return options_; }
  Terminal& terminal() { return terminal_; }
  TerminalDialogs& dialogs() { return dialogs_; }

  // The working folder ("RO2D.cfg", the cache file, "tmp"), created on first use; ends in '/'. The
  // scratch files of "tmp" are removed when it is first used and again when the context ends.
  Result<std::string, CliError> WorkFolder();
  // Whether the commands work on a card file (--card or TQ_CARD) rather than the adapter's card.
  bool UsesCardFile() const { return options_.card.has_value(); }
  // The chosen adapter, connected. Fails when it is not attached.
  Result<adapter::AdapterLink*, CliError> Link();
  // The saver session on the link, with "RO2D.cfg" loaded and the block cache open.
  Result<saves::SaverSession*, CliError> Session();
  // Makes the command's session one on the card file at `path`, as --card does; before the session
  // is first used.
  void UseCardFile(std::string path) { options_.card = std::move(path); }
  // Makes `medium` ("ps2", "ps1" or "sm") the one the command's session opens, as --medium does.
  void UseMedium(std::string medium) { options_.medium = std::move(medium); }
  // A session of its own beside the command's, on the card file `card_file` or else on the adapter,
  // for a copy between two media no one card-access object reaches; it lives as long as the context.
  Result<saves::SaverSession*, CliError> SecondSession(const std::optional<std::string>& card_file);
  // The session's card-access object.
  Result<link::TCardAccess*, CliError> CardAccess();
  // Detects the media and selects the one --medium names (default: the first detected).
  // For a command that changes the card, a card that takes no change is refused when it is chosen.
  void SetCardUse(CardUse use) { card_use_ = use; }
  Result<link::DetectedCard, CliError> ChooseMedium();
  // Chooses the medium and catalogues it with its saver list, as Enter on a medium does. The list
  // names savers by their directories; only a command that prints titles asks for them, as reading
  // them takes each save's icon.sys across the link.
  enum class Titles { Skip, Read };
  Result<link::DetectedCard, CliError> OpenMedium(Titles titles = Titles::Skip);

  // Prints the error and gives the exit code for a failure.
  int Failed(const std::string& message);
  // Prints the link statistics when --stats asked for them.
  void ReportStats();

 private:
  Result<std::unique_ptr<saves::SaverSession>, CliError> StartSession(link::Transport& transport, link::Clock& clock,
                                                                      const std::string& folder);
  Result<std::unique_ptr<saves::SaverSession>, CliError> StartCardFileSession(const std::string& path,
                                                                              const std::string& folder);

  GlobalOptions options_;
  Terminal terminal_;
  TerminalDialogs dialogs_{terminal_};
  std::optional<std::string> work_folder_;
  // Where "RO2D.cfg" lives when it is not the working folder: the user's config folder, shared with
  // the desktop program, for a tq that keeps its working folder in the user's cache folder.
  std::optional<std::string> settings_folder_;
  // The session talks through the link and the dialogs: declared after them, it is destroyed first.
  std::unique_ptr<adapter::AdapterLink> link_;
  // In place of the link, for a card file.
  std::unique_ptr<link::NoAdapter> no_adapter_;
  link::SystemClock file_clock_;
  std::unique_ptr<saves::SaverSession> session_;
  std::unique_ptr<saves::SaverSession> second_session_;
  std::optional<std::string> second_folder_;
  CardUse card_use_ = CardUse::None;
};

const char* MediumName(link::DetectedCard card);

}  // namespace tq::cli
