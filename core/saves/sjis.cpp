#include "core/saves/sjis.h"

#include "core/common/utf8.h"
#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace tq::saves {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool IsLeadByte(std::uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrailByte(std::uint8_t c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Bytes a bad code takes up, so the decoder can step over it as one character.
std::size_t BadCodeLength(std::string_view rest) {
  const auto lead = static_cast<std::uint8_t>(rest[0]);
  if (IsLeadByte(lead) && rest.size() >= 2 && IsTrailByte(static_cast<std::uint8_t>(rest[1]))) return 2;
  return 1;
}

// Without the C library's converters only the single-byte part can be read.
std::string DecodeSingleBytesOnly(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (c >= 0xA1 && c <= 0xDF) {
      AppendUtf8(out, U'\uFF61' + (c - 0xA1));  // half-width katakana block
      ++i;
    } else {
      out += kReplacement;
      i += BadCodeLength(text.substr(i));
    }
  }
  return out;
}

class Converter {
 public:
  Converter() {
    // Code page 932 keeps 5Ch and 7Eh as backslash and tilde, as games write them; plain Shift_JIS in
    // the C library turns them into a yen sign and an overline.
    handle_ = ::iconv_open("UTF-8", "CP932");
    if (handle_ == Invalid()) handle_ = ::iconv_open("UTF-8", "SHIFT_JIS");
  }
  ~Converter() {
    if (ok()) ::iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return handle_ != Invalid(); }

  std::string Decode(std::string_view text) {
    std::string out;
    char buffer[256];
    while (!text.empty()) {
      char* in = const_cast<char*>(text.data());
      std::size_t in_left = text.size();
      char* to = buffer;
      std::size_t to_left = sizeof buffer;
      const std::size_t done = ::iconv(handle_, &in, &in_left, &to, &to_left);
      const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      text.remove_prefix(text.size() - in_left);
      if (error == E2BIG) continue;
      if (error == EILSEQ || error == EINVAL) {
        out += kReplacement;
        text.remove_prefix(BadCodeLength(text));
        ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      if (error != 0) break;
    }
    return out;
  }

 private:
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t handle_;
};

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  if (const std::size_t nul = sjis.find('\0'); nul != std::string_view::npos) sjis = sjis.substr(0, nul);
  Converter converter;
  if (!converter.ok()) return DecodeSingleBytesOnly(sjis);
  return converter.Decode(sjis);
}

}  // namespace tq::saves
