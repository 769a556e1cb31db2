// tq ls, backup, delete and restore on a PS2 card, run as a user runs them: the saver flows behind the
// commands, their texts and exit codes, and a round trip that must give back every saver byte for byte.

#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void StoreLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 512-byte entry header of a ".psu" file: mode, length, two time stamps, name.
Bytes EntryHeader(std::uint16_t mode, std::uint32_t length, const std::string& name) {
  Bytes entry(512, 0);
  entry[0] = static_cast<std::uint8_t>(mode);
  entry[1] = static_cast<std::uint8_t>(mode >> 8);
  StoreLe32(entry, 4, length);
  const std::uint8_t created[8] = {0, 7, 6, 5, 4, 3, 0xE9, 0x07};
  const std::uint8_t modified[8] = {0, 12, 11, 10, 9, 8, 0xE9, 0x07};
  std::copy(std::begin(created), std::end(created), entry.begin() + 8);
  std::copy(std::begin(modified), std::end(modified), entry.begin() + 24);
  std::copy(name.begin(), name.end(), entry.begin() + 64);
  return entry;
}

struct SaveFile {
  std::string name;
  Bytes data;
};

// A ".psu" single-save file: the directory's header, "." and "..", then each file's header and its
// data padded to whole 1024-byte clusters.
Bytes PsuFile(const std::string& directory, const std::vector<SaveFile>& files) {
  Bytes psu = EntryHeader(0x8427, static_cast<std::uint32_t>(files.size() + 2), directory);
  for (const char* dot : {".", ".."}) {
    const Bytes header = EntryHeader(0x8427, 0, dot);
    psu.insert(psu.end(), header.begin(), header.end());
  }
  for (const SaveFile& file : files) {
    const Bytes header = EntryHeader(0x8497, static_cast<std::uint32_t>(file.data.size()), file.name);
    psu.insert(psu.end(), header.begin(), header.end());
    psu.insert(psu.end(), file.data.begin(), file.data.end());
    psu.resize(psu.size() + (1024 - file.data.size() % 1024) % 1024, 0);
  }
  return psu;
}

Bytes Pattern(std::size_t count, std::uint8_t seed) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 251);
  return bytes;
}

// An icon.sys whose title is `title` (Shift-JIS bytes), its second line starting at byte
// `line_break`, and whose icons are the built-in one.
Bytes IconSys(const std::string& title, std::uint16_t line_break = 0) {
  Bytes bytes(964, 0);
  std::copy_n("PS2D", 4, bytes.begin());
  bytes[6] = static_cast<std::uint8_t>(line_break);
  bytes[7] = static_cast<std::uint8_t>(line_break >> 8);
  std::copy(title.begin(), title.end(), bytes.begin() + 0xC0);
  for (std::size_t field : {0x104u, 0x144u, 0x184u}) std::copy_n("_SCE8", 5, bytes.begin() + static_cast<std::ptrdiff_t>(field));
  return bytes;
}

// One entry of a ".psu" file as a saver holds it: the header without the card positions (bytes 16
// to 23: first cluster and directory entry, which a restore may place elsewhere), and the data.
struct Entry {
  Bytes head;
  Bytes data;
  friend bool operator==(const Entry&, const Entry&) = default;
};

std::vector<Entry> Entries(const Bytes& psu) {
  std::vector<Entry> entries;
  std::size_t at = 0;
  for (bool first = true; at + 512 <= psu.size(); first = false) {
    Entry entry;
    entry.head.assign(psu.begin() + static_cast<std::ptrdiff_t>(at), psu.begin() + static_cast<std::ptrdiff_t>(at + 16));
    entry.head.insert(entry.head.end(), psu.begin() + static_cast<std::ptrdiff_t>(at + 24),
                      psu.begin() + static_cast<std::ptrdiff_t>(at + 512));
    const std::uint32_t length = psu[at + 4] | psu[at + 5] << 8 | psu[at + 6] << 16 | static_cast<std::uint32_t>(psu[at + 7]) << 24;
    const bool directory = (psu[at] & 0x20) != 0;
    at += 512;
    if (!directory && !first) {
      const std::size_t end = std::min(psu.size(), at + length);
      entry.data.assign(psu.begin() + static_cast<std::ptrdiff_t>(at), psu.begin() + static_cast<std::ptrdiff_t>(end));
      at += (length + 1023) / 1024 * 1024;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

class TqSaverCommands : public ::testing::Test {
 protected:
  TqSaverCommands() { fs::create_directories(temp.file("adapter")); }
  std::vector<std::string> With(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return arguments;
  }
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }
  std::string PutPsu(const std::string& directory, const std::vector<SaveFile>& files) {
    const std::string path = temp.file(directory + ".psu");
    WriteBytes(path, PsuFile(directory, files));
    return path;
  }
  void MakeCardWithSavers() {
    ASSERT_EQ(RunTq({"mkcard", "ps2", CardPort()}).exit_code, 0);
    const std::vector<std::pair<std::string, std::vector<SaveFile>>> savers = {
        {"BASLUS-20001ALPHA", {{"icon.sys", IconSys("\x82\xA0\x82\xA2 GAME")}, {"DATA", Pattern(3000, 1)}}},
        {"BESLES-50002BETA", {{"SAVE0", Pattern(1024, 2)}, {"SAVE1", Pattern(100, 3)}, {"EMPTY", {}}}},
        {"BASCUS-97003GAMMA", {{"BIG", Pattern(40000, 4)}, {"ICON.SYS", IconSys("Gamma  Quest")}}},
    };
    for (const auto& [name, files] : savers) {
      const TqRun restored = RunTq(With({"restore", PutPsu(name, files)}));
      ASSERT_EQ(restored.exit_code, 0) << restored.output;
      ASSERT_THAT(restored.output, HasSubstr("Create saver complete."));
    }
  }
  Bytes Backup(const std::string& saver, const std::string& file) {
    const TqRun run = RunTq(With({"--yes", "backup", saver, temp.file(file)}));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Saver backup complete."));
    return ReadFileBytes(temp.file(file));
  }
  TempDir temp;
};

TEST_F(TqSaverCommands, LsShowsTheSaverListWithDecodedTitlesAndFiles) {
  MakeCardWithSavers();

  const TqRun listed = RunTq(With({"ls"}));
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  // Sizes: the directory's length field, its files' lengths and 512. A saver without an icon.sys
  // shows the title its last file holds where a PS1 save keeps one (none here).
  EXPECT_THAT(listed.output, HasSubstr(" 1  BASLUS-20001ALPHA        4480  あい GAME\n"));
  EXPECT_THAT(listed.output, HasSubstr(" 2  BESLES-50002BETA         1641\n"));
  EXPECT_THAT(listed.output, HasSubstr(" 3  BASCUS-97003GAMMA       41480  Gamma  Quest\n"));
  EXPECT_THAT(listed.output, HasSubstr("3 savers, "));

  const TqRun json = RunTq(With({"ls", "--json"}));
  ASSERT_EQ(json.exit_code, 0) << json.output;
  EXPECT_THAT(json.output, HasSubstr("{\"number\": 1, \"name\": \"BASLUS-20001ALPHA\", \"title\": \"あい GAME\", "
                                     "\"title_lines\": [\"あい GAME\"], \"size\": 4480, "
                                     "\"files\": [{\"name\": \"icon.sys\", \"size\": 964}, {\"name\": \"DATA\", \"size\": 3000}]}"));
  EXPECT_THAT(json.output, HasSubstr("{\"name\": \"EMPTY\", \"size\": 0}"));
  EXPECT_EQ(json.output.front(), '[');
}

// A superblock field the mount does not rely on that disagrees with the card: the card is listed,
// with a warning that says what is odd.
TEST_F(TqSaverCommands, LsOfAnOddButReadableCardWarnsAndLists) {
  MakeCardWithSavers();
  Bytes image = ReadFileBytes(CardPort());
  image[0x2C] = 32;  // pages per erase block, where the card has 16
  image[0x2D] = 0;
  WriteBytes(CardPort(), image);

  const TqRun listed = RunTq(With({"ls"}));
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_THAT(listed.output, HasSubstr("tq: warning: The card's superblock says 32 pages per erase block, but the "
                                       "card reports 16"));
  EXPECT_THAT(listed.output, HasSubstr("3 savers, "));
}

// A title of two lines shows its break: a space in the table, both lines in --json. The break is a
// byte offset into the Shift-JIS title, here after "ＹｏｕｒＳｙｓｔｅｍ" (20 bytes).
TEST_F(TqSaverCommands, LsShowsTheBreakOfATwoLineTitle) {
  ASSERT_EQ(RunTq({"mkcard", "ps2", CardPort()}).exit_code, 0);
  const std::string first = "\x82\x78\x82\x8F\x82\x95\x82\x92\x82\x72\x82\x99\x82\x93\x82\x94\x82\x85\x82\x8D";
  const std::string second = "\x82\x62\x82\x8F\x82\x8E\x82\x86\x82\x89\x82\x87";
  const TqRun restored = RunTq(With({"restore", PutPsu("BADATA-SYSTEM", {{"icon.sys", IconSys(first + second, 20)}})}));
  ASSERT_EQ(restored.exit_code, 0) << restored.output;

  const TqRun listed = RunTq(With({"ls"}));
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_THAT(listed.output, HasSubstr("BADATA-SYSTEM  ") );
  EXPECT_THAT(listed.output, HasSubstr("  ＹｏｕｒＳｙｓｔｅｍ Ｃｏｎｆｉｇ\n"));
  const TqRun json = RunTq(With({"ls", "--json"}));
  ASSERT_EQ(json.exit_code, 0) << json.output;
  EXPECT_THAT(json.output, HasSubstr("\"title\": \"ＹｏｕｒＳｙｓｔｅｍ Ｃｏｎｆｉｇ\", "
                                     "\"title_lines\": [\"ＹｏｕｒＳｙｓｔｅｍ\", \"Ｃｏｎｆｉｇ\"]"));
}

// tq copies each listed save's icon into the working folder's "tmp" and removes the copies when it
// ends; copies an earlier run left there go at the start. Files of other names stay.
TEST_F(TqSaverCommands, ScratchFilesDoNotOutliveTheRun) {
  MakeCardWithSavers();
  const fs::path tmp = temp.file("work/tmp");
  for (const char* left : {"~lico7._", "~lics12._", "~temp.i", "~psd._", "notes.txt"}) WriteBytes((tmp / left).string(), Bytes{1});
  const TqRun listed = RunTq(With({"ls"}));
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  std::vector<std::string> remaining;
  for (const auto& entry : fs::directory_iterator(tmp)) remaining.push_back(entry.path().filename().string());
  EXPECT_EQ(remaining, std::vector<std::string>{"notes.txt"});
}

// Runs tq with its stdout a pipe nobody reads any more (as `tq ls | head -c0` once head is gone) and
// its stderr in `errors`; gives the wait status.
int RunTqIntoClosedPipe(const std::vector<std::string>& arguments, const std::string& errors) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -1;
  ::close(pipe_ends[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever the test program does with the signal
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    std::freopen(errors.c_str(), "w", stderr);
    std::vector<char*> argv{const_cast<char*>(TQ_EXECUTABLE)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(TQ_EXECUTABLE, argv.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  int status = -1;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

// The same when tq's output pipe breaks: the run ends as a run whose reader has gone, not killed,
// and takes its copies with it.
TEST_F(TqSaverCommands, ScratchFilesDoNotOutliveARunWhoseOutputPipeBreaks) {
  MakeCardWithSavers();
  for (const char* listing : {"--json", ""}) {
    SCOPED_TRACE(listing);
    std::vector<std::string> arguments = With({"ls"});
    if (*listing) arguments.push_back(listing);
    const int status = RunTqIntoClosedPipe(arguments, temp.file("errors.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ", signal "
        << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    std::vector<std::string> remaining;
    for (const auto& entry : fs::directory_iterator(temp.file("work/tmp"))) remaining.push_back(entry.path().filename().string());
    EXPECT_EQ(remaining, std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(temp.file("errors.txt")), Bytes{}) << "a reader that has gone is no error";
  }
}

// A save of 12 MB on a 16 MB card touches more erase blocks than an 8 MB card has; its backup must
// restore all the same.
TEST_F(TqSaverCommands, ATwelveMegabyteSaveOnASixteenMegabyteCardRestoresFromItsBackup) {
  ASSERT_EQ(RunTq({"mkcard", "ps2", CardPort(), "--size", "16M"}).exit_code, 0);
  const std::string psu = PutPsu("BASLUS-20004HUGE", {{"BIG", Pattern(12u << 20, 5)}, {"SMALL", Pattern(700, 6)}});
  const TqRun restored = RunTq(With({"restore", psu}));
  ASSERT_EQ(restored.exit_code, 0) << restored.output;
  const Bytes backup = Backup("1", "huge.psu");

  ASSERT_EQ(RunTq(With({"--yes", "delete", "1"})).exit_code, 0);
  const TqRun again = RunTq(With({"restore", temp.file("huge.psu")}));
  ASSERT_EQ(again.exit_code, 0) << again.output;
  EXPECT_THAT(again.output, Not(HasSubstr("block cache")));
  const auto entries = Entries(Backup("1", "again.psu"));
  EXPECT_EQ(entries, Entries(backup));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3].data, Pattern(12u << 20, 5));
}

// Backing every saver up, deleting one and restoring it from its backup gives the card its savers
// back as they were: the same names, and in every file the same header fields and data bytes.
TEST_F(TqSaverCommands, BackupDeleteRestoreGivesBackEverySaverByteForByte) {
  MakeCardWithSavers();
  const std::vector<std::string> names = {"BASLUS-20001ALPHA", "BESLES-50002BETA", "BASCUS-97003GAMMA"};
  std::vector<Bytes> before;
  for (std::size_t i = 0; i < names.size(); ++i) before.push_back(Backup(std::to_string(i + 1), "before" + std::to_string(i) + ".psu"));

  const TqRun deleted = RunTq(With({"--yes", "delete", "BESLES-50002BETA"}));
  ASSERT_EQ(deleted.exit_code, 0) << deleted.output;
  EXPECT_THAT(deleted.output, HasSubstr("Delete complete."));
  const TqRun two = RunTq(With({"ls"}));
  EXPECT_THAT(two.output, Not(HasSubstr("BESLES-50002BETA")));
  EXPECT_THAT(two.output, HasSubstr("2 savers, "));

  const TqRun restored = RunTq(With({"restore", temp.file("before1.psu")}));
  ASSERT_EQ(restored.exit_code, 0) << restored.output;

  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const Bytes after = Backup(names[i], "after" + std::to_string(i) + ".psu");
    EXPECT_EQ(Entries(after), Entries(before[i]));
    EXPECT_EQ(after.size(), before[i].size());
  }
  // The backups hold the files as they were put on the card.
  const auto beta = Entries(before[1]);
  ASSERT_EQ(beta.size(), 6u);
  EXPECT_EQ(beta[3].data, Pattern(1024, 2));
  EXPECT_EQ(beta[4].data, Pattern(100, 3));
  EXPECT_TRUE(beta[5].data.empty());
}

TEST_F(TqSaverCommands, RestoreOfAnExistingNameReplacesOnlyAfterYes) {
  MakeCardWithSavers();
  const std::string changed = PutPsu("BESLES-50002BETA", {{"SAVE0", Pattern(2048, 9)}});
  const Bytes card = ReadFileBytes(CardPort());

  const TqRun refused = RunTq(With({"restore", changed}));
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_THAT(refused.output, HasSubstr("Saver \"BESLES-50002BETA\" Exist on Memory card,\nDo you want to overwrite it ?"));
  EXPECT_THAT(refused.output, Not(HasSubstr("Create saver complete.")));
  EXPECT_EQ(ReadFileBytes(CardPort()), card);

  const TqRun replaced = RunTq(With({"--yes", "restore", changed}));
  ASSERT_EQ(replaced.exit_code, 0) << replaced.output;
  const auto entries = Entries(Backup("BESLES-50002BETA", "replaced.psu"));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3].data, Pattern(2048, 9));
  EXPECT_THAT(RunTq(With({"ls"})).output, HasSubstr("3 savers, "));
}

TEST_F(TqSaverCommands, RefusalsAndFailuresExitOneAndLeaveTheCardAlone) {
  MakeCardWithSavers();
  const Bytes card = ReadFileBytes(CardPort());

  const TqRun not_deleted = RunTq(With({"delete", "2"}));
  EXPECT_EQ(not_deleted.exit_code, 1);
  EXPECT_THAT(not_deleted.output, HasSubstr("Delete Saver \"BESLES-50002BETA\" ? [y/N] no"));

  const TqRun no_saver = RunTq(With({"backup", "NO-SUCH-SAVER", temp.file("x.psu")}));
  EXPECT_EQ(no_saver.exit_code, 1);
  EXPECT_THAT(no_saver.output, HasSubstr("No saver selected."));
  EXPECT_FALSE(fs::exists(temp.file("x.psu")));

  // An existing backup file is only replaced after a yes.
  WriteBytes(temp.file("kept.psu"), Bytes{1, 2, 3});
  const TqRun kept = RunTq(With({"backup", "1", temp.file("kept.psu")}));
  EXPECT_EQ(kept.exit_code, 1);
  EXPECT_THAT(kept.output, HasSubstr(temp.file("kept.psu") + ",\nExists on folder, do you want to overwrite it ?"));
  EXPECT_EQ(ReadFileBytes(temp.file("kept.psu")), (Bytes{1, 2, 3}));

  // A file that is not a save: the flow says so and nothing is created.
  WriteBytes(temp.file("junk.psu"), Bytes(2000, 0x11));
  const TqRun junk = RunTq(With({"--yes", "restore", temp.file("junk.psu")}));
  EXPECT_EQ(junk.exit_code, 1) << junk.output;
  EXPECT_THAT(junk.output, Not(HasSubstr("Create saver complete.")));

  EXPECT_EQ(ReadFileBytes(CardPort()), card);
  EXPECT_THAT(RunTq(With({"ls"})).output, HasSubstr("3 savers, "));
}

TEST_F(TqSaverCommands, BackupAddsTheDialogsDefaultExtension) {
  MakeCardWithSavers();
  const TqRun run = RunTq(With({"backup", "3", temp.file("plain")}));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(fs::exists(temp.file("plain.psu")));
}

// A folder as FILE, with or without its trailing '/', holds the backup under the save's own name.
TEST_F(TqSaverCommands, BackupIntoAFolderNamesTheFileAfterTheSave) {
  MakeCardWithSavers();
  const Bytes direct = Backup("2", "direct.psu");
  fs::create_directories(temp.file("saves"));
  for (const std::string& folder : {temp.file("saves"), temp.file("saves") + "/"}) {
    SCOPED_TRACE(folder);
    const TqRun run = RunTq(With({"--yes", "backup", "2", folder}));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(ReadFileBytes(temp.file("saves/BESLES-50002BETA.psu")), direct);
    EXPECT_FALSE(fs::exists(temp.file("saves/.psu")));
  }
}

// A PS1 card lists its saves with their first slot and block count, titles decoded as on PS2 cards.
TEST_F(TqSaverCommands, LsOfAPs1CardGivesSlotsAndBlocks) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
  Bytes save(128 + 2 * 8192, 0x33);
  std::fill_n(save.begin(), 128, 0);
  save[0] = 0x51;
  StoreLe32(save, 4, 2 * 8192);
  save[8] = save[9] = 0xFF;
  const std::string name = "BISLPS-00001JP";
  std::copy(name.begin(), name.end(), save.begin() + 10);
  for (int i = 0; i < 127; ++i) save[127] ^= save[static_cast<std::size_t>(i)];
  save[128] = 'S';
  save[129] = 'C';
  std::fill_n(save.begin() + 132, 92, 0);
  const std::string title = "\x83\x51\x81\x5B\x83\x80\x82\x50";  // ゲーム１
  std::copy(title.begin(), title.end(), save.begin() + 132);
  WriteBytes(temp.file("jp.ps1"), save);
  ASSERT_EQ(RunTq(With({"restore", temp.file("jp.ps1")})).exit_code, 0);

  const TqRun json = RunTq(With({"ls", "--json"}));
  ASSERT_EQ(json.exit_code, 0) << json.output;
  EXPECT_THAT(json.output, HasSubstr("{\"number\": 1, \"name\": \"BISLPS-00001JP\", \"title\": \"ゲーム１\", "
                                     "\"title_lines\": [\"ゲーム１\"], \"size\": 16384, "
                                     "\"slot\": 0, \"blocks\": 2}"));
}

// A card image the user may only read: the saves list and back up; a change is refused with the reason
// and the card stays as it was. Root may write any file, so as root tq runs as "nobody".
TEST_F(TqSaverCommands, AReadOnlyImageListsAndBacksUpButRefusesChanges) {
  MakeCardWithSavers();
  const Bytes card = ReadFileBytes(CardPort());
  fs::permissions(CardPort(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string as_reader;
  if (::geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv to drop the right to write";
    as_reader = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    // The reader's own working folder and the backup's folder.
    fs::permissions(temp.path(), fs::perms::all);
    fs::permissions(temp.file("adapter"), fs::perms::all);
  }
  fs::create_directories(temp.file("reader"));
  fs::permissions(temp.file("reader"), fs::perms::all);
  auto as_user = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("reader/work")});
    return RunTq(arguments, as_reader);
  };

  const TqRun ls = as_user({"ls"});
  EXPECT_EQ(ls.exit_code, 0) << ls.output;
  EXPECT_THAT(ls.output, HasSubstr("3 savers, "));
  const TqRun backup = as_user({"backup", "BESLES-50002BETA", temp.file("reader/beta.psu")});
  EXPECT_EQ(backup.exit_code, 0) << backup.output;
  EXPECT_TRUE(fs::exists(temp.file("reader/beta.psu")));

  const TqRun deleted = as_user({"--yes", "delete", "BESLES-50002BETA"});
  EXPECT_EQ(deleted.exit_code, 1) << deleted.output;
  EXPECT_THAT(deleted.output, HasSubstr("is read-only: its saves can be listed and backed up"));
  EXPECT_EQ(ReadFileBytes(CardPort()), card);
}

}  // namespace
}  // namespace tq::testing

namespace tq::testing {
namespace {

struct CardWork {
  long pages_read = -1, pages_written = -1, erases = -1;
};

CardWork CardWorkOf(const std::string& output) {
  CardWork work;
  const std::size_t at = output.find("card: ");
  if (at != std::string::npos) {
    std::sscanf(output.c_str() + at, "card: %ld pages read, %ld pages written, %ld blocks erased", &work.pages_read,
                &work.pages_written, &work.erases);
  }
  return work;
}

// --stats names the card work each command did: commands that only read must not write or erase.
TEST_F(TqSaverCommands, StatsCountTheCardWorkOfEachCommand) {
  ASSERT_NO_FATAL_FAILURE(MakeCardWithSavers());
  struct Case {
    std::vector<std::string> arguments;
    bool writes;
  };
  const Case cases[] = {
      {{"ls"}, false},
      {{"backup", "BESLES-50002BETA", temp.file("beta.psu")}, false},
      {{"delete", "BESLES-50002BETA"}, true},
      {{"restore", temp.file("beta.psu")}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--stats", "--yes"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const TqRun run = RunTq(With(arguments));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const CardWork work = CardWorkOf(run.output);
    EXPECT_GT(work.pages_read, 0) << c.arguments[0] << "\n" << run.output;
    if (c.writes) {
      EXPECT_GT(work.pages_written, 0) << c.arguments[0];
      EXPECT_GT(work.erases, 0) << c.arguments[0];
    } else {
      EXPECT_EQ(work.pages_written, 0) << c.arguments[0];
      EXPECT_EQ(work.erases, 0) << c.arguments[0];
    }
    EXPECT_THAT(run.output, HasSubstr("modelled time on a full-speed USB link: ")) << c.arguments[0];
  }
}

}  // namespace
}  // namespace tq::testing
