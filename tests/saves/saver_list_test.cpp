// The saver list built from a card's catalog: icon.sys fields, the three kinds of icon copy, sizes,
// and the PS1 form read from a PS1 card.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/common/bytes.h"
#include "core/saves/session_media_browser.h"
#include "core/scene/saver_list.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

using ps2fs::fstest::BuildEntryBytes;
using ps2fs::fstest::Pattern;
using ps2fs::fstest::ReadFileBytes;

using namespace std::string_literals;

// What a PC copy of a card file holds: the file's 512-byte header, then its data (in whole
// clusters, so only `length` bytes count).
ByteVector CopyData(const ByteVector& copy, std::size_t length) {
  if (copy.size() < 512 + length) return {};
  return ByteVector(copy.begin() + 512, copy.begin() + 512 + static_cast<std::ptrdiff_t>(length));
}

// Icon names keep every byte that is not 0; a title ends at its first 0, as games leave whatever
// their buffer held after it.
TEST(SaverListFields, IconNameTextKeepsEveryByteThatIsNotZeroAndTitleTextEndsAtZero) {
  struct Case {
    ByteVector field;
    std::string icon_name;
    std::string title;
  };
  const Case cases[] = {
      {ByteVector(64, 0), "", ""},
      {ByteVector{'A', 'B', 0, 'C', 'D'}, "ABCD", "AB"},
      {ByteVector{0, 0, 'X'}, "X", ""},
      {ByteVector{0x82, 0x6E, 0, 0, 0x81, 0x40}, "\x82\x6E\x81\x40", "\x82\x6E"},
      {ByteVector{'A', 0x1B, 'B'}, "A\x1B" "B", "A\x1B" "B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scene::FieldTextSkippingZeros(c.field), c.icon_name);
    EXPECT_EQ(scene::FieldTextToZero(c.field), c.title);
  }
}

TEST(SaverListFields, IconSysCopyShorterThanItsFieldsReadsWhatIsThere) {
  ByteVector full(512, 0);
  const ByteVector icon_sys = IconSysBytes("TITLE", "LIST.ICO");
  full.insert(full.end(), icon_sys.begin(), icon_sys.end());
  struct Case {
    std::size_t length;
    std::string title;
    std::string list_icon;
  };
  // Title at 704, list icon name at 772 in the copy.
  const Case cases[] = {{0, "", ""},       {512, "", ""},          {704, "", ""},         {706, "TI", ""},
                        {772, "TITLE", ""}, {776, "TITLE", "LIST"}, {836, "TITLE", "LIST.ICO"},
                        {full.size(), "TITLE", "LIST.ICO"}};
  for (const auto& c : cases) {
    const auto fields = scene::ReadIconSysCopy(tq::Bytes(full.data(), c.length), scene::kListIcon);
    EXPECT_EQ(fields.title, c.title) << c.length;
    EXPECT_EQ(fields.icon_name, c.list_icon) << c.length;
  }
  // The copy and delete icons lie 64 and 128 bytes further on; a kind outside 1 to 3 names none.
  ByteVector kinds = full;
  std::fill(kinds.begin() + 836, kinds.begin() + 964, 0);
  kinds[836] = 'C';
  kinds[900] = 'D';
  EXPECT_EQ(scene::ReadIconSysCopy(kinds, 2).icon_name, "C");
  EXPECT_EQ(scene::ReadIconSysCopy(kinds, 3).icon_name, "D");
  EXPECT_EQ(scene::ReadIconSysCopy(kinds, 4).icon_name, "");
}

// The second line's start is a byte offset into the title; an offset at or past the title's end
// (its first 0 byte) means a single line.
TEST(SaverListFields, TitleBreakPointsIntoTheTitleAsRead) {
  struct Case {
    ByteVector title_field;
    std::uint16_t offset;
    std::size_t title_break;
  };
  const Case cases[] = {
      {ByteVector{'A', 'B', 'C', 'D'}, 2, 2},
      {ByteVector{'A', 0, 'B', 'C', 'D'}, 3, 0},
      {ByteVector{'A', 'B', 'C', 0, 'D'}, 2, 2},
      {ByteVector{'A', 'B', 'C', 'D'}, 0, 0},
      {ByteVector{'A', 'B', 'C', 'D'}, 4, 0},
      {ByteVector{'A', 'B', 'C', 'D'}, 0xFFFF, 0},
  };
  for (const auto& c : cases) {
    ByteVector copy(512 + 964, 0);
    copy[512 + 6] = static_cast<std::uint8_t>(c.offset);
    copy[512 + 7] = static_cast<std::uint8_t>(c.offset >> 8);
    std::copy(c.title_field.begin(), c.title_field.end(), copy.begin() + 512 + 0xC0);
    EXPECT_EQ(scene::ReadIconSysCopy(copy, scene::kListIcon).title_break, c.title_break) << c.offset;
  }
}

class SaverListTest : public SaverSessionTest {
 protected:
  std::string WorkFile(const std::string& name) const { return bench_.workFolder().string() + "/" + name; }
  const scene::SaverList& List() const { return session_.saverList(); }
  const scene::SaverEntry& Entry(int number) const { return *List().Entry(number); }
  std::string DirName(int number) const {
    return session_.catalog().CatalogList().at(static_cast<std::size_t>(Entry(number).DirIndex)).fileip.name;
  }
};

TEST_F(SaverListTest, IconSysNamesTheIconTheListShows) {
  const ByteVector icon = Pattern(3000, 9);
  SaverContents contents;
  contents.name = "BASLUS-20001";
  // The names are compared without regard to case.
  contents.files = {{"icon.sys", IconSysBytes("GAME\0\0TITLE"s, "List.Ico")}, {"LIST.ICO", icon}, {"DATA", Pattern(10, 1)}};
  PutSaver(contents);
  OpenCard();
  ASSERT_EQ(List().Count, 1);
  EXPECT_EQ(Entry(1).Title, "GAME");
  EXPECT_EQ(Entry(1).IconFile, WorkFile("tmp/~lico0._"));
  EXPECT_EQ(CopyData(ReadFileBytes(Entry(1).IconFile), icon.size()), icon);
  EXPECT_EQ(DirName(1), "BASLUS-20001");
}

// A front end without a scene lists titles and sizes without reading any icon model off the card.
TEST_F(SaverListTest, WithoutIconModelCopiesTheListKeepsTitlesAndReadsNoIcon) {
  const ByteVector icon = Pattern(30000, 9);
  SaverContents contents;
  contents.name = "BASLUS-20001";
  contents.files = {{"icon.sys", IconSysBytes("GAME\0\0TITLE"s, "LIST.ICO")}, {"LIST.ICO", icon}, {"DATA", Pattern(10, 1)}};
  PutSaver(contents);
  session_.SetIconModelCopies(false);
  const std::int64_t reads_before = bench_.recorder().stats().page_reads;
  OpenCard();
  const std::int64_t reads_without = bench_.recorder().stats().page_reads - reads_before;
  ASSERT_EQ(List().Count, 1);
  EXPECT_EQ(Entry(1).Title, "GAME");
  EXPECT_EQ(Entry(1).IconFile, "");
  EXPECT_FALSE(std::filesystem::exists(WorkFile("tmp/~lico0._")));

  session_.SetIconModelCopies(true);
  const std::int64_t reads_again = bench_.recorder().stats().page_reads;
  OpenCard();
  EXPECT_EQ(Entry(1).IconFile, WorkFile("tmp/~lico0._"));
  // The 30000-byte model alone is 59 pages.
  EXPECT_GE(bench_.recorder().stats().page_reads - reads_again - reads_without, 59);
}

// A front end that names savers by their directories asks for neither titles nor icons: the list
// still holds every saver with its directory and size, and reads nothing of any save off the card.
TEST_F(SaverListTest, WithoutTitlesOrIconsTheListReadsOnlyTheCatalog) {
  SaverContents with_icon_sys;
  with_icon_sys.name = "BASLUS-20001";
  with_icon_sys.files = {{"icon.sys", IconSysBytes("GAME\0\0TITLE"s, "LIST.ICO")}, {"LIST.ICO", Pattern(3000, 9)}};
  PutSaver(with_icon_sys);
  ByteVector header_frame(2048, 0);
  header_frame[0] = 'S';
  header_frame[1] = 'C';
  SaverContents ps1_form;
  ps1_form.name = "BESLES-00001PS1";
  ps1_form.files = {{"FIRST", Pattern(300, 2)}, {"LAST", header_frame}};
  PutSaver(ps1_form);

  session_.SetIconModelCopies(false);
  OpenCard();
  const scene::SaverList with_titles = List();
  const std::int64_t reads_before = bench_.recorder().stats().page_reads;
  OpenCard();
  const std::int64_t reads_with_titles = bench_.recorder().stats().page_reads - reads_before;

  session_.SetListTitles(false);
  std::filesystem::remove_all(WorkFile("tmp"));
  std::filesystem::create_directories(WorkFile("tmp"));
  const std::int64_t reads_again = bench_.recorder().stats().page_reads;
  OpenCard();
  const std::int64_t reads_without = bench_.recorder().stats().page_reads - reads_again;
  ASSERT_EQ(List().Count, 2);
  for (int number : {1, 2}) {
    EXPECT_EQ(Entry(number).DirIndex, with_titles.Entry(number)->DirIndex);
    EXPECT_EQ(Entry(number).Size, with_titles.Entry(number)->Size);
    EXPECT_EQ(Entry(number).Title, "");
    EXPECT_EQ(Entry(number).IconFile, "");
  }
  EXPECT_EQ(List().TotalSize, with_titles.TotalSize);
  EXPECT_EQ(DirName(1), "BASLUS-20001");
  EXPECT_EQ(DirName(2), "BESLES-00001PS1");
  EXPECT_TRUE(std::filesystem::is_empty(WorkFile("tmp"))) << "no scratch copy is made";
  // The icon.sys cluster and the PS1 save's first cluster: two pages each at least.
  EXPECT_GE(reads_with_titles - reads_without, 4);
}

TEST_F(SaverListTest, IconSysNamingSce8GivesTheBuiltInIcon) {
  SaverContents contents;
  contents.name = "BASLUS-SYSTEM";
  contents.files = {{"ICON.SYS", IconSysBytes("SYSTEM", "_sce8")}};
  PutSaver(contents);
  OpenCard();
  ASSERT_EQ(List().Count, 1);
  EXPECT_EQ(Entry(1).IconFile, WorkFile("_SCE8"));
  EXPECT_EQ(Entry(1).Title, "SYSTEM");
  EXPECT_FALSE(std::filesystem::exists(WorkFile("_SCE8"))) << "the built-in icon has no file";
}

// A directory without icon.sys is shown as a PS1 save from its last file. Its title comes from a PS1
// header frame ("SC"); a PS2 save that lost its icon.sys holds none and shows no title.
TEST_F(SaverListTest, SaverWithoutIconSysIsShownFromItsLastFileAsAPs1Save) {
  struct Case {
    const char* name;
    const char* magic;
    std::string title;
  };
  const Case cases[] = {{"BESLES-00001PS1", "SC", "PS1"}, {"BESLES-00002LOST", "XX", ""}};
  std::vector<ByteVector> last_files;
  for (const Case& c : cases) {
    ByteVector last_file(2048, 0);
    std::copy_n(c.magic, 2, last_file.begin());
    const std::string title = "PS1\0GAME"s;
    std::copy(title.begin(), title.end(), last_file.begin() + 4);
    PutSaver(SaverContents{c.name, {{"FIRST", Pattern(300, 2)}, {"LAST", last_file}}});
    last_files.push_back(last_file);
  }
  OpenCard();
  ASSERT_EQ(List().Count, 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto& entry = Entry(i + 1);
    EXPECT_EQ(entry.IconFile, WorkFile("tmp/~lics" + std::to_string(i) + "._"));
    EXPECT_EQ(CopyData(ReadFileBytes(entry.IconFile), 2048), last_files[static_cast<std::size_t>(i)]);
    EXPECT_EQ(entry.Title, cases[i].title);
    EXPECT_EQ(DirName(i + 1), cases[i].name);
  }
}

TEST_F(SaverListTest, IconSysNamingAMissingIconShowsNoIconOfAnotherSave) {
  const ByteVector icon = Pattern(1500, 4);
  SaverContents missing;
  missing.name = "A-MISSING";
  missing.files = {{"ICON.SYS", IconSysBytes("NO ICON", "GONE.ICO")}};
  SaverContents next;
  next.name = "B-NEXT";
  next.files = {{"ICON.SYS", IconSysBytes("HAS ICON", "B.ICO")}, {"B.ICO", icon}};
  PutSaver(missing);
  PutSaver(next);
  // A copy left in the entry's place by an earlier list must not be shown either.
  std::filesystem::create_directories(WorkFile("tmp"));
  ps2fs::fstest::WriteFileBytes(WorkFile("tmp/~lico0._"), Pattern(700, 7));
  OpenCard();

  ASSERT_EQ(List().Count, 2);
  EXPECT_EQ(Entry(1).Title, "NO ICON");
  EXPECT_EQ(Entry(1).IconFile, "");
  EXPECT_EQ(DirName(1), "A-MISSING") << "the entry still names its own saver";
  EXPECT_GT(Entry(1).Size, 0u);
  EXPECT_EQ(Entry(2).Title, "HAS ICON");
  EXPECT_EQ(Entry(2).IconFile, WorkFile("tmp/~lico1._"));
  EXPECT_EQ(CopyData(ReadFileBytes(Entry(2).IconFile), icon.size()), icon);
  EXPECT_EQ(DirName(2), "B-NEXT");
}

TEST_F(SaverListTest, SizesCountTheDirectoryItsFilesAndOneEntry) {
  SaverContents a;
  a.name = "A";
  a.files = {{"ICON.SYS", IconSysBytes("A", "_SCE8")}, {"D1", Pattern(1000, 1)}, {"D2", Pattern(5, 2)}};
  SaverContents empty;
  empty.name = "EMPTY";
  SaverContents b;
  b.name = "B";
  b.files = {{"ICON.SYS", IconSysBytes("B", "_SCE8")}};
  PutSaver(a);
  PutSaver(empty);
  PutSaver(b);
  // A file beside the savers, right after saver B in the catalog.
  {
    auto& component = session_.component();
    ASSERT_TRUE(component.ScanPS2Card().ok());
    ByteVector entry_file = BuildEntryBytes(0x8497, 4000, "ROOTFILE");
    const ByteVector data = Pattern(4096, 3);
    entry_file.insert(entry_file.end(), data.begin(), data.end());
    const std::string path = WriteSaveFile("rootfile.entry", entry_file);
    ps2fs::TfileIP root = ps2fs::TfileIP::Root();
    ASSERT_TRUE(component.Volume().ImportEntry(tq::testing::FileStream(path), root).ok());
  }
  OpenCard();

  // The empty saver has no entry; the root file belongs to no saver.
  ASSERT_EQ(List().Count, 2);
  EXPECT_EQ(DirName(1), "A");
  EXPECT_EQ(DirName(2), "B");
  EXPECT_EQ(Entry(1).Size, 5u + 964 + 1000 + 5 + 512);
  EXPECT_EQ(Entry(2).Size, 3u + 964 + 512);
  EXPECT_EQ(List().TotalSize, Entry(1).Size + Entry(2).Size);
  EXPECT_EQ(session_.PageButtons(), (scene::PageButtons{false, false}));
}

TEST_F(SaverListTest, CardWithoutSaversGivesAnEmptyList) {
  OpenCard();
  EXPECT_EQ(List().Count, 0);
  EXPECT_EQ(List().TotalSize, 0u);
  EXPECT_EQ(session_.PageButtons(), (scene::PageButtons{false, false}));
}

TEST_F(SaverListTest, EveryRebuildStartsOnTheFirstPage) {
  for (int i = 0; i < 8; ++i) PutSaver(SaverContents{"S" + std::to_string(i), {{"ICON.SYS", IconSysBytes("T", "_SCE8")}}});
  OpenCard();
  ASSERT_TRUE(session_.NextPage());
  session_.SetChosenIndex(7);
  session_.RefreshSavers();
  EXPECT_EQ(List().PageStart, 0);
  EXPECT_EQ(List().ChosenIndex, 0);
  EXPECT_EQ(List().Count, 8);
}

struct FixtureCase {
  const char* folder;
  const char* icon_sys;
  const char* icon_file;      // stored in the saver under its own name
  const char* title_start;    // the title's first bytes
  std::size_t title_length;
  bool icon_found;            // the icon.sys names the stored icon file
};

class RealIconSys : public SaverListTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(RealIconSys, TitleAndIconComeFromTheFile) {
  const FixtureCase& c = GetParam();
  const std::filesystem::path folder = std::filesystem::path(TQ_SOURCE_DIR) / ".." / "shared" / "fixtures" / c.folder;
  if (!std::filesystem::exists(folder / c.icon_sys)) {
    GTEST_SKIP() << "the shared fixtures folder " << folder << " is not present";
  }
  const ByteVector icon_sys = ReadFileBytes((folder / c.icon_sys).string());
  const ByteVector icon = ReadFileBytes((folder / c.icon_file).string());
  SaverContents contents;
  contents.name = "BASLUS-FIXTURE";
  contents.files = {{"icon.sys", icon_sys}, {c.icon_file, icon}};
  PutSaver(contents);
  OpenCard();
  ASSERT_EQ(List().Count, 1);
  EXPECT_EQ(Entry(1).Title.size(), c.title_length);
  EXPECT_EQ(Entry(1).Title.rfind(c.title_start, 0), 0u);
  if (c.icon_found) {
    EXPECT_EQ(Entry(1).IconFile, WorkFile("tmp/~lico0._"));
    EXPECT_EQ(CopyData(ReadFileBytes(Entry(1).IconFile), icon.size()), icon);
  } else {
    EXPECT_EQ(Entry(1).IconFile, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RealIconSys,
    ::testing::Values(FixtureCase{"opl", "icon.sys", "opl.icn", "\x82\x6e\x82\x90", 46, true},
                      FixtureCase{"apollo", "icon.sys", "icon.ico", "\x82\x60\x82\x90", 30, true},
                      // Names "my.icn", which the save does not hold.
                      FixtureCase{"ps2-save-manager", "default-icon.sys", "default-icon.icn", "\x82\x6d\x82\x64", 16,
                                  false}),
    [](const auto& info) {
      std::string name = info.param.folder;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST_F(SaverListTest, Ps1CardListsEachSaveOnceWithItsHeaderAndIconFrames) {
  ps1::testing::Ps1CardBuilder card;
  card.Directory(2, 0x51, 3 * 8192, 3, "BESLES-THREE")
      .Directory(3, 0x52, 0, 4)
      .Directory(4, 0x53, 0, 0xFFFF)
      .Block(2, 20, "TITLE\0\0THREE"s)
      .Block(3, 30)
      .Block(4, 40)
      .Directory(7, 0x51, 8192, 0xFFFF, "BESLES-ONE")
      .Block(7, 70, "ONE");
  ps1::testing::WriteWholeFile(bench_.cardPortImage(), card.bytes());
  auto detected = session_.Scan();
  ASSERT_TRUE(detected.ok() && !detected->empty() && detected->front() == link::DetectedCard::PS1);
  ASSERT_TRUE(session_.OpenMedium(link::DetectedCard::PS1)) << dialogs_.Transcript();

  ASSERT_EQ(List().Count, 2);
  const int slots[] = {2, 7};
  for (int i = 0; i < 2; ++i) {
    const auto& entry = Entry(i + 1);
    EXPECT_EQ(entry.DirIndex, i);
    EXPECT_EQ(entry.IconFile, WorkFile("tmp/~lics" + std::to_string(i) + "._"));
    const ByteVector copy = ReadFileBytes(entry.IconFile);
    ASSERT_EQ(copy.size(), 512u + 2048u);
    EXPECT_EQ(ByteVector(copy.begin(), copy.begin() + 512), ByteVector(512, 0));
    const ByteVector block = card.DataBlock(slots[i]);
    EXPECT_EQ(ByteVector(copy.begin() + 512, copy.end()), ByteVector(block.begin(), block.begin() + 2048));
  }
  EXPECT_EQ(Entry(1).Title, "TITLE") << "the title ends at its 0 byte";
  EXPECT_EQ(Entry(2).Title, "ONE");
  EXPECT_EQ(Entry(1).Size, 3u * 8192);
  EXPECT_EQ(Entry(2).Size, 8192u);
  EXPECT_EQ(List().TotalSize, 4u * 8192);
  EXPECT_EQ(session_.catalog().Tree().front().text, "PS1 Memory Card");

  const SessionMediaBrowser browser(session_);
  EXPECT_EQ(browser.Saver(2)->code, "BESLES-ONE");
  EXPECT_FALSE(browser.Saver(2)->modified.has_value());
}

}  // namespace
}  // namespace tq::saves::testing
