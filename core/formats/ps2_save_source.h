#pragma once
// A PS2 save as the writers of other tools' formats take it: its entries whole, each file's data in
// pieces. A save held in memory and a ".psu" file on disk both give one, so a save of most of a card
// can be converted without being held whole.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "core/common/bytes.h"
#include "core/formats/byte_sink.h"
#include "core/formats/format_error.h"
#include "core/formats/save_model.h"

namespace tq::formats {

class Ps2SaveSource {
 public:
  virtual ~Ps2SaveSource() = default;
  // The directory and its files' entries. A file's data may be left out here, but an "icon.sys" holds
  // at least its first 964 bytes: titles and icon names are read from them.
  virtual const Ps2Save& Outline() const = 0;
  virtual std::size_t FileSize(std::size_t index) const = 0;
  // Gives the data of file `index` to `consume`, in order, in pieces of any size.
  virtual FormatStatus ReadFile(std::size_t index, const std::function<void(Bytes)>& consume) = 0;
};

// `save` itself, its data given `piece_bytes` at a time (whole when 0); `save` must outlive it.
class Ps2SaveInMemory final : public Ps2SaveSource {
 public:
  explicit Ps2SaveInMemory(const Ps2Save& save, std::size_t piece_bytes = 0) : save_(save), piece_bytes_(piece_bytes) {}
  const Ps2Save& Outline() const override { return save_; }
  std::size_t FileSize(std::size_t index) const override { return save_.files[index].data.size(); }
  FormatStatus ReadFile(std::size_t index, const std::function<void(Bytes)>& consume) override;

 private:
  const Ps2Save& save_;
  std::size_t piece_bytes_;
};

// The ".psu" file at `path`, read entry by entry; its files' data is read again at each ReadFile.
FormatResult<std::unique_ptr<Ps2SaveSource>> OpenPsuFileSource(const std::string& path);
// The same from a seekable stream at the file's start; `shown` names the file in messages.
FormatResult<std::unique_ptr<Ps2SaveSource>> OpenPsuStreamSource(std::unique_ptr<std::istream> in,
                                                                  const std::string& shown);

// A streaming writer run over a save in memory into bytes in memory: what each format's Write(save)
// is. A save in memory is never short of data; what else can fail a writer (zlib without memory)
// would fail the allocations of the bytes in memory first.
template <typename StreamWriterFn>
std::vector<std::uint8_t> WriteWholeWith(StreamWriterFn write_to, const Ps2Save& save) {
  Ps2SaveInMemory source(save);
  MemorySink sink;
  (void)write_to(source, sink);
  return sink.Take();
}

}  // namespace tq::formats
