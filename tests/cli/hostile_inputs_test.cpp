// Hostile inputs, run through tq as a user runs it: save files traded online, card images from
// emulators, damaged cards in the adapter and icon files with absurd counts. Each must get a message
// that says why, exit 1, and leave the card in the adapter and the user's file as they were, with no
// output file (whole or partial) left behind. tq runs under `timeout`, so a hang fails the case
// instead of the test run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/scene/icon_test_files.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;
using ps2fs::fstest::BuildEntryBytes;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::CardImageView;
using ps2fs::fstest::PatchLe32;
using ps2fs::fstest::PatchPage;
using ps2fs::fstest::Pattern;
using ps2fs::fstest::SaverContents;
using ps2fs::fstest::SetFatEntry;
using ps2fs::fstest::WriteFileBytes;

// Long enough for any card command on the virtual adapter; a hang ends as exit 124.
const char* const kNoHang = "timeout 20";
constexpr std::uint32_t kInUse = 0x80000000u;
constexpr std::size_t kPs1CardBytes = 131072;

// ---- Save files ---------------------------------------------------------------------------------

// The saver on the PS2 card of every case: icon.sys in one cluster, DATA in three.
SaverContents CardSaver() {
  return {"BASLUS-20001GOOD", {{"icon.sys", Pattern(964, 1)}, {"DATA", Pattern(3000, 2)}}};
}

// A ".psu" with one 2000-byte file, whose names and announced counts a case may falsify: the
// directory header's entry count (files + 2 when not given) and the file header's length.
const char* const kPsuDirectory = "BASLUS-20001HOST";
constexpr std::size_t kPsuDataBytes = 2000;

Bytes Psu(const std::string& directory = kPsuDirectory, const std::string& file = "DATA",
          std::optional<std::uint32_t> entries = std::nullopt, std::optional<std::uint32_t> length = std::nullopt) {
  Bytes psu = BuildEntryBytes(0x8427, entries.value_or(3), directory);
  for (const char* dot : {".", ".."}) {
    const Bytes header = BuildEntryBytes(0x8427, 0, dot);
    psu.insert(psu.end(), header.begin(), header.end());
  }
  const Bytes header = BuildEntryBytes(0x8497, length.value_or(static_cast<std::uint32_t>(kPsuDataBytes)), file);
  psu.insert(psu.end(), header.begin(), header.end());
  const Bytes data = Pattern((kPsuDataBytes + 1023) / 1024 * 1024, 5);
  psu.insert(psu.end(), data.begin(), data.end());
  return psu;
}

Bytes Cut(Bytes bytes, std::size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

Bytes Joined(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// A ".ps1" single save: the first block's directory frame (state 51h, size, no next block, name,
// XOR check byte), then `blocks` blocks starting with a title frame.
Bytes Ps1Save(const std::string& name, std::uint32_t size, int blocks) {
  Bytes file(128, 0);
  file[0] = 0x51;
  StoreLe32(file.data() + 4, size);
  file[8] = file[9] = 0xFF;
  std::copy(name.begin(), name.end(), file.begin() + 10);
  for (int i = 0; i < 127; ++i) file[127] ^= file[static_cast<std::size_t>(i)];
  for (int b = 0; b < blocks; ++b) {
    Bytes block = Pattern(8192, static_cast<std::uint8_t>(40 + b));
    block[0] = 'S';
    block[1] = 'C';
    block[2] = 0x11;
    block[3] = 1;
    file.insert(file.end(), block.begin(), block.end());
  }
  return file;
}

Bytes GoodPs1Save(int blocks = 1) {
  return Ps1Save("BISLPS-00001HOST", 8192u * static_cast<std::uint32_t>(blocks), blocks);
}

// The ".mem" image header: "VgsM" and the words the format has.
Bytes MemHeader() {
  Bytes header(64, 0);
  std::copy_n("VgsM", 4, header.begin());
  header[4] = header[8] = header[12] = 1;
  header[17] = 2;
  return header;
}

// ---- Icon files ---------------------------------------------------------------------------------

scene::testing::ModelFile TexturedIcon() {
  scene::testing::ModelFile model;
  model.vertices = {scene::testing::Vertex({0x1000, 0, 0}, 4095, 0), scene::testing::Vertex({0, 0x1000, 0}, 0, 4095),
                    scene::testing::Vertex({0, 0, 0x1000}, 1, 1)};
  model.texture = scene::testing::PlainTexture([](int x, int y) { return static_cast<std::uint16_t>(x + y * 128); });
  return model;
}

Bytes IconWithRunLengthTexture(const Bytes& texture) {
  scene::testing::ModelFile model = TexturedIcon();
  model.texture_type = 0x0F;
  model.texture = texture;
  return scene::testing::WriteModel(model);
}

// ---- Damaged cards ------------------------------------------------------------------------------

// Where the card saver's clusters lie (relative cluster numbers): the root's second cluster holds
// the saver's entry; the saver's second cluster holds icon.sys and DATA.
struct SaverClusters {
  std::uint32_t directory = 0;
  std::uint32_t data_first = 0;
  std::uint32_t data_last = 0;
};

SaverClusters LocateSaver(const std::string& image) {
  const CardImageView view(image);
  SaverClusters found;
  found.directory = LoadLe32(view.Entry(1, 0).data() + 16);
  const std::uint32_t files = view.Fat(found.directory) & 0x7FFFFFFFu;
  found.data_first = LoadLe32(view.Entry(files, 512).data() + 16);
  found.data_last = found.data_first;
  while (view.Fat(found.data_last) != 0xFFFFFFFFu) found.data_last = view.Fat(found.data_last) & 0x7FFFFFFFu;
  return found;
}

// Sets the next-block link of a PS1 directory slot and mends the frame's check byte, so only the
// link is wrong.
void SetPs1Link(const std::string& image, int slot, std::uint16_t next) {
  Bytes card = ReadFileBytes(image);
  std::uint8_t* frame = card.data() + 128 * (slot + 1);
  StoreLe16(frame + 8, next);
  frame[127] = 0;
  for (int i = 0; i < 127; ++i) frame[127] ^= frame[i];
  WriteFileBytes(image, card);
}

// ---- The table ----------------------------------------------------------------------------------

enum class Port { Ps2, Ps1 };

struct Paths {
  std::string card;   // the card port's image in the adapter folder
  std::string input;  // the user's file of the case (empty when the input is the card itself)
};

struct HostileCase {
  const char* name;
  Port card;
  const char* input_name;  // the file the case writes; "" when the case damages the card instead
  std::function<void(const Paths&)> make;
  std::vector<std::string> command;  // "{in}" stands for the input file, "{out}" for the output file
  int exit_code;
  const char* message;
};

void WriteInput(const Paths& paths, const Bytes& bytes) { WriteFileBytes(paths.input, bytes); }
std::function<void(const Paths&)> File(Bytes bytes) {
  return [bytes = std::move(bytes)](const Paths& paths) { WriteInput(paths, bytes); };
}

const std::vector<std::string> kRestore = {"--yes", "restore", "{in}"};
const std::vector<std::string> kImageWrite = {"--yes", "image", "write", "{in}"};
const std::vector<std::string> kLs = {"ls"};
const std::vector<std::string> kBackup = {"backup", "1", "{out}"};
const std::vector<std::string> kDelete = {"--yes", "delete", "1"};
const std::vector<std::string> kIcon = {"icon", "{in}", "--png", "{out}"};

std::vector<HostileCase> HostileCases() {
  const Bytes good_psu = Psu();
  const Bytes good_ps1 = GoodPs1Save(2);
  const Bytes icon = scene::testing::WriteModel(TexturedIcon());

  // A DexDrive image (3904-byte header, then the card) given the extension of a bare image.
  const Bytes dexdrive = Joined(Joined(Bytes{'1', '2', '3', '-', '4', '5', '6', '-', 'S', 'T', 'D', 0}, Bytes(3892, 0)),
                                Bytes(kPs1CardBytes, 0));

  const auto saver_chain_loops = [](const Paths& paths) {
    const SaverClusters saver = LocateSaver(paths.card);
    SetFatEntry(paths.card, saver.directory, saver.directory | kInUse);
  };
  const auto data_chain_loops = [](const Paths& paths) {
    const SaverClusters saver = LocateSaver(paths.card);
    SetFatEntry(paths.card, saver.data_last, saver.data_first | kInUse);
  };
  const auto indirect_fat_outside = [](const Paths& paths) { PatchLe32(paths.card, 0, 0x50, 60000); };
  const auto fat_outside = [](const Paths& paths) { PatchLe32(paths.card, 16, 0, 60000); };  // the indirect FAT's page
  const auto fat_clusters = [](std::uint8_t count) {
    return [count](const Paths& paths) { PatchPage(paths.card, 0, 0x31, {count}); };
  };
  const auto ps1_loop = [](const Paths& paths) { SetPs1Link(paths.card, 1, 1); };
  const auto ps1_outside = [](const Paths& paths) { SetPs1Link(paths.card, 1, 15); };

  return {
      // .psu and .psd onto the PS2 card (which holds BASLUS-20001GOOD).
      {"empty .psu", Port::Ps2, "empty.psu", File({}), kRestore, 1, "ends inside the saver's header"},
      {".psu cut inside its first header", Port::Ps2, "cut.psu", File(Cut(good_psu, 300)), kRestore, 1,
       "ends inside the saver's header"},
      {".psu cut inside its data", Port::Ps2, "cut-data.psu", File(Cut(good_psu, good_psu.size() - 1500)), kRestore, 1,
       "ends inside the data of \"DATA\""},
      {".psd cut inside its \".\" and \"..\"", Port::Ps2, "cut.psd", File(Cut(good_psu, 700)), kRestore, 1,
       "ends inside the saver's \".\" and \"..\" headers"},
      {"garbage .psu", Port::Ps2, "garbage.psu", File(Pattern(4096, 9)), kRestore, 1, "the save file is damaged"},
      {"header announcing more files than it holds", Port::Ps2, "more-files.psu",
       File(Psu(kPsuDirectory, "DATA", 6)), kRestore, 1, "ends inside a file header"},
      {"header announcing more bytes than it holds", Port::Ps2, "more-bytes.psu",
       File(Psu(kPsuDirectory, "DATA", std::nullopt, 50000)), kRestore, 1, "ends inside the data of \"DATA\""},
      {"entry count 0xFFFFFFFF", Port::Ps2, "count.psu", File(Psu(kPsuDirectory, "DATA", 0xFFFFFFFF)), kRestore, 1,
       "announces 4294967295 entries"},
      {"file size 0xFFFFFFFF", Port::Ps2, "huge.psu", File(Psu(kPsuDirectory, "DATA", std::nullopt, 0xFFFFFFFF)),
       kRestore, 1, "(4294967295 bytes) is larger than the card"},
      {"saver named \"..\"", Port::Ps2, "dotdot.psu", File(Psu("..")), kRestore, 1,
       "entry named \"..\" where a saver or a file was expected"},
      {"file named \".\"", Port::Ps2, "dot.psu", File(Psu(kPsuDirectory, ".")), kRestore, 1,
       "entry named \".\" where a saver or a file was expected"},
      {"file named \"a/b\"", Port::Ps2, "slash.psu", File(Psu(kPsuDirectory, "a/b")), kRestore, 1,
       "named \"a/b\"; a name on the card cannot hold '/'"},
      {"saver without a name", Port::Ps2, "unnamed.psu", File(Psu("")), kRestore, 1,
       "an entry without a name"},
      {"name running past its field", Port::Ps2, "long.psu", File(Psu(kPsuDirectory, std::string(40, 'N'))),
       kRestore, 1, "longer than the 31 characters"},
      {"cut file replacing the saver of its name", Port::Ps2, "replace.psu",
       File(Cut(BuildSaverFile(CardSaver()), 512 * 4 + 300)), kRestore, 1,
       "The saver \"BASLUS-20001GOOD\" was left as it was."},

      // .ps1 onto the PS1 card (which holds a 3-block save).
      {"empty .ps1", Port::Ps1, "empty.ps1", File({}), kRestore, 1, "holds 0 bytes, too few for a PS1 save file"},
      {".ps1 cut inside its frame", Port::Ps1, "cut.ps1", File(Cut(good_ps1, 100)), kRestore, 1,
       "holds 100 bytes, too few"},
      {".ps1 cut inside its first block", Port::Ps1, "cut-data.ps1", File(Cut(good_ps1, 128 + 5000)), kRestore, 1,
       "less than the directory frame and one block"},
      {".ps1 cut inside its second block", Port::Ps1, "cut-second.ps1", File(Cut(good_ps1, 128 + 8192 + 100)),
       kRestore, 1, "says it holds 16384 bytes but its file carries only 1 blocks"},
      {"garbage .ps1", Port::Ps1, "garbage.ps1", File(Pattern(8320, 9)), kRestore, 1,
       "does not start with the directory frame of a PS1 save"},
      {"size 0xFFFFFFFF", Port::Ps1, "huge.ps1", File(Ps1Save("BISLPS-00001HOST", 0xFFFFFFFF, 1)), kRestore, 1,
       "says it holds 4294967295 bytes"},
      {"size 0", Port::Ps1, "zero.ps1", File(Ps1Save("BISLPS-00001HOST", 0, 1)), kRestore, 1, "a size of 0 bytes"},
      {"more blocks than the card has", Port::Ps1, "sixteen.ps1", File(GoodPs1Save(16)), kRestore, 1,
       "The save needs 16 blocks"},
      {"save named \".\"", Port::Ps1, "dot.ps1", File(Ps1Save(".", 8192, 1)), kRestore, 1, "which is no save name"},
      {"save named \"..\"", Port::Ps1, "dotdot.ps1", File(Ps1Save("..", 8192, 1)), kRestore, 1,
       "which is no save name"},
      {"save named \"BI/../x\"", Port::Ps1, "slash.ps1", File(Ps1Save("BI/../x", 8192, 1)), kRestore, 1,
       "names its save \"BI/../x\", which is no save name"},
      {"save without a name", Port::Ps1, "unnamed.ps1", File(Ps1Save("", 8192, 1)), kRestore, 1,
       "names its save \"\", which is no save name"},

      // Whole PS1 card images.
      {"empty .mem", Port::Ps1, "empty.mem", File({}), kImageWrite, 1,
       "holds 0 bytes; a whole card image needs 131136"},
      {".mem one byte short", Port::Ps1, "short.mem", File(Joined(MemHeader(), Bytes(kPs1CardBytes - 1, 0))),
       kImageWrite, 1, "holds 131135 bytes; a whole card image needs 131136"},
      {".pss one byte short", Port::Ps1, "short.pss", File(Bytes(kPs1CardBytes - 1, 0)), kImageWrite, 1,
       "holds 131071 bytes; a whole card image needs 131072"},
      {"garbage .mem without \"VgsM\"", Port::Ps1, "garbage.mem", File(Pattern(64 + kPs1CardBytes, 9)), kImageWrite, 1,
       "does not start with \"VgsM\""},
      {"oversized .mem", Port::Ps1, "long.mem", File(Joined(MemHeader(), Bytes(kPs1CardBytes + 100, 0))),
       kImageWrite, 1, "is exactly 131136, so it is another kind of file"},
      {"DexDrive image named .pss", Port::Ps1, "dexdrive.pss", File(dexdrive), kImageWrite, 1,
       "is exactly 131072, so it is another kind of file"},

      // Damaged PS2 cards.
      {"saver chain looping to itself: ls", Port::Ps2, "", saver_chain_loops, kLs, 1, "loops back to cluster"},
      {"saver chain looping to itself: backup", Port::Ps2, "", saver_chain_loops, kBackup, 1, "loops back to cluster"},
      {"saver chain looping to itself: delete", Port::Ps2, "", saver_chain_loops, kDelete, 1, "loops back to cluster"},
      {"file chain looping back: backup", Port::Ps2, "", data_chain_loops, kBackup, 1, "loops back to cluster"},
      {"file chain looping back: delete", Port::Ps2, "", data_chain_loops, kDelete, 1, "loops back to cluster"},
      {"indirect FAT outside the card: ls", Port::Ps2, "", indirect_fat_outside, kLs, 1,
       "places the indirect FAT at cluster 60000, outside the card"},
      {"indirect FAT outside the card: backup", Port::Ps2, "", indirect_fat_outside, kBackup, 1,
       "places the indirect FAT at cluster 60000, outside the card"},
      {"indirect FAT outside the card: delete", Port::Ps2, "", indirect_fat_outside, kDelete, 1,
       "places the indirect FAT at cluster 60000, outside the card"},
      {"FAT outside the card: ls", Port::Ps2, "", fat_outside, kLs, 1, "at cluster 60000, outside the card"},
      {"FAT outside the card: backup", Port::Ps2, "", fat_outside, kBackup, 1, "at cluster 60000, outside the card"},
      {"FAT outside the card: delete", Port::Ps2, "", fat_outside, kDelete, 1, "at cluster 60000, outside the card"},
      {"0 FAT clusters: ls", Port::Ps2, "", fat_clusters(0), kLs, 1, "superblock names no FAT"},
      {"0 FAT clusters: backup", Port::Ps2, "", fat_clusters(0), kBackup, 1, "superblock names no FAT"},
      {"0 FAT clusters: delete", Port::Ps2, "", fat_clusters(0), kDelete, 1, "superblock names no FAT"},
      {"200 FAT clusters: ls", Port::Ps2, "", fat_clusters(200), kLs, 1, "names 200 FAT clusters"},
      {"200 FAT clusters: backup", Port::Ps2, "", fat_clusters(200), kBackup, 1, "names 200 FAT clusters"},
      {"200 FAT clusters: delete", Port::Ps2, "", fat_clusters(200), kDelete, 1, "names 200 FAT clusters"},

      // Damaged PS1 cards.
      {"PS1 chain looping: backup", Port::Ps1, "", ps1_loop, kBackup, 1, "loops back to slot 1"},
      {"PS1 chain looping: delete", Port::Ps1, "", ps1_loop, kDelete, 1, "loops back to slot 1"},
      {"PS1 chain leaving slots 0-14: backup", Port::Ps1, "", ps1_outside, kBackup, 1, "outside the slots 0 to 14"},
      {"PS1 chain leaving slots 0-14: delete", Port::Ps1, "", ps1_outside, kDelete, 1, "outside the slots 0 to 14"},

      // Icon files.
      {"icon with 0xFFFF shapes", Port::Ps2, "shapes.icn",
       [icon](const Paths& paths) {
         Bytes bytes = icon;
         StoreLe32(bytes.data() + 4, 0xFFFF);
         WriteInput(paths, bytes);
       },
       kIcon, 1, "declares 65535 shapes"},
      {"icon with 0x7FFFFFFF vertices", Port::Ps2, "vertices.icn",
       [icon](const Paths& paths) {
         Bytes bytes = icon;
         StoreLe32(bytes.data() + 16, 0x7FFFFFFF);
         WriteInput(paths, bytes);
       },
       kIcon, 1, "declares 2147483647 vertices"},
      {"icon whose key count runs past the file", Port::Ps2, "keys.icn",
       [icon](const Paths& paths) {
         Bytes bytes = icon;
         StoreLe32(bytes.data() + 20 + 3 * 24 + 16 + 4 + 4, 0xFFFFFFFF);  // header, vertices, animation, frame
         WriteInput(paths, bytes);
       },
       kIcon, 1, "the keys of an animation frame"},
      {"icon whose run-length stream runs past its end", Port::Ps2, "run.icn",
       File(IconWithRunLengthTexture(scene::testing::RunLengthTexture({0xFF00, 0x1234}))), kIcon, 1,
       "needs 256 more texel(s) but the data ends after 1"},
      {"icon whose run-length byte count runs past the file", Port::Ps2, "count.icn",
       File(IconWithRunLengthTexture(Joined(Bytes{0xFF, 0xFF, 0xFF, 0x7F}, Bytes{0x10, 0x00, 0x34, 0x12}))), kIcon, 1,
       "announces a compressed texture of 2147483647 byte(s)"},
  };
}

class TqHostileInputs : public ::testing::Test {
 protected:
  // The two cards every case starts from, made once with tq itself.
  static void SetUpTestSuite() {
    suite_ = std::make_unique<TempDir>();
    const std::string ps2 = suite_->file("ps2.img");
    ASSERT_EQ(RunTq({"mkcard", "ps2", ps2}).exit_code, 0);
    WriteFileBytes(suite_->file("saver.psu"), BuildSaverFile(CardSaver()));
    ps2_card_ = CardWith(ps2, suite_->file("saver.psu"));

    const std::string ps1 = suite_->file("ps1.img");
    ASSERT_EQ(RunTq({"mkcard", "ps1", ps1}).exit_code, 0);
    WriteFileBytes(suite_->file("save.ps1"), Ps1Save("BISLPS-00001CARD", 3 * 8192, 3));
    ps1_card_ = CardWith(ps1, suite_->file("save.ps1"));
  }
  static void TearDownTestSuite() { suite_.reset(); }

  // The card `image` with the save `file` restored onto it.
  static Bytes CardWith(const std::string& image, const std::string& file) {
    const std::string adapter = suite_->file("adapter");
    fs::create_directories(adapter);
    fs::copy_file(image, adapter + "/card-port.img", fs::copy_options::overwrite_existing);
    const TqRun restored =
        RunTq({"--adapter", "virtual:" + adapter, "--workdir", suite_->file("work"), "restore", file});
    EXPECT_EQ(restored.exit_code, 0) << restored.output;
    return ReadFileBytes(adapter + "/card-port.img");
  }

  TqHostileInputs() {
    fs::create_directories(temp.file("adapter"));
    fs::create_directories(temp.file("in"));
    fs::create_directories(temp.file("out"));
  }
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }
  void Insert(Port port) { WriteFileBytes(CardPort(), port == Port::Ps2 ? ps2_card_ : ps1_card_); }
  TqRun Tq(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(),
                     {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return RunTq(arguments, kNoHang);
  }
  // Without extension: a PS1 backup makes a raw save of it, a PS2 backup a ".psu", an icon a picture.
  std::string Output() const { return temp.file("out/result"); }

  // The files a run left in the output folder and in the working folder's "tmp" (staged copies).
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const std::string& folder : {temp.file("out"), temp.file("work/tmp")}) {
      if (!fs::exists(folder)) continue;
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The saver list's own copies of the card's icons stay there by design.
        if (name.rfind("~li", 0) == 0 && name.find("-icon-") == std::string::npos) continue;
        if (name == "~temp.i") continue;
        found.push_back(name);
      }
    }
    return found;
  }

  static std::unique_ptr<TempDir> suite_;
  static Bytes ps2_card_;
  static Bytes ps1_card_;
  TempDir temp;
};

std::unique_ptr<TempDir> TqHostileInputs::suite_;
Bytes TqHostileInputs::ps2_card_;
Bytes TqHostileInputs::ps1_card_;

TEST_F(TqHostileInputs, EachIsRefusedWithItsReasonAndChangesNothing) {
  ASSERT_FALSE(ps2_card_.empty());
  ASSERT_FALSE(ps1_card_.empty());
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    Insert(c.card);
    const Paths paths{CardPort(), *c.input_name ? temp.file(std::string("in/") + c.input_name) : ""};
    c.make(paths);
    const Bytes card = ReadFileBytes(paths.card);
    const Bytes input = paths.input.empty() ? Bytes{} : ReadFileBytes(paths.input);

    std::vector<std::string> command;
    for (const std::string& argument : c.command) {
      command.push_back(argument == "{in}" ? paths.input : argument == "{out}" ? Output() : argument);
    }
    const TqRun run = Tq(command);

    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.message));
    EXPECT_THAT(run.output, Not(HasSubstr("complete.")));
    // Names out of a hostile file are shown escaped, never as bytes a terminal would act on.
    const auto control = [](char byte) {
      return (static_cast<unsigned char>(byte) < 0x20 && byte != '\n') || byte == 0x7F;
    };
    EXPECT_TRUE(std::none_of(run.output.begin(), run.output.end(), control)) << run.output;
    EXPECT_TRUE(ReadFileBytes(paths.card) == card) << "the card changed";
    if (!paths.input.empty()) {
      EXPECT_TRUE(ReadFileBytes(paths.input) == input) << "the input file changed";
    }
    EXPECT_THAT(Leftovers(), ::testing::IsEmpty());
    fs::remove(paths.input.empty() ? Output() : paths.input);
  }
}

// Bytes after what a save file announces are not part of the save: the card ends up exactly as with
// the file cut to its announced length.
TEST_F(TqHostileInputs, BytesPastWhatASaveFileAnnouncesAreLeftOut) {
  struct Case {
    const char* name;
    Port card;
    const char* file;
    Bytes exact;
    Bytes oversized;
  };
  const Bytes psu = Psu();
  const Bytes ps1 = GoodPs1Save(1);
  const std::vector<Case> cases = {
      {".psu with trailing garbage", Port::Ps2, "save.psu", psu, Joined(psu, Pattern(5000, 3))},
      {".ps1 with bytes short of a whole block after its blocks", Port::Ps1, "save.ps1", ps1,
       Joined(ps1, Pattern(3000, 4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> cards;
    for (const Bytes& file : {c.exact, c.oversized}) {
      Insert(c.card);
      WriteFileBytes(temp.file(std::string("in/") + c.file), file);
      const TqRun run = Tq({"restore", temp.file(std::string("in/") + c.file)});
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_THAT(run.output, HasSubstr("Create saver complete."));
      cards.push_back(ReadFileBytes(CardPort()));
    }
    EXPECT_TRUE(cards[0] == cards[1]) << "the oversized file put something else on the card";
  }
}

// Damage that no listing, backup or delete walks into is no reason to refuse them: a root "." whose
// length claims far more entries than its clusters hold still backs the saver up byte for byte and
// lets it be deleted (the delete writes the true length back), and a card whose file chains loop
// still lists (the loops are refused when a file is read, above).
TEST_F(TqHostileInputs, DamageOutsideTheWalkedPathIsTolerated) {
  Insert(Port::Ps2);
  ASSERT_EQ(Tq({"backup", "1", temp.file("out/healthy.psu")}).exit_code, 0);
  const Bytes healthy = ReadFileBytes(temp.file("out/healthy.psu"));

  const CardImageView view(CardPort());
  PatchLe32(CardPort(), ps2fs::fstest::PageOfRelative(view, 0), 4, 100000);
  EXPECT_THAT(Tq({"ls"}).output, HasSubstr(" 1  BASLUS-20001GOOD "));
  const TqRun backup = Tq({"backup", "1", temp.file("out/lying.psu")});
  EXPECT_EQ(backup.exit_code, 0) << backup.output;
  EXPECT_TRUE(ReadFileBytes(temp.file("out/lying.psu")) == healthy);
  const TqRun deleted = Tq({"--yes", "delete", "1"});
  EXPECT_EQ(deleted.exit_code, 0) << deleted.output;
  EXPECT_EQ(CardImageView(CardPort()).EntryLength(0, 0), 2u);
  EXPECT_THAT(Tq({"ls"}).output, HasSubstr("0 savers, "));

  Insert(Port::Ps2);
  const SaverClusters saver = LocateSaver(CardPort());
  SetFatEntry(CardPort(), saver.data_last, saver.data_first | kInUse);
  const TqRun ps2_listed = Tq({"ls"});
  EXPECT_EQ(ps2_listed.exit_code, 0) << ps2_listed.output;
  EXPECT_THAT(ps2_listed.output, HasSubstr(" 1  BASLUS-20001GOOD "));

  Insert(Port::Ps1);
  SetPs1Link(CardPort(), 1, 1);
  const TqRun ps1_listed = Tq({"ls"});
  EXPECT_EQ(ps1_listed.exit_code, 0) << ps1_listed.output;
  EXPECT_THAT(ps1_listed.output, HasSubstr(" 1  BISLPS-00001CARD "));
}

}  // namespace
}  // namespace tq::testing
