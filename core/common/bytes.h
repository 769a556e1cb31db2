#pragma once
// Little-endian fields for on-media structures. Structures are plain arrays of bytes with typed
// accessors, so nothing is swapped at call sites and nothing depends on the host's byte order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tq {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

inline std::uint16_t LoadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A little-endian integer stored inside a packed on-media struct. Trivially copyable, alignment 1,
// so a struct made of these and byte arrays has exactly the on-media size.
template <class T>
struct Le {
  std::array<std::uint8_t, sizeof(T)> raw{};

  T get() const {
    if constexpr (sizeof(T) == 1) return static_cast<T>(raw[0]);
    if constexpr (sizeof(T) == 2) return static_cast<T>(LoadLe16(raw.data()));
    if constexpr (sizeof(T) == 4) return static_cast<T>(LoadLe32(raw.data()));
  }
  void set(T v) {
    if constexpr (sizeof(T) == 1) raw[0] = static_cast<std::uint8_t>(v);
    if constexpr (sizeof(T) == 2) StoreLe16(raw.data(), static_cast<std::uint16_t>(v));
    if constexpr (sizeof(T) == 4) StoreLe32(raw.data(), static_cast<std::uint32_t>(v));
  }
  operator T() const { return get(); }  // NOLINT: reads like the plain field it stands for
  Le& operator=(T v) { set(v); return *this; }
};

using Le16 = Le<std::uint16_t>;
using Le32 = Le<std::uint32_t>;
using LeS32 = Le<std::int32_t>;
static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);
static_assert(sizeof(Le32) == 4 && alignof(Le32) == 1);

}  // namespace tq
