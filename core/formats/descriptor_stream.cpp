/*
 * Implements DescriptorBuffer over one 64 KiB buffer that serves either reading or writing at a
 * time, never both. start_ holds the file offset of the buffer's first byte, and the get or put
 * pointers give how far past it the stream stands. Settle is the hinge between modes: it writes
 * anything pending and moves start_ to the current position. Every refill, first write and seek
 * goes through it, so a switch between reading and writing never loses bytes or the position.
 */
#include "core/formats/descriptor_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/positioned_io.h"

namespace tq::formats {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

DescriptorBuffer::DescriptorBuffer(int descriptor) : descriptor_(descriptor), buffer_(kBufferBytes) {}

DescriptorBuffer::~DescriptorBuffer() { WritePending(); }

off_t DescriptorBuffer::Position() const {
  // A put area means the stream is writing, and a get area means it is reading. After Settle both
  // are empty.
  if (pbase() != nullptr) return start_ + (pptr() - pbase());
  if (eback() != nullptr) return start_ + (gptr() - eback());
  return start_;
}

bool DescriptorBuffer::WritePending() {
  if (pbase() == nullptr || pptr() == pbase()) return true;
  const auto count = static_cast<std::size_t>(pptr() - pbase());
  if (!PwriteAll(descriptor_, reinterpret_cast<const std::uint8_t*>(pbase()), count, start_)) return false;
  start_ += static_cast<off_t>(count);
  // Keeps the same buffer but starts it over at the new start_.
  setp(pbase(), epptr());
  return true;
}

bool DescriptorBuffer::Settle() {
  const bool written = WritePending();
  start_ = Position();
  // Clearing both areas makes the next read or write pass through underflow or overflow, which
  // start from start_.
  setp(nullptr, nullptr);
  setg(nullptr, nullptr, nullptr);
  return written;
}

DescriptorBuffer::int_type DescriptorBuffer::underflow() {
  // Example: a full 65536-byte read from 0 is used up, so Settle moves start_ to 65536 and the
  // next pread begins there. Pending writes land first.
  if (!Settle()) return traits_type::eof();
  ssize_t got;
  do {
    got = ::pread(descriptor_, buffer_.data(), buffer_.size(), start_);
  } while (got < 0 && errno == EINTR);
  // A result of 0 means the end of the file.
  if (got <= 0) return traits_type::eof();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return traits_type::to_int_type(*gptr());
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (pbase() == nullptr) {
    // This is the first write after reading or a seek. Writing begins where reading stood.
    Settle();
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  } else if (!WritePending()) {
    return traits_type::eof();
  }
  // overflow(eof) only flushes, as the streambuf contract asks.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorBuffer::sync() { return WritePending() ? 0 : -1; }

DescriptorBuffer::pos_type DescriptorBuffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                     std::ios_base::openmode) {
  if (!Settle()) return pos_type(off_type(-1));
  off_t base = start_;
  if (from == std::ios_base::beg) {
    base = 0;
  } else if (from == std::ios_base::end) {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) return pos_type(off_type(-1));
    base = status.st_size;
  }
  // A position before the file's start is refused, and start_ is left as Settle put it.
  if (base + offset < 0) return pos_type(off_type(-1));
  start_ = base + static_cast<off_t>(offset);
  return pos_type(static_cast<off_type>(start_));
}

DescriptorBuffer::pos_type DescriptorBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

}  // namespace tq::formats
