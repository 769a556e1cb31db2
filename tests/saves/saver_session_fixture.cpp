/*
 * Helpers and the fixture behind the saver tests. IconSysBytes and SummariseSaveFile build and
 * flatten save files for comparison, and PsuBytes drains a PsuSource. SaverSessionTest formats a
 * fresh card, initialises the session on it, then lets tests put savers on through the component,
 * open the medium, and read savers back by name. UseFormattedCard must finish before PutSaver or
 * OpenCard, since both act on the card it formats.
 */
#include "tests/saves/saver_session_fixture.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "core/common/bytes.h"
#include "core/ps2fs/ps2_format.h"

namespace tq::saves::testing {

ByteVector IconSysBytes(const std::string& title, const std::string& icon_name) {
  // Starts from 964 zero bytes, so unused fields stay 0. A title built with the "s" literal keeps
  // any embedded 0 bytes.
  ByteVector bytes(964, 0);
  const char magic[] = "PS2D";
  std::copy(magic, magic + 4, bytes.begin());
  std::copy(title.begin(), title.end(), bytes.begin() + 0xC0);
  // The three icon name fields lie 64 bytes apart, which is where ReadIconSysCopy looks for kinds
  // 1 to 3.
  for (std::size_t field : {0x104u, 0x144u, 0x184u}) std::copy(icon_name.begin(), icon_name.end(), bytes.begin() + field);
  return bytes;
}

std::vector<EntrySummary> SummariseSaveFile(const ByteVector& file) {
  std::vector<EntrySummary> summary;
  for (const auto& entry : ps2fs::fstest::ParseSaverFile(file)) {
    EntrySummary one;
    const auto name_begin = entry.header.begin() + 64;
    // The name starts at header byte 64 and runs to its first 0, or to the header's end when there
    // is none.
    one.name.assign(name_begin, std::find(name_begin, entry.header.end(), 0));
    one.head.assign(entry.header.begin(), entry.header.begin() + 16);
    // Bytes 16 to 23 are skipped, so two files that differ only in card positions still compare
    // equal.
    one.head.insert(one.head.end(), entry.header.begin() + 24, entry.header.begin() + 32);
    one.data = entry.data;
    summary.push_back(std::move(one));
  }
  return summary;
}

ByteVector PsuBytes(const PsuSource& psu) {
  const auto in = psu.Open();
  // A source that cannot be opened yields an empty vector, not a failure.
  if (!in) return {};
  return ByteVector(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
}

void SaverSessionTest::SetUp() {
  // Every test starts on a 16384-page PS2 card; a test that needs a SmartMedia card or another
  // size calls UseFormattedCard again.
  UseFormattedCard(16384, false);
  session_.SetSaversRebuiltObserver([this] { ++lists_rebuilt_; });
}

void SaverSessionTest::UseFormattedCard(int pages, bool smart_media) {
  smart_media_ = smart_media;
  // Both command components close the adapter's pipes when they go; the link is opened afresh.
  session_.Finalise();
  bench_.access().Done();
  if (smart_media) {
    bench_.InsertErasedSmartMedia(pages);
  } else {
    bench_.InsertErasedPs2Card(pages);
  }
  bench_.Start();
  auto& access = bench_.access();
  access.SelectCard(Medium());
  // The card is formatted through the bench's own access and closed again before the session is
  // initialised on it.
  ASSERT_TRUE(access.OpenCard()) << access.LastOpenProblem();
  ps2fs::FormatOptions options;
  options.format_time.year = 2026;
  auto formatted = ps2fs::FormatPs2Card(access, options);
  ASSERT_TRUE(formatted.ok()) << formatted.message();
  access.CloseCard();
  // The trailing slash matters: WorkFile and the icon copy paths join names straight onto this
  // folder.
  auto initialised = session_.Initialise(transport_, clock_, bench_.workFolder().string() + "/");
  ASSERT_TRUE(initialised.ok()) << initialised.message();
  session_.component().CardAccess().SelectCard(Medium());
  bench_.TakeTrace();
}

std::string SaverSessionTest::WriteSaveFile(const std::string& file_name, const ByteVector& bytes) {
  const std::string path = TempFile(file_name);
  ps2fs::fstest::WriteFileBytes(path, bytes);
  return path;
}

void SaverSessionTest::PutSaver(const SaverContents& contents) {
  const std::string path = WriteSaveFile(contents);
  auto& component = session_.component();
  component.CardAccess().SelectCard(Medium());
  auto scanned = component.ScanPS2Card();
  ASSERT_TRUE(scanned.ok()) << scanned.message();
  ps2fs::TfileIP root = ps2fs::TfileIP::Root();
  auto imported = component.ImportSaver(tq::testing::FileStream(path), root);
  ASSERT_TRUE(imported.ok()) << imported.message();
}

void SaverSessionTest::OpenCard() {
  ASSERT_TRUE(session_.OpenMedium(Medium())) << dialogs_.Transcript();
  // Clears the events so a test's later dialog checks see only what happened after the card
  // opened.
  dialogs_.ClearEvents();
}

std::vector<std::string> SaverSessionTest::SaverNames() const {
  std::vector<std::string> names;
  for (const auto& node : session_.catalog().CatalogList()) {
    if (node.inRoot && node.fileip.IsSaverDirectory()) names.push_back(node.fileip.name);
  }
  return names;
}

ByteVector SaverSessionTest::SaverFileOnCard(const std::string& name) {
  auto& component = session_.component();
  component.CardAccess().SelectCard(Medium());
  ps2fs::TfileIP found;
  bool seen = false;
  // The hook is wrapped rather than replaced; it is restored right after the scan, whether or not
  // the scan succeeded.
  auto saved = component.OnAddrootNode;
  // The catalog still hears of every root entry: the scan rebuilds it.
  component.OnAddrootNode = [&](ps2fs::TfileIP& fileip) {
    // Only the first present directory with this name is taken; any later duplicate is ignored.
    if (!seen && fileip.name == name && fileip.isDir && !fileip.absent) {
      found = fileip;
      seen = true;
    }
    if (saved) saved(fileip);
  };
  auto scanned = component.ScanPS2Card();
  component.OnAddrootNode = saved;
  EXPECT_TRUE(scanned.ok()) << scanned.message();
  if (!seen) {
    ADD_FAILURE() << "no saver " << name << " on the card";
    return {};
  }
  std::ostringstream out;
  auto exported = component.ExportSaver(out, found);
  EXPECT_TRUE(exported.ok()) << exported.message();
  return tq::testing::StreamBytes(out);
}

void SaverSessionTest::ChooseSaver(const std::string& name) {
  const auto& list = session_.saverList();
  const auto& catalog = session_.catalog().CatalogList();
  for (std::int32_t i = 0; i < list.Count; ++i) {
    // DirIndex points into the catalog and is bounds-checked. The index passed to SetChosenIndex
    // is the position in the list, not in the catalog.
    const auto index = static_cast<std::size_t>(list.entries[static_cast<std::size_t>(i)].DirIndex);
    if (index < catalog.size() && catalog[index].fileip.name == name) {
      session_.SetChosenIndex(i);
      return;
    }
  }
  ADD_FAILURE() << "no saver " << name << " in the saver list";
}

}  // namespace tq::saves::testing
