#include "core/saves/psu_source.h"

#include <fstream>
#include <streambuf>

#include "core/formats/descriptor_stream.h"

namespace tq::saves {
namespace {

// Reads bytes in place: an std::istringstream would copy them first. It seeks as a file does: the
// import looks over the whole save before it writes (a stream that cannot seek gets the slower and
// less safe way of writing a new saver's entry).
class ByteSpanBuffer final : public std::streambuf {
 public:
  explicit ByteSpanBuffer(Bytes bytes) {
    // The get area is only read from; std::streambuf merely has no const form of it.
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(begin, begin, begin + bytes.size());
  }

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override {
    if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
    const off_type base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    const off_type target = base + offset;
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    return seekoff(off_type(position), std::ios_base::beg, which);
  }
};

class ByteSpanStream final : public std::istream {
 public:
  explicit ByteSpanStream(Bytes bytes) : std::istream(nullptr), buffer_(bytes) { rdbuf(&buffer_); }

 private:
  ByteSpanBuffer buffer_;
};

}  // namespace

PsuSource PsuSource::OfFile(std::string path, std::uint64_t size) {
  PsuSource source;
  source.path_ = std::move(path);
  source.size_ = size;
  return source;
}

PsuSource PsuSource::OwningScratchFile(formats::ScratchFile file, std::uint64_t size) {
  PsuSource source;
  source.scratch_ = std::make_unique<formats::ScratchFile>(std::move(file));
  source.size_ = size;
  return source;
}

PsuSource PsuSource::Viewing(Bytes bytes) {
  PsuSource source;
  source.size_ = bytes.size();
  source.viewed_ = bytes;
  return source;
}

std::unique_ptr<std::istream> PsuSource::Open() const {
  if (scratch_) return std::make_unique<formats::DescriptorStream>(scratch_->descriptor());
  if (path_.empty()) return std::make_unique<ByteSpanStream>(View());
  auto file = std::make_unique<std::ifstream>(path_, std::ios::binary);
  if (!file->is_open()) return nullptr;
  return file;
}

std::string PsuSource::CannotReadMessage() const {
  return scratch_ ? "The converted save cannot be read." : "The save file " + path_ + " cannot be read.";
}

}  // namespace tq::saves
