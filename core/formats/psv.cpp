#include "core/formats/psv.h"

#include <algorithm>
#include <functional>

#include "core/formats/byte_io.h"
#include "core/formats/stream_reader.h"
#include "core/formats/ps1_save_formats.h"
#include "core/formats/psv_signature.h"
#include "core/formats/stream_digests.h"

namespace tq::formats::psv {
namespace {

constexpr std::uint8_t kMagic[4] = {0x00, 0x56, 0x53, 0x50};
constexpr std::size_t kSeedOffset = 0x08;
constexpr std::size_t kSignatureOffset = 0x1C;
constexpr std::size_t kTypeOffset = 0x3C;
constexpr std::size_t kPs2TableOffset = 0xA0;
constexpr std::size_t kPs2EntryBytes = 60;
constexpr std::size_t kPs1DataOffset = 0x84;
constexpr std::size_t kIconSysBytes = 964;

TimeOfDay TodAt(Bytes bytes, std::size_t offset) {
  TimeOfDay tod{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), tod.size(), tod.begin());
  return tod;
}

void CommonHeader(ByteWriter& out, std::uint32_t type_size, std::uint32_t type) {
  out.Append(Bytes(kMagic, 4));
  out.U32(0);
  out.Zeros(20);  // seed, filled when signed
  out.Zeros(20);  // signature
  out.Zeros(8);
  out.U32(type_size);
  out.U32(type);
}

std::vector<std::uint8_t> Signed(std::vector<std::uint8_t> file, SignatureKind kind) {
  const Digest20 seed = SeedFor(file);
  Sign(kind, file, kSeedOffset, kSignatureOffset, seed);
  return file;
}

std::size_t RoundUp(std::size_t value, std::size_t unit) { return (value + unit - 1) / unit * unit; }

// Index of the file `name` in the save, or the count when there is none.
std::size_t FileIndex(const Ps2Save& save, const std::string& name) {
  for (std::size_t i = 0; i < save.files.size(); ++i) {
    if (save.files[i].name == name) return i;
  }
  return save.files.size();
}

}  // namespace

bool Recognise(Bytes content) {
  if (content.size() < 0x40 || !std::equal(kMagic, kMagic + 4, content.begin())) return false;
  const std::uint32_t type = LoadLe32(content.data() + kTypeOffset);
  return type == 1 || type == 2;
}

Kind KindOf(Bytes content) { return LoadLe32(content.data() + kTypeOffset) == 1 ? Kind::Ps1 : Kind::Ps2; }

FormatResult<Ps2Save> ReadPs2(Bytes content) {
  return ReadWholeWith(ReadPs2Stream, content);
}

FormatResult<Ps2Save> ReadPs2Stream(ByteSource& source, std::uint64_t size, Ps2SaveSink& sink) {
  StreamReader reader(source, size, ".psv");
  if (auto seek = reader.Seek(0x64, "the file count"); !seek) return seek.failure();
  auto count = reader.U32("the file count");
  if (!count) return count.failure();
  auto dir = reader.Take(0x38, "the directory information");
  if (!dir) return dir.failure();
  // Each file takes a 60-byte table entry, so the file's own length bounds the count.
  if (*count > size / kPs2EntryBytes) {
    return reader.Corrupt("it announces " + std::to_string(*count) + " files, more than its " + std::to_string(size) +
                          " bytes can list.");
  }
  Ps2Save save;
  save.created = TodAt(*dir, 0x00);
  save.modified = TodAt(*dir, 0x08);
  save.mode = static_cast<std::uint16_t>(LoadLe32(dir->data() + 0x14));
  save.name = FieldText(Bytes(*dir).subspan(0x18, 32));
  if (!IsUsableSaveName(save.name)) return reader.Corrupt("its save name \"" + ShownName(save.name) + "\" is no name a card can hold.");
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto entry = reader.Take(kPs2EntryBytes, "the table entry of file " + std::to_string(i + 1));
    if (!entry) return entry.failure();
    const std::uint64_t next_entry = reader.offset();
    Ps2File file;
    file.created = TodAt(*entry, 0x00);
    file.modified = TodAt(*entry, 0x08);
    const std::uint32_t length = LoadLe32(entry->data() + 0x10);
    file.mode = static_cast<std::uint16_t>(LoadLe32(entry->data() + 0x14));
    // A PS3 leaves whatever was behind the name's closing zero.
    file.name = FieldText(Bytes(*entry).subspan(0x18, 32));
    const std::uint32_t offset = LoadLe32(entry->data() + 0x38);
    if (!IsUsableSaveName(file.name)) {
      return reader.Corrupt("file " + std::to_string(i + 1) + " has the unusable name \"" + ShownName(file.name) + "\".");
    }
    if (offset > size || length > size - offset) {
      return Fail(FormatError::TooShort, "The .psv file places the " + std::to_string(length) + " bytes of \"" +
                                             file.name + "\" at byte " + std::to_string(offset) +
                                             ", beyond its end at byte " + std::to_string(size) +
                                             "; the file is cut short or damaged.");
    }
    if (auto begun = sink.BeginFile(file, length); !begun) return begun.failure();
    if (auto seek = reader.Seek(offset, "the data of \"" + file.name + "\""); !seek) return seek.failure();
    auto data = reader.Pass(length, "the data of \"" + file.name + "\"", [&](Bytes piece) { return sink.FileData(piece); });
    if (!data) return data.failure();
    if (auto back = reader.Seek(next_entry, "the table entry of file " + std::to_string(i + 2)); !back) return back.failure();
    save.files.push_back(std::move(file));
  }
  if (auto checked = CheckPs2Save(save, ".psv"); !checked) return checked.failure();
  return save;
}

FormatResult<Ps1Save> ReadPs1(Bytes content) {
  ByteReader reader(content, "PS1 .psv");
  if (auto seek = reader.Seek(0x40, "the save size"); !seek) return seek.failure();
  auto size = reader.U32("the save size");
  if (!size) return size.failure();
  auto offset = reader.U32("the data offset");
  if (!offset) return offset.failure();
  if (*size == 0 || *size % kPs1BlockBytes != 0 || *size > kPs1DataBlocks * kPs1BlockBytes) {
    return reader.Corrupt("it gives the save " + std::to_string(*size) +
                          " bytes, which is no whole number of 1 to 15 blocks of 8192 bytes.");
  }
  if (auto seek = reader.Seek(0x64, "the save name"); !seek) return seek.failure();
  auto name = reader.Take(kPs1NameMax, "the save name");
  if (!name) return name.failure();
  if (auto seek = reader.Seek(*offset, "the save data"); !seek) return seek.failure();
  auto data = reader.Take(*size, "the save data");
  if (!data) return data.failure();
  Ps1Save save;
  save.blocks.assign(data->begin(), data->end());
  save.dir_frame = MakePs1DirectoryFrame(FieldText(*name), save.BlockCount());
  if (auto checked = CheckPs1Save(save, "PS1 .psv"); !checked) return checked.failure();
  return save;
}

namespace {

// The whole file but its signature, which is left zero; `seed` goes into its field.
FormatStatus EmitPs2(Ps2SaveSource& source, const Digest20& seed, const std::function<void(Bytes)>& put) {
  const Ps2Save& save = source.Outline();
  const std::size_t n = save.files.size();
  std::size_t displayed = 1024 * ((n + 2 + 1) / 2);
  for (std::size_t i = 0; i < n; ++i) displayed += RoundUp(source.FileSize(i), 1024);

  // Where each file's data will lie.
  std::vector<std::uint32_t> offsets;
  std::size_t next = kPs2TableOffset + kPs2EntryBytes * n;
  for (std::size_t i = 0; i < n; ++i) {
    offsets.push_back(static_cast<std::uint32_t>(next));
    next += source.FileSize(i);
  }
  auto span_of = [&](std::size_t index, ByteWriter& out) {
    if (index < n) {
      out.U32(offsets[index]);
      out.U32(static_cast<std::uint32_t>(source.FileSize(index)));
    } else {
      out.U32(0);
      out.U32(0);
    }
  };

  ByteWriter out;
  CommonHeader(out, 0x2C, 2);
  std::copy(seed.begin(), seed.end(), out.bytes().begin() + kSeedOffset);
  out.U32(static_cast<std::uint32_t>(displayed));
  const std::size_t icon_sys = FileIndex(save, "icon.sys");
  span_of(icon_sys, out);
  // The three icons icon.sys names for the list, copy and delete views.
  for (const std::size_t field : {0x104u, 0x144u, 0x184u}) {
    std::size_t icon = n;
    if (icon_sys < n && save.files[icon_sys].data.size() >= kIconSysBytes) {
      icon = FileIndex(save, FieldText(Bytes(save.files[icon_sys].data).subspan(field, 64)));
    }
    span_of(icon, out);
  }
  out.U32(static_cast<std::uint32_t>(n));
  out.Append(save.created);
  out.Append(save.modified);
  out.U32(static_cast<std::uint32_t>(n + 2));
  out.U32(save.mode);
  out.Field(save.name, 32);
  for (std::size_t i = 0; i < n; ++i) {
    const Ps2File& file = save.files[i];
    out.Append(file.created);
    out.Append(file.modified);
    out.U32(static_cast<std::uint32_t>(source.FileSize(i)));
    out.U32(file.mode);
    out.Field(file.name, 32);
    out.U32(offsets[i]);
  }
  put(out.bytes());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto read = source.ReadFile(i, put); !read) return read;
  }
  return {};
}

}  // namespace

FormatStatus WritePs2To(Ps2SaveSource& source, ByteSink& sink) {
  // The seed is the SHA-1 of the file unsigned and the signature an HMAC of the file with the seed in
  // place: two passes over the save, so the file is never read back nor held.
  Sha1 unsigned_file;
  if (auto hashed = EmitPs2(source, Digest20{}, [&](Bytes piece) { unsigned_file.Update(piece); }); !hashed) {
    return hashed;
  }
  const Digest20 seed = unsigned_file.Final();
  HmacSha1 signature(SignatureKey(SignatureKind::Ps2Psv, seed));
  const std::size_t start = sink.size();
  auto emitted = EmitPs2(source, seed, [&](Bytes piece) {
    sink.Append(piece);
    signature.Update(piece);
  });
  if (!emitted) return emitted;
  sink.Overwrite(start + kSignatureOffset, signature.Final());
  return {};
}

std::vector<std::uint8_t> WritePs2(const Ps2Save& save) {
  return WriteWholeWith(WritePs2To, save);
}

std::vector<std::uint8_t> WritePs1(const Ps1Save& save) {
  const auto size = static_cast<std::uint32_t>(save.blocks.size());
  ByteWriter out;
  CommonHeader(out, 0x14, 1);
  out.U32(size);
  out.U32(kPs1DataOffset);
  out.U32(0x200);
  out.Zeros(16);
  // The block size, as the console writes it for saves of any length.
  out.U32(static_cast<std::uint32_t>(kPs1BlockBytes));
  out.U32(0x9003);
  out.Field(save.Name(), kPs1NameMax);
  out.Zeros(12);
  out.Append(save.blocks);
  return Signed(out.Take(), SignatureKind::Ps1);
}

std::string ExportFileName(const std::string& save_name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = save_name.substr(0, 12);
  for (std::size_t i = 12; i < save_name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(save_name[i]);
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  return name + ".PSV";
}

}  // namespace tq::formats::psv
