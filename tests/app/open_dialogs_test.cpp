// The open dialogs as the user meets them: the first filter, selected when the dialog comes up,
// lists every file the button can read, whatever the letter case of its extension, and nothing
// else; all files come last. A file picked under the first filter is read as the format its
// extension names.

#include <QFileDialog>
#include <QListView>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {
namespace fs = std::filesystem;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The file names the dialog's list shows as choosable for the folder it is in.
std::set<std::string> ListedFiles(QFileDialog* dialog) {
  std::set<std::string> names;
  auto* list = dialog->findChild<QListView*>("listView");
  if (list == nullptr || list->model() == nullptr) return names;
  const QAbstractItemModel* model = list->model();
  const QModelIndex folder = list->rootIndex();
  for (int row = 0; row < model->rowCount(folder); ++row) {
    const QModelIndex entry = model->index(row, 0, folder);
    if (!(model->flags(entry) & Qt::ItemIsEnabled)) continue;
    names.insert(model->data(entry).toString().toStdString());
  }
  return names;
}

struct OpenDialogCase {
  const char* name;
  bool ps1_card;
  const char* button;
  std::vector<std::string> readable;  // extensions without the dot
};

class OpenDialogsTest : public DesktopTest, public ::testing::WithParamInterface<OpenDialogCase> {};

TEST_P(OpenDialogsTest, TheFirstFilterListsEveryReadableFileInEitherCase) {
  const OpenDialogCase& c = GetParam();
  if (c.ps1_card) fs::copy_file(DemoCard("ps1.img"), adapter_dir_ / "card-port.img", fs::copy_options::overwrite_existing);

  // One file of every readable extension in lower case and one in upper case, among files of
  // extensions the button does not read (the other buttons' formats, and some of no card at all).
  const fs::path folder = temp_.path() / "offered";
  fs::create_directories(folder);
  std::set<std::string> expected;
  for (const std::string& extension : c.readable) {
    for (const std::string& name : {"lower." + extension, "UPPER." + Upper(extension)}) {
      std::ofstream(folder / name) << "x";
      expected.insert(name);
    }
  }
  for (const char* other : {"notes.txt", "save.zip", "card.ps2", "card.mem", "save.psu", "save.mcs", "card.vmc"}) {
    const std::string extension = fs::path(other).extension().string().substr(1);
    if (std::find(c.readable.begin(), c.readable.end(), extension) == c.readable.end()) std::ofstream(folder / other) << "x";
  }

  StartProgram();
  ScanMedia();
  OpenHighlightedMedium();
  ASSERT_EQ(main().sceneState().media[0].kind(), c.ps1_card ? scene::MediumKind::Ps1Card : scene::MediumKind::Ps2Card);

  QStringList filters;
  QString selected;
  std::set<std::string> listed;
  Answer([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    filters = files->nameFilters();
    selected = files->selectedNameFilter();
    files->setDirectory(QString::fromStdString(folder.string()));
    WaitUntil([&] { return ListedFiles(files) == expected; }, 3000);
    listed = ListedFiles(files);
    dialog->close();
  });
  Click(c.button);
  WaitForCardWork();

  ASSERT_GE(filters.size(), 3) << "the readable filter, the formats, all files";
  EXPECT_EQ(selected, filters.front()) << "the dialog does not start on the readable filter";
  EXPECT_EQ(filters.back(), "All files (*)");
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(shown(), std::vector<std::string>{"file dialog"});
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, OpenDialogsTest,
    ::testing::Values(OpenDialogCase{"Ps2LoadSaver", false, "LoadSaverButton", {"psu", "psd", "max", "pws", "cbs", "sps", "xps", "psv"}},
                      OpenDialogCase{"Ps2WriteCard", false, "WriteCardImageButton", {"ps2", "bin"}},
                      OpenDialogCase{"Ps1LoadSaver", true, "LoadSaverButton",
                                     {"ps1", "mcs", "psv", "srm", "bin", "mcb", "mcx", "pda", "psx"}},
                      OpenDialogCase{"Ps1WriteCard", true, "WritePs1Button", {"mem", "pss", "gme", "vmp", "mcr", "mcd"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A PS1 card read into a DexDrive image named in upper case, then written back from it picked under
// the first filter: the image is read as the DexDrive image it is, not taken for a name to be
// given the first format's extension.
class Ps1ImageByExtensionTest : public DesktopTest {};

TEST_F(Ps1ImageByExtensionTest, AnUpperCaseDexDriveImagePickedUnderTheFirstFilterIsWrittenBack) {
  fs::copy_file(DemoCard("ps1.img"), adapter_dir_ / "card-port.img", fs::copy_options::overwrite_existing);
  StartProgram();
  ScanMedia();
  OpenHighlightedMedium();
  const auto card = FileBytes(adapter_dir_ / "card-port.img");
  const std::string image = temp_.file("CARD.GME");

  Answer([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    const QStringList filters = files->nameFilters();
    const auto dexdrive = std::find_if(filters.begin(), filters.end(), [](const QString& f) { return f.contains("*.gme"); });
    ASSERT_NE(dexdrive, filters.end());
    files->selectNameFilter(*dexdrive);
    ChooseFile(image)(dialog);
  });
  Answer(PressOk());  // CARD READ COMPLETE.
  Click("ReadPs1Button");
  WaitForCardWork();
  ASSERT_TRUE(fs::exists(image)) << "no DexDrive image was read";
  ASSERT_EQ(fs::file_size(image), 3904u + 131072u);
  {
    // The first save's directory frame wiped on the card: only the write brings it back.
    std::fstream wipe(adapter_dir_ / "card-port.img", std::ios::in | std::ios::out | std::ios::binary);
    wipe.seekp(128);
    wipe.write(std::string(128, '\0').data(), 128);
  }
  ASSERT_FALSE(FileBytes(adapter_dir_ / "card-port.img") == card);

  Answer([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->selectedNameFilter(), files->nameFilters().front());
    ChooseFile(image)(dialog);
  });
  Answer(PressOk());  // CARD WRITE COMPLETE.
  Click("WritePs1Button");
  WaitForCardWork();
  EXPECT_EQ(shown(), (std::vector<std::string>{"file dialog", "CARD READ COMPLETE.", "file dialog", "CARD WRITE COMPLETE."}));
  EXPECT_TRUE(FileBytes(adapter_dir_ / "card-port.img") == card);
}

}  // namespace
}  // namespace tq::app::testing
