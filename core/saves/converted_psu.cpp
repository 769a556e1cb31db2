/*
 * Converts a save in the Max, Cbs, Sps or Psv format into a ".psu" written to a new scratch file
 * in the temporary folder. The format's reader streams entries into a ".psu" sink, which writes
 * them through a stdio stream on a duplicate of the scratch file's descriptor. Steps run in order:
 * the source opens, the scratch file and writer are made, the save is read, the sink finishes, and
 * the stream closes. The result owns the scratch file and records its size.
 */
#include "core/saves/converted_psu.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/formats/byte_source.h"
#include "core/formats/cbs.h"
#include "core/formats/max.h"
#include "core/formats/psu_file_sink.h"
#include "core/formats/psv.h"
#include "core/formats/save_files.h"
#include "core/formats/sps.h"
#include "core/formats/unnamed_files.h"

namespace tq::saves {
namespace {

using formats::FormatError;

// The converted save's ".psu" layout as it is written: a stdio stream on a descriptor of its own, so
// closing it leaves the scratch file open for the card to read.
class ScratchWriter {
 public:
  static formats::FormatResult<ScratchWriter> On(const formats::ScratchFile& file, const std::string& shown) {
    // A duplicate with close-on-exec lets fclose release only the copy, so the scratch file's own
    // descriptor stays open.
    const int descriptor = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    std::FILE* stream = descriptor < 0 ? nullptr : ::fdopen(descriptor, "w+b");
    if (stream == nullptr) {
      // errno is saved before close, which could overwrite it.
      const int error = errno;
      if (descriptor >= 0) ::close(descriptor);
      return Fail(FormatError::FileIo, "Cannot write " + shown + ": " + std::strerror(error) + ".");
    }
    return ScratchWriter(stream);
  }
  // The moved-from writer is left with no stream, so only one destructor closes it.
  ScratchWriter(ScratchWriter&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
  ScratchWriter& operator=(ScratchWriter&&) = delete;
  ~ScratchWriter() {
    if (stream_ != nullptr) std::fclose(stream_);
  }
  std::FILE* stream() const { return stream_; }
  // Whether everything written reached the file.
  bool Close() { return std::fclose(std::exchange(stream_, nullptr)) == 0; }

 private:
  explicit ScratchWriter(std::FILE* stream) : stream_(stream) {}
  std::FILE* stream_;
};

// Only these four formats can be read as a stream; any other is reported as unsupported.
formats::FormatResult<formats::Ps2Save> ReadAs(formats::SaveFormat format, formats::ByteSource& source,
                                               std::uint64_t size, formats::Ps2SaveSink& sink) {
  switch (format) {
    case formats::SaveFormat::Max: return formats::max::ReadStream(source, size, sink);
    case formats::SaveFormat::Cbs: return formats::cbs::ReadStream(source, size, sink);
    case formats::SaveFormat::Sps: return formats::sps::ReadStream(source, size, sink);
    case formats::SaveFormat::Psv: return formats::psv::ReadPs2Stream(source, size, sink);
    default: break;
  }
  return Fail(FormatError::Unsupported, std::string("Reading ") + formats::FormatName(format) +
                                            " files as a stream is not supported.");
}

}  // namespace

formats::FormatResult<ConvertedPsu> ConvertToTemporaryPsu(const std::string& path, formats::SaveFormat format) {
  auto source = formats::FileSource::Open(path);
  if (!source) return source.failure();
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  if (error) return Fail(FormatError::FileIo, "There is no folder for temporary files: " + error.message() + ".");
  auto scratch = formats::ScratchFile::In(folder.string(), "for the converted save");
  if (!scratch) return scratch.failure();
  const std::string shown = "a temporary file in \"" + folder.string() + "\"";
  auto writer = ScratchWriter::On(*scratch, shown);
  if (!writer) return writer.failure();
  formats::PsuFileSink sink(writer->stream(), shown);
  // Entries without time stamps get the file's own time, as the console would stamp them.
  if (const auto stamp = formats::FileTimeOfDay(path)) sink.StampUndatedWith(*stamp);
  auto save = ReadAs(format, *source, source->size(), sink);
  if (!save) return Fail(save.code(), "\"" + path + "\": " + save.message());
  // Finish completes the ".psu" from the read save and gives the size that the result later
  // records.
  auto size = sink.Finish(*save);
  if (!size) return size.failure();
  // Closing flushes the buffered bytes to the shared file before the card reads it; a failed close
  // fails the conversion.
  if (!writer->Close()) return Fail(FormatError::FileIo, "The converted save cannot be written to " + shown + ".");
  return ConvertedPsu{save->name, PsuSource::OwningScratchFile(std::move(*scratch), *size)};
}

}  // namespace tq::saves
