#pragma once
// A saver session on a formatted card in the virtual adapter, talking through scripted dialogs:
// the starting point of the saver-operation tests. Savers are put on the card through the
// component (no dialogs involved) before the medium is opened.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/link_recorder.h"
#include "core/saves/psu_source.h"
#include "core/saves/saver_session.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/scripted_dialogs.h"

namespace tq::saves::testing {

using ByteVector = std::vector<std::uint8_t>;
using ps2fs::fstest::SaverContents;

// An icon.sys of 964 bytes: magic, `title` at 0xC0 and `icon_name` in all three icon name fields.
ByteVector IconSysBytes(const std::string& title, const std::string& icon_name);

// One save file entry as the tests compare them: the header without the card positions (bytes 16
// to 23), and the data.
struct EntrySummary {
  std::string name;
  ByteVector head;  // bytes 0..15 and 24..31 of the header: mode, length and both time stamps
  ByteVector data;
  friend bool operator==(const EntrySummary&, const EntrySummary&) = default;
};
std::vector<EntrySummary> SummariseSaveFile(const ByteVector& file);
// Every byte the card would read from `psu`.
ByteVector PsuBytes(const PsuSource& psu);

class SaverSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Replaces the card in the port by a freshly formatted PS2 card of `pages` pages, or puts one in
  // the SmartMedia slot (the medium is then opened as a SmartMedia card).
  void UseFormattedCard(int pages, bool smart_media);
  link::DetectedCard Medium() const { return smart_media_ ? link::DetectedCard::SmartMedia : link::DetectedCard::PS2; }
  std::string Image() const { return smart_media_ ? bench_.smartMediaImage() : bench_.cardPortImage(); }

  // Writes a save file into the temporary folder and returns its path.
  std::string WriteSaveFile(const std::string& file_name, const ByteVector& bytes);
  std::string WriteSaveFile(const SaverContents& contents) { return WriteSaveFile(contents.name + ".psu", BuildSaverFile(contents)); }
  // Puts a saver on the card through the component, without the session's dialogs.
  void PutSaver(const SaverContents& contents);
  // Opens the card as the user does with Enter; fails the test when it cannot be catalogued.
  void OpenCard();
  // The saver directories of the card's root in the current catalog.
  std::vector<std::string> SaverNames() const;
  // The saver `name` as the card holds it now (through a backup into a temporary file).
  ByteVector SaverFileOnCard(const std::string& name);
  // Chooses the saver list entry of the saver named `name` (fails the test when it is not listed).
  void ChooseSaver(const std::string& name);
  std::string TempFile(const std::string& name) { return bench_.temp().file(name); }
  ByteVector CardBytes() const { return ps2fs::fstest::ReadFileBytes(Image()); }

  ::tq::testing::CardBench bench_;
  link::RecordingTransport transport_{bench_.adapter(), bench_.recorder()};
  link::RecordingClock clock_{bench_.clock(), bench_.recorder()};
  ::tq::testing::ScriptedDialogs dialogs_;
  SaverSession session_{dialogs_};
  int lists_rebuilt_ = 0;  // times the session told its observer the list was rebuilt
  bool smart_media_ = false;
};

}  // namespace tq::saves::testing
