/*
 * Copies savers from one medium to another in three passes, and the target is only written in the
 * last one. First, each wanted saver is read from the source into memory as a ".psu" image.
 * Second, with the target open, the user answers the overwrite questions and the free-space plan
 * is built. Third, only the planned savers are written. Each outcome goes into one of the
 * BatchReport lists (done, skipped, left_out, failed). result.problem is set only when the copy
 * stops before the first write. A JournalScope on the target's card access spans the whole copy.
 */
#include "core/saves/card_copy.h"

#include <sstream>

#include "core/media/journal_scope.h"
#include "core/saves/ps2_flow_steps.h"
#include "core/saves/ps2_room.h"
#include "core/saves/save_file_io.h"
#include "core/saves/saver_session.h"

namespace tq::saves {
namespace {

// One saver held in memory; its name is later looked up among the target's saver directories to
// find one to replace.
struct HeldSave {
  std::string name;
  std::string psu;  // the save in the ".psu" layout, as BACKUP would write it
};

std::string MediumText(link::DetectedCard medium) {
  return medium == link::DetectedCard::SmartMedia ? "the SmartMedia card" : "the PS2 card";
}
std::string FromText(const CardCopyRequest& request) {
  return request.from_text.empty() ? MediumText(request.from) : request.from_text;
}
std::string ToText(const CardCopyRequest& request) {
  return request.to_text.empty() ? MediumText(request.to) : request.to_text;
}

// An empty name list means every saver; otherwise a name must equal one entry exactly, case
// included.
bool Wanted(const CardCopyRequest& request, const std::string& name) {
  if (request.names.empty()) return true;
  for (const std::string& wanted : request.names) {
    if (wanted == name) return true;
  }
  return false;
}

// Every wanted saver of the opened source, read into memory. A saver that would not arrive whole
// (one with folders, which a ".psu" cannot hold) is left out rather than copied in part.
std::vector<HeldSave> ReadSources(SaverSession& session, const CardCopyRequest& request, BatchReport& report) {
  // Only saver directories in the card's root are candidates, so a wanted name that is a plain
  // file or lies deeper counts as absent.
  std::vector<ps2fs::TfileIP> records;
  for (const CatalogNode& node : session.catalog().CatalogList()) {
    if (node.inRoot && node.fileip.IsSaverDirectory() && Wanted(request, node.fileip.name)) records.push_back(node.fileip);
  }
  // Each requested name that matched no root saver directory is reported on its own line, once per
  // time it appears in the request.
  for (const std::string& name : request.names) {
    bool found = false;
    for (const auto& record : records) found = found || record.name == name;
    if (!found) report.left_out.push_back(name + ": there is no saver of that name on " + FromText(request));
  }

  std::vector<HeldSave> held;
  int done = 0;
  for (const ps2fs::TfileIP& record : records) {
    // The gauge is moved before each export, so three savers report 0, 1 and 2 of 3.
    session.dialogs().progress().Report(done++, static_cast<std::int64_t>(records.size()));
    std::ostringstream psu;
    if (auto exported = session.component().ExportSaver(psu, record); !exported) {
      report.failed.push_back(record.name + ": it could not be read: " + exported.message());
      continue;
    }
    // The export reports afterwards which folders it skipped; any at all drops the whole saver
    // instead of keeping a partial ".psu".
    const auto& folders = session.component().LeftOutOfLastExport();
    if (!folders.empty()) {
      std::string names;
      // Folders "A" and "B" give the text "A", "B" (each in quotes) after the word "folders "; a
      // single folder takes "folder ".
      for (const std::string& folder : folders) names += (names.empty() ? "\"" : ", \"") + folder + "\"";
      report.left_out.push_back(record.name + ": it holds the folder" + (folders.size() > 1 ? "s " : " ") + names +
                                ", which a copy through memory cannot carry; copy the card with tq image instead");
      continue;
    }
    held.push_back({record.name, psu.str()});
  }
  return held;
}

}  // namespace

CardCopyResult CopySavers(SaverSession& session, const CardCopyRequest& request) {
  return CopySavers(session, session, request);
}

CardCopyResult CopySavers(SaverSession& source, SaverSession& session, const CardCopyRequest& request) {
  CardCopyResult result;
  auto& dialogs = session.dialogs();
  // The target's card access records every change of the copy; an early return below leaves
  // undo_problem empty because Finish is only reached at the end.
  media::JournalScope journal(session.component().CardAccess(), link::JournalMode::Record, "the card-to-card copy");
  if (!source.OpenMedium(request.from)) {
    result.problem = FromText(request) + " could not be catalogued: " + source.LastProblem();
    return result;
  }
  dialogs.ShowProgress("Reading the savers to copy");
  std::vector<HeldSave> held = ReadSources(source, request, result.report);
  dialogs.HideProgress();
  source.IdentifyAdapter();
  // Both gauges are checked because the user may stop either session; when one session serves both
  // sides, the two checks read the same gauge.
  if (source.dialogs().progress().Cancelled() || dialogs.progress().Cancelled()) {
    result.problem = "the copy was stopped while the savers were being read; nothing was written to " + ToText(request);
    return result;
  }

  if (!session.OpenMedium(request.to)) {
    result.problem = ToText(request) + " could not be catalogued: " + session.LastProblem();
    return result;
  }
  // A non-empty text means the target refuses writes, and that text becomes the problem.
  if (std::string read_only = session.component().CardAccess().ReadOnlyCard(); !read_only.empty()) {
    result.problem = std::move(read_only);
    return result;
  }

  // The questions first, then the free-space plan, so that nothing is written before both are settled.
  std::vector<const HeldSave*> planned;
  // The plan reflects the target's file system as it stands after opening, before any write.
  auto room = Ps2RoomPlan::Of(session);
  if (!room) {
    result.problem = "the file system of " + ToText(request) + " could not be read to plan the copy";
    return result;
  }
  // Recorded once, before any Take, so it shows what the target had free at the start.
  result.bytes_free = room->FreeBytes();
  for (const HeldSave& save : held) {
    const CatalogNode* old = session.catalog().FindSaverDirectory(save.name);
    // The question is asked only when a saver directory of that name exists; a "no" keeps it, and
    // this saver is never planned.
    if (old != nullptr && !dialogs.Confirm(text::OverwriteSaverQuestion(save.name))) {
      result.report.skipped.push_back(save.name + ": the saver of that name on " + ToText(request) +
                                      " was kept");
      continue;
    }
    // Counted as the file system allocates it: whole clusters, the saver's folder, the root's growth.
    const auto clusters = SaveClusters(PsuSource::Viewing(AsBytes(save.psu)));
    if (!clusters) {
      result.report.failed.push_back(save.name + ": it was read from " + FromText(request) +
                                     " in a form the copy cannot write");
      continue;
    }
    // The need is taken before Take, so the message shows the full need and the free bytes left
    // after the failed Take.
    const std::int64_t need = room->NeedBytes(*clusters);
    // For a replacement, the clusters the old saver holds on the card go to Take as well; a new
    // name passes none.
    if (!room->Take(*clusters, old ? std::optional(SaverClustersOnCard(session, *old)) : std::nullopt)) {
      result.report.left_out.push_back(save.name + ": needs " + std::to_string(need) + " bytes, " +
                                       std::to_string(room->FreeBytes()) + " left on " + ToText(request));
      continue;
    }
    result.bytes_needed += need;
    // Points into held, which is not resized after reading, so every pointer stays valid through
    // the write loop.
    planned.push_back(&save);
  }

  for (const HeldSave* save : planned) {
    // A saver not begun when the user asked the copy to stop is left out, untouched.
    if (dialogs.progress().Cancelled()) {
      result.report.left_out.push_back(save->name + ": the copy was stopped before it was written");
      continue;
    }
    // A replacement rescans the card; the catalog then knows the savers written before it.
    const CatalogNode* old = session.catalog().FindSaverDirectory(save->name);
    const SaverWriteResult written = WriteSaverInPlace(session, PsuSource::Viewing(AsBytes(save->psu)), old,
                                                       SaverWriteTexts{text::kDeleteOldSaverNow, text::kCreateSaverNow});
    // Only Written counts as done; a lack of room or a stop leaves the saver out, and anything
    // else is a failure.
    switch (written.outcome) {
      case SaverWriteOutcome::Written:
        result.report.done.push_back(save->name);
        break;
      case SaverWriteOutcome::NoRoom:
        result.report.left_out.push_back(save->name + ": " + written.problem);
        break;
      case SaverWriteOutcome::Stopped:
        result.report.left_out.push_back(save->name + ": the copy was stopped while it was written; " + written.problem);
        break;
      case SaverWriteOutcome::Failed:
        result.report.failed.push_back(save->name + ": " + written.problem);
        break;
    }
  }
  dialogs.HideProgress();
  // The card is rescanned whenever something was planned, even if every write failed; with nothing
  // planned the catalog is left as read.
  if (!planned.empty()) {
    session.RescanCard();
    session.RefreshSavers();
  }
  session.IdentifyAdapter();
  result.undo_problem = journal.Finish();
  return result;
}

}  // namespace tq::saves
