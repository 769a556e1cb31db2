// The erase button and "format card": what the user is asked and told, which erase and page
// commands reach the adapter, and what the card and the saver list hold afterwards.

#include "core/saves/erase_flows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/saves/pc_format_dialog.h"
#include "core/ps2fs/ps2_format.h"
#include "tests/saves/saver_session_fixture.h"
#include "vadapter/card_images.h"

namespace tq::saves::testing {
namespace {

using ::tq::testing::DialogEvent;
using ::tq::testing::DialogKind;
namespace fs = std::filesystem;

constexpr std::size_t kRecord = 528;
constexpr const char* kPs2BlockErase = "8c67";
constexpr const char* kSmBlockErase = "3781";
constexpr const char* kSmPageWrite = "bc35";

// Pages named by the packets of one command in a trace ("send " + code and sub-code in hex).
std::vector<int> PagesSent(const std::vector<std::string>& trace, const char* code_and_sub) {
  std::vector<int> pages;
  for (const auto& line : trace) {
    if (line.rfind("send ", 0) != 0 || line.size() < 13 || line.compare(5, 4, code_and_sub) != 0) continue;
    pages.push_back(std::stoi(line.substr(9, 2), nullptr, 16) | std::stoi(line.substr(11, 2), nullptr, 16) << 8);
  }
  return pages;
}

bool AllBytesAre(const ByteVector& bytes, std::size_t from, std::size_t to, std::uint8_t value) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to),
                     [&](std::uint8_t b) { return b == value; });
}

// Puts a formatted SmartMedia card of `pages` pages in the slot and makes it the medium, on the link
// the fixture set up (setting the fixture up a second time would close the adapter's pipes).
void FormatSmartMediaInSlot(::tq::testing::CardBench& bench, int pages) {
  bench.InsertErasedSmartMedia(pages);
  auto& access = bench.access();
  access.SelectCard(link::DetectedCard::SmartMedia);
  ASSERT_TRUE(access.OpenCard()) << access.LastOpenProblem();
  ps2fs::FormatOptions options;
  options.format_time.year = 2026;
  auto formatted = ps2fs::FormatPs2Card(access, options);
  ASSERT_TRUE(formatted.ok()) << formatted.message();
  access.CloseCard();
}

SaverContents OneSaver() { return SaverContents{"BASLUS-20001ERASE", {{"DATA", ByteVector(3000, 0x42)}}}; }

// ---- The erase button --------------------------------------------------------------------------

struct EraseCase {
  const char* label;
  bool smart_media;
  int pages;
  const char* medium_name;
  const char* erase_packet;
  int pages_per_block;
};

class EraseButton : public SaverSessionTest, public ::testing::WithParamInterface<EraseCase> {
 protected:
  void UseFormattedSmartMedia(int pages) {
    FormatSmartMediaInSlot(bench_, pages);
    smart_media_ = true;
    session_.component().CardAccess().SelectCard(link::DetectedCard::SmartMedia);
    bench_.TakeTrace();
  }
  void SetUp() override {
    SaverSessionTest::SetUp();
    if (GetParam().smart_media) UseFormattedSmartMedia(GetParam().pages);
    PutSaver(OneSaver());
    OpenCard();
    ASSERT_EQ(session_.saverList().Count, 1);
    bench_.TakeTrace();
  }
};

TEST_P(EraseButton, YesErasesEveryBlockAndForgetsTheSaversTheCardNoLongerHas) {
  const EraseCase& c = GetParam();
  const int rebuilt_before = lists_rebuilt_;
  dialogs_.AnswerYesNo(true);

  const FlowOutcome report = EraseButtonClick(session_);

  EXPECT_TRUE(report.done()) << report.reason;
  const std::string medium = c.medium_name;
  // A beep before the question, the progress box while the blocks are erased (where the work can
  // be stopped), and a beep when the erase pass ends.
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::Beep, ""},
                                                         {DialogKind::AskYesNo, "Do You want to Erase " + medium + " ?"},
                                                         {DialogKind::ShowProgress, "CARD ERASING..."},
                                                         {DialogKind::HideProgress, ""},
                                                         {DialogKind::Beep, ""},
                                                         {DialogKind::Inform, medium + " Erase complete. "}}))
      << dialogs_.Transcript();
  const auto erased = PagesSent(bench_.TakeTrace(), c.erase_packet);
  ASSERT_EQ(erased.size(), static_cast<std::size_t>(c.pages / c.pages_per_block));
  for (std::size_t i = 0; i < erased.size(); ++i) ASSERT_EQ(erased[i], static_cast<int>(i) * c.pages_per_block);
  const ByteVector image = CardBytes();
  EXPECT_TRUE(AllBytesAre(image, 0, image.size(), 0xFF));
  // Nothing of the erased file system may still be chosen and acted on.
  EXPECT_EQ(session_.saverList().Count, 0);
  EXPECT_TRUE(session_.catalog().CatalogList().empty());
  EXPECT_GT(lists_rebuilt_, rebuilt_before);
}

TEST_P(EraseButton, NoLeavesCardAndSaversAlone) {
  const ByteVector before = CardBytes();
  dialogs_.AnswerYesNo(false);

  const FlowOutcome report = EraseButtonClick(session_);

  EXPECT_FALSE(report.done());
  EXPECT_EQ(dialogs_.Count(DialogKind::Inform), 0) << dialogs_.Transcript();
  EXPECT_TRUE(PagesSent(bench_.TakeTrace(), GetParam().erase_packet).empty());
  EXPECT_EQ(CardBytes(), before);
  EXPECT_EQ(session_.saverList().Count, 1);
}

INSTANTIATE_TEST_SUITE_P(Media, EraseButton,
                         ::testing::Values(EraseCase{"Ps2Card", false, 16384, "PS2 MemoryCard", kPs2BlockErase, 16},
                                           EraseCase{"SmartMedia16M", true, 32768, "SmartMedia(tm)Card", kSmBlockErase,
                                                     32}),
                         [](const auto& info) { return std::string(info.param.label); });

class EraseFlows : public SaverSessionTest {};

TEST_F(EraseFlows, EraseWithoutACardAsksNothingAndSaysItCannotConnect) {
  fs::remove(bench_.cardPortImage());

  const FlowOutcome report = EraseButtonClick(session_);

  EXPECT_EQ(report.end, FlowOutcome::End::Refused);
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::Inform, "Cannot Connect to PS."}}))
      << dialogs_.Transcript();
}

TEST_F(EraseFlows, EraseOfAPs1CardIsRefusedWithAReason) {
  ASSERT_TRUE(vadapter::CreateFormattedPs1Image(bench_.cardPortImage()).ok());
  const ByteVector before = CardBytes();

  const FlowOutcome report = EraseButtonClick(session_);

  EXPECT_EQ(report.end, FlowOutcome::End::Refused);
  EXPECT_NE(report.reason.find("PS1 card"), std::string::npos) << report.reason;
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Cannot Connect to PS."});
  EXPECT_EQ(CardBytes(), before);
}

TEST_F(EraseFlows, EraseThatFailsPartWayNeverSaysCompleteAndTellsWhy) {
  PutSaver(OneSaver());
  OpenCard();
  dialogs_.AnswerYesNo(true);
  bench_.adapter().SetFaultPlan({.fail_transfer = 40});

  const FlowOutcome report = EraseButtonClick(session_);

  EXPECT_EQ(report.end, FlowOutcome::End::Failed);
  const auto informs = dialogs_.Informs();
  ASSERT_EQ(informs.size(), 1u) << dialogs_.Transcript();
  EXPECT_EQ(informs[0].find("Erase complete"), std::string::npos);
  EXPECT_NE(informs[0].find("erasing the block"), std::string::npos) << informs[0];
  // Part of the card is gone: the list of what was on it must go too.
  EXPECT_EQ(session_.saverList().Count, 0);
}

// ---- "format card" -----------------------------------------------------------------------------

// A template whose page records tell their page number in every data byte; the spare bytes are 5Ah.
ByteVector MakeTemplate(int records) {
  ByteVector bytes(static_cast<std::size_t>(records) * kRecord, 0x5A);
  for (int page = 0; page < records; ++page) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page) * kRecord, 512, static_cast<std::uint8_t>(page * 7 + 1));
  }
  return bytes;
}

class FormatCard : public SaverSessionTest {
 protected:
  // An erased SmartMedia card, chosen as the medium: the format needs no file system on it.
  void UseSmartMedia(int megabytes) {
    bench_.InsertErasedSmartMedia(vadapter::SmartMediaPagesFor(megabytes));
    session_.component().CardAccess().SelectCard(link::DetectedCard::SmartMedia);
    bench_.TakeTrace();
  }
  ByteVector SmartMediaBytes() const { return ps2fs::fstest::ReadFileBytes(bench_.smartMediaImage()); }
  std::string WorkFile(const std::string& name) const { return bench_.workFolder().string() + "/" + name; }
  void PutTemplate(const std::string& name, int records) {
    ps2fs::fstest::WriteFileBytes(WorkFile(name), MakeTemplate(records));
  }
  // The type dialog: OK with the preselection, or with radio button `click` first.
  void AnswerType(bool ok, int click = -1) {
    dialogs_.AnswerSmartMediaType([=](saves::TPCformatDlg& dialog) {
      if (click >= 0) dialog.ClickRadio(click);
      if (ok) dialog.PressOk();
    });
  }
  saves::TPCformatDlg type_dialog_;
};

TEST_F(FormatCard, ProgramsTheTemplateOfTheCardsSizeAfterBothWarnings) {
  UseSmartMedia(16);
  PutTemplate("pcf16M.bin", 1152);
  AnswerType(true);
  dialogs_.AnswerYesNo(true);
  dialogs_.AnswerYesNo(true);

  const FlowOutcome report = FormatCardButtonClick(session_, type_dialog_);

  EXPECT_TRUE(report.done()) << report.reason;
  EXPECT_EQ(type_dialog_.TemplateName(), "pcf16M.bin");
  EXPECT_EQ(dialogs_.events(),
            (std::vector<DialogEvent>{
                {DialogKind::ChooseSmartMediaType, ""},
                {DialogKind::Beep, ""},
                {DialogKind::AskYesNo, "The SmartMedia(tm) will be Erease, SmartMedia(tm) data will be lose, Erase?"},
                {DialogKind::Beep, ""},
                {DialogKind::AskYesNo,
                 "The SmartMedia(tm) turn to Unformated card show in PS2, and Show Driver in PC(must logical format need "
                 "on PC), Continous?"},
                {DialogKind::Beep, ""},  // the erase pass ended
                {DialogKind::ShowMessage,
                 "Now SmartMedia(tm) turn to PC Format(Phyical formated)..Please Use PC for Logical Format now."}}))
      << dialogs_.Transcript();

  // The whole card erased (1024 blocks of 32 pages), then 36 blocks erased again and programmed.
  const auto trace = bench_.TakeTrace();
  const auto erases = PagesSent(trace, kSmBlockErase);
  ASSERT_EQ(erases.size(), 1024u + 36u);
  for (int i = 0; i < 36; ++i) EXPECT_EQ(erases[1024 + static_cast<std::size_t>(i)], i * 32);
  const auto written = PagesSent(trace, kSmPageWrite);
  ASSERT_EQ(written.size(), 1152u);
  EXPECT_EQ(written.back(), 1151);
  const ByteVector image = SmartMediaBytes();
  EXPECT_EQ(image[0], 1);
  EXPECT_EQ(image[700 * kRecord + 100], static_cast<std::uint8_t>(700 * 7 + 1));
  EXPECT_EQ(image[1151 * kRecord], static_cast<std::uint8_t>(1151 * 7 + 1));
  EXPECT_TRUE(AllBytesAre(image, 1152 * kRecord, image.size(), 0xFF));
}

// Each way out before the card is touched: no erase command reaches the adapter and nothing is told.
struct FormatRefusal {
  const char* label;
  bool type_ok;
  int yes_answers;  // of the two warnings, how many are answered Yes before the first No
};

class FormatCardRefusals : public FormatCard, public ::testing::WithParamInterface<FormatRefusal> {};

TEST_P(FormatCardRefusals, SendNoEraseCommand) {
  const FormatRefusal& c = GetParam();
  UseSmartMedia(8);
  PutTemplate("pcf8M.bin", 1152);
  const ByteVector before = SmartMediaBytes();
  AnswerType(c.type_ok);
  if (c.type_ok) {
    for (int i = 0; i < c.yes_answers; ++i) dialogs_.AnswerYesNo(true);
    dialogs_.AnswerYesNo(false);
  }

  const FlowOutcome report = FormatCardButtonClick(session_, type_dialog_);

  EXPECT_FALSE(report.done());
  EXPECT_TRUE(dialogs_.ScriptUsedUp());
  EXPECT_EQ(dialogs_.Count(DialogKind::Inform) + dialogs_.Count(DialogKind::ShowMessage), 0) << dialogs_.Transcript();
  const auto trace = bench_.TakeTrace();
  EXPECT_TRUE(PagesSent(trace, kSmBlockErase).empty());
  EXPECT_TRUE(PagesSent(trace, kSmPageWrite).empty());
  EXPECT_EQ(SmartMediaBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, FormatCardRefusals,
                         ::testing::Values(FormatRefusal{"CancelInTypeDialog", false, 0},
                                           FormatRefusal{"NoToTheEraseWarning", true, 0},
                                           FormatRefusal{"NoToTheUnformattedWarning", true, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FormatCard, MissingTemplateIsNamedWithItsFullPath) {
  UseSmartMedia(16);
  const ByteVector before = SmartMediaBytes();
  AnswerType(true);
  dialogs_.AnswerYesNo(true);
  dialogs_.AnswerYesNo(true);

  const FlowOutcome report = FormatCardButtonClick(session_, type_dialog_);

  EXPECT_EQ(report.end, FlowOutcome::End::Refused);
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Missing file " + WorkFile("pcf16M.bin")});
  EXPECT_EQ(dialogs_.events().back(), (DialogEvent{DialogKind::Inform, "Missing file " + WorkFile("pcf16M.bin")}));
  EXPECT_EQ(dialogs_.events()[dialogs_.events().size() - 2], (DialogEvent{DialogKind::Beep, ""}));
  EXPECT_TRUE(PagesSent(bench_.TakeTrace(), kSmBlockErase).empty());
  EXPECT_EQ(SmartMediaBytes(), before);
}

TEST_F(FormatCard, TheUsersRadioChoiceOverridesThePreselection) {
  UseSmartMedia(16);
  PutTemplate("pcf16M.bin", 1152);
  AnswerType(true, 0);  // 4 MB: no such template in the folder
  dialogs_.AnswerYesNo(true);
  dialogs_.AnswerYesNo(true);

  (void)FormatCardButtonClick(session_, type_dialog_);

  EXPECT_EQ(type_dialog_.TemplateName(), "pcf4M.bin");
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Missing file " + WorkFile("pcf4M.bin")});
}

TEST_F(FormatCard, ShortTemplateIsRefusedBeforeTheCardIsErased) {
  UseSmartMedia(16);
  PutTemplate("pcf16M.bin", 1151);
  const ByteVector before = SmartMediaBytes();
  AnswerType(true);
  dialogs_.AnswerYesNo(true);
  dialogs_.AnswerYesNo(true);

  const FlowOutcome report = FormatCardButtonClick(session_, type_dialog_);

  EXPECT_EQ(report.end, FlowOutcome::End::Refused);
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Format Not Complete.."});
  EXPECT_EQ(dialogs_.Count(DialogKind::ShowMessage), 0);
  EXPECT_TRUE(PagesSent(bench_.TakeTrace(), kSmBlockErase).empty());
  EXPECT_EQ(SmartMediaBytes(), before);
}

TEST_F(FormatCard, IsOnlyForSmartMedia) {
  const ByteVector before = CardBytes();  // the fixture's PS2 card in the card port

  const FlowOutcome report = FormatCardButtonClick(session_, type_dialog_);

  EXPECT_EQ(report.end, FlowOutcome::End::Refused);
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::Beep, ""},
                                                         {DialogKind::Inform, "Only for Smartmedia(TM)."}}));
  EXPECT_TRUE(bench_.TakeTrace().empty());
  EXPECT_EQ(CardBytes(), before);
}

// A 64 MB card has no template: the dialog keeps its earlier choice, and before any choice OK leads to
// "Missing file " and the bare working folder. A template that is there still may not be written to a
// card the adapter cannot address whole: the card is left as it was.
TEST_F(FormatCard, SixtyFourMegabyteCardPreselectsNothing) {
  UseSmartMedia(64);
  AnswerType(true);
  dialogs_.AnswerYesNo(true);
  dialogs_.AnswerYesNo(true);
  (void)FormatCardButtonClick(session_, type_dialog_);
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Missing file " + bench_.workFolder().string() + "/"});

  dialogs_.ClearEvents();
  PutTemplate("pcf32M.bin", 1152);
  AnswerType(true, 3);
  dialogs_.AnswerYesNo(true);
  dialogs_.AnswerYesNo(true);
  bench_.TakeTrace();
  const FlowOutcome report = FormatCardButtonClick(session_, type_dialog_);
  EXPECT_EQ(report.end, FlowOutcome::End::Refused);
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Format Not Complete.."});
  EXPECT_NE(report.reason.find("not changed"), std::string::npos) << report.reason;
  EXPECT_TRUE(PagesSent(bench_.TakeTrace(), kSmBlockErase).empty());

  // The dialog model keeps the choice for the next use.
  dialogs_.ClearEvents();
  dialogs_.AnswerSmartMediaType([](saves::TPCformatDlg& dialog) {
    EXPECT_EQ(dialog.TemplateName(), "pcf32M.bin");
    EXPECT_TRUE(dialog.IsChecked(3));
  });
  (void)FormatCardButtonClick(session_, type_dialog_);
}

}  // namespace
}  // namespace tq::saves::testing
