#pragma once
// Filling the icon slots: the page of up to six saves, or the one save opened with Enter.

#include <filesystem>
#include <string>
#include <vector>

#include "core/scene/media_browser.h"
#include "core/scene/scene_state.h"

namespace tq::scene {

// A save whose icon could not be shown. The scene goes on without it; the front end may log it.
struct IconLoadProblem {
  std::int32_t entry_number = 0;
  std::string message;
};

// How many icons the page starting at `page_start` holds: 0 to 6.
int IconsOnPage(std::int32_t page_start, std::int32_t count);

// Where icon i of a page of n icons stands: one row of 1 or 2, two rows of 2, or two rows of 3
// set back a little.
IconPosition PagePosition(int index, int icons_on_page);

// Loads the icons of the page at the saver list's page start into slots 0 to n - 1, sets the page
// count and highlights the first icon. `work_folder` holds the built-in icon's picture.
std::vector<IconLoadProblem> LayoutPage(SceneState& state, const MediaBrowser& browser,
                                        const std::filesystem::path& work_folder);

// Where the opened save's icon stands, a little low so it turns about its middle.
inline constexpr IconPosition kSelectedIconPosition{0.0f, -2.0f, 0.0f};

// Loads the icon of the entry opened with Enter into slot 0.
std::vector<IconLoadProblem> LoadSelectedIcon(SceneState& state, const MediaBrowser& browser,
                                              const std::filesystem::path& work_folder);

}  // namespace tq::scene
