// The card operations over the emulated USB adapter, through the real UsbTransport, against the same
// operations over the virtual adapter directly: the card images, the PC files, the link trace and
// everything the user is shown must come out the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/ps1/ps1_test_support.h"
#include "tests/saves/saver_session_fixture.h"
#include "tests/usb/usb_bench.h"
#include "tests/usb/usb_journey.h"
#include "vadapter/virtual_adapter.h"

namespace tq::usbtest {
namespace {

namespace fs = std::filesystem;
using link::DetectedCard;

// Chooses the saver list entry of the saver directory `name`.
void ChooseSaver(Stage& stage, const std::string& name) {
  // The saver list holds indices into the catalog; each entry's DirIndex is bounds-checked before
  // its name is read.
  const auto& list = stage.session.saverList();
  const auto& catalog = stage.session.catalog().CatalogList();
  // The chosen index is the list position i, not the catalog index; a name found nowhere is a
  // non-fatal failure and leaves the choice as it was.
  for (std::int32_t i = 0; i < list.Count; ++i) {
    const auto index = static_cast<std::size_t>(list.entries[static_cast<std::size_t>(i)].DirIndex);
    if (index < catalog.size() && catalog[index].fileip.name == name) {
      stage.session.SetChosenIndex(i);
      return;
    }
  }
  ADD_FAILURE() << "no saver " << name << " in the saver list";
}

// Collects only saver directories at the catalog's root, in catalog order, so the comparison in
// SaverButtons depends on that order.
std::vector<std::string> SaverNames(const Stage& stage) {
  std::vector<std::string> names;
  for (const auto& node : stage.session.catalog().CatalogList()) {
    if (node.inRoot && node.fileip.IsSaverDirectory()) names.push_back(node.fileip.name);
  }
  return names;
}

// The ASSERTs return only from this helper, so a caller's later steps still run after a failed
// scan or open.
void ScanAndOpen(Stage& stage, DetectedCard medium) {
  const auto found = stage.session.Scan();
  ASSERT_TRUE(found.ok()) << found.message();
  ASSERT_NE(std::find(found->begin(), found->end(), medium), found->end());
  ASSERT_TRUE(stage.session.OpenMedium(medium)) << stage.dialogs.Transcript();
}

// Backs the first saver up, restores a new one from a file and deletes the second.
void SaverButtons(Stage& stage, DetectedCard medium) {
  // Each answer is queued on the scripted dialogs before its button, because the button asks its
  // question while it runs.
  ScanAndOpen(stage, medium);
  ChooseSaver(stage, "BASLUS-20001AAAA");
  // first.psu is the file the journey table requires in the PC folder after the PS2 and SmartMedia
  // runs.
  stage.dialogs.AnswerSaveFile(stage.pc + "first.psu");
  EXPECT_TRUE(stage.session.Backup().done()) << stage.dialogs.Transcript();

  const std::string restored = stage.pc + "restored.psu";
  // The saver file is built and written into the PC folder before LoadSaver asks to open it, under
  // the third saver's directory name so the final list can name it.
  ps2fs::fstest::WriteFileBytes(restored,
                                ps2fs::fstest::BuildSaverFile(TitledSaver("BASLUS-20001CCCC", "THIRD", 9000, 3)));
  stage.dialogs.AnswerOpenFile(restored);
  EXPECT_TRUE(stage.session.LoadSaver().done()) << stage.dialogs.Transcript();

  // The second saver is chosen by name again rather than by a kept list position.
  ChooseSaver(stage, "BASLUS-20001BBBB");
  stage.dialogs.AnswerConfirm(true);
  EXPECT_TRUE(stage.session.Delete().done()) << stage.dialogs.Transcript();
  // After the three buttons the first saver and the restored one remain, the second having been
  // deleted.
  EXPECT_EQ(SaverNames(stage), (std::vector<std::string>{"BASLUS-20001AAAA", "BASLUS-20001CCCC"}))
      << stage.dialogs.Transcript();
}

// Two savers with distinct names and titles, placed on the cards of both the PS2 and the
// SmartMedia journeys.
const std::vector<ps2fs::fstest::SaverContents> kTwoSavers{TitledSaver("BASLUS-20001AAAA", "FIRST", 3000, 1),
                                                           TitledSaver("BASLUS-20001BBBB", "SECOND", 20000, 2)};

// One parameter of the comparison: how the card folder is filled, the steps, and the expectations
// that do not come from comparing the two runs.
struct Journey {
  const char* name;
  // Fills the folder the adapter serves once; the same contents are then copied to both adapters.
  std::function<void(const std::string& folder)> cards;
  Steps steps;
  // A file the run must leave in the PC folder, and whether the card must change.
  const char* pc_file;
  bool changes_card;
};

void PrintTo(const Journey& journey, std::ostream* out) { *out << journey.name; }

// Each journey runs twice, first directly on the virtual adapter and then over emulated USB.
const Journey kJourneys[] = {
    {"Ps2CardSaverButtons", [](const std::string& folder) { PutPs2Card(folder, false, 16384, kTwoSavers); },
     [](Stage& stage) { SaverButtons(stage, DetectedCard::PS2); }, "first.psu", true},
    {"SmartMediaSaverButtons", [](const std::string& folder) { PutPs2Card(folder, true, 8192, kTwoSavers); },
     [](Stage& stage) { SaverButtons(stage, DetectedCard::SmartMedia); }, "first.psu", true},
    {"Ps1WholeCardReadAndWrite", [](const std::string& folder) { PutPs1Card(folder); },
     [](Stage& stage) {
       ScanAndOpen(stage, DetectedCard::PS1);
       stage.dialogs.AnswerSaveFile(stage.pc + "card.mem", 1);
       EXPECT_TRUE(stage.session.ReadPs1Image().done()) << stage.dialogs.Transcript();
       // A different card with single-block saves in blocks 1, 2 and 5 is written to the PC
       // folder, so writing the whole image changes the card.
       ps1::testing::Ps1CardBuilder other;
       other.SingleBlockSaves({1, 2, 5}).Block(1, 11, "ONE").Block(2, 12, "TWO").Block(5, 13, "FIVE");
       ps1::testing::WriteWholeFile(stage.pc + "other.pss", other.bytes());
       stage.dialogs.AnswerOpenFile(stage.pc + "other.pss", 2);
       EXPECT_TRUE(stage.session.WritePs1Image().done()) << stage.dialogs.Transcript();
     },
     "card.mem", true},
    {"Ps1SaverButtons", [](const std::string& folder) { PutPs1Card(folder); },
     [](Stage& stage) {
       // PS1 savers are chosen by list position: 0 for the backup, then 1 for the delete after the
       // restore.
       ScanAndOpen(stage, DetectedCard::PS1);
       stage.session.SetChosenIndex(0);
       stage.dialogs.AnswerSaveFile(stage.pc + "first.ps1");
       EXPECT_TRUE(stage.session.Backup().done()) << stage.dialogs.Transcript();
       const std::string restored = stage.pc + "restored.ps1";
       ps1::testing::WriteWholeFile(restored, ps1::testing::MakeSaverFile("BASLUS-00009NEW", 16384, 2, 21));
       stage.dialogs.AnswerOpenFile(restored);
       EXPECT_TRUE(stage.session.LoadSaver().done()) << stage.dialogs.Transcript();
       stage.session.SetChosenIndex(1);
       stage.dialogs.AnswerConfirm(true);
       EXPECT_TRUE(stage.session.Delete().done()) << stage.dialogs.Transcript();
     },
     "first.ps1", true},
    {"EmptyAdapterScan", [](const std::string&) {},
     [](Stage& stage) {
       // With no card files the scan must succeed with an empty list and opening a PS2 card must
       // fail; nothing is written, so pc_file is null and the card must stay as it was.
       const auto found = stage.session.Scan();
       ASSERT_TRUE(found.ok()) << found.message();
       EXPECT_TRUE(found->empty());
       EXPECT_FALSE(stage.session.OpenMedium(DetectedCard::PS2));
     },
     nullptr, false},
    {"SmartMediaErase", [](const std::string& folder) { PutPs2Card(folder, true, 8192, kTwoSavers); },
     [](Stage& stage) {
       ScanAndOpen(stage, DetectedCard::SmartMedia);
       // Erase asks a yes/no question, answered yes before the call.
       stage.dialogs.AnswerYesNo(true);
       EXPECT_TRUE(stage.session.Erase().done()) << stage.dialogs.Transcript();
     },
     nullptr, true},
};

class UsbSameAsVirtualTest : public EmulatedUsbTest, public ::testing::WithParamInterface<Journey> {};

TEST_P(UsbSameAsVirtualTest, LeavesTheSameCardsFilesTraceAndDialogs) {
  const Journey& journey = GetParam();
  // The card folder is filled once and recorded as `before`, then copied into two separate
  // folders, so both runs start from identical images and neither sees the other's writes.
  const std::string cards = (temp_.path() / "cards").string();
  fs::create_directories(cards);
  journey.cards(cards);
  // A fatal failure inside the card filler only returns from the lambda, so the test must stop
  // here itself.
  if (HasFatalFailure()) return;
  const auto before = FilesBelow(cards);
  const std::string direct_folder = (temp_.path() / "direct-adapter").string();
  CopyFolder(cards, direct_folder);
  CopyFolder(cards, UsbFolder());

  vadapter::VirtualAdapter direct(direct_folder);
  // The direct run comes first and needs no plug; its outcome is what the USB run must reproduce.
  direct.Connect();
  const RunOutcome expected = RunSteps(direct, direct_folder, (temp_.path() / "direct-pc").string(),
                                       (temp_.path() / "direct-work").string(), journey.steps);

  // The emulator is plugged only after the direct run, and the USB transport must find it at
  // connect.
  EXPECT_EQ(emulator_->Plug(), "");
  link::UsbTransport& usb = ConnectUsb();
  ASSERT_TRUE(usb.IsPresent()) << usb.Problem();
  // Each run gets its own PC and work folders; the dialog text shows the PC folder as "PC/", so
  // the different folder paths do not make the runs differ.
  const RunOutcome got = RunSteps(usb, UsbFolder(), (temp_.path() / "usb-pc").string(),
                                  (temp_.path() / "usb-work").string(), journey.steps);

  EXPECT_EQ(got.problem, expected.problem);
  if (journey.pc_file != nullptr) {
    EXPECT_TRUE(got.pc_files.count(journey.pc_file)) << got.dialogs;
  }
  // Compared against the images before the run, not the direct run's, so a journey that must
  // change the card fails if neither run changed it.
  EXPECT_EQ(got.cards != before, journey.changes_card);
  // Compared with == rather than EXPECT_EQ so a mismatch prints one short message instead of whole
  // images.
  EXPECT_TRUE(got.cards == expected.cards) << "the card images differ";
  EXPECT_TRUE(got.pc_files == expected.pc_files) << "the PC files differ";
  // The traces must match line by line, pauses included.
  EXPECT_EQ(got.trace, expected.trace);
  EXPECT_EQ(got.dialogs, expected.dialogs);
  // Every transfer of the trace went over the emulated USB pipes, and nothing else did.
  const auto transfers = std::count_if(got.trace.begin(), got.trace.end(),
                                       [](const std::string& line) { return line.rfind("sleep", 0) != 0; });
  // rfind at position 0 only tests the prefix; for example a trace of five lines, two of them
  // starting with "sleep", expects three bulk transfers.
  EXPECT_EQ(emulator_->bulkTransfers(), transfers);
}

// The journey name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Journeys, UsbSameAsVirtualTest, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<Journey>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::usbtest
