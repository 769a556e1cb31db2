/*
 * Moves saves between PC files and card layouts. The loaders recognise a file's format from its
 * head or its whole content, refuse a save meant for the other kind of card, and hand back the
 * card's own layout, as it is or converted. The store functions choose by extension between
 * writing the card layout unchanged and converting it. The extension lists behind them also build
 * the message for a name that no writer takes.
 */
#include "core/saves/save_file_io.h"

#include <algorithm>
#include <filesystem>

#include "core/formats/pc_file.h"
#include "core/formats/pc_output_file.h"
#include "core/formats/ps2_save_source.h"
#include "core/formats/ps1_save_formats.h"
#include "core/formats/psu.h"
#include "core/formats/psv.h"
#include "core/formats/save_files.h"
#include "core/saves/converted_psu.h"

namespace tq::saves {
namespace {

using formats::FormatError;
using formats::SaveFormat;

constexpr std::size_t kPsuNameOffset = 64;
constexpr std::size_t kPsuNameMax = 255;

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The saver name a ".psu" carries at offset 64: at most 255 bytes, up to the first zero byte.
std::string PsuName(Bytes content) {
  // A file of 64 bytes or fewer has no name field and gives an empty name; a field without a zero
  // byte is taken whole, up to 255 bytes.
  if (content.size() <= kPsuNameOffset) return {};
  const Bytes field = content.subspan(kPsuNameOffset, std::min(kPsuNameMax, content.size() - kPsuNameOffset));
  return std::string(field.begin(), std::find(field.begin(), field.end(), std::uint8_t{0}));
}

bool IsPs1OnlyFormat(SaveFormat format) {
  return format == SaveFormat::Ps1File || format == SaveFormat::Ps1Header54 || format == SaveFormat::RawPs1;
}

bool IsPs1Format(SaveFormat format, Bytes content, const std::string& name) {
  // A ".psv" can hold either kind, so it is parsed to tell which; one that cannot be parsed counts
  // as not PS1.
  if (format == SaveFormat::Psv) {
    auto loaded = formats::ReadSave(content, name);
    return loaded && loaded->IsPs1();
  }
  return IsPs1OnlyFormat(format);
}

// The extensions a save is written with: in the card's own layout as it is, or converted by the
// formats of other tools. A name without extension is a raw PS1 save; a PS2 save gets ".psu" from
// the dialogs, and without one goes in the card's layout.
const std::vector<std::string> kPs2AsIs = {".psu", ".psd", ""};
// ".psv" is in both converted lists, and "" is PS2 as-is but PS1 converted, so the same file name
// reaches different writers depending on the kind of card.
const std::vector<std::string> kPs2Converted = {".max", ".pws", ".cbs", ".sps", ".xps", ".psv"};
const std::vector<std::string> kPs1AsIs = {".ps1", ".mcs"};
const std::vector<std::string> kPs1Converted = {".psv", ".srm", ".bin", "", ".mcb", ".mcx", ".pda", ".psx"};

bool Among(const std::string& extension, const std::vector<std::string>& extensions) {
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::string Listed(const std::vector<std::string>& as_is, const std::vector<std::string>& converted, bool ps1) {
  std::string listed;
  for (const auto* list : {&as_is, &converted}) {
    for (const std::string& extension : *list) {
      // For PS2 the list reads ".psu, .psd, none (the card's layout), .max, ...", following the
      // order of the two lists.
      const std::string none = ps1 ? "none (a raw save)" : "none (the card's layout)";
      listed += (listed.empty() ? "" : ", ") + (extension.empty() ? none : extension);
    }
  }
  return listed;
}

}  // namespace

formats::FormatResult<Ps2CardSave> LoadSaveForPs2Card(const std::string& path) {
  auto head = formats::ReadFileHead(path, formats::kSaveHeadBytes);
  if (!head) return head.failure();
  const std::string name = FileName(path);
  const auto format = formats::RecogniseSaveHead(head->bytes, head->size, name);
  // A file whose format is not recognised is handed on unread as a ".psu". Its name comes from the
  // head bytes only, and the source is sized by the size the head read reports.
  if (!format || *format == SaveFormat::Psu) {
    return Ps2CardSave{PsuName(head->bytes), PsuSource::OfFile(path, head->size), false};
  }
  // PS1-only formats are refused from the head alone, without reading the rest of the file.
  if (IsPs1OnlyFormat(*format)) {
    return Fail(FormatError::Unsupported, "\"" + path + "\" holds a PS1 save; it goes onto a PS1 card.");
  }
  // A ".psv" holds a PS1 save or a PS2 save; its header tells which. A PS1 one is small: it is read
  // whole so that a damaged one is refused for its damage.
  if (*format == SaveFormat::Psv && formats::psv::Recognise(head->bytes) &&
      formats::psv::KindOf(head->bytes) == formats::psv::Kind::Ps1) {
    auto content = formats::ReadWholeFile(path);
    if (!content) return content.failure();
    auto loaded = formats::ReadSave(*content, name);
    if (!loaded) return Fail(loaded.code(), "\"" + path + "\": " + loaded.message());
    // Reached only when the whole PS1 save parsed, so a damaged one fails with its parse error
    // instead.
    return Fail(FormatError::Unsupported, "\"" + path + "\" holds a PS1 save; it goes onto a PS1 card.");
  }
  // Every other recognised format, a PS2 ".psv" included, is converted; the third value is true
  // only here.
  auto converted = ConvertToTemporaryPsu(path, *format);
  if (!converted) return converted.failure();
  return Ps2CardSave{std::move(converted->name), std::move(converted->psu), true};
}

formats::FormatResult<CardSaveFile> LoadSaveForPs1Card(const std::string& path) {
  auto content = formats::ReadWholeFile(path);
  if (!content) return content.failure();
  const std::string name = FileName(path);
  const auto format = formats::RecogniseSave(*content, name);
  // An unrecognised file, like a plain PS1 file, is passed through unchanged with an empty name
  // and false. Every other recognised PS1 save is rewritten through mcs::Write.
  if (!format || *format == SaveFormat::Ps1File) return CardSaveFile{{}, std::move(*content), false};
  if (!IsPs1Format(*format, *content, name)) {
    return Fail(FormatError::Unsupported, "\"" + path + "\" holds a PS2 save; it goes onto a PS2 card.");
  }
  auto loaded = formats::ReadSave(*content, name);
  if (!loaded) return Fail(loaded.code(), "\"" + path + "\": " + loaded.message());
  return CardSaveFile{loaded->ps1().Name(), formats::mcs::Write(loaded->ps1()), true};
}

bool StoresPs2SaveAsIs(const std::string& path) { return Among(formats::LowerExtension(path), kPs2AsIs); }

std::string UnwritableSaveName(const std::string& path, bool ps1) {
  const std::string extension = formats::LowerExtension(path);
  const auto& as_is = ps1 ? kPs1AsIs : kPs2AsIs;
  const auto& converted = ps1 ? kPs1Converted : kPs2Converted;
  // An empty result means the name is writable; "x.txt" for PS2 gets the message that lists every
  // accepted extension.
  if (Among(extension, as_is) || Among(extension, converted)) return {};
  return "\"" + path + "\" names no " + (ps1 ? "PS1" : "PS2") + " save format this program writes; give the file " +
         "one of these extensions: " + Listed(as_is, converted, ps1) + ".";
}

formats::FormatStatus StorePs2SaveFile(const std::string& path, Bytes psu) {
  if (StoresPs2SaveAsIs(path)) {
    // As-is bytes go out unchanged. Any other extension needs the bytes to parse as a ".psu"
    // first, and a parse failure is returned without writing anything.
    return formats::WriteFileAtomically(path, psu);
  }
  auto save = formats::psu::Read(psu);
  if (!save) return save.failure();
  return formats::WritePs2SaveFile(*save, path);
}

formats::FormatStatus ConvertPs2Save(std::unique_ptr<std::istream> psu, const std::string& shown,
                                     const std::string& path) {
  auto source = formats::OpenPsuStreamSource(std::move(psu), shown);
  if (!source) return source.failure();
  formats::PcOutputFile out;
  // Each step returns its own failure at once; Commit's status is returned only after the whole
  // save has been written through the sink.
  if (auto opened = out.Open(path); !opened) return opened;
  formats::StreamSink sink(out.stream());
  if (auto written = formats::WritePs2SaveTo(**source, FileName(path), sink); !written) return written;
  return out.Commit();
}

formats::FormatStatus StorePs1SaveFile(const std::string& path, Bytes ps1_file) {
  // Unlike PS2, an extension-less path is not in the PS1 as-is list, so it is parsed as ".mcs" and
  // handed to WritePs1SaveFile.
  if (Among(formats::LowerExtension(path), kPs1AsIs)) {
    return formats::WriteFileAtomically(path, ps1_file);
  }
  auto save = formats::mcs::Read(ps1_file);
  if (!save) return save.failure();
  return formats::WritePs1SaveFile(*save, path);
}

void AddOtherToolsFilters(FileDialogRequest& request, bool ps1) {
  static const std::vector<FileFilter> kPs2 = {{"ACTION REPLAY MAX (.max)", "*.max"},
                                               {"ACTION REPLAY MAX (.pws)", "*.pws"},
                                               {"CODEBREAKER (.cbs)", "*.cbs"},
                                               {"SHARKPORT (.sps)", "*.sps"},
                                               {"X-PORT (.xps)", "*.xps"},
                                               {"PS3 EXPORT (.psv)", "*.psv"}};
  static const std::vector<FileFilter> kPs1 = {{"MEMORY JUGGLER (.mcs)", "*.mcs"},
                                               {"PS3 EXPORT (.psv)", "*.psv"},
                                               {"RAW PS1 SAVE (.srm)", "*.srm"},
                                               {"SMART LINK (.mcb)", "*.mcb"},
                                               {"DATEL (.mcx)", "*.mcx"},
                                               {"DATEL (.pda)", "*.pda"},
                                               {"ACTION REPLAY (.psx)", "*.psx"}};
  const auto& filters = ps1 ? kPs1 : kPs2;
  // The filters are appended after the caller's own, in the order listed; the lists are built once
  // and shared by every call.
  request.filters.insert(request.filters.end(), filters.begin(), filters.end());
}

}  // namespace tq::saves
