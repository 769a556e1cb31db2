// The window's small rules that need no window: the scan panel's slide, the scratch files, the file
// dialogs' filters and extensions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/qt_user_dialogs.h"
#include "app/scan_panel_slide.h"
#include "app/window_scale.h"
#include "app/working_folder.h"
#include "tests/support/card_bench.h"

namespace tq::app {
namespace {

TEST(ScanPanelSlide, StepsShrinkByTwoUntilThePanelReachesItsPlace) {
  EXPECT_THAT(ScanPanelSlideLefts(200), ::testing::ElementsAre(150, 102, 56, 12, 4));
  EXPECT_THAT(ScanPanelSlideLefts(5), ::testing::ElementsAre(4));
  EXPECT_THAT(ScanPanelSlideLefts(4), ::testing::IsEmpty());
  EXPECT_THAT(ScanPanelSlideLefts(2), ::testing::ElementsAre(4));
  // From far away the steps run out after 650 pixels; the panel goes on a pixel a move.
  const std::vector<int> long_slide = ScanPanelSlideLefts(700);
  ASSERT_EQ(long_slide.size(), 25u + 46u);
  EXPECT_EQ(long_slide[24], 50);
  EXPECT_EQ(long_slide[25], 49);
  EXPECT_EQ(long_slide.back(), 4);
}

TEST(ScratchFiles, OnlyTheLoadersAndTheUpdatesFilesGo) {
  testing::TempDir work;
  std::filesystem::create_directories(work.path() / "tmp");
  const char* names[] = {"~lico0._", "~lics14._", "~lic._", "~psd._", "~temp.i", "~lico0.bak", "~psd.__", "lico0._", "x~temp.i"};
  for (const char* name : names) std::ofstream(work.path() / "tmp" / name) << "x";
  DeleteScratchFiles(work.path().string() + "/");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(work.path() / "tmp")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(left, ::testing::UnorderedElementsAre("~lico0.bak", "~psd.__", "lico0._", "x~temp.i"));
}

TEST(FileDialogs, FiltersAndTheDefaultExtension) {
  saves::FileDialogRequest request;
  request.filters = {{"CONNECTIX VGS (.mem)", "*.mem"}, {"PS2 MEMORY QUILLON (.pss)", "*.pss"}};
  request.default_extension = ".mem";
  const QStringList filters = QtFilters(request);
  EXPECT_EQ(filters, QStringList({"CONNECTIX VGS (.mem) (*.mem)", "PS2 MEMORY QUILLON (.pss) (*.pss)"}));
  EXPECT_EQ(FilterIndexOf(filters, filters[1]), 2);
  EXPECT_EQ(FilterIndexOf(filters, "something else"), 1);
  EXPECT_EQ(WithDefaultExtension("/x/card", request), "/x/card.mem");
  EXPECT_EQ(WithDefaultExtension("/x/card.pss", request), "/x/card.pss");
  EXPECT_EQ(WithDefaultExtension("/x.d/card", request), "/x.d/card.mem");
  // The format the user picked in the filter list reaches the file name.
  EXPECT_EQ(WithDefaultExtension("/x/card", request, 2), "/x/card.pss");
  EXPECT_EQ(WithDefaultExtension("/x/card.mem", request, 2), "/x/card.mem");
  request.filters.push_back({"ALL FILES", "*.*"});
  EXPECT_EQ(WithDefaultExtension("/x/card", request, 3), "/x/card.mem");
  EXPECT_EQ(DialogText("Saver \"A\" Exist on Memory card,\r\nDo you want to overwrite it ?"),
            "Saver \"A\" Exist on Memory card,\nDo you want to overwrite it ?");
}

// Only the three choices are taken from the settings file; anything else there means 1x.
TEST(WindowScale, OnlyTheChoicesAreTakenFromTheSettingsFile) {
  const struct {
    const char* content;  // nullptr: no file
    double scale;
  } cases[] = {{nullptr, 1.0},
               {"[window]\nscale=1.5\n", 1.5},
               {"[window]\nscale=2\n", 2.0},
               {"[window]\nscale=3\n", 1.0},
               {"[window]\nscale=big\n", 1.0},
               {"[other]\nscale=2\n", 1.0}};
  for (const auto& c : cases) {
    testing::TempDir work;
    if (c.content) std::ofstream(work.path() / kWindowSettingsFile) << c.content;
    EXPECT_EQ(KeptWindowScale(work.path().string() + "/"), c.scale) << (c.content ? c.content : "no file");
  }
  testing::TempDir work;
  const std::string folder = work.path().string() + "/";
  EXPECT_FALSE(KeepWindowScale(folder, 1.25));
  EXPECT_TRUE(KeepWindowScale(folder, 1.5));
  EXPECT_EQ(KeptWindowScale(folder), 1.5);
}

// An open dialog shows every readable format first and all files last; a file picked under either
// is filed under the format filter its extension names, in any case, as if picked there.
TEST(FileDialogs, TheReadableAndAllFilesFiltersLeadBackToTheFormatFilters) {
  saves::FileDialogRequest request;
  request.filters = {{"CONNECTIX VGS(.mem)", "*.mem"}, {"PS2 MEMORY QUILLON(.pss)", "*.pss"}, {"DEXDRIVE (.gme)", "*.gme"}};
  request.all_readable = saves::FileFilter{"ALL PS1 CARD IMAGES", "*.mem *.pss *.gme"};
  const QStringList filters = QtFilters(request);
  ASSERT_EQ(filters, QStringList({"ALL PS1 CARD IMAGES (*.mem *.pss *.gme)", "CONNECTIX VGS(.mem) (*.mem)",
                                  "PS2 MEMORY QUILLON(.pss) (*.pss)", "DEXDRIVE (.gme) (*.gme)", "All files (*)"}));
  const struct {
    int shown;
    const char* path;
    int request_index;
  } cases[] = {
      {0, "/x/CARD.GME", 3}, {0, "/x/card.pss", 2}, {0, "/x/card.mem", 1}, {0, "/x/card", 1},
      {1, "/x/card.gme", 1}, {2, "/x/card.mem", 2}, {3, "/x/card.GmE", 3},
      {4, "/x/Card.Pss", 2}, {4, "/x/card.txt", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RequestFilterIndex(request, filters[c.shown], c.path), c.request_index) << c.shown << " " << c.path;
  }
  request.all_readable.reset();
  EXPECT_EQ(RequestFilterIndex(request, QtFilters(request)[2], "/x/card.mem"), 3) << "without it, as shown";
}

}  // namespace
}  // namespace tq::app
