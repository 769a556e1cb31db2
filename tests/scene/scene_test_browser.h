#pragma once
// A saver list held in memory for the scene's tests, recording what the scene asked of it, and
// small PS1 icon copies to give the icon slots something real to load.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/scene/media_browser.h"
#include "tests/scene/icon_test_files.h"

namespace tq::scene::testing {

class FakeBrowser : public MediaBrowser {
 public:
  void OpenMedium(MediumKind kind) override { opened.push_back(kind); }
  SaverListSummary SaverSummary() const override { return summary; }
  std::optional<SaverDetails> Saver(std::int32_t number) const override {
    if (number < 1 || number > summary.count || static_cast<std::size_t>(number) > savers.size()) {
      return std::nullopt;
    }
    return savers[static_cast<std::size_t>(number - 1)];
  }
  void SetChosenIndex(std::int32_t index) override {
    summary.chosen_index = index;
    chosen.push_back(index);
  }
  std::uint64_t CardPageRecordBytes() const override { return card_page_record_bytes; }

  // Replaces the list with `count` saves titled "SAVE1", "SAVE2", ... with no icon.
  void SetSavers(int count) {
    savers.clear();
    for (int i = 1; i <= count; ++i) {
      SaverDetails saver;
      saver.title = "SAVE" + std::to_string(i);
      saver.code = "BESLES-" + std::to_string(1000 + i);
      saver.size = 1024u * static_cast<std::uint32_t>(i);
      savers.push_back(saver);
    }
    summary = SaverListSummary{count, 0, 0, 0};
  }

  SaverListSummary summary;
  std::vector<SaverDetails> savers;
  std::uint64_t card_page_record_bytes = 16384u * 528u;
  std::vector<MediumKind> opened;
  std::vector<std::int32_t> chosen;
};

// A PS1 icon copy ("~lics" file) whose display flag announces `frames` frames: 3 shapes of 36
// vertices each, centred 1.5 above the slot's position.
inline std::filesystem::path WritePs1IconCopy(const TempFolder& folder, int number,
                                              int frames = 1) {
  std::vector<std::uint8_t> copy(512 + 2048, 0);
  copy[514] = static_cast<std::uint8_t>(0x10 | frames);
  return folder.Write("tmp/~lics" + std::to_string(number) + "._", copy);
}

// Gives each save of the browser its own PS1 icon copy.
inline void GiveIcons(FakeBrowser& browser, const TempFolder& folder) {
  for (std::size_t i = 0; i < browser.savers.size(); ++i) {
    browser.savers[i].icon_file = WritePs1IconCopy(folder, static_cast<int>(i));
  }
}

}  // namespace tq::scene::testing
