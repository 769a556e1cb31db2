#include "core/saves/converted_psu.h"

#include <stdlib.h>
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
#include "core/formats/sps.h"

namespace tq::saves {
namespace {

using formats::FormatError;

// An open temporary file, removed when it goes unless it was handed on.
class TemporaryPsuFile {
 public:
  static formats::FormatResult<TemporaryPsuFile> Create() {
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    if (error) return Fail(FormatError::FileIo, "There is no folder for temporary files: " + error.message() + ".");
    std::string pattern = (folder / "tq-converted-XXXXXX.psu").string();
    const int descriptor = ::mkstemps(pattern.data(), 4);
    if (descriptor < 0) {
      return Fail(FormatError::FileIo, "Cannot create a temporary file in \"" + folder.string() +
                                           "\" for the converted save: " + std::strerror(errno) + ".");
    }
    TemporaryPsuFile file;
    file.path_ = pattern;
    file.stream_ = ::fdopen(descriptor, "w+b");
    if (file.stream_ == nullptr) {
      ::close(descriptor);
      return Fail(FormatError::FileIo, "Cannot write the temporary file \"" + pattern + "\": " + std::strerror(errno) + ".");
    }
    return file;
  }

  TemporaryPsuFile(TemporaryPsuFile&& other) noexcept
      : path_(std::exchange(other.path_, {})), stream_(std::exchange(other.stream_, nullptr)) {}
  TemporaryPsuFile& operator=(TemporaryPsuFile&&) = delete;
  ~TemporaryPsuFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }

  std::FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }

  // Closes the file and leaves its removal to the caller's new owner.
  formats::FormatResult<std::string> Release() {
    const bool closed = std::fclose(std::exchange(stream_, nullptr)) == 0;
    if (!closed) return Fail(FormatError::FileIo, "Cannot write the temporary file \"" + path_ + "\".");
    return std::exchange(path_, {});
  }

 private:
  TemporaryPsuFile() = default;
  std::string path_;
  std::FILE* stream_ = nullptr;
};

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
  auto temporary = TemporaryPsuFile::Create();
  if (!temporary) return temporary.failure();
  formats::PsuFileSink sink(temporary->stream(), "\"" + temporary->path() + "\"");
  auto save = ReadAs(format, *source, source->size(), sink);
  if (!save) return Fail(save.code(), "\"" + path + "\": " + save.message());
  auto size = sink.Finish(*save);
  if (!size) return size.failure();
  auto kept = temporary->Release();
  if (!kept) return kept.failure();
  return ConvertedPsu{save->name, PsuSource::OwningTemporaryFile(*kept, *size)};
}

}  // namespace tq::saves
