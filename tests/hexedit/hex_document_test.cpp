/*
 * Tests HexDocument, the byte buffer behind the hex editor: every kind of edit, the undo and redo
 * history it keeps as Splice records, and the modified and saved flags as a document is opened
 * from, saved to and copied to files. Documents come either from DocumentOf, which resets one on
 * in-memory bytes with no path, or from HexDocument::Open on a file in a HexTempFolder. The flag
 * tests depend on call order: modified() is measured against the last clean point, which is the
 * load or the last successful Save, so each sequence of edits, saves and undos is itself part of
 * what is checked.
 */
#include "core/hexedit/hex_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/hexedit/hex_file.h"
#include "tests/hexedit/hexedit_temp_folder.h"

namespace tq::hexedit {
namespace {

using Buffer = std::vector<std::uint8_t>;
using ::testing::ElementsAreArray;

// Copies the document's bytes into a Buffer so gmock matchers can compare whole contents at once.
Buffer Contents(const HexDocument& document) { return Buffer(document.bytes().begin(), document.bytes().end()); }

// Reset with an empty path leaves the document without a file, so Save on it fails and asks for
// Save As, while SaveCopyAs and SaveAsHexText still write wherever they are told.
HexDocument DocumentOf(Buffer bytes) {
  HexDocument document;
  document.Reset(std::move(bytes), "");
  return document;
}

// One row of the parameterised table: name becomes the test-name suffix through the generator at
// the end of INSTANTIATE_TEST_SUITE_P, edit runs on the five-byte document, and expected is the
// whole contents afterwards.
struct EditCase {
  const char* name;
  std::function<void(HexDocument&)> edit;
  Buffer expected;
};

// Every row runs through the same apply, undo, redo sequence.
class EditTest : public ::testing::TestWithParam<EditCase> {};

// Every kind of edit changes exactly the bytes it should, undo brings back the bytes as loaded, and redo
// brings back the edit.
TEST_P(EditTest, AppliesUndoesAndRedoes) {
  // Every byte differs from its neighbours and has distinct nibbles, so an edit that lands on the
  // wrong byte or nibble shows in the comparison.
  const Buffer original = {0x01, 0x12, 0x23, 0x34, 0x45};
  HexDocument document = DocumentOf(original);
  GetParam().edit(document);
  EXPECT_THAT(Contents(document), ElementsAreArray(GetParam().expected));
  EXPECT_TRUE(document.modified());

  // Undo returns the undone Splice or null when there is nothing to undo; ASSERT stops the test
  // before the contents check would run on a failed undo.
  ASSERT_NE(document.Undo(), nullptr);
  EXPECT_THAT(Contents(document), ElementsAreArray(original));
  // Undoing the only edit returns to the load point, which counts as clean, so modified() is false
  // again.
  EXPECT_FALSE(document.modified());
  EXPECT_FALSE(document.CanUndo());

  ASSERT_NE(document.Redo(), nullptr);
  EXPECT_THAT(Contents(document), ElementsAreArray(GetParam().expected));
  EXPECT_FALSE(document.CanRedo());
}

// Three bytes, longer than the one-byte range replaced in the paste case, so that case also checks
// that the document grows.
const Buffer kPaste = {0xAA, 0xBB, 0xCC};

// Traced cases: TypeByte at offset 5, equal to the size, appends; TypeNibble past the end appends
// a zero byte with the digit in the high nibble, giving 0x70; Replace(1, 1, kPaste) swaps the one
// byte 0x12 for three, size 5 to 7; Overwrite at 3 covers 0x34 and 0x45 and appends 0xCC; Cut(3,
// 10) is clamped to the two bytes left; Cut returns the bytes it removed.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditTest,
    ::testing::Values(
        EditCase{"TypeByteInside", [](HexDocument& d) { d.TypeByte(2, 'x'); }, {0x01, 0x12, 'x', 0x34, 0x45}},
        EditCase{"TypeBytePastEndAppends", [](HexDocument& d) { d.TypeByte(5, 0x56); },
                 {0x01, 0x12, 0x23, 0x34, 0x45, 0x56}},
        EditCase{"TypeHighNibble", [](HexDocument& d) { d.TypeNibble(1, 0, 0xF); }, {0x01, 0xF2, 0x23, 0x34, 0x45}},
        EditCase{"TypeLowNibble", [](HexDocument& d) { d.TypeNibble(1, 1, 0xE); }, {0x01, 0x1E, 0x23, 0x34, 0x45}},
        EditCase{"TypeNibblePastEndAppendsZeroByte", [](HexDocument& d) { d.TypeNibble(5, 0, 0x7); },
                 {0x01, 0x12, 0x23, 0x34, 0x45, 0x70}},
        EditCase{"PasteOverSelectionOfOtherLength", [](HexDocument& d) { d.Replace(1, 1, kPaste); },
                 {0x01, 0xAA, 0xBB, 0xCC, 0x23, 0x34, 0x45}},
        EditCase{"PasteOverwritesAndGrowsAtEnd", [](HexDocument& d) { d.Overwrite(3, kPaste); },
                 {0x01, 0x12, 0x23, 0xAA, 0xBB, 0xCC}},
        EditCase{"CutRemovesTheRange",
                 [](HexDocument& d) { EXPECT_THAT(d.Cut(1, 3), ElementsAreArray(Buffer{0x12, 0x23, 0x34})); },
                 {0x01, 0x45}},
        EditCase{"CutClampedAtEnd", [](HexDocument& d) { d.Cut(3, 10); }, {0x01, 0x12, 0x23}},
        EditCase{"NibbleSwapOfRange", [](HexDocument& d) { d.SwapNibbles(1, 2); }, {0x01, 0x21, 0x32, 0x34, 0x45}}),
    [](const auto& info) { return std::string(info.param.name); });

// 0xFF has equal nibbles and stays as it is; one Undo restores all four bytes because the whole
// range is a single step.
TEST(HexDocumentTest, NibbleSwapTurnsEachByteAround) {
  HexDocument document = DocumentOf({0x12, 0xA0, 0x0F, 0xFF});
  document.SwapNibbles(0, 4);
  EXPECT_THAT(Contents(document), ElementsAreArray(Buffer{0x21, 0x0A, 0xF0, 0xFF}));
  ASSERT_NE(document.Undo(), nullptr);
  EXPECT_THAT(Contents(document), ElementsAreArray(Buffer{0x12, 0xA0, 0x0F, 0xFF}));
}

// Each call is a no-op: the high nibble of 0x12 is already 1, offset 7 is beyond the two-byte size
// (only offset equal to the size appends), offset 2 has nothing after it to cut, and a zero-length
// swap touches nothing, so no history step is recorded.
TEST(HexDocumentTest, EditsThatChangeNothingLeaveNoHistory) {
  HexDocument document = DocumentOf({0x12, 0x34});
  document.TypeNibble(0, 0, 0x1);   // the digit already there
  document.TypeByte(7, 0xFF);       // past the end of the file
  document.Cut(2, 4);               // nothing to cut
  document.SwapNibbles(0, 0);
  EXPECT_FALSE(document.CanUndo());
  EXPECT_FALSE(document.modified());
  EXPECT_EQ(document.Undo(), nullptr);
}

// A chain of different edits undoes step by step through each earlier state and redoes back up.
TEST(HexDocumentTest, UndoRedoChainWalksThroughEveryState) {
  // Trace of the four steps: TypeNibble gives {1F 20 30 40}; Overwrite at 2 covers two bytes and
  // appends one, {1F 20 A1 B2 C3}; Cut(0, 2) leaves {A1 B2 C3}; SwapNibbles on the first byte
  // gives {1A B2 C3}.
  HexDocument document = DocumentOf({0x10, 0x20, 0x30, 0x40});
  std::vector<Buffer> states = {Contents(document)};
  document.TypeNibble(0, 1, 0xF);
  states.push_back(Contents(document));
  document.Overwrite(2, Buffer{0xA1, 0xB2, 0xC3});
  states.push_back(Contents(document));
  document.Cut(0, 2);
  states.push_back(Contents(document));
  document.SwapNibbles(0, 1);
  states.push_back(Contents(document));
  ASSERT_THAT(states.back(), ElementsAreArray(Buffer{0x1A, 0xB2, 0xC3}));

  // Counts down from the last recorded state, so the i-th undo must reach states[i - 1], the state
  // that step started from.
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    const Splice* undone = document.Undo();
    ASSERT_NE(undone, nullptr);
    EXPECT_THAT(Contents(document), ElementsAreArray(states[i - 1])) << "after undoing step " << i;
  }
  EXPECT_FALSE(document.CanUndo());
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_NE(document.Redo(), nullptr);
    EXPECT_THAT(Contents(document), ElementsAreArray(states[i])) << "after redoing step " << i;
  }
  EXPECT_FALSE(document.CanRedo());
}

// The offset in the returned Splice is where the undone change sits, here byte 40 of 64 zero
// bytes.
TEST(HexDocumentTest, UndoReportsWhereTheChangeWas) {
  HexDocument document = DocumentOf(Buffer(64, 0));
  document.TypeByte(40, 1);
  const Splice* undone = document.Undo();
  ASSERT_NE(undone, nullptr);
  EXPECT_EQ(undone->offset, 40u);
}

// After undoing the edit at offset 1, the new edit at offset 0 discards it, so two undos reach the
// loaded bytes and 0x02 can never come back.
TEST(HexDocumentTest, NewEditAfterUndoDropsTheRedoBranch) {
  HexDocument document = DocumentOf({0x00, 0x00});
  document.TypeByte(0, 1);
  document.TypeByte(1, 2);
  document.Undo();
  document.TypeByte(0, 9);
  EXPECT_FALSE(document.CanRedo());
  EXPECT_THAT(Contents(document), ElementsAreArray(Buffer{0x09, 0x00}));
  document.Undo();
  document.Undo();
  EXPECT_THAT(Contents(document), ElementsAreArray(Buffer{0x00, 0x00}));
}

class HexDocumentFileTest : public ::testing::Test {
 protected:
  testing::HexTempFolder folder_;
};

// saved() reports only a successful Save on this document, so a freshly opened file starts with it
// false.
TEST_F(HexDocumentFileTest, OpenReadsTheFileAndStartsUnmodified) {
  const std::string path = folder_.Write("save.bin", {1, 2, 3});
  auto document = HexDocument::Open(path);
  ASSERT_TRUE(document.ok()) << document.message();
  EXPECT_THAT(Contents(*document), ElementsAreArray(Buffer{1, 2, 3}));
  EXPECT_EQ(document->path(), path);
  EXPECT_FALSE(document->modified());
  EXPECT_FALSE(document->saved());
}

// Neither a missing file nor the folder's own path (File with an empty name) opens; both give
// FileUnreadable with the path in the message.
TEST_F(HexDocumentFileTest, OpenRefusesWhatIsNotAFile) {
  for (const std::string& path : {folder_.File("missing.bin"), folder_.File("")}) {
    auto document = HexDocument::Open(path);
    ASSERT_FALSE(document.ok()) << path;
    EXPECT_EQ(document.code(), HexError::FileUnreadable);
    EXPECT_THAT(document.message(), ::testing::HasSubstr(path));
  }
}

// The second TypeByte is at offset 3, the size, so it appends and the saved file grows to four
// bytes; Save writes through TemporaryNameFor(path), which must be gone afterwards.
TEST_F(HexDocumentFileTest, SaveWritesInPlaceAndSetsTheFlags) {
  const std::string path = folder_.Write("save.bin", {1, 2, 3});
  auto document = HexDocument::Open(path);
  ASSERT_TRUE(document.ok());
  document->TypeByte(1, 0x7F);
  document->TypeByte(3, 0x04);
  ASSERT_TRUE(document->modified());

  ASSERT_TRUE(document->Save().ok());
  EXPECT_THAT(testing::ReadFileBytes(path), ElementsAreArray(Buffer{1, 0x7F, 3, 4}));
  EXPECT_FALSE(std::filesystem::exists(TemporaryNameFor(path)));
  EXPECT_TRUE(document->saved());
  EXPECT_FALSE(document->modified());

  // The saved bytes are the new clean point: an edit modifies, its undo does not, one more undo does.
  document->TypeByte(0, 0xEE);
  EXPECT_TRUE(document->modified());
  // The first undo returns to the saved bytes, so the document is clean; the second reaches the
  // loaded bytes, which now differ from the file, so it is modified again while saved() stays
  // true.
  document->Undo();
  EXPECT_FALSE(document->modified());
  document->Undo();
  EXPECT_TRUE(document->modified());
  EXPECT_TRUE(document->saved());
}

// The clean point is the save at {5, 2}, not the load; once the new edit drops the redo step that
// led there, returning to the loaded bytes {1, 2} still counts as modified.
TEST_F(HexDocumentFileTest, SavedStateLostInADroppedRedoBranchStaysModified) {
  const std::string path = folder_.Write("save.bin", {1, 2});
  auto document = HexDocument::Open(path);
  ASSERT_TRUE(document.ok());
  document->TypeByte(0, 5);
  ASSERT_TRUE(document->Save().ok());
  document->Undo();
  document->TypeByte(1, 6);  // the saved bytes {5, 2} can no longer be reached
  document->Undo();
  EXPECT_THAT(Contents(*document), ElementsAreArray(Buffer{1, 2}));
  EXPECT_TRUE(document->modified());
}

// ClearFlags drops both flags even after a real save and a further unsaved edit; the widget helper
// uses it to close the editor without the save question.
TEST_F(HexDocumentFileTest, ClearFlagsForgetsEarlierChangesAndSaves) {
  const std::string path = folder_.Write("save.bin", {1});
  auto document = HexDocument::Open(path);
  ASSERT_TRUE(document.ok());
  document->TypeByte(0, 2);
  ASSERT_TRUE(document->Save().ok());
  document->TypeByte(0, 3);
  document->ClearFlags();
  EXPECT_FALSE(document->modified());
  EXPECT_FALSE(document->saved());
}

// The original stays as it was until the finished temporary file is renamed over it: when the
// temporary file cannot be made, the save fails, says why, and changes neither the file nor the flags.
TEST_F(HexDocumentFileTest, FailedSaveLeavesTheOriginalAndTheFlags) {
  const std::string path = folder_.Write("save.bin", {1, 2, 3});
  auto document = HexDocument::Open(path);
  ASSERT_TRUE(document.ok());
  document->Cut(0, 2);
  // A folder at the temporary name stops the temporary file from being created, so Save fails
  // before touching the original.
  std::filesystem::create_directory(TemporaryNameFor(path));  // blocks the temporary file

  const HexStatus status = document->Save();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.code(), HexError::FileUnwritable);
  EXPECT_THAT(status.message(), ::testing::HasSubstr("was not changed"));
  EXPECT_THAT(testing::ReadFileBytes(path), ElementsAreArray(Buffer{1, 2, 3}));
  EXPECT_TRUE(document->modified());
  EXPECT_FALSE(document->saved());
}

// Here the temporary file can be written, but renaming it over a non-empty folder fails; the
// folder must survive and the temporary must be removed.
TEST_F(HexDocumentFileTest, FailedRenameRemovesTheTemporaryFile) {
  const std::string path = folder_.File("folder-in-the-way");
  std::filesystem::create_directory(path);
  std::filesystem::create_directory(path + "/inside");  // a non-empty folder cannot be renamed over
  HexDocument document = DocumentOf({1, 2});
  const HexStatus status = document.SaveCopyAs(path);
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_FALSE(std::filesystem::exists(TemporaryNameFor(path)));
}

TEST_F(HexDocumentFileTest, SaveWithoutAFileNameAsksForSaveAs) {
  // No path, so Save cannot write and its message points to Save As instead.
  HexDocument document = DocumentOf({1});
  const HexStatus status = document.Save();
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.message(), ::testing::HasSubstr("Save As"));
}

// Save as writes a copy; the document still edits (and its flags still describe) its own file, the one
// the EDIT flow reads back.
TEST_F(HexDocumentFileTest, SaveCopyAsWritesElsewhereAndKeepsTheDocumentsFile) {
  const std::string path = folder_.Write("save.bin", {1, 2, 3});
  auto document = HexDocument::Open(path);
  ASSERT_TRUE(document.ok());
  document->TypeByte(0, 9);
  const std::string copy = folder_.File("copy.bin");
  ASSERT_TRUE(document->SaveCopyAs(copy).ok());
  EXPECT_THAT(testing::ReadFileBytes(copy), ElementsAreArray(Buffer{9, 2, 3}));
  EXPECT_THAT(testing::ReadFileBytes(path), ElementsAreArray(Buffer{1, 2, 3}));
  // The copy is written with the edit, yet the path and flags still describe the original file,
  // which stays modified and unsaved.
  EXPECT_EQ(document->path(), path);
  EXPECT_TRUE(document->modified());
  EXPECT_FALSE(document->saved());
}

// Two bytes per line: uppercase digit pairs separated by a blank, every line including the short
// last one ended by CRLF.
TEST_F(HexDocumentFileTest, SaveAsHexTextWritesLinesOfDigitPairs) {
  HexDocument document = DocumentOf({0x00, 0x1F, 0xA0, 0xFF, 0x41});
  const std::string path = folder_.File("dump.txt");
  ASSERT_TRUE(document.SaveAsHexText(path, 2).ok());
  const Buffer text = testing::ReadFileBytes(path);
  EXPECT_EQ(std::string(text.begin(), text.end()), "00 1F\r\nA0 FF\r\n41\r\n");
}

}  // namespace
}  // namespace tq::hexedit
