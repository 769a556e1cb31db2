#pragma once
// A stream over an open file descriptor, read and written at positions of its own (pread, pwrite):
// for files that have no name to open a std::fstream on, such as an unnamed scratch file. Several
// streams over one descriptor do not disturb each other, and each starts at the file's first byte.
// The descriptor stays the caller's: the stream never closes it.

#include <sys/types.h>

#include <istream>
#include <streambuf>
#include <vector>

namespace tq::formats {

class DescriptorBuffer final : public std::streambuf {
 public:
  explicit DescriptorBuffer(int descriptor);
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

 protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  int sync() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  // Where the stream stands in the file: past what was read or buffered for writing.
  off_t Position() const;
  // Writes the bytes buffered for writing; false when the file would not take them.
  bool WritePending();
  // Leaves reading and writing alike at Position(), with nothing buffered.
  bool Settle();

  int descriptor_;
  off_t start_ = 0;  // the file offset of the buffer's first byte
  std::vector<char> buffer_;
};

class DescriptorStream final : public std::iostream {
 public:
  explicit DescriptorStream(int descriptor) : std::iostream(nullptr), buffer_(descriptor) { rdbuf(&buffer_); }

 private:
  DescriptorBuffer buffer_;
};

}  // namespace tq::formats
