/*
 * Fills the icon slots from the saver list through MediaBrowser. LayoutPage loads each entry of
 * the current page into slots 0 to n - 1 at grid positions, and LoadSelectedIcon loads the chosen
 * entry into slot 0. A failed icon load is collected and returned instead of stopping the page.
 * Both raise content_version; slots past the new page count keep their old contents, and the mouse
 * hit test reads only slots below page_count.
 */
#include "core/scene/page_layout.h"

#include <algorithm>

#include "core/scene/icon_loader.h"

namespace tq::scene {
namespace {

// Loads one entry into a slot. Whatever happens, the slot stands at its page position (the mouse
// and the highlight go by it) and never shows a part of the save loaded there before.
void LoadEntry(IconSlot& slot, IconPosition position, std::int32_t number,
               const MediaBrowser& browser, const std::filesystem::path& work_folder,
               std::vector<IconLoadProblem>& problems) {
  const std::optional<SaverDetails> saver = browser.Saver(number);
  // No such entry, or a save without an icon to show: the slot is emptied.
  if (!saver || saver->icon_file.empty()) {
    ClearIconSlot(slot);
  } else if (IconStatus status = LoadIconModel(saver->icon_file, slot, position, work_folder);
             !status) {
    // Problems carry the 1-based entry number.
    problems.push_back(IconLoadProblem{number, status.message()});
  }
  // Set after loading, so the page position always wins over any position the loader left.
  slot.position = position;
}

}  // namespace

int IconsOnPage(std::int32_t page_start, std::int32_t count) {
  // 64-bit sums avoid overflow near the int32 limit. page_start 6 with 8 entries: last = min(11,
  // 7) = 7, giving 2 icons; a start past the list gives a negative span, clamped to 0.
  const std::int64_t last = std::min<std::int64_t>(std::int64_t{page_start} + kSaversPerPage - 1,
                                                   std::int64_t{count} - 1);
  return static_cast<int>(std::max<std::int64_t>(last - page_start + 1, 0));
}

IconPosition PagePosition(int i, int n) {
  if (n <= 1) return {0.0f, 0.0f, 0.0f};
  if (n == 2) return {static_cast<float>(4 - 8 * (i % 2)), 0.0f, 0.0f};
  if (n <= 4)
    return {static_cast<float>(4 - 8 * (i % 2)), static_cast<float>(8 * (i / 2) - 6), 0.0f};
  // Five or six icons: columns at x = 7, -1, -9, rows at y = -6 and 2, all at z = -4; icon 4 of 5
  // stands at (-1, 2, -4).
  return {static_cast<float>(7 - 8 * (i % 3)), static_cast<float>(8 * (i / 3) - 6), -4.0f};
}

std::vector<IconLoadProblem> LayoutPage(SceneState& state, const MediaBrowser& browser,
                                        const std::filesystem::path& work_folder) {
  const SaverListSummary list = browser.SaverSummary();
  const int n = IconsOnPage(list.page_start, list.count);
  std::vector<IconLoadProblem> problems;
  for (int i = 0; i < n; ++i) {
    // page_start is 0-based and entries are 1-based, hence the + 1.
    LoadEntry(state.slots[static_cast<std::size_t>(i)], PagePosition(i, n), list.page_start + i + 1,
              browser, work_folder, problems);
  }
  state.page_count = n;
  // Every new page highlights its first icon.
  state.page_selection = 0;
  ++state.content_version;
  return problems;
}

std::vector<IconLoadProblem> LoadSelectedIcon(SceneState& state, const MediaBrowser& browser,
                                              const std::filesystem::path& work_folder) {
  std::vector<IconLoadProblem> problems;
  // chosen_index is 0-based; the browser numbers entries from 1.
  LoadEntry(state.slots[0], kSelectedIconPosition, browser.SaverSummary().chosen_index + 1, browser,
            work_folder, problems);
  ++state.content_version;
  return problems;
}

}  // namespace tq::scene
