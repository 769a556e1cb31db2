// The format table drives recognition, reading and writing: for every extension it lists, what the
// writers make is recognised as that format and read back as the save that went in, the stream writer
// makes the same bytes as the whole writer, and no extension names two formats.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/formats/byte_sink.h"
#include "core/formats/ps2_save_source.h"
#include "core/formats/save_files.h"
#include "tests/formats/formats_test_support.h"

namespace tq::formats {
namespace {
using testing::SmallPs1Save;
using testing::SmallPs2Save;

// Raw PS1 saves are named by their file: the save's own name, so every format reads the same name.
constexpr char kSaveName[] = "BISLPS-00001TABLE";
std::string FileNameWith(const char* extension) { return kSaveName + std::string(extension); }

TEST(FormatTable, NoExtensionNamesTwoFormats) {
  std::map<std::string, SaveFormat> owner;
  for (const SaveFormatInfo& info : KnownSaveFormats()) {
    for (const char* extension : info.extensions) {
      const auto [at, inserted] = owner.emplace(extension, info.format);
      EXPECT_TRUE(inserted) << "\"" << extension << "\" names " << FormatName(at->second) << " and " << info.name;
    }
  }
}

TEST(FormatTable, EveryExtensionWritesWhatItsFormatReadsBack) {
  const Ps2Save ps2 = SmallPs2Save();
  const Ps1Save ps1 = SmallPs1Save(kSaveName, 2);
  for (const SaveFormatInfo& info : KnownSaveFormats()) {
    EXPECT_TRUE(info.writes_ps2 || info.writes_ps1) << info.name << " has no writer";
    for (const char* extension : info.extensions) {
      const std::string name = FileNameWith(extension);
      SCOPED_TRACE(name);
      if (*extension != '\0') {
        EXPECT_EQ(RecogniseSaveHead({}, 0, name), info.format) << "by its name alone";
      }

      if (info.writes_ps2) {
        const auto written = WritePs2Save(ps2, name);
        ASSERT_TRUE(written) << written.message();
        EXPECT_EQ(RecogniseSave(*written, name), info.format);
        const auto read = ReadSave(*written, name);
        ASSERT_TRUE(read) << read.message();
        ASSERT_FALSE(read->IsPs1());
        EXPECT_EQ(read->ps2().name, ps2.name);
        ASSERT_EQ(read->ps2().files.size(), ps2.files.size());
        for (std::size_t i = 0; i < ps2.files.size(); ++i) {
          EXPECT_EQ(read->ps2().files[i].name, ps2.files[i].name);
          EXPECT_EQ(read->ps2().files[i].data, ps2.files[i].data) << ps2.files[i].name;
        }
        if (info.streams_ps2) {
          Ps2SaveInMemory source(ps2, 4096);
          MemorySink sink;
          const auto streamed = WritePs2SaveTo(source, name, sink);
          ASSERT_TRUE(streamed) << streamed.message();
          EXPECT_EQ(sink.Take(), *written) << "the stream writer and the whole writer disagree";
        } else {
          Ps2SaveInMemory source(ps2, 4096);
          MemorySink sink;
          EXPECT_FALSE(WritePs2SaveTo(source, name, sink)) << "a stream writer the table does not list";
        }
      } else {
        EXPECT_FALSE(WritePs2Save(ps2, name)) << "a PS2 writer the table does not list";
      }

      if (info.writes_ps1) {
        const auto written = WritePs1Save(ps1, name);
        ASSERT_TRUE(written) << written.message();
        EXPECT_EQ(RecogniseSave(*written, name), info.format);
        const auto read = ReadSave(*written, name);
        ASSERT_TRUE(read) << read.message();
        ASSERT_TRUE(read->IsPs1());
        EXPECT_EQ(read->ps1().Name(), ps1.Name());
        EXPECT_EQ(read->ps1().blocks, ps1.blocks);
      } else {
        EXPECT_FALSE(WritePs1Save(ps1, name)) << "a PS1 writer the table does not list";
      }
    }
  }
}

}  // namespace
}  // namespace tq::formats
