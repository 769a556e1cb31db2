// "RO2D.cfg" text of any content: parsed without crashing, any failure named.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/link/link_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto settings = tq::link::ParseConfigText(text);
  if (!settings && settings.message().empty()) __builtin_trap();
  (void)tq::link::ParseHexText(text.substr(0, 8));
  return 0;
}
