// A stream over a descriptor, as the exports use it: bytes appended past its buffer, fields put back
// over bytes already written (a sink's Overwrite), and read back by another stream over the same
// descriptor from the first byte, with seeks to the end and back as the ".psu" reader makes them.

#include <gtest/gtest.h>

#include <stdio.h>

#include <cstdio>
#include <string>

#include "core/formats/byte_sink.h"
#include "core/formats/descriptor_stream.h"

namespace tq::formats {
namespace {

TEST(DescriptorStream, WritesOverwritesAndReadsBackAcrossItsBuffer) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int descriptor = ::fileno(file);

  std::string expected;
  for (std::size_t i = 0; i < 200000; ++i) expected += static_cast<char>('a' + i * 7 % 26);
  {
    DescriptorStream out(descriptor);
    StreamSink sink(out);
    sink.Append(Bytes(reinterpret_cast<const std::uint8_t*>(expected.data()), 150000));
    // Fields known only later, one in the buffered part and one long written out.
    const std::string early = "EARLY", late = "LATE";
    sink.Overwrite(10, Bytes(reinterpret_cast<const std::uint8_t*>(early.data()), early.size()));
    sink.Overwrite(149000, Bytes(reinterpret_cast<const std::uint8_t*>(late.data()), late.size()));
    sink.Append(Bytes(reinterpret_cast<const std::uint8_t*>(expected.data()) + 150000, 50000));
    expected.replace(10, early.size(), early);
    expected.replace(149000, late.size(), late);
    ASSERT_TRUE(out.flush());
  }

  DescriptorStream in(descriptor);
  in.seekg(0, std::ios::end);
  EXPECT_EQ(static_cast<std::size_t>(in.tellg()), expected.size());
  in.seekg(149000);
  std::string piece(4, '\0');
  ASSERT_TRUE(in.read(piece.data(), 4));
  EXPECT_EQ(piece, "LATE");
  in.seekg(0);
  std::string whole(expected.size(), '\0');
  ASSERT_TRUE(in.read(whole.data(), static_cast<std::streamsize>(whole.size())));
  EXPECT_TRUE(whole == expected);
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  std::fclose(file);
}

}  // namespace
}  // namespace tq::formats
