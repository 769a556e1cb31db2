// Where the desktop program keeps its files: in the folder it starts in when that holds its settings
// file, else in the user's XDG folders, with its pictures from the installation.

#include "app/folder_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/working_folder.h"
#include "tests/support/card_bench.h"

namespace tq::app {
namespace {
namespace fs = std::filesystem;

// A home folder, a folder of the user's, and an installation whose pictures may be complete.
class FolderChoiceTest : public ::testing::Test {
 protected:
  std::string At(const std::string& relative) const { return (root_.path() / relative).string(); }

  void Touch(const std::string& relative) {
    fs::create_directories(fs::path(At(relative)).parent_path());
    std::ofstream(At(relative)) << "x";
  }
  void PutEveryPicture(const std::string& folder) {
    for (const std::string& file : BinFiles()) Touch(folder + "/" + file);
  }

  StartPlace Place(const std::string& current) const {
    StartPlace place;
    place.current_folder = At(current);
    place.home = At("home");
    place.shared_data = {At("usr/share/tessa-quillon"), At("build/workdir")};
    return place;
  }

  testing::TempDir root_;
};

TEST_F(FolderChoiceTest, AFolderHoldingTheSettingsFileKeepsEverythingAsBefore) {
  Touch("cards/RO2D.cfg");
  const WorkingFolders folders = ChooseWorkingFolders(Place("cards"));
  const std::string here = At("cards") + "/";
  EXPECT_EQ(folders.work, here);
  EXPECT_EQ(folders.settings, here);
  EXPECT_EQ(folders.saver, here + "saver");
  EXPECT_EQ(folders.pictures, here);
  EXPECT_THAT(folders.made_before_settings, ::testing::IsEmpty());
  EXPECT_THAT(folders.to_create, ::testing::ElementsAre(here + "bin", here + "tmp", here + "saver"));
  EXPECT_THAT(folders.template_sources, ::testing::IsEmpty()) << "the user's folder gets no copies";
}

struct XdgCase {
  const char* what;
  const char* config_home;  // $XDG_CONFIG_HOME ("" unset), relative to the test's root when it starts with '/'
  const char* cache_home;
  const char* data_home;
  const char* settings;  // expected, relative to the root
  const char* work;
  const char* saver;
};

class XdgFolderTest : public FolderChoiceTest, public ::testing::WithParamInterface<XdgCase> {
 protected:
  // "/x" stands for the root's "x"; anything else is passed as it is (a relative path, which XDG ignores).
  std::string Variable(const char* value) const {
    const std::string text = value;
    return !text.empty() && text.front() == '/' ? At(text.substr(1)) : text;
  }
};

TEST_P(XdgFolderTest, StartedAnywhereElseTheProgramKeepsItsFilesInTheXdgFolders) {
  const XdgCase& c = GetParam();
  StartPlace place = Place("home");
  place.xdg_config_home = Variable(c.config_home);
  place.xdg_cache_home = Variable(c.cache_home);
  place.xdg_data_home = Variable(c.data_home);
  const WorkingFolders folders = ChooseWorkingFolders(place);
  EXPECT_EQ(folders.settings, At(c.settings) + "/");
  EXPECT_EQ(folders.work, At(c.work) + "/");
  EXPECT_EQ(folders.saver, At(c.saver));
  EXPECT_THAT(folders.made_before_settings, ::testing::ElementsAre(folders.settings, folders.work));
  EXPECT_THAT(folders.to_create, ::testing::ElementsAre(folders.work + "tmp", folders.saver));
  EXPECT_THAT(folders.template_sources, ::testing::ElementsAreArray(place.shared_data));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XdgFolderTest,
    ::testing::Values(
        XdgCase{"defaults_under_home", "", "", "", "home/.config/tessa-quillon", "home/.cache/tessa-quillon",
                "home/.local/share/tessa-quillon/saver"},
        XdgCase{"variables_set", "/cfg", "/cch", "/dat", "cfg/tessa-quillon", "cch/tessa-quillon",
                "dat/tessa-quillon/saver"},
        XdgCase{"relative_variables_ignored", "cfg", "cch", "dat", "home/.config/tessa-quillon",
                "home/.cache/tessa-quillon", "home/.local/share/tessa-quillon/saver"}),
    [](const ::testing::TestParamInfo<XdgCase>& info) { return std::string(info.param.what); });

TEST_F(FolderChoiceTest, WithNoHomeNorXdgFoldersTheCurrentFolderServes) {
  StartPlace place = Place("cards");
  place.home.clear();
  const WorkingFolders folders = ChooseWorkingFolders(place);
  EXPECT_EQ(folders.work, At("cards") + "/");
  EXPECT_EQ(folders.settings, At("cards") + "/");
}

struct PicturesCase {
  const char* what;
  bool settings_here;
  std::vector<const char*> complete;  // folders whose "bin" holds every picture
  const char* expected;
};

class PicturesFolderTest : public FolderChoiceTest, public ::testing::WithParamInterface<PicturesCase> {};

TEST_P(PicturesFolderTest, PicturesComeFromTheFirstFolderThatHoldsThemAll) {
  const PicturesCase& c = GetParam();
  if (c.settings_here) Touch("home/RO2D.cfg");
  for (const char* folder : c.complete) PutEveryPicture(folder);
  // An installation with all but one picture does not count as holding them.
  Touch("usr/share/tessa-quillon/" + BinFiles().front());
  EXPECT_EQ(ChooseWorkingFolders(Place("home")).pictures, At(c.expected) + "/");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PicturesFolderTest,
    ::testing::Values(
        PicturesCase{"installed", false, {"usr/share/tessa-quillon", "build/workdir"}, "usr/share/tessa-quillon"},
        PicturesCase{"build_when_not_installed", false, {"build/workdir"}, "build/workdir"},
        PicturesCase{"nowhere_names_the_installation", false, {}, "usr/share/tessa-quillon"},
        PicturesCase{"settings_folder_with_its_own", true, {"home", "usr/share/tessa-quillon"}, "home"},
        PicturesCase{"settings_folder_without", true, {"usr/share/tessa-quillon"}, "usr/share/tessa-quillon"},
        PicturesCase{"settings_folder_nowhere", true, {}, "home"}),
    [](const ::testing::TestParamInfo<PicturesCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tq::app
