/*
 * Adapts the saver session to the scene's MediaBrowser. Opening a medium and setting the chosen
 * index are passed straight to the session, and the summary is copied from the session's saver
 * list. One saver's details are built from its list entry, plus either the PS1 card slot its saver
 * index names or the catalog's directory entry.
 */
#include "core/saves/session_media_browser.h"

namespace tq::saves {

void SessionMediaBrowser::OpenMedium(scene::MediumKind kind) {
  // The scene's medium kinds are the detection codes.
  session_.OpenMedium(static_cast<link::DetectedCard>(kind));
}

scene::SaverListSummary SessionMediaBrowser::SaverSummary() const {
  const auto& list = session_.saverList();
  return scene::SaverListSummary{list.Count, list.PageStart, list.ChosenIndex, list.TotalSize};
}

std::optional<scene::SaverDetails> SessionMediaBrowser::Saver(std::int32_t number) const {
  const scene::SaverEntry* entry = session_.saverList().Entry(number);
  if (entry == nullptr) return std::nullopt;
  scene::SaverDetails details;
  details.icon_file = entry->IconFile;
  details.title = entry->Title;
  details.size = entry->Size;
  // A negative directory index gives only icon file, title and size, with no code or time.
  if (entry->DirIndex < 0) return details;
  const auto index = static_cast<std::size_t>(entry->DirIndex);
  if (session_.Ps1CardChosen()) {
    const auto& savers = session_.catalog().Ps1SaverIndex();
    // An index past the PS1 saver index leaves the code unset instead of reading a slot.
    if (index < savers.Count) details.code = session_.ps1Card().slot(savers.Slots[index]).FileName;
    return details;
  }
  const auto& catalog = session_.catalog().CatalogList();
  // An index past the catalog leaves both code and modified time unset.
  if (index < catalog.size()) {
    const auto& directory = catalog[index].fileip;
    details.code = directory.name;
    details.modified = scene::ModifiedTimeFromEntryHead(directory.entryHead);
  }
  return details;
}

std::uint64_t SessionMediaBrowser::CardPageRecordBytes() const {
  const std::int32_t bytes = session_.component().CardAccess().CardBytes();
  // A byte count of zero or below is reported as 0, so -1 cannot wrap to a huge unsigned value.
  return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
}

}  // namespace tq::saves
