// The whole-card PS1 image buttons: the PS1 check and its three refusals, the name forcing by the
// dialog's filter, the overwrite question, and the bytes of ".mem" and ".pss" images both ways.

#include "core/saves/image_flows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/link/link_recorder.h"
#include "core/saves/saver_session.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_dialogs.h"
#include "vadapter/card_images.h"

namespace tq::saves {
namespace {

using ::tq::testing::DialogEvent;
using ::tq::testing::DialogKind;
using ByteVector = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Bytes per card frame, used for every frame offset below; 1024 frames of this size make up kCard.
constexpr std::size_t kFrame = 128;
// Whole PS1 card in bytes: 131072 = 1024 frames × 128 = 16 blocks × 8192, so a ".pss" image is
// exactly this long and a ".mem" image is 64 bytes longer.
constexpr std::size_t kCard = 131072;

// Thin wrapper so the test bodies and the bad-image table can write a file in one call.
void WriteBytes(const std::string& path, const ByteVector& bytes) { ::tq::testing::WriteFileBytes(path, bytes); }

// A formatted PS1 card whose data blocks hold a pattern that tells each frame, with one one-block
// save "BASLUS-00001IMG" in slot 0.
ByteVector PatternedCard() {
  // Starts from the bench's formatted card so every frame outside the directory and slot 0's data
  // is a valid empty card.
  ByteVector card = vadapter::FormattedPs1Card();
  // Fills from frame 64 (byte 8192, the first data block) to the end with the frame number plus
  // the offset mod 13, truncated to a byte; byte 8197 gets 64 + 7 = 71. The mod-13 term varies
  // bytes inside a frame, so a copy shifted by a frame or a byte no longer matches.
  for (std::size_t i = 64 * kFrame; i < card.size(); ++i) card[i] = static_cast<std::uint8_t>(i / kFrame + i % 13);
  // Slot 0's directory entry is frame 1, right after the card's header frame.
  std::uint8_t* dir = &card[1 * kFrame];
  // Clears the whole entry first so the XOR at the end runs over known bytes and its check byte
  // starts from zero.
  std::fill_n(dir, kFrame, 0);
  // Marks the slot as a save's first block, the same 51h the ".ps1" files' directory frame
  // carries.
  dir[0] = 0x51;
  // The size field is little-endian in bytes 4–7, so 0x20 in byte 5 makes 0x00002000.
  dir[5] = 0x20;  // 8192 bytes
  // A link of FFFFh in bytes 8–9: this block is the last of the save.
  dir[8] = dir[9] = 0xFF;
  const std::string name = "BASLUS-00001IMG";
  // The save's name starts at byte 10 of the entry.
  std::copy(name.begin(), name.end(), dir + 10);
  // Byte 127 becomes the XOR of bytes 0–126; it was zeroed by the fill, so it accumulates from
  // zero.
  for (int i = 0; i < 127; ++i) dir[127] ^= dir[i];
  // "SC" at the start of slot 0's data block (frame 64), where a save's data begins.
  card[64 * kFrame] = 'S';
  card[64 * kFrame + 1] = 'C';
  return card;
}

// Fixture: a bench with a PS1 card in the port, a session driven through recording transport and
// clock, and the PS1 card already opened, so each test begins at its own button press.
class Ps1ImageFlows : public ::testing::Test {
 protected:
  // Inserting the card before Start means the bench runs with a PS1 card present from the first
  // exchange.
  void SetUp() override {
    bench_.InsertPs1Card();
    bench_.Start();
    // The work folder is passed with a trailing slash; the session is given paths built by
    // appending to it.
    auto initialised = session_.Initialise(transport_, clock_, bench_.workFolder().string() + "/");
    ASSERT_TRUE(initialised.ok()) << initialised.message();
    // On failure the dialog transcript shows what the session asked or told while opening.
    ASSERT_TRUE(session_.OpenMedium(link::DetectedCard::PS1)) << dialogs_.Transcript();
    // Opening the card leaves dialog events and link trace behind; both are dropped so a test's
    // expectations see only its own flow.
    dialogs_.ClearEvents();
    bench_.TakeTrace();
  }
  // A path inside the bench's temporary folder, for the image files a test chooses in the dialogs.
  std::string TempFile(const std::string& name) { return bench_.temp().file(name); }
  // The card as the bench holds it: the card-port image file, read fresh on each call so it shows
  // what a flow wrote.
  ByteVector Card() const { return ::tq::testing::ReadFileBytes(bench_.cardPortImage()); }
  // Replaces the bench's card bytes after SetUp has opened the card; a flow then works on these
  // bytes.
  void PutCard(const ByteVector& card) { WriteBytes(bench_.cardPortImage(), card); }
  // Whether the trace holds an identify exchange (reset packet with argument 3).
  bool Identified(const std::vector<std::string>& trace) const {
    // rfind with position 0 only matches at the start, so this is a prefix test on each trace
    // line.
    return std::any_of(trace.begin(), trace.end(), [](const std::string& line) { return line.rfind("send ca5903", 0) == 0; });
  }

  ::tq::testing::CardBench bench_;
  // Members are built in declaration order: bench_ must come before transport_ and clock_, which
  // take its adapter, clock and recorder.
  link::RecordingTransport transport_{bench_.adapter(), bench_.recorder()};
  link::RecordingClock clock_{bench_.clock(), bench_.recorder()};
  ::tq::testing::ScriptedDialogs dialogs_;
  // The session is built on dialogs_, declared just above, so the scripted answers reach every
  // flow.
  SaverSession session_{dialogs_};
};

// ---- Name forcing --------------------------------------------------------------------------------

struct ForcingCase {
  // The path the dialog returns, as the user typed it.
  const char* chosen;
  // The dialog filter the user left selected: 1 is the ".mem" filter and 2 the ".pss" one, in the
  // order the read test checks their descriptions.
  int filter;
  // The path the flow should actually use.
  const char* forced;
};

// Pure function test: no bench or session is needed for ForcedImagePath.
class ImageNameForcing : public ::testing::TestWithParam<ForcingCase> {};

TEST_P(ImageNameForcing, ExtensionFollowsTheFilter) {
  // FileChoice pairs the chosen path with the filter index, as the dialog answers do.
  EXPECT_EQ(ForcedImagePath(FileChoice{GetParam().chosen, GetParam().filter}), GetParam().forced);
}

// A missing or different extension is replaced by the filter's in upper case, and ".mem2" counts
// as different; a matching extension keeps its spelling in any case; a dot in a folder name is not
// taken as the file's extension.
INSTANTIATE_TEST_SUITE_P(Names, ImageNameForcing,
                         ::testing::Values(ForcingCase{"/d/card.pss", 1, "/d/card.MEM"},
                                           ForcingCase{"/d/x.mem2", 1, "/d/x.MEM"},
                                           ForcingCase{"/d/card", 2, "/d/card.PSS"},
                                           ForcingCase{"/d/card.mem", 2, "/d/card.PSS"},
                                           // already the filter's kind: the user's spelling stays
                                           ForcingCase{"/d/card.pss", 2, "/d/card.pss"},
                                           ForcingCase{"/d/Card.Mem", 1, "/d/Card.Mem"},
                                           ForcingCase{"/d.mem/card", 1, "/d.mem/card.MEM"}));

// ---- Card to file --------------------------------------------------------------------------------

TEST_F(Ps1ImageFlows, ReadWritesAMemImageWithItsHeader) {
  // The patterned card makes a wrong frame order or offset in the image show up as a byte
  // mismatch.
  PutCard(PatternedCard());
  const std::string path = TempFile("card.mem");
  // Filter 1 with a ".mem" name, so the forced name is the path itself.
  dialogs_.AnswerSaveFile(path, 1);

  const FlowOutcome report = ReadPs1CardToImage(session_);

  EXPECT_TRUE(report.done()) << report.reason;
  // The read reports progress, hides it, informs, then beeps; no overwrite question appears
  // because the file does not exist yet.
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::SaveFile, path},
                                                         {DialogKind::ShowProgress, "CARD READING..."},
                                                         {DialogKind::HideProgress, ""},
                                                         {DialogKind::Inform, "CARD READ COMPLETE."},
                                                         {DialogKind::Beep, ""}}))
      << dialogs_.Transcript();
  // Exactly one save dialog was shown, so the filter and folder checks below look at it.
  ASSERT_EQ(dialogs_.SaveRequests().size(), 1u);
  // Filter 1 is the ".mem" kind and filter 2 the ".pss" kind, the numbering the forcing cases use.
  EXPECT_EQ(dialogs_.SaveRequests()[0].filters[0].description, "CONNECTIX VGS (.mem)");
  EXPECT_EQ(dialogs_.SaveRequests()[0].filters[1].description, "PS2 MEMORY QUILLON (.pss)");
  EXPECT_EQ(dialogs_.SaveRequests()[0].initial_folder, session_.DialogFolder());
  const ByteVector image = ::tq::testing::ReadFileBytes(path);
  // 64 header bytes plus the 131072 card bytes.
  ASSERT_EQ(image.size(), 64 + kCard);
  // A ".mem" image begins with the "VgsM" signature; the bad-image cases refuse files without it.
  EXPECT_EQ(ByteVector(image.begin(), image.begin() + 4), (ByteVector{'V', 'g', 's', 'M'}));
  EXPECT_EQ(image[17], 0x02);
  const ByteVector card = Card();
  // Everything after the 64-byte header is the card, frame for frame.
  EXPECT_TRUE(std::equal(card.begin(), card.end(), image.begin() + 64));
  // A spot check deep in the card (frame 700) that the header offset was kept.
  EXPECT_EQ(image[64 + 700 * kFrame + 3], card[700 * kFrame + 3]);
  // 1024 = kCard / kFrame; the position reaching the maximum shows the gauge ran to the end.
  EXPECT_EQ(dialogs_.GaugeMax(), 1024);
  EXPECT_EQ(dialogs_.GaugePosition(), 1024);
  // The read begins with an identify exchange on the link.
  EXPECT_TRUE(Identified(bench_.TakeTrace()));
}

TEST_F(Ps1ImageFlows, ReadWithThePssFilterWritesTheBareFrames) {
  PutCard(PatternedCard());
  // Filter 2 forces "card.bin" to "card.PSS", so nothing is written under the chosen name.
  dialogs_.AnswerSaveFile(TempFile("card.bin"), 2);

  const FlowOutcome report = ReadPs1CardToImage(session_);

  EXPECT_TRUE(report.done()) << report.reason;
  EXPECT_FALSE(fs::exists(TempFile("card.bin")));
  // A ".pss" image is the bare card frames, with no header.
  EXPECT_EQ(::tq::testing::ReadFileBytes(TempFile("card.PSS")), Card());
}

TEST_F(Ps1ImageFlows, ReadOverAnExistingFileAsksFirst) {
  const std::string path = TempFile("card.mem");
  // A three-byte file stands in the way, so overwriting it is visible by its size.
  WriteBytes(path, ByteVector{9, 9, 9});
  dialogs_.AnswerSaveFile(path, 1);
  // The first round refuses the overwrite question.
  dialogs_.AnswerConfirm(false);
  bench_.TakeTrace();

  const FlowOutcome report = ReadPs1CardToImage(session_);

  // Refusing the question ends the flow undone, with the file untouched.
  EXPECT_FALSE(report.done());
  // The beep comes before the question; no progress is shown, so the card was not read first.
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::SaveFile, path},
                                                         {DialogKind::Beep, ""},
                                                         {DialogKind::Confirm, "File \"" + path + "\" exists Overwrite ?"}}))
      << dialogs_.Transcript();
  EXPECT_EQ(::tq::testing::ReadFileBytes(path), (ByteVector{9, 9, 9}));

  dialogs_.ClearEvents();
  // The second round answers yes, and a full ".mem" image replaces the three bytes.
  dialogs_.AnswerSaveFile(path, 1);
  dialogs_.AnswerConfirm(true);
  EXPECT_TRUE(ReadPs1CardToImage(session_).done());
  EXPECT_EQ(::tq::testing::ReadFileBytes(path).size(), 64 + kCard);
}

// ---- "Please insert PS1 Card." -------------------------------------------------------------------

struct Ps1CheckCase {
  // Names the instantiated test.
  const char* label;
  // Puts the situation in place on the bench and the session.
  std::function<void(::tq::testing::CardBench&, SaverSession&)> arrange;
  // Whether the refusal starts with a beep before the message.
  bool beep_first;
  // Whether an identify exchange was sent before the refusal.
  bool identify_after;
};

// Reuses the fixture's opened session and adds the situation as a parameter.
class Ps1CardCheckRefusals : public Ps1ImageFlows, public ::testing::WithParamInterface<Ps1CheckCase> {};

TEST_P(Ps1CardCheckRefusals, TellTheUserToInsertAPs1Card) {
  const Ps1CheckCase& c = GetParam();
  // The situation is set up after SetUp opened the PS1 card, so each flow must notice the change
  // itself.
  c.arrange(bench_, session_);
  // Drops the trace from arranging, so Identified looks only at the flows.
  bench_.TakeTrace();

  // Both whole-card buttons are checked in one situation; events and trace are cleared each round
  // so the second round does not see the first.
  for (bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "read" : "write");
    dialogs_.ClearEvents();
    const FlowOutcome report = reading ? ReadPs1CardToImage(session_) : WritePs1CardFromImage(session_);
    // Refused, not Failed: the flow stops at the card check without touching the card.
    EXPECT_EQ(report.end, FlowOutcome::End::Refused);
    std::vector<DialogEvent> expected;
    if (c.beep_first) expected.push_back({DialogKind::Beep, ""});
    expected.push_back({DialogKind::Inform, "Please insert PS1 Card."});
    EXPECT_EQ(dialogs_.events(), expected) << dialogs_.Transcript();
    // TakeTrace also clears the trace, so each round's check covers only that round.
    EXPECT_EQ(Identified(bench_.TakeTrace()), c.identify_after);
  }
}

// A selected SmartMedia slot and a PS2 card are refused quietly with no identify exchange; an
// empty port gets a beep and shows an identify exchange first.
INSTANTIATE_TEST_SUITE_P(
    Causes, Ps1CardCheckRefusals,
    ::testing::Values(
        Ps1CheckCase{"SmartMediaSlotChosen",
                     [](::tq::testing::CardBench& bench, SaverSession& session) {
                       // Puts a SmartMedia card on the bench and selects it, so the selection, not
                       // the port, is what differs from PS1.
                       bench.InsertErasedSmartMedia(8192);
                       session.component().CardAccess().SelectCard(link::DetectedCard::SmartMedia);
                     },
                     false, false},
        Ps1CheckCase{"Ps2CardInThePort",
                     [](::tq::testing::CardBench& bench, SaverSession&) { bench.InsertErasedPs2Card(16384); }, false,
                     false},
        Ps1CheckCase{"NoCardInThePort",
                     [](::tq::testing::CardBench& bench, SaverSession&) { fs::remove(bench.cardPortImage()); }, true,
                     true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- File to card --------------------------------------------------------------------------------

TEST_F(Ps1ImageFlows, WriteFromAMemImageReplacesTheCardAndListsItsSavers) {
  const ByteVector card = PatternedCard();
  // A 64-byte header holding only the signature; the other header bytes stay zero and the write
  // still accepts it.
  ByteVector image(64, 0);
  image[0] = 'V';
  image[1] = 'g';
  image[2] = 's';
  image[3] = 'M';
  // The card follows the header, so the image is 64 + 131072 bytes.
  image.insert(image.end(), card.begin(), card.end());
  const std::string path = TempFile("in.mem");
  WriteBytes(path, image);
  // The formatted card opened in SetUp lists no savers, so the count after the write comes from
  // the image.
  ASSERT_EQ(session_.saverList().Count, 0);
  dialogs_.AnswerOpenFile(path, 1);

  const FlowOutcome report = WritePs1CardFromImage(session_);

  EXPECT_TRUE(report.done()) << report.reason;
  // The write ends with a scan of the new card, shown as "SCAN CARD" after the completion message.
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::OpenFile, path},
                                                         {DialogKind::ShowProgress, "CARD WRITING..."},
                                                         {DialogKind::Beep, ""},
                                                         {DialogKind::Inform, "CARD WRITE COMPLETE."},
                                                         {DialogKind::ShowProgress, "SCAN CARD"},
                                                         {DialogKind::HideProgress, ""}}))
      << dialogs_.Transcript();
  // The open dialog's filter is spelled without the space the save dialog's filter has.
  EXPECT_EQ(dialogs_.OpenRequests()[0].filters[0].description, "CONNECTIX VGS(.mem)");
  EXPECT_EQ(dialogs_.OpenRequests()[0].initial_folder, session_.DialogFolder());
  // The card now holds exactly the image's card bytes.
  EXPECT_EQ(Card(), card);
  // The rescan lists the one save the patterned card holds in slot 0.
  EXPECT_EQ(session_.saverList().Count, 1);
}

TEST_F(Ps1ImageFlows, WriteLooksForTheNameTheFilterForces) {
  // card.pss exists, but the ".mem" filter was selected: the flow looks for card.MEM.
  const std::string path = TempFile("card.pss");
  // The file holds bare card bytes, a valid ".pss" image under a ".pss" name.
  WriteBytes(path, PatternedCard());
  const ByteVector before = Card();
  // Filter 1 forces the name to card.MEM, which does not exist.
  dialogs_.AnswerOpenFile(path, 1);

  const FlowOutcome report = WritePs1CardFromImage(session_);

  // A missing file is refused after the dialog, before any card access, with the message first and
  // the beep after.
  EXPECT_EQ(report.end, FlowOutcome::End::Refused);
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::OpenFile, path},
                                                         {DialogKind::Inform, "File not exists."},
                                                         {DialogKind::Beep, ""}}));
  EXPECT_EQ(Card(), before);

  dialogs_.ClearEvents();
  // With filter 2 the chosen name already has the filter's kind and is used as it is.
  dialogs_.AnswerOpenFile(path, 2);
  EXPECT_TRUE(WritePs1CardFromImage(session_).done());
  // The bare frames were written to the card unchanged.
  EXPECT_EQ(Card(), PatternedCard());
}

// Files that are no whole image never reach the card, and the user hears why rather than nothing.
struct BadImage {
  // Names the instantiated test.
  const char* label;
  // File name inside the temporary folder.
  const char* file_name;
  // Filter index the dialog answer carries, chosen to match the file's kind.
  int filter;
  // The file's whole contents.
  ByteVector bytes;
};

// The fixture plus one bad image per instance.
class Ps1BadImages : public Ps1ImageFlows, public ::testing::WithParamInterface<BadImage> {};

TEST_P(Ps1BadImages, LeaveTheCardUntouched) {
  const std::string path = TempFile(GetParam().file_name);
  WriteBytes(path, GetParam().bytes);
  // The card before the write, to prove no frame was written.
  const ByteVector before = Card();
  dialogs_.AnswerOpenFile(path, GetParam().filter);

  const FlowOutcome report = WritePs1CardFromImage(session_);

  EXPECT_EQ(report.end, FlowOutcome::End::Refused);
  EXPECT_EQ(Card(), before);
  // No progress is left shown when the flow stops.
  EXPECT_FALSE(dialogs_.ProgressVisible());
  const auto informs = dialogs_.Informs();
  // Exactly one message is shown, and it is the outcome's reason, so the user hears the same text
  // the flow reports.
  ASSERT_EQ(informs.size(), 1u) << dialogs_.Transcript();
  EXPECT_EQ(informs[0], report.reason);
  // The completion message must not appear for a refused file.
  EXPECT_EQ(std::count(informs.begin(), informs.end(), "CARD WRITE COMPLETE."), 0);
}

// A full-length ".mem" without the signature, a ".pss" one byte short of a card, and a signed
// ".mem" with only 1000 bytes after its header.
INSTANTIATE_TEST_SUITE_P(Files, Ps1BadImages,
                         ::testing::Values(BadImage{"MemWithoutSignature", "x.mem", 1, ByteVector(64 + kCard, 0)},
                                           BadImage{"ShortPss", "x.pss", 2, ByteVector(kCard - 1, 0)},
                                           BadImage{"ShortMem", "y.mem", 1, [] {
                                                      // 1064 bytes: the signature is right, so only the
                                                      // length can cause the refusal.
                                                      ByteVector b(64 + 1000, 0);
                                                      b[0] = 'V';
                                                      b[1] = 'g';
                                                      b[2] = 's';
                                                      b[3] = 'M';
                                                      return b;
                                                    }()}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tq::saves
